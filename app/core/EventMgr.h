#pragma once

#include "app/core/Singleton.h"
#include "engine/core/Object.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Brimora::Module {

// The value a message carries: a text, or a boxed integer, boolean or float.
using EventValue = std::variant<std::monostate, std::string, int, bool, float>;

struct EventArgs {
    virtual ~EventArgs() = default;
    // The shared empty record that stands for "no arguments".
    static const EventArgs& Empty();
};

struct OneEventArgs : EventArgs {
    EventValue arg;
    OneEventArgs() = default;
    explicit OneEventArgs(EventValue a) : arg(std::move(a)) {}
};

struct TwoEventArgs : EventArgs {
    EventValue arg1;
    EventValue arg2;
    TwoEventArgs() = default;
    TwoEventArgs(EventValue a, EventValue b) : arg1(std::move(a)), arg2(std::move(b)) {}
};

// A receiver and one of its methods; two handlers are equal when both are the same. A receiver
// that is an engine object is held weakly: once it is destroyed the handler is dead, and the
// bus skips and drops it instead of calling it.
class EventHandler {
public:
    using Function = std::function<void(const Engine::Object* sender, const EventArgs& e)>;

    template <class C>
    static EventHandler Of(C* receiver, void (C::*method)(const Engine::Object*, const EventArgs&)) {
        static_assert(sizeof(method) <= sizeof(MethodBytes));
        EventHandler h;
        h.receiver = receiver;
        h.type = typeid(C);
        if constexpr (std::is_base_of_v<Engine::Object, C>)
            h.life = receiver->Liveness();
        std::memcpy(h.method.data(), &method, sizeof(method));
        h.call = [receiver, method](const Engine::Object* sender, const EventArgs& e) { (receiver->*method)(sender, e); };
        return h;
    }
    // A handler identified by a receiver address and a tag, for receivers that are not classes.
    static EventHandler Bind(const Engine::Object* receiver, int tag, Function function) {
        EventHandler h = Bind(static_cast<const void*>(receiver), tag, std::move(function));
        if (receiver)
            h.life = receiver->Liveness();
        return h;
    }
    static EventHandler Bind(const void* receiver, int tag, Function function) {
        EventHandler h;
        h.receiver = receiver;
        std::memcpy(h.method.data(), &tag, sizeof(tag));
        h.call = std::move(function);
        return h;
    }

    bool operator==(const EventHandler& o) const { return receiver == o.receiver && type == o.type && method == o.method; }
    void operator()(const Engine::Object* sender, const EventArgs& e) const { call(sender, e); }
    // False once an engine-object receiver is destroyed; other receivers are not tracked.
    bool Alive() const { return !life || life->object; }

private:
    using MethodBytes = std::array<unsigned char, 16>;
    const void* receiver = nullptr;
    std::type_index type = typeid(void);
    MethodBytes method{};
    Function call;
    std::shared_ptr<const Engine::detail::Liveness> life;
};

// Raised to the caller for a message name outside the vocabulary.
class EventNotFoundError : public std::out_of_range {
public:
    explicit EventNotFoundError(const std::string& name) : std::out_of_range("[EventMgr] unknown message \"" + name + "\"") {}
};

// Message names.
namespace Msg {
inline constexpr const char* RemoveRecord = "RemoveRecord";
inline constexpr const char* EnterLevel = "EnterLevel";
inline constexpr const char* PaletteSelect = "PaletteSelect";
inline constexpr const char* FloatMessage = "FloatMessage";
inline constexpr const char* CloseHomePanel = "CloseHomePanel";
inline constexpr const char* CloseGalleryPanel = "CloseGalleryPanel";
inline constexpr const char* CloseDailyPanel = "CloseDailyPanel";
inline constexpr const char* CloseWorksPanel = "CloseWorksPanel";
inline constexpr const char* WarningDialog = "WarningDialog";
inline constexpr const char* ResetScroll = "ResetScroll";
inline constexpr const char* RefreshCollection = "RefreshCollection";
inline constexpr const char* ReloadLevel = "ReloadLevel";
inline constexpr const char* SwitchLibraryPanel = "SwitchLibraryPanel";
inline constexpr const char* FloatDownMessage = "FloatDownMessage";
} // namespace Msg

// The app-wide message bus. Posting is synchronous: the handlers registered under the name
// when the post began run in registration order before it returns.
class EventMgr final : public Singleton<EventMgr> {
public:
    static const std::vector<std::string>& Vocabulary();

    // Empties the table and registers every name of the vocabulary with no handlers.
    void Init();
    void PostMessage(const std::string& name, const Engine::Object* sender, const EventArgs& e);
    void PostMessage(const std::string& name);
    void AddMessageHandler(const std::string& name, EventHandler handler);
    // Removes the last equal registration; nothing when there is none.
    void RemoveEventHandler(const std::string& name, const EventHandler& handler);

    // The live handlers under the name.
    size_t HandlerCount(const std::string& name) const;

private:
    std::vector<EventHandler>& ListFor(const std::string& name);
    std::unordered_map<std::string, std::vector<EventHandler>> msgDict;
};

} // namespace Brimora::Module
