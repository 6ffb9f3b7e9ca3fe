#include "app/core/Locale.h"

#include "app/core/LocaleMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Node.h"

namespace Brimora::UI {

void Locale::key(std::string value) {
    _key = std::move(value);
    UpdateText();
}

std::optional<std::string> Locale::localizedText() const {
    if (_key.empty())
        return std::nullopt;
    return Module::StringExtension::ToLocale(_key);
}

void Locale::UpdateText() {
    if (!text || _key.empty())
        return;
    text->SetText(*localizedText());
}

void Locale::Awake() {
    // Once, when the node first becomes active; later activations keep the text as it is.
    text = GetNode().GetComponent<Engine::Text>();
    UpdateText();
}

void RegisterLocaleComponents() {
    Engine::ComponentTypes::Instance().Declare<Locale>("Locale").Property(
        "key", [](const Locale& l) { return l.key(); }, [](Locale& l, std::string key) { l.key(std::move(key)); });
}

} // namespace Brimora::UI
