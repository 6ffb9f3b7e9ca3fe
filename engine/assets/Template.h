#pragma once

// Templates: JSON node trees stored in a UI asset archive, instantiated at run time. A node
// is {"name", "active", "rect": {...}, "components": [{"type": ..., props...}], "children": [...]}.
// "rect" holds "anchorMin", "anchorMax", "pivot", "pos" (anchored position), "size" (size
// delta), optionally "offsetMin"/"offsetMax" (applied after the anchors), "scale" and
// "rotation". Components are created by type name through the registry and read their own
// properties; they bind their child widgets by path when they wake.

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

class Texture;
class Font;

// What instantiating needs from its owner: textures by name (the UI archive's), the font.
struct TemplateContext {
    std::function<std::shared_ptr<Texture>(const std::string&)> texture;
    std::function<std::shared_ptr<Font>()> font;
};

// One component's properties in a template, with typed lookups and defaults.
class TemplateProps {
public:
    TemplateProps(const nlohmann::json& json, const TemplateContext& context) : j(json), ctx(context) {}

    bool Has(const char* key) const { return j.contains(key); }
    float Float(const char* key, float fallback = 0) const;
    int Int(const char* key, int fallback = 0) const;
    bool Bool(const char* key, bool fallback = false) const;
    std::string String(const char* key, const std::string& fallback = {}) const;
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
    Color ColorValue(const char* key, Color fallback = {1, 1, 1, 1}) const;
    Vec2 Vector2(const char* key, Vec2 fallback = {}) const;
    Vec4 Vector4(const char* key, Vec4 fallback = {}) const;
    std::shared_ptr<Texture> TextureValue(const char* key) const;
    std::shared_ptr<Font> FontValue() const { return ctx.font ? ctx.font() : nullptr; }
    const nlohmann::json& Raw() const { return j; }

private:
    const nlohmann::json& j;
    const TemplateContext& ctx;
};

// Makes components from type names. The engine registers its widgets; the app adds its own.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>(const TemplateProps&)>;
    static ComponentRegistry& Instance();

    void Register(const std::string& type, Factory factory) { factories[type] = std::move(factory); }
    // A component type with a default constructor and, optionally, Configure(const TemplateProps&).
    template <class T>
    void Register(const std::string& type) {
        Register(type, [](const TemplateProps& props) -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            if constexpr (requires { c->Configure(props); })
                c->Configure(props);
            return c;
        });
    }
    bool Has(const std::string& type) const { return factories.contains(type); }
    std::unique_ptr<Component> Create(const std::string& type, const TemplateProps& props) const;

private:
    ComponentRegistry();
    std::map<std::string, Factory> factories;
};

class Template {
public:
    static Result<Template> Parse(std::string_view json, std::string name);
    const std::string& Name() const { return name; }
    // A new free tree (in no scene; it wakes when attached).
    std::unique_ptr<Node> Instantiate(const TemplateContext& context) const;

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

} // namespace Engine
