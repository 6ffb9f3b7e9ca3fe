/*
 * Wraps one JSON object as a source of typed values, for code that asks by key and for the field
 * tables. The lookups with a fallback cover direct use; Value and the Read overloads serve
 * FieldSource. Both draw on the same two references, the JSON and the TemplateContext, and
 * textures and fonts come through the context's callbacks.
 */
#pragma once

#include "engine/core/FieldTable.h"
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Engine {

class Texture;
class Font;
// Only declared, since Template.h includes this header.
class Template;

// What instantiating needs from its owner: textures by name (the UI archive's), the font,
// the templates a template may instance.
struct TemplateContext {
    // Each callback may be left empty; the code that uses it tests it first and treats it as
    // finding nothing.
    std::function<std::shared_ptr<Texture>(const std::string&)> texture;
    std::function<std::shared_ptr<Font>()> font;
    std::function<const Template*(const std::string&)> templateNamed;
};

// One component's properties in a template, with typed lookups and defaults; the field
// tables read it as their source.
class TemplateProps final : public FieldSource {
public:
    // Stores references, not copies: the JSON and the context must both outlive this object.
    TemplateProps(const nlohmann::json& json, const TemplateContext& context) : j(json), ctx(context) {}

    // A key whose value is null still counts as present.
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
    const TemplateContext& Context() const { return ctx; }

    std::optional<FieldValue> Value(const char* key) const override;
    // A Read that returns false leaves out as it was. True does not promise a well-formed value:
    // for a single Color, Vec2 or Vec4 it says only that the key is there.
    bool Read(const char* key, float& out) const override;
    bool Read(const char* key, int& out) const override;
    bool Read(const char* key, uint32_t& out) const override;
    bool Read(const char* key, bool& out) const override;
    bool Read(const char* key, std::string& out) const override;
    bool Read(const char* key, std::optional<std::string>& out) const override;
    bool Read(const char* key, std::vector<std::string>& out) const override;
    bool Read(const char* key, Color& out) const override;
    bool Read(const char* key, std::vector<Color>& out) const override;
    bool Read(const char* key, Vec2& out) const override;
    bool Read(const char* key, Vec4& out) const override;
    bool Read(const char* key, std::shared_ptr<Texture>& out) const override;
    bool Read(const char* key, std::vector<std::shared_ptr<Texture>>& out) const override;
    bool Read(const char* key, std::shared_ptr<Font>& out) const override;

private:
    const nlohmann::json& j;
    const TemplateContext& ctx;
};

} // namespace Engine
