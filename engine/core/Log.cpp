/*
 * Filters log messages by level, formats them and hands them to a single replaceable sink. The
 * sink and the level are process-wide and guarded by one mutex, which stays held while the sink
 * runs. A capture object swaps in a sink that stores lines in itself, and puts the earlier sink
 * and level back when it ends.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace Engine {

namespace {

// Function-local statics are built on first use, so logging works even from another file's static
// initializers.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink = &Log::WriteToStderr;
    return sink;
}

LogLevel& CurrentLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::None: break;
    }
    return "none";
}

} // namespace

void Log::Info(std::string_view className, std::string_view text) { Write(LogLevel::Info, className, text); }
void Log::Warning(std::string_view className, std::string_view text) { Write(LogLevel::Warning, className, text); }
void Log::Error(std::string_view className, std::string_view text) { Write(LogLevel::Error, className, text); }

void Log::Write(LogLevel level, std::string_view className, std::string_view text) {
    // Held through the sink call, which keeps sinks from running concurrently. The mutex is not
    // recursive, so a sink must not call back into Log.
    std::lock_guard lock(SinkMutex());
    // A threshold of None silences everything, since Error (2) is below None (3); a message sent
    // at level None is dropped too.
    if (level < CurrentLevel() || level == LogLevel::None)
        return;
    std::string line;
    line.reserve(className.size() + text.size() + 3);
    line += '[';
    line += className;
    line += "] ";
    line += text;
    // An empty sink is allowed and discards the line.
    if (CurrentSink())
        CurrentSink()(level, line);
}

void Log::SetLevel(LogLevel level) {
    std::lock_guard lock(SinkMutex());
    CurrentLevel() = level;
}

LogLevel Log::Level() {
    std::lock_guard lock(SinkMutex());
    return CurrentLevel();
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::WriteToStderr(LogLevel level, const std::string& line) {
    std::fprintf(stderr, "%-7s %s\n", LevelName(level), line.c_str());
}

std::optional<LogLevel> Log::ParseLevel(std::string_view name) {
    if (name == "info") return LogLevel::Info;
    if (name == "warning") return LogLevel::Warning;
    if (name == "error") return LogLevel::Error;
    if (name == "none") return LogLevel::None;
    return std::nullopt;
}

// The old level is saved before it is lowered to Info, so the capture sees every level. The sink
// holds this object's address, hence no copying, and nested captures must end in reverse order.
LogCapture::LogCapture() : previousLevel(Log::Level()) {
    previous = Log::SetSink([this](LogLevel level, const std::string& line) { lines.push_back({level, line}); });
    Log::SetLevel(LogLevel::Info);
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous));
    Log::SetLevel(previousLevel);
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : lines)
        if (line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& line : lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

} // namespace Engine
