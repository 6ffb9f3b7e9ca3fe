/*
 * Turns optional template paths into references below a root node, through BindWidget for typed
 * fields and a direct lookup for plain nodes.
 */
#pragma once

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <optional>
#include <string>

namespace Brimora::UI::detail {

// Binds a field a template named, unless code already set it.
template <class T>
void BindPath(Engine::Node& root, const std::optional<std::string>& path, Engine::Ref<T>& field) {
    if (!field && path)
        field = Engine::BindWidget<T>(root, *path);
}

template <>
inline void BindPath(Engine::Node& root, const std::optional<std::string>& path, Engine::Ref<Engine::Node>& field) {
    if (field || !path)
        return;
    // An empty path means the root itself, so Find is skipped.
    Engine::Node* found = path->empty() ? &root : root.Find(*path);
    if (!found)
        Engine::Log::Error("Template", "missing node \"" + *path + "\" below " + root.Name());
    // After a miss this stores null, so a later call looks again.
    field = found;
}

} // namespace Brimora::UI::detail
