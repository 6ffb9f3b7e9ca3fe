/*
 * Turns a JSON template into a tree of nodes and reads typed values out of the JSON for the
 * components on them. Parse keeps the JSON, and Instantiate hands it to Build, which makes a plain
 * node or instances another template; Apply then lays the entry over that node, calling Build for
 * its children and itself for its patches. Components get their values through TemplateProps,
 * whose getters take a fallback and whose Read overloads tell whether they took the key. Once the
 * JSON has parsed, bad content is skipped, defaulted or logged and the build goes on.
 */
#include "engine/assets/Template.h"

#include "engine/core/ComponentTypes.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

namespace Engine {

using nlohmann::json;

// A value of the wrong type is treated like a missing key, without a log; Int, Bool and String do
// the same.
float TemplateProps::Float(const char* key, float fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

namespace {

// A template's number held as an int: out-of-range values are clamped (a bare cast of them
// is undefined).
int ClampToInt(double d) {
    // NaN is the one value not equal to itself. Each comparison inside the clamp would be false
    // for it, so it would reach the cast unchanged.
    if (!(d == d))
        return 0;
    // Both int limits are exact as doubles, so the clamped value fits the cast, which drops the
    // fraction: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

// Read as a double rather than an int, so that a number beyond the int range reaches the clamp:
// 3000000000 gives 2147483647.
int TemplateProps::Int(const char* key, int fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? ClampToInt(it->get<double>()) : fallback;
}

// Strict about the type: 1 and "true" are not booleans and give the fallback.
bool TemplateProps::Bool(const char* key, bool fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string TemplateProps::String(const char* key, const std::string& fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Color TemplateProps::ColorValue(const char* key, Color fallback) const {
    auto it = j.find(key);
    if (it == j.end())
        return fallback;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length is checked as well as the count because %02x also accepts a single digit:
        // "#12345" would convert as 12, 34 and 5. "#ff8000" gives 1, about 0.5, 0 and an alpha of
        // 1.
        if (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3)
            return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
        if (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)
            return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        Log::Warning("Template", "bad colour \"" + s + "\" for " + key);
        return fallback;
    }
    // In an array of three or more, a component that is no number reads as 1 instead of giving the
    // fallback: [0.2, 0.5, "x"] becomes 0.2, 0.5, 1 with alpha 1. A shorter array gives the
    // fallback without a warning.
    if (it->is_array() && it->size() >= 3) {
        auto v = [&](size_t i, float d) { return i < it->size() && (*it)[i].is_number() ? (*it)[i].get<float>() : d; };
        return {v(0, 1), v(1, 1), v(2, 1), v(3, 1)};
    }
    return fallback;
}

Vec2 TemplateProps::Vector2(const char* key, Vec2 fallback) const {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// All four or nothing, unlike ColorValue: a single element that is no number gives the whole
// fallback. Elements after the fourth are ignored.
Vec4 TemplateProps::Vector4(const char* key, Vec4 fallback) const {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() < 4)
        return fallback;
    for (size_t i = 0; i < 4; ++i)
        if (!(*it)[i].is_number())
            return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

// Null for a missing or empty name, or a context without a texture lookup, all without a log; only
// a name the lookup cannot resolve is warned about.
std::shared_ptr<Texture> TemplateProps::TextureValue(const char* key) const {
    std::string name = String(key);
    if (name.empty() || !ctx.texture)
        return nullptr;
    auto texture = ctx.texture(name);
    if (!texture)
        Log::Warning("Template", "no texture \"" + name + "\"");
    return texture;
}

namespace {

const json* Member(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

} // namespace

std::optional<FieldValue> TemplateProps::Value(const char* key) const {
    const json* v = Member(j, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number_integer())
        return int(v->get<int64_t>());
    if (v->is_number()) {
        const double d = v->get<double>();
        // A whole number written with a point comes back as an int, so 2.0 and 2 give the same
        // value. 2.5 stays a double, and so does 1e300, since its clamped form no longer equals
        // it.
        if (d == double(ClampToInt(d)))
            return ClampToInt(d);
        return d;
    }
    if (v->is_string())
        return v->get<std::string>();
    return std::nullopt;
}

// The Read overloads return whether they took the key and leave out untouched when they did not,
// so a field keeps its default. Here a value of the wrong type counts as not taken.
bool TemplateProps::Read(const char* key, float& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_number())
        return false;
    out = v->get<float>();
    return true;
}

bool TemplateProps::Read(const char* key, int& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_number())
        return false;
    // Looks the key up a second time in order to go through the clamp in Int.
    out = Int(key);
    return true;
}

bool TemplateProps::Read(const char* key, uint32_t& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_number())
        return false;
    out = uint32_t(Int(key));
    return true;
}

bool TemplateProps::Read(const char* key, bool& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_boolean())
        return false;
    out = v->get<bool>();
    return true;
}

bool TemplateProps::Read(const char* key, std::string& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_string())
        return false;
    out = v->get<std::string>();
    return true;
}

bool TemplateProps::Read(const char* key, std::optional<std::string>& out) const {
    std::string path;
    if (!Read(key, path))
        return false;
    out = std::move(path);
    return true;
}

// Elements that are not strings are dropped, so later ones move up: ["a", 1, "b"] gives two
// strings. A present empty array empties out and still returns true.
bool TemplateProps::Read(const char* key, std::vector<std::string>& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_array())
        return false;
    out.clear();
    for (const auto& s : *v)
        if (s.is_string())
            out.push_back(s.get<std::string>());
    return true;
}

// True for a present key even when its value is malformed: out serves as its own fallback, so a
// bad colour string leaves it unchanged. The Vec2 and Vec4 overloads work the same way.
bool TemplateProps::Read(const char* key, Color& out) const {
    if (!Has(key))
        return false;
    out = ColorValue(key, out);
    return true;
}

bool TemplateProps::Read(const char* key, std::vector<Color>& out) const {
    const json* v = Member(j, key);
    if (!v || !v->is_array())
        return false;
    out.clear();
    for (const auto& entry : *v) {
        // Wraps the element in an object of its own so that ColorValue can parse it in either
        // form. Each element gives one colour, a bad one ColorValue's default, so positions in the
        // list hold.
        const json one = {{"c", entry}};
        out.push_back(TemplateProps(one, ctx).ColorValue("c"));
    }
    return true;
}

bool TemplateProps::Read(const char* key, Vec2& out) const {
    if (!Has(key))
        return false;
    out = Vector2(key, out);
    return true;
}

bool TemplateProps::Read(const char* key, Vec4& out) const {
    if (!Has(key))
        return false;
    out = Vector4(key, out);
    return true;
}

// A present key overwrites out even when no texture is found, so an empty name clears the field to
// null.
bool TemplateProps::Read(const char* key, std::shared_ptr<Texture>& out) const {
    if (!Has(key))
        return false;
    out = TextureValue(key);
    return true;
}

// Takes two forms: an array of names under the key, or numbered keys beside it. In both, a name
// without a texture leaves a null in its place, so the indices still match the template.
bool TemplateProps::Read(const char* key, std::vector<std::shared_ptr<Texture>>& out) const {
    if (const json* v = Member(j, key); v && v->is_array()) {
        out.clear();
        for (const auto& name : *v) {
            const json one = {{"t", name}};
            out.push_back(TemplateProps(one, ctx).TextureValue("t"));
        }
        return true;
    }
    const std::string prefix = std::string(key) + ".";
    if (!Has((prefix + "0").c_str()))
        return false;
    out.clear();
    // Numbering starts at 0 and ends at the first gap: with "key.0", "key.1" and "key.3" present,
    // two textures are read.
    for (int i = 0;; ++i) {
        const std::string indexed = prefix + std::to_string(i);
        if (!Has(indexed.c_str()))
            break;
        out.push_back(TextureValue(indexed.c_str()));
    }
    return true;
}

// The key goes unused because FontValue takes none; out keeps its font when there is no other to
// give.
bool TemplateProps::Read(const char*, std::shared_ptr<Font>& out) const {
    auto font = FontValue();
    if (!font)
        return false;
    out = std::move(font);
    return true;
}

Result<Template> Template::Parse(std::string_view text, std::string templateName) {
    // The false turns off exceptions: a syntax error comes back as a discarded value, which the
    // next line tests.
    auto j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Error{"template \"" + templateName + "\" is not a JSON object"};
    Template t;
    t.name = std::move(templateName);
    // Shared and const, so copies of a Template use one parsed tree and instancing cannot alter
    // it.
    t.root = std::make_shared<const json>(std::move(j));
    return t;
}

namespace {

// Deep enough for cards in dialogs in panels; a template that instances itself stops here.
constexpr int MaxNesting = 8;

// Has to name each key that Build and Apply read from an entry; one left out here would still work
// but be warned about as a typo.
constexpr std::string_view NodeKeys[] = {"name", "active", "rect", "components", "children", "template", "patch"};
constexpr std::string_view RectKeys[] = {"anchorMin", "anchorMax", "pivot", "pos", "size", "offsetMin", "offsetMax", "scale", "rotation"};

// What the template names and nothing reads is most likely a typo, which would otherwise
// leave a default in place without a word.
void WarnUnread(const std::string& templateName, const std::string& what, const std::string& key) {
    Log::Warning("Template", templateName + ": no field of " + what + " reads \"" + key + "\"");
}

template <size_t N>
void CheckKeys(const json& j, const std::string_view (&known)[N], const std::string& templateName, const std::string& what) {
    for (const auto& [key, value] : j.items())
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            WarnUnread(templateName, what, key);
}

// The caller must have checked that "type" is a string. The whole entry goes to the component as
// its props, so "type" sits among the fields and is skipped when looking for unread keys.
std::unique_ptr<Component> MakeComponent(const json& c, const TemplateContext& ctx, const std::string& templateName) {
    const std::string& type = c["type"].get_ref<const std::string&>();
    const ComponentTypes& types = ComponentTypes::Instance();
    auto component = types.Create(type, TemplateProps(c, ctx));
    if (!component) {
        Log::Error("Template", "unknown component type \"" + type + "\"");
        return nullptr;
    }
    for (const auto& [key, value] : c.items())
        if (key != "type" && !types.Reads(type, key))
            WarnUnread(templateName, type, key);
    return component;
}

// Declared ahead because Build and Apply call each other.
std::unique_ptr<Node> Build(const json& j, const TemplateContext& ctx, int depth, const std::string& templateName);

// Sets what the entry names on a node made from it or instanced from another template:
// present keys only, so an instance keeps what its template gave unless told otherwise.
void Apply(const json& j, Node& node, const TemplateContext& ctx, int depth, const std::string& templateName) {
    CheckKeys(j, NodeKeys, templateName, "the node");
    if (auto it = j.find("name"); it != j.end() && it->is_string())
        node.SetName(it->get<std::string>());
    auto* rect = RectTransform::Of(node);
    // The rect settings below need a RectTransform, so a node with another kind of transform has
    // it replaced first.
    if (!rect)
        rect = &node.ReplaceTransform<RectTransform>();
    if (auto it = j.find("rect"); it != j.end() && it->is_object()) {
        TemplateProps rp(*it, ctx);
        CheckKeys(*it, RectKeys, templateName, "the rect");
        // Each current value is passed as the fallback, so a rect that names only "pos" moves an
        // instance and keeps its anchors and size.
        rect->anchorMin = rp.Vector2("anchorMin", rect->anchorMin);
        rect->anchorMax = rp.Vector2("anchorMax", rect->anchorMax);
        rect->pivot = rp.Vector2("pivot", rect->pivot);
        rect->anchoredPosition = rp.Vector2("pos", rect->anchoredPosition);
        rect->sizeDelta = rp.Vector2("size", rect->sizeDelta);
        // Has guards the setter because no current value is passed as the fallback here: without
        // the key, Vector2's default would be written over the offset.
        if (rp.Has("offsetMin"))
            rect->SetOffsetMin(rp.Vector2("offsetMin"));
        if (rp.Has("offsetMax"))
            rect->SetOffsetMax(rp.Vector2("offsetMax"));
        const Vec2 scale = rp.Vector2("scale", {rect->localScale.x, rect->localScale.y});
        rect->localScale = {scale.x, scale.y, 1};
        rect->localRotation = rp.Float("rotation", rect->localRotation);
    }
    if (auto it = j.find("active"); it != j.end() && it->is_boolean())
        node.SetActive(it->get<bool>());
    if (auto it = j.find("components"); it != j.end() && it->is_array())
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                continue;
            if (auto component = MakeComponent(c, ctx, templateName))
                node.AddComponent(std::move(component));
        }
    // Children are added after those an instanced template brought, not matched with them. The
    // depth stays the same, as children written out in the text end with it; only instancing
    // another template can recurse without end.
    if (auto it = j.find("children"); it != j.end() && it->is_array())
        for (const auto& child : *it)
            if (child.is_object())
                node.AddChild(Build(child, ctx, depth, templateName));
    // "patch": {"path/below": {entry}} changes a node the instanced template made.
    if (auto it = j.find("patch"); it != j.end() && it->is_object())
        for (const auto& [path, entry] : it->items()) {
            Node* target = node.Find(path);
            if (!target || !entry.is_object()) {
                Log::Error("Template", "no node \"" + path + "\" to patch below " + node.Name());
                continue;
            }
            Apply(entry, *target, ctx, depth, templateName);
        }
}

std::unique_ptr<Node> Build(const json& j, const TemplateContext& ctx, int depth, const std::string& templateName) {
    std::unique_ptr<Node> node;
    if (auto it = j.find("template"); it != j.end() && it->is_string()) {
        const std::string& name = it->get_ref<const std::string&>();
        // The pointer has to stay valid while the nested template is built, during which
        // templateNamed may be called again for templates further down.
        const Template* nested = ctx.templateNamed ? ctx.templateNamed(name) : nullptr;
        if (!nested)
            Log::Error("Template", "no template \"" + name + "\" to instance");
        else if (depth >= MaxNesting)
            Log::Error("Template", "templates nest deeper than " + std::to_string(MaxNesting) + " at \"" + name +
                                       "\"; does one instance itself?");
        else
            node = nested->Instantiate(ctx, depth + 1);
    }
    // Also reached when the template was missing or nested too deep: the entry still gets a node,
    // so its own name, rect and children are not lost.
    if (!node) {
        node = Node::Create("Node");
        node->ReplaceTransform<RectTransform>();
    }
    Apply(j, *node, ctx, depth, templateName);
    return node;
}

} // namespace

// The first part of the path may lie at any level below root, but must be unique there; the rest
// is followed from that node. For "header/title" the one "header" is searched for, then "title" is
// looked up from it. Failures are logged and give null.
Node* FindNamed(Node& root, std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    Node* found = nullptr;
    int count = 0;
    std::vector<Node*> open{&root};
    while (!open.empty()) {
        Node* n = open.back();
        open.pop_back();
        for (const auto& child : n->Children()) {
            // The search goes on after the first match, since the count decides whether the name
            // is unique and goes into the error. root itself is never compared.
            if (child->Name() == name && count++ == 0)
                found = child.get();
            open.push_back(child.get());
        }
    }
    if (count != 1) {
        Log::Error("Template", (count == 0 ? std::string("no node") : std::to_string(count) + " nodes") + " named \"" +
                                   std::string(name) + "\" below " + root.Name());
        return nullptr;
    }
    if (slash == std::string_view::npos)
        return found;
    Node* below = found->Find(path.substr(slash + 1));
    if (!below)
        Log::Error("Template", "missing widget \"" + std::string(path) + "\" below " + root.Name());
    return below;
}

// Only reads the stored JSON, so one template can be instanced many times, each call building a
// tree of its own. root must have been set by Parse.
std::unique_ptr<Node> Template::Instantiate(const TemplateContext& context, int depth) const { return Build(*root, context, depth, name); }

} // namespace Engine
