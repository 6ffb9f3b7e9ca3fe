#pragma once

// On/off look switches of tabs, bottom buttons and stars. Fields read from the template
// properties of the same name; UI objects and widgets are paths below the node.

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace Brimora::UI {

// Shows one of two objects: selectImage when on, unselectImage when off.
class ImageTrigger final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> selectImage;
    Engine::Ref<Engine::Node> unselectImage;

    void On();
    void Off();

    void Configure(const Engine::TemplateProps& props);
    void Awake() override;

private:
    std::optional<std::string> selectImagePath, unselectImagePath;
};

// A text's colour and weight for on and off ("selectStyle": "bold" or "regular").
class TextTrigger final : public Engine::Component {
public:
    Engine::Text* text = nullptr;
    Engine::Color selectColor{1, 1, 1, 1};
    Engine::Color unselectColor{1, 1, 1, 1};
    Engine::FontStyle selectStyle = Engine::FontStyle::Regular;
    Engine::FontStyle unselectStyle = Engine::FontStyle::Regular;

    void On();
    void Off();

    void Configure(const Engine::TemplateProps& props);
    void Awake() override;

private:
    std::optional<std::string> textPath;
};

// A selection image faded in and out, and a text's colour.
class ImageTextTrigger final : public Engine::Component {
public:
    static constexpr float OffAlpha = 0.01f;

    Engine::Image* selectImage = nullptr;
    Engine::Text* text = nullptr;
    Engine::Color selectColor{1, 1, 1, 1};
    Engine::Color unselectColor{1, 1, 1, 1};

    void On();
    void Off();

    void Configure(const Engine::TemplateProps& props);
    void Awake() override;

private:
    std::optional<std::string> selectImagePath, textPath;
};

// A two-state switch: onObj is visible exactly while isTrigger, offObj the rest of the time.
class TriggerCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> offObj;
    Engine::Ref<Engine::Node> onObj;
    bool isTrigger = false;

    // Switches only when the state changes.
    void Trigger(bool value);

    void Configure(const Engine::TemplateProps& props);
    void Awake() override;
    void Start() override;

private:
    void Apply();
    std::optional<std::string> offObjPath, onObjPath;
};

} // namespace Brimora::UI
