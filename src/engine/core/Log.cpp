/*
 * Passes each log line to the installed sink, or to stderr when none is set. The level helpers all
 * go through Write, which shares one mutex with SetSink, so lines do not interleave and a sink is
 * not swapped in the middle of a call.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

void WriteToStderr(LogLevel level, std::string_view tag, std::string_view message) {
    // The precision arguments are needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%.*s] %.*s: %.*s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                 static_cast<int>(tag.size()), tag.data(), static_cast<int>(message.size()), message.data());
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
void Log::Warning(std::string_view tag, std::string_view message) { Write(LogLevel::Warning, tag, message); }
void Log::Error(std::string_view tag, std::string_view message) { Write(LogLevel::Error, tag, message); }

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    // Lines come from the main thread and from network and worker threads alike.
    std::lock_guard lock(SinkMutex());
    // The sink runs with the mutex held, so it must not log or call SetSink itself.
    if (CurrentSink())
        CurrentSink()(level, tag, message);
    else
        WriteToStderr(level, tag, message);
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace engine
