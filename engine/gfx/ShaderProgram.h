#pragma once

// A shader the app registers with whichever renderer is current: the GLSL fragment source for
// the GPU and a CPU twin for headless frames, so both draw the same picture.
//
// The CPU twin is a two-step function, mirroring how a GPU program is used: once per draw
// command it reads its uniforms from the command's material (ShaderInputs) and returns the
// per-pixel function, which is then called for every pixel the command covers. Name lookups
// thus happen once per command, never per pixel.

#include "engine/core/Math.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

class Material;
class Texture;

// The value a shader uniform takes when the material does not set the property of that name
// (floats use x).
struct ShaderFallback {
    std::string name;
    Vec4 value;
};

// The uniforms of one draw command, resolved the way GlRenderer feeds them: a float from
// SetFloat; a vector from SetColor, else SetVector; else the registered fallback, else zero.
class ShaderInputs {
public:
    ShaderInputs(const Material* commandMaterial, const Texture* commandTexture, const std::vector<ShaderFallback>& programFallbacks)
        : material(commandMaterial), mainTexture(commandTexture), fallbacks(programFallbacks) {}

    float Float(const std::string& name) const;
    Vec4 Vector(const std::string& name) const;
    // A sampler's texture; null when unset (GLSL then samples white).
    const Texture* Sampler(const std::string& name) const;

    const Material* material;   // null when the command has none
    const Texture* mainTexture; // _MainTex; null when the command has none (GLSL samples white)

private:
    const std::vector<ShaderFallback>& fallbacks;
};

// What the GLSL fragment shader receives for one pixel.
struct CpuFragment {
    Vec2 uv;      // vUv
    Color color;  // vColor, straight alpha
    Color texel;  // texture(_MainTex, vUv): white when the command has no texture
    // gl_FragCoord.xy: the pixel's centre, rows counted from the top of the frame as in GL.
    Vec2 position;
    // dFdx(vUv), dFdy(vUv): how uv changes from one pixel to the next along position.
    Vec2 uvDx, uvDy;
    const Texture* texture;   // the command's texture (textureSize(_MainTex, 0) is 1x1 when null)
    const Material* material; // null when none
};

using CpuFragmentShader = std::function<Color(const CpuFragment&)>;

struct ShaderProgram {
    std::string name;
    // GLSL ES 3.00 fragment source, with GlRenderer's inputs and conventions.
    std::string glslFragment;
    std::vector<ShaderFallback> fallbacks;
    // Binds one command's inputs and returns the per-pixel function. Empty, or returning an
    // empty function: the CPU renderer draws the command as "UI/Default".
    std::function<CpuFragmentShader(const ShaderInputs&)> cpu;
};

} // namespace Engine
