#pragma once

// Templates: JSON node trees stored in a UI asset archive, instantiated at run time. A node
// is {"name", "active", "rect": {...}, "components": [{"type": ..., props...}], "children": [...]}.
// "rect" holds "anchorMin", "anchorMax", "pivot", "pos" (anchored position), "size" (size
// delta), optionally "offsetMin"/"offsetMax" (applied after the anchors), "scale" and
// "rotation". Components are created by type name (ComponentTypes), which sets their
// declared fields; a key that neither a node, its rect nor a component's fields read is
// logged as a warning naming the template. Components bind their child widgets by path
// when they wake.
//
// A node may instance another template: {"template": "Card", ...} builds Card's tree in its
// place, then applies the node's own keys over it (a "name", "active" or "rect" key it names,
// "components" and "children" appended) and "patch": {"path/below": {...}} the same way to
// nodes Card made.

#include "engine/assets/TemplateProps.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Template {
public:
    static Result<Template> Parse(std::string_view json, std::string name);
    const std::string& Name() const { return name; }
    // A new free tree (in no scene; it wakes when attached).
    std::unique_ptr<Node> Instantiate(const TemplateContext& context) const { return Instantiate(context, 0); }
    // An instance inside another (depth: how many templates it is nested in).
    std::unique_ptr<Node> Instantiate(const TemplateContext& context, int depth) const;

private:
    std::string name;
    std::shared_ptr<const nlohmann::json> root;
};

// A child widget by path below root, logged as an error naming the path when missing.
template <class T>
T* BindWidget(Node& root, std::string_view path) {
    Node* n = path.empty() ? &root : root.Find(path);
    T* found = n ? n->GetComponent<T>() : nullptr;
    if (!found)
        Log::Error("Template", "missing widget \"" + std::string(path) + "\" below " + root.Name());
    return found;
}

// A node by a name no other node below root carries, at any depth, and then an optional
// path below it ("SaveBtn/Face"), so the layout around it may change; nullptr, logged as an
// error, when no node or more than one carries the name.
Node* FindNamed(Node& root, std::string_view path);

// A child widget by such a name, logged as an error when it is missing.
template <class T>
T* BindNamed(Node& root, std::string_view path) {
    Node* n = FindNamed(root, path);
    T* found = n ? n->GetComponent<T>() : nullptr;
    if (n && !found)
        Log::Error("Template", "missing widget \"" + std::string(path) + "\" below " + root.Name());
    return found;
}

} // namespace Engine
