/*
 * Keeps a table from message name to handler list and runs those lists synchronously on a post.
 * Init seeds an empty list for each name of the fixed vocabulary. Posting, adding and removing go
 * through ListFor, which throws for a name the table lacks, so Init has to run before them. A dead
 * handler stays in its list until a post meets it or a removal under the same name sweeps it out.
 */
#include "app/core/EventMgr.h"

#include <algorithm>

namespace Brimora::Module {

const EventArgs& EventArgs::Empty() {
    static const EventArgs empty;
    return empty;
}

const std::vector<std::string>& EventMgr::Vocabulary() {
    static const std::vector<std::string> names = {
        Msg::RemoveRecord,      Msg::EnterLevel,        Msg::PaletteSelect,   Msg::FloatMessage,
        Msg::CloseHomePanel,    Msg::CloseGalleryPanel, Msg::CloseDailyPanel, Msg::CloseWorksPanel,
        Msg::WarningDialog,     Msg::ResetScroll,       Msg::RefreshCollection, Msg::ReloadLevel,
        Msg::SwitchLibraryPanel, Msg::FloatDownMessage,
    };
    return names;
}

void EventMgr::Init() {
    msgDict.clear();
    for (const auto& name : Vocabulary())
        msgDict[name];
}

std::vector<EventHandler>& EventMgr::ListFor(const std::string& name) {
    auto it = msgDict.find(name);
    if (it == msgDict.end())
        throw EventNotFoundError(name);
    return it->second;
}

void EventMgr::PostMessage(const std::string& name, const Engine::Object* sender, const EventArgs& e) {
    auto& list = ListFor(name);
    if (list.empty())
        return;
    // The handlers of this post are those registered when it began; changes count from the next.
    const std::vector<EventHandler> snapshot = list;
    bool sawDead = false;
    for (const auto& handler : snapshot) {
        // A receiver may die under an earlier handler of this very post.
        if (handler.Alive())
            handler(sender, e);
        else
            sawDead = true;
    }
    // Looks the name up again instead of using list, because a handler may have called Init, which
    // clears the table and leaves that reference dangling.
    if (sawDead)
        if (auto it = msgDict.find(name); it != msgDict.end())
            std::erase_if(it->second, [](const EventHandler& h) { return !h.Alive(); });
}

void EventMgr::PostMessage(const std::string& name) { PostMessage(name, nullptr, EventArgs::Empty()); }

void EventMgr::AddMessageHandler(const std::string& name, EventHandler handler) { ListFor(name).push_back(std::move(handler)); }

void EventMgr::RemoveEventHandler(const std::string& name, const EventHandler& handler) {
    auto& list = ListFor(name);
    std::erase_if(list, [](const EventHandler& h) { return !h.Alive(); });
    // Searches from the back to find the newest equal entry. In A, B, A the match for A is index
    // 2. A reverse iterator's base() points one past its element, hence the step by next before
    // erasing.
    auto it = std::find(list.rbegin(), list.rend(), handler);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

size_t EventMgr::HandlerCount(const std::string& name) const {
    auto it = msgDict.find(name);
    if (it == msgDict.end())
        return 0;
    // Dead handlers may still sit in the list, so its size could be too high.
    return size_t(std::count_if(it->second.begin(), it->second.end(), [](const EventHandler& h) { return h.Alive(); }));
}

} // namespace Brimora::Module
