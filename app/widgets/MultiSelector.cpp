#include "app/widgets/MultiSelector.h"

#include "app/widgets/detail/WidgetBinding.h"
#include "engine/core/Node.h"

namespace Brimora::UI {

using detail::BindPath;
using detail::PathProp;

void MultiSelector::ProcessSelector(int) {}

void MultiSelector::UpdateSelector(int index) {
    curIndex = index;
    for (size_t i = 0; i < childs.size(); ++i)
        if (MultiSelectorCell* cell = childs[i].Get())
            cell->SetSeletor(int(i) == index);
}

void MultiSelector::Configure(const Engine::TemplateProps& props) {
    childPaths.clear();
    if (const auto& list = props.Raw(); list.contains("childs") && list["childs"].is_array())
        for (const auto& path : list["childs"])
            if (path.is_string())
                childPaths.push_back(path.get<std::string>());
    curIndex = props.Int("curIndex", curIndex);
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

void MultiSelectorCell::Configure(const Engine::TemplateProps& props) {
    btnPath = PathProp(props, "btn");
    checkMarkPath = PathProp(props, "checkMark");
    index = props.Int("index", index);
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
    btn->AddListener([self] {
        MultiSelectorCell* cell = self.Get();
        if (cell && cell->owner)
            cell->owner->ProcessSelector(cell->index);
    });
}

} // namespace Brimora::UI
