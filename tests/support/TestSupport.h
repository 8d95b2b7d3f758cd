#pragma once
// Shared test helpers: a fresh persistent data folder per test, a log capture, fixture paths.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace testing_support {

// Path of a file under tests/fixtures.
std::string FixturePath(std::string_view relative);

// Creates a fresh temporary folder and removes it with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Captures every log line written while it lives.
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string tag;  // the subsystem that wrote it
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Line> lines() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(engine::LogLevel level, std::string_view fragment) const;
    // A line of `level` from the subsystem `tag` that holds `fragment`.
    bool Contains(engine::LogLevel level, std::string_view tag, std::string_view fragment) const;
    std::size_t Count(engine::LogLevel level) const;
    void Clear();

private:
    struct Impl;
    Impl* impl_;
    engine::Log::Sink previous_;
};

// Base fixture: points the persistent data folder at a fresh temporary folder, captures the log
// and resets the engine's static services before and after each test: no objects, no scenes, no
// routines, time at zero with real time following the frames.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& dataPath() const { return data_.path(); }
    LogCapture& log() { return log_; }

    // Runs frames of `seconds` each (1/60 s unless set otherwise) through the headless backend.
    void Step(int frames = 1) { frames_.Step(frames); }
    void Step(int frames, double seconds) {
        frames_.SetFrameSeconds(seconds);
        frames_.Step(frames);
    }
    engine::HeadlessBackend& frames() { return frames_; }
    // Registers `builder` as the scene `name`, switches to it and runs one frame (its Start and
    // first Update).
    void BuildScene(const std::string& name, std::function<void(const engine::Scene&)> builder);

private:
    TempDir data_;
    LogCapture log_;
    engine::HeadlessBackend frames_;
};

}  // namespace testing_support
