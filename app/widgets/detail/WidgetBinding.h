#pragma once

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/gfx/Font.h"

#include <optional>
#include <string>

namespace Brimora::UI::detail {

// A child path property; none when the template leaves the field unset ("" is the node itself).
inline std::optional<std::string> PathProp(const Engine::TemplateProps& props, const char* key) {
    if (!props.Has(key))
        return std::nullopt;
    return props.String(key);
}

// Binds a field a template named, unless code already set it.
template <class T>
void BindPath(Engine::Node& root, const std::optional<std::string>& path, T*& field) {
    if (!field && path)
        field = Engine::BindWidget<T>(root, *path);
}

inline void BindPath(Engine::Node& root, const std::optional<std::string>& path, Engine::Ref<Engine::Node>& field) {
    if (field || !path)
        return;
    Engine::Node* found = path->empty() ? &root : root.Find(*path);
    if (!found)
        Engine::Log::Error("Template", "missing node \"" + *path + "\" below " + root.Name());
    field = found;
}

// "bold" or "regular".
inline Engine::FontStyle StyleProp(const Engine::TemplateProps& props, const char* key, Engine::FontStyle fallback) {
    if (!props.Has(key))
        return fallback;
    return props.String(key) == "bold" ? Engine::FontStyle::Bold : Engine::FontStyle::Regular;
}

} // namespace Brimora::UI::detail
