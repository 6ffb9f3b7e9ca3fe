#include "engine/assets/Template.h"

#include "engine/gfx/Texture.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <cstdio>

namespace Engine {

using nlohmann::json;

float TemplateProps::Float(const char* key, float fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

int TemplateProps::Int(const char* key, int fallback) const {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? static_cast<int>(it->get<double>()) : fallback;
}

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
        if (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3)
            return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
        if (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)
            return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        Log::Warning("Template", "bad colour \"" + s + "\" for " + key);
        return fallback;
    }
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

Vec4 TemplateProps::Vector4(const char* key, Vec4 fallback) const {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() < 4)
        return fallback;
    for (size_t i = 0; i < 4; ++i)
        if (!(*it)[i].is_number())
            return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

std::shared_ptr<Texture> TemplateProps::TextureValue(const char* key) const {
    std::string name = String(key);
    if (name.empty() || !ctx.texture)
        return nullptr;
    auto texture = ctx.texture(name);
    if (!texture)
        Log::Warning("Template", "no texture \"" + name + "\"");
    return texture;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::ComponentRegistry() {
    Register("Image", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto image = std::make_unique<Image>();
        image->color = p.ColorValue("color");
        image->sprite = p.TextureValue("sprite");
        image->raycastTarget = p.Bool("raycast", true);
        image->preserveAspect = p.Bool("preserveAspect", false);
        image->border = p.Vector4("border");
        image->pixelsPerUnitMultiplier = p.Float("pixelsPerUnit", 1);
        std::string type = p.String("imageType", "simple");
        image->type = type == "sliced" ? Image::Type::Sliced : type == "filled" ? Image::Type::Filled : Image::Type::Simple;
        std::string method = p.String("fillMethod", "radial360");
        image->fillMethod = method == "horizontal" ? Image::FillMethod::Horizontal
                            : method == "vertical" ? Image::FillMethod::Vertical
                                                   : Image::FillMethod::Radial360;
        image->fillAmount = p.Float("fillAmount", 1);
        image->fillOrigin = p.Int("fillOrigin", 0);
        image->fillClockwise = p.Bool("fillClockwise", true);
        if (image->sprite) {
            std::string filter = p.String("filter");
            if (filter == "point")
                image->sprite->filter = FilterMode::Point;
        }
        return image;
    });
    Register("Button", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto button = std::make_unique<Button>();
        button->interactable = p.Bool("interactable", true);
        button->pressedTint = p.ColorValue("pressedTint", button->pressedTint);
        return button;
    });
    Register<RectMask2D>("RectMask2D");
    Register<ParticleEffect>("ParticleEffect");
    Register("Text", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto text = std::make_unique<Text>();
        text->SetText(p.String("text"));
        text->color = p.ColorValue("color", {0.2f, 0.2f, 0.24f, 1});
        text->fontSize = p.Float("fontSize", text->fontSize);
        text->style = p.Bool("bold") ? FontStyle::Bold : FontStyle::Regular;
        text->lineSpacing = p.Float("lineSpacing", 1);
        text->raycastTarget = p.Bool("raycast", false);
        std::string align = p.String("align", "left");
        text->horizontal = align == "center" ? HorizontalAlign::Center : align == "right" ? HorizontalAlign::Right : HorizontalAlign::Left;
        std::string valign = p.String("valign", "top");
        text->vertical = valign == "middle" ? VerticalAlign::Middle : valign == "bottom" ? VerticalAlign::Bottom : VerticalAlign::Top;
        text->horizontalOverflow = p.Bool("wrap", true) ? HorizontalOverflow::Wrap : HorizontalOverflow::Overflow;
        if (auto f = p.FontValue())
            text->font = f;
        return text;
    });
    // "content" and "viewport" are paths below the node; the viewport defaults to the node
    // itself, and under a RecycledScroller the content to the viewport's child "Container"
    // (made when missing).
    Register("ScrollRect", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto scroll = std::make_unique<ScrollRect>();
        scroll->horizontal = p.Bool("horizontal", scroll->horizontal);
        scroll->vertical = p.Bool("vertical", scroll->vertical);
        std::string movement = p.String("movementType", "elastic");
        scroll->movementType = movement == "clamped"        ? ScrollRect::MovementType::Clamped
                               : movement == "unrestricted" ? ScrollRect::MovementType::Unrestricted
                                                            : ScrollRect::MovementType::Elastic;
        scroll->elasticity = p.Float("elasticity", scroll->elasticity);
        scroll->inertia = p.Bool("inertia", scroll->inertia);
        scroll->decelerationRate = p.Float("decelerationRate", scroll->decelerationRate);
        scroll->scrollSensitivity = p.Float("scrollSensitivity", scroll->scrollSensitivity);
        scroll->SetContentPath(p.String("content"));
        scroll->SetViewportPath(p.String("viewport"));
        return scroll;
    });
    // "padding" is [left, right, top, bottom].
    Register("RecycledScroller", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto scroller = std::make_unique<RecycledScroller>();
        scroller->axis = p.String("axis", "vertical") == "horizontal" ? RecycledScroller::Axis::Horizontal : RecycledScroller::Axis::Vertical;
        scroller->spacing = p.Float("spacing", 0);
        Vec4 pad = p.Vector4("padding");
        scroller->padding = {pad.x, pad.y, pad.z, pad.w};
        scroller->lookAhead = p.Float("lookAhead", 0);
        return scroller;
    });
    Register("BoxCollider2D", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto box = std::make_unique<BoxCollider2D>();
        box->size = p.Vector2("size", box->size);
        box->offset = p.Vector2("offset");
        return box;
    });
    Register("Canvas", [](const TemplateProps& p) -> std::unique_ptr<Component> {
        auto canvas = std::make_unique<Canvas>();
        canvas->sortingOrder = p.Int("sortingOrder", 0);
        canvas->referenceResolution = p.Vector2("referenceResolution", canvas->referenceResolution);
        canvas->matchWidthOrHeight = p.Float("match", 0);
        return canvas;
    });
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type, const TemplateProps& props) const {
    auto it = factories.find(type);
    if (it == factories.end()) {
        Log::Error("Template", "unknown component type \"" + type + "\"");
        return nullptr;
    }
    return it->second(props);
}

Result<Template> Template::Parse(std::string_view text, std::string templateName) {
    auto j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Error{"template \"" + templateName + "\" is not a JSON object"};
    Template t;
    t.name = std::move(templateName);
    t.root = std::make_shared<const json>(std::move(j));
    return t;
}

namespace {

std::unique_ptr<Node> Build(const json& j, const TemplateContext& ctx) {
    auto node = Node::Create(j.value("name", std::string("Node")));
    auto& rect = node->ReplaceTransform<RectTransform>();
    static const json empty = json::object();
    const json& r = j.contains("rect") && j["rect"].is_object() ? j["rect"] : empty;
    TemplateProps rp(r, ctx);
    rect.anchorMin = rp.Vector2("anchorMin", rect.anchorMin);
    rect.anchorMax = rp.Vector2("anchorMax", rect.anchorMax);
    rect.pivot = rp.Vector2("pivot", rect.pivot);
    rect.anchoredPosition = rp.Vector2("pos", rect.anchoredPosition);
    rect.sizeDelta = rp.Vector2("size", rect.sizeDelta);
    if (rp.Has("offsetMin"))
        rect.SetOffsetMin(rp.Vector2("offsetMin"));
    if (rp.Has("offsetMax"))
        rect.SetOffsetMax(rp.Vector2("offsetMax"));
    Vec2 scale = rp.Vector2("scale", {1, 1});
    rect.localScale = {scale.x, scale.y, 1};
    rect.localRotation = rp.Float("rotation", 0);
    node->SetActive(j.value("active", true));
    if (auto it = j.find("components"); it != j.end() && it->is_array())
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                continue;
            if (auto component = ComponentRegistry::Instance().Create(c["type"].get<std::string>(), TemplateProps(c, ctx)))
                node->AddComponent(std::move(component));
        }
    if (auto it = j.find("children"); it != j.end() && it->is_array())
        for (const auto& child : *it)
            if (child.is_object())
                node->AddChild(Build(child, ctx));
    return node;
}

} // namespace

std::unique_ptr<Node> Template::Instantiate(const TemplateContext& context) const { return Build(*root, context); }

} // namespace Engine
