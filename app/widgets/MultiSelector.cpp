/*
 * Ties the entries of a one-of-many choice to their selector: a tap hands the cell's index to
 * ProcessSelector, which does nothing here, so a subclass has to call UpdateSelector to move the
 * mark.
 */
#include "app/widgets/MultiSelector.h"

#include "app/widgets/detail/WidgetBinding.h"
#include "engine/core/Node.h"

namespace Brimora::UI {

using detail::BindPath;

void MultiSelector::ProcessSelector(int) {}

void MultiSelector::UpdateSelector(int index) {
    curIndex = index;
    // An empty reference keeps its position, so later entries still match their index; an index of
    // -1 matches no entry and clears the marks.
    for (size_t i = 0; i < childs.size(); ++i)
        if (MultiSelectorCell* cell = childs[i].Get())
            cell->SetSeletor(int(i) == index);
}

void MultiSelector::Awake() {
    if (!childs.empty())
        return;
    for (const std::string& path : childPaths)
        childs.emplace_back(Engine::BindWidget<MultiSelectorCell>(GetNode(), path));
}

void MultiSelectorCell::SetSeletor(bool enable) {
    if (checkMark)
        checkMark->SetActive(enable);
}

void MultiSelectorCell::Awake() {
    BindPath(GetNode(), btnPath, btn);
    BindPath(GetNode(), checkMarkPath, checkMark);
}

void MultiSelectorCell::Start() {
    if (!owner)
        owner = GetNode().GetComponentInParent<MultiSelector>();
    if (!btn)
        return;
    Engine::Ref<MultiSelectorCell> self(this);
    // Owner and index are read at tap time, so later changes to them count.
    btn->AddListener([self] {
        MultiSelectorCell* cell = self.Get();
        if (cell && cell->owner)
            cell->owner->ProcessSelector(cell->index);
    });
}

} // namespace Brimora::UI
