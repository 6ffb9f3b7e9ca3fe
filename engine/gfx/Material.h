/*
 * Keeps a shader name, fixed at construction, with the float, colour, vector and texture values
 * meant for it. Setters store a value under its name and raise a shared version counter; getters
 * read it back or return the caller's fallback. Names are not checked against the shader, so a
 * misspelt one is simply stored.
 */
#pragma once

#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

#include <map>
#include <memory>
#include <string>

namespace Engine {

// A shader by name and the values of its named properties ("_Color", "_FillRate", ...).
// Built-in shaders: "UI/Default" (texture times vertex colour) and "UI/Distance" (signed
// distance field text); others are registered by the app with the GL renderer.
class Material {
public:
    explicit Material(std::string shaderName = "UI/Default") : shader(std::move(shaderName)) {}

    const std::string& Shader() const { return shader; }

    // The counter rises even when the value is unchanged: setting 0.5 twice on a new material
    // takes Version() from 0 to 2.
    void SetFloat(const std::string& name, float value) { floats[name] = value, ++version; }
    // Uses find because operator[] would insert a missing name, which a const method cannot do.
    float GetFloat(const std::string& name, float fallback = 0) const {
        auto it = floats.find(name);
        return it == floats.end() ? fallback : it->second;
    }
    void SetColor(const std::string& name, Color value) { colors[name] = value, ++version; }
    Color GetColor(const std::string& name, Color fallback = {}) const {
        auto it = colors.find(name);
        return it == colors.end() ? fallback : it->second;
    }
    void SetVector(const std::string& name, Vec4 value) { vectors[name] = value, ++version; }
    Vec4 GetVector(const std::string& name, Vec4 fallback = {}) const {
        auto it = vectors.find(name);
        return it == vectors.end() ? fallback : it->second;
    }
    void SetTexture(const std::string& name, std::shared_ptr<Texture> value) { textures[name] = std::move(value), ++version; }
    // The pointer is borrowed: replacing the entry may destroy the texture. Null means either no
    // entry or a stored null.
    const Texture* GetTexture(const std::string& name) const {
        auto it = textures.find(name);
        return it == textures.end() ? nullptr : it->second.get();
    }

    const std::map<std::string, float>& Floats() const { return floats; }
    const std::map<std::string, Color>& Colors() const { return colors; }
    const std::map<std::string, Vec4>& Vectors() const { return vectors; }
    const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return textures; }
    uint64_t Version() const { return version; }
    uint64_t Id() const { return id.Value(); }

private:
    GfxId id;
    // Each value type has its own map, so one name can hold a float and a colour at once.
    std::string shader;
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
    std::map<std::string, Vec4> vectors;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    uint64_t version = 0;
};

} // namespace Engine
