#pragma once

// On/off look switches of tabs, bottom buttons and stars. Their fields are template
// properties of the same name (WidgetComponents.cpp); objects and widgets are paths below
// the node.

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

    std::optional<std::string> selectImagePath, unselectImagePath;

    void On();
    void Off();

    void Awake() override;
};

// A text's colour and weight for on and off ("selectStyle": "bold" or "regular").
class TextTrigger final : public Engine::Component {
public:
    Engine::Ref<Engine::Text> text;
    Engine::Color selectColor{1, 1, 1, 1};
    Engine::Color unselectColor{1, 1, 1, 1};
    Engine::FontStyle selectStyle = Engine::FontStyle::Regular;
    Engine::FontStyle unselectStyle = Engine::FontStyle::Regular;

    std::optional<std::string> textPath;

    void On();
    void Off();

    void Awake() override;
};

// A selection image faded in and out, and a text's colour.
class ImageTextTrigger final : public Engine::Component {
public:
    static constexpr float OffAlpha = 0.01f;

    Engine::Ref<Engine::Image> selectImage;
    Engine::Ref<Engine::Text> text;
    Engine::Color selectColor{1, 1, 1, 1};
    Engine::Color unselectColor{1, 1, 1, 1};

    std::optional<std::string> selectImagePath, textPath;

    void On();
    void Off();

    void Awake() override;
};

// A two-state switch: onObj is visible exactly while isTrigger, offObj the rest of the time.
class TriggerCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> offObj;
    Engine::Ref<Engine::Node> onObj;
    bool isTrigger = false;
    std::optional<std::string> offObjPath, onObjPath;

    // Switches only when the state changes.
    void Trigger(bool value);

    void Awake() override;
    void Start() override;

private:
    void Apply();
};

} // namespace Brimora::UI
