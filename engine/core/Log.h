#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, None = 3 };

// Every message reads "[ClassName] text". Sinks receive the formatted line.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view className, std::string_view text);
    static void Warning(std::string_view className, std::string_view text);
    static void Error(std::string_view className, std::string_view text);
    static void Write(LogLevel level, std::string_view className, std::string_view text);

    // Messages below this level are dropped before they reach any sink.
    static void SetLevel(LogLevel level);
    static LogLevel Level();

    // Replaces the sink (stderr by default); returns the previous one so a test can restore it.
    static Sink SetSink(Sink sink);
    static void WriteToStderr(LogLevel level, const std::string& line);

    static std::optional<LogLevel> ParseLevel(std::string_view name);
};

// Collects log lines for the lifetime of the object, then restores the previous sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return lines; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear() { lines.clear(); }

private:
    std::vector<Line> lines;
    Log::Sink previous;
    LogLevel previousLevel;
};

} // namespace Engine
