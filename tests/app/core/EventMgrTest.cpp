/*
 * Pins down the rules of the message bus: which names it accepts, the order handlers run in, what
 * a post does when handlers change the list or throw, and how dead receivers are dropped.
 * Receivers append to one shared journal, so the order of its entries is the order of the calls. A
 * receiver's during callback runs after its own entry is written, which lets a test change the bus
 * or post again in the middle of a post.
 */
#include "support/RuntimeFixture.h"

#include "app/core/EventMgr.h"

#include <string>
#include <vector>

using namespace Brimora::Module;

namespace {

struct Receiver {
    std::vector<std::string>* journal;
    std::string name;
    std::function<void()> during;
    void OnMessage(const Engine::Object*, const EventArgs& e) {
        std::string text = name;
        if (auto* one = dynamic_cast<const OneEventArgs*>(&e); one && std::holds_alternative<std::string>(one->arg))
            text += ":" + std::get<std::string>(one->arg);
        journal->push_back(text);
        if (during)
            during();
    }
    // The handler refers to this very object, so the receiver must stay in place while it is
    // registered. Handlers made by separate calls on one receiver count as equal, which is what
    // lets the tests remove one with a newly made handler.
    EventHandler Handler() { return EventHandler::Of(this, &Receiver::OnMessage); }
};

class EventMgrTest : public TestSupport::RuntimeFixture {
protected:
    EventMgrTest() {
        bus = EventMgr::Instance();
        // Init drops earlier registrations, so a test starts with empty lists even though the bus
        // is a shared instance.
        bus->Init();
    }
    Receiver Make(std::string name) { return Receiver{&journal, std::move(name), {}}; }
    EventMgr* bus;
    std::vector<std::string> journal;
};

} // namespace

TEST_F(EventMgrTest, InitRegistersExactlyTheFourteenNamesAndRefusesOthers) {
    EXPECT_EQ(EventMgr::Vocabulary().size(), 14u);
    for (const auto& name : EventMgr::Vocabulary())
        EXPECT_NO_THROW(bus->PostMessage(name));
    Receiver r = Make("r");
    EXPECT_THROW(bus->PostMessage("NoSuchMessage"), EventNotFoundError);
    EXPECT_THROW(bus->AddMessageHandler("NoSuchMessage", r.Handler()), EventNotFoundError);
    EXPECT_THROW(bus->RemoveEventHandler("NoSuchMessage", r.Handler()), EventNotFoundError);
}

TEST_F(EventMgrTest, HandlersRunInOrderTwiceWhenAddedTwiceAndRemovalTakesTheLast) {
    Receiver a = Make("a"), b = Make("b");
    bus->AddMessageHandler(Msg::ReloadLevel, a.Handler());
    bus->AddMessageHandler(Msg::ReloadLevel, b.Handler());
    bus->AddMessageHandler(Msg::ReloadLevel, a.Handler());
    bus->PostMessage(Msg::ReloadLevel, nullptr, OneEventArgs(std::string("c7")));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:c7", "b:c7", "a:c7"}));

    journal.clear();
    // The list is a, b, a and the last match goes, leaving a, b; taking the first would leave b,
    // a. The next call matches nothing and is silently ignored.
    bus->RemoveEventHandler(Msg::ReloadLevel, a.Handler());
    bus->RemoveEventHandler(Msg::ReloadLevel, Make("never added").Handler());
    bus->PostMessage(Msg::ReloadLevel);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventMgrTest, APostRunsTheListAsItWasWhenItBegan) {
    Receiver self = Make("self"), late = Make("late"), other = Make("other");
    // The changes are made while the first post is running, so other still gets that message and
    // late does not. They take effect with the second post, which reaches late alone.
    self.during = [&] {
        bus->RemoveEventHandler(Msg::ResetScroll, self.Handler());
        bus->RemoveEventHandler(Msg::ResetScroll, other.Handler());
        bus->AddMessageHandler(Msg::ResetScroll, late.Handler());
    };
    bus->AddMessageHandler(Msg::ResetScroll, self.Handler());
    bus->AddMessageHandler(Msg::ResetScroll, other.Handler());
    bus->PostMessage(Msg::ResetScroll);
    EXPECT_EQ(journal, (std::vector<std::string>{"self", "other"}));
    journal.clear();
    bus->PostMessage(Msg::ResetScroll);
    EXPECT_EQ(journal, (std::vector<std::string>{"late"}));
}

TEST_F(EventMgrTest, NestedPostsRunDepthFirstAndAnErrorStopsThePost) {
    Receiver outer1 = Make("outer1"), outer2 = Make("outer2"), inner = Make("inner");
    outer1.during = [&] { bus->PostMessage(Msg::RefreshCollection); };
    bus->AddMessageHandler(Msg::RemoveRecord, outer1.Handler());
    bus->AddMessageHandler(Msg::RemoveRecord, outer2.Handler());
    bus->AddMessageHandler(Msg::RefreshCollection, inner.Handler());
    bus->PostMessage(Msg::RemoveRecord);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer1", "inner", "outer2"}));

    journal.clear();
    // The exception passes through the inner post and outer1 up to the first caller, so outer2 is
    // not reached.
    inner.during = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(bus->PostMessage(Msg::RemoveRecord), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer1", "inner"}));
}

TEST_F(EventMgrTest, ASecondInitDropsEveryEarlierRegistration) {
    Receiver r = Make("r");
    bus->AddMessageHandler(Msg::EnterLevel, r.Handler());
    bus->Init();
    bus->PostMessage(Msg::EnterLevel, nullptr, TwoEventArgs(std::string("j04242"), 1));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(bus->HandlerCount(Msg::EnterLevel), 0u);
}

namespace {

// A screen component that registers when it starts and, like a careless one, never removes.
struct ScreenReceiver final : Engine::Component {
    std::vector<std::string>* journal = nullptr;
    std::function<void()> during;
    void Start() override { EventMgr::Instance()->AddMessageHandler(Msg::ReloadLevel, EventHandler::Of(this, &ScreenReceiver::On)); }
    void On(const Engine::Object*, const EventArgs&) {
        journal->push_back(GetNode().Name());
        if (during)
            during();
    }
};

} // namespace

TEST_F(EventMgrTest, ADeadReceiverIsSkippedAndDroppedNeverCalled) {
    auto add = [&](const char* name) {
        auto* r = ActiveScene().CreateNode(name)->AddComponent<ScreenReceiver>();
        // Set before the next frame runs Start, which registers the component; a message arriving
        // without a journal would write through a null pointer.
        r->journal = &journal;
        return r;
    };
    ScreenReceiver* destroyed = add("destroyed");
    ScreenReceiver* freesNext = add("freesNext");
    ScreenReceiver* freed = add("freed");
    add("stays");
    Frames(1);
    ASSERT_EQ(bus->HandlerCount(Msg::ReloadLevel), 4u);
    Engine::Object::Destroy(&destroyed->GetNode());
    Frames(1);
    // Freed in the middle of a post, after the post took its list.
    Engine::Node* freedNode = &freed->GetNode();
    // Resetting the detached node frees it at once, unlike Destroy above, which is given a frame
    // to finish. The post has already taken its list, so it must notice that the third receiver
    // died before its turn.
    freesNext->during = [freedNode] { freedNode->Detach().reset(); };

    bus->PostMessage(Msg::ReloadLevel);
    EXPECT_EQ(journal, (std::vector<std::string>{"freesNext", "stays"}));
    EXPECT_EQ(bus->HandlerCount(Msg::ReloadLevel), 2u);

    // A receiver that is not an engine object is not tracked: its owner removes it.
    Receiver plain = Make("plain");
    bus->AddMessageHandler(Msg::ReloadLevel, plain.Handler());
    journal.clear();
    // The callback still holds the address of the node it freed, so it must not run in a second
    // post.
    freesNext->during = nullptr;
    bus->PostMessage(Msg::ReloadLevel);
    EXPECT_EQ(journal, (std::vector<std::string>{"freesNext", "stays", "plain"}));
}
