/*
 * Keeps one process-wide list of back handlers in the order they were added, and routes a press to
 * the newest one that answers, windows before screens. Add fills the list and installs Press as
 * the input's back handler. Press and WindowOpen share one test of whether an entry answers.
 */
#include "app/ui/BackKey.h"

#include "engine/core/Node.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <vector>

namespace Brimora::UI {

namespace {

struct Entry {
    Engine::Ref<Engine::Component> owner;
    BackKey::Level level;
    std::function<void()> onBack;
    std::function<bool()> closing;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

// An entry without a closing callback counts as not closing.
bool Answers(const Entry& e) {
    return e.owner && e.owner->GetNode().ActiveInHierarchy() && !(e.closing && e.closing());
}

} // namespace

void BackKey::Add(Engine::Component& owner, Level level, std::function<void()> onBack, std::function<bool()> closing) {
    auto& entries = Entries();
    // Adding an owner again replaces its entry and moves it to the end, so it becomes the newest
    // of its level.
    std::erase_if(entries, [&](const Entry& e) { return !e.owner || e.owner.Get() == &owner; });
    entries.push_back({&owner, level, std::move(onBack), std::move(closing)});
    // Each runtime has its own input; installing again is cheap and covers a new one.
    Engine::Input::Instance().backHandler = [] { Press(); };
}

bool BackKey::Press() {
    auto& entries = Entries();
    std::erase_if(entries, [](const Entry& e) { return !e.owner; });
    // A window wins even over a screen added after it.
    for (Level level : {Level::Window, Level::Screen}) {
        auto top = std::find_if(entries.rbegin(), entries.rend(), [&](const Entry& e) { return e.level == level && Answers(e); });
        if (top != entries.rend()) {
            auto onBack = top->onBack; // it may open a window, which adds to the list
            onBack();
            return true;
        }
    }
    return false;
}

bool BackKey::WindowOpen() {
    const auto& entries = Entries();
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.level == Level::Window && e.owner && Answers(e); });
}

} // namespace Brimora::UI
