#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace Brimora::UI {

// Fills the text element on its own node with the localised text of its key.
class Locale final : public Engine::Component {
public:
    Engine::Ref<Engine::Text> text;

    const std::string& key() const { return _key; }
    // Stores the key and refreshes the text at once.
    void key(std::string value);
    std::optional<std::string> localizedText() const;
    void UpdateText();

    void Awake() override;

private:
    std::string _key;
};

// Declares Locale ("key") with the component types.
void RegisterLocaleComponents();

} // namespace Brimora::UI
