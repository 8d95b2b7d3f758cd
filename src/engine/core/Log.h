#pragma once
// The engine's log: information, warning and error lines to one sink. Every line carries the tag
// of the subsystem that wrote it ("prefs", "hub", "audio", ...), so a reader, or a test, can pick
// out one subsystem's lines. The game writes to stderr; tests install a capture (see tests/support)
// and read what was logged.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

    static void Info(std::string_view tag, std::string_view message);
    static void Warning(std::string_view tag, std::string_view message);
    static void Error(std::string_view tag, std::string_view message);
    static void Write(LogLevel level, std::string_view tag, std::string_view message);

    // Replaces the sink and returns the previous one. An empty sink restores stderr.
    static Sink SetSink(Sink sink);
};

}  // namespace engine
