#pragma once

// A one-of-many choice: tapping an entry asks the selector, which marks the chosen entry.
// Fields are template properties of the same name; widgets are paths below the node.

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora::UI {

class MultiSelectorCell;

// "childs": the entries' paths, in order.
class MultiSelector : public Engine::Component {
public:
    std::vector<Engine::Ref<MultiSelectorCell>> childs;
    int curIndex = 0;
    std::vector<std::string> childPaths; // "childs"

    // What a tap on an entry does; subclasses choose, and usually call UpdateSelector.
    virtual void ProcessSelector(int index);
    // Shows the check mark of the entry at position `index` only.
    void UpdateSelector(int index);

    void Awake() override;
};

// The owner defaults to the nearest selector above the entry.
class MultiSelectorCell final : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btn;
    Engine::Ref<Engine::Node> checkMark;
    Engine::Ref<MultiSelector> owner;
    int index = 0;
    std::optional<std::string> btnPath, checkMarkPath;

    void SetSeletor(bool enable);

    void Awake() override;
    void Start() override;
};

} // namespace Brimora::UI
