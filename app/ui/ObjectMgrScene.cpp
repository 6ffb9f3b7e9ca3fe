#include "app/ui/ObjectMgr.h"

#include "app/core/EventMgr.h"
#include "app/library/DailyPanel.h"
#include "app/core/LocaleMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// The library scene's own panels (Daily, Works) and the rate dialog. Until the Works panel
// is built it shows a calm page with its title and a line of text.

namespace Brimora::Module {

namespace {

// A panel that only goes away again: destroyed on its close message.
class PlaceholderPanel final : public Engine::Component {
public:
    std::string closeMessage;

    void Start() override {
        if (EventMgr* bus = EventMgr::Instance()) {
            bus->AddMessageHandler(closeMessage, Handler());
            handlerAdded = true;
        }
    }
    void OnDestroy() override {
        Engine::Runtime* rt = Engine::Runtime::Current();
        if (!handlerAdded || !rt || rt->IsShuttingDown())
            return;
        if (EventMgr* bus = EventMgr::Instance())
            bus->RemoveEventHandler(closeMessage, Handler());
    }

private:
    EventHandler Handler() {
        return EventHandler::Bind(this, 0, [this](const Engine::Object*, const EventArgs&) { Engine::Object::Destroy(&GetNode()); });
    }
    bool handlerAdded = false;
};

Engine::RectTransform& Rect(Engine::Node& n, Engine::Vec2 anchorMin, Engine::Vec2 anchorMax, Engine::Vec2 pos, Engine::Vec2 size) {
    auto& r = n.ReplaceTransform<Engine::RectTransform>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return r;
}

Engine::Text* AddText(Engine::Node& n, const std::string& key, float size, Engine::FontStyle style, Engine::Color colour) {
    auto* text = n.AddComponent<Engine::Text>();
    text->SetText(StringExtension::ToLocale(key));
    text->fontSize = size;
    text->style = style;
    text->color = colour;
    return text;
}

std::unique_ptr<Engine::Node> Placeholder(const ObjectMgr& ui, const char* name, const char* closeMessage, const char* titleKey,
                                         const char* icon, const char* textKey) {
    constexpr Engine::Color Ink{0.176f, 0.165f, 0.196f, 1};
    constexpr Engine::Color Accent{0.424f, 0.361f, 0.906f, 1};
    auto root = Engine::Node::Create(name);
    Rect(*root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    root->AddComponent<Engine::Image>()->color = {0.965f, 0.949f, 0.925f, 1};
    root->AddComponent<PlaceholderPanel>()->closeMessage = closeMessage;

    Engine::Node* title = root->CreateChild("Title");
    Rect(*title, {0, 1}, {1, 1}, {0, -85}, {-112, 140});
    AddText(*title, titleKey, 66, Engine::FontStyle::Bold, Ink)->vertical = Engine::VerticalAlign::Middle;

    Engine::Node* disc = root->CreateChild("Icon");
    Rect(*disc, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 140}, {240, 240});
    auto* discImage = disc->AddComponent<Engine::Image>();
    discImage->sprite = ui.GetTexture("circle");
    discImage->color = {0.933f, 0.922f, 0.992f, 1};
    Engine::Node* glyph = disc->CreateChild("Glyph");
    Rect(*glyph, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120});
    auto* glyphImage = glyph->AddComponent<Engine::Image>();
    glyphImage->sprite = ui.GetTexture(icon);
    glyphImage->color = Accent;

    Engine::Node* line = root->CreateChild("Text");
    Rect(*line, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -90}, {820, 160});
    Engine::Text* text = AddText(*line, textKey, 44, Engine::FontStyle::Regular, {0.42f, 0.4f, 0.46f, 1});
    text->horizontal = Engine::HorizontalAlign::Center;
    text->vertical = Engine::VerticalAlign::Top;
    return root;
}

} // namespace

Engine::Node* ObjectMgr::ShowDailyPanel(Engine::Node* parent) {
    Engine::Node* node = Place(CreateObject("DailyPanel"), parent, Layer::Bottom);
    auto* panel = node ? node->GetComponent<Album::DailyPanel>() : nullptr;
    if (!panel) {
        if (node) {
            Engine::Log::Error("ObjectMgr", "template \"DailyPanel\" has no DailyPanel");
            Engine::Object::Destroy(node);
        }
        return nullptr;
    }
    panel->SetData();
    panel->Show();
    return node;
}

Engine::Node* ObjectMgr::ShowWorksPanel(Engine::Node* parent) {
    return Place(Placeholder(*this, "WorksPanel", Msg::CloseWorksPanel, "WORKS_TITLE", "tab_works", "WORKS_EMPTY"), parent, Layer::Bottom);
}

Engine::Node* ObjectMgr::ShowRateDialog(Engine::Node* /*parent*/) {
    Engine::Log::Info("ObjectMgr", "RateDialog is not built yet");
    return nullptr;
}

} // namespace Brimora::Module
