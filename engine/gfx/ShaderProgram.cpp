/*
 * Looks up shader uniforms by name for the CPU twins. A value set on the command's material wins,
 * even when it is zero; a missing material or property falls through to the program's fallback
 * list.
 */
#include "engine/gfx/ShaderProgram.h"

#include "engine/gfx/Material.h"

namespace Engine {

namespace {

// A linear scan, so the first of two entries sharing a name wins.
Vec4 FallbackOf(const std::vector<ShaderFallback>& fallbacks, const std::string& name) {
    for (const ShaderFallback& f : fallbacks)
        if (f.name == name)
            return f.value;
    return {};
}

} // namespace

float ShaderInputs::Float(const std::string& name) const {
    if (material)
        if (auto it = material->Floats().find(name); it != material->Floats().end())
            return it->second;
    return FallbackOf(fallbacks, name).x;
}

Vec4 ShaderInputs::Vector(const std::string& name) const {
    if (material) {
        if (auto c = material->Colors().find(name); c != material->Colors().end())
            return {c->second.r, c->second.g, c->second.b, c->second.a};
        if (auto v = material->Vectors().find(name); v != material->Vectors().end())
            return v->second;
    }
    return FallbackOf(fallbacks, name);
}

// No fallback applies here, since fallbacks hold numbers only.
const Texture* ShaderInputs::Sampler(const std::string& name) const { return material ? material->GetTexture(name) : nullptr; }

} // namespace Engine
