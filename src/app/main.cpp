// Korvane's entry point: picks the backend, registers the scenes and runs the frame loop.
//
//   korvane                      the game in a window
//   korvane --headless           no window, frames paced in real time until the process is stopped
//   korvane --headless --frames N [--frame-time S]
//                                N frames of S seconds each (1/60 by default), as fast as they run
//   --editor                     (with any of them) the developers' editor build: developer
//                                shortcuts and tools work
#include <atomic>
#include <cstdio>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/Scenes.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Backend.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

// The windowed backend is left out of builds without SDL (the fuzz build); the game then runs headless.
#if defined(KORVANE_HAS_SDL)
#include "engine/backend/sdl/SdlBackend.h"
#define KORVANE_WINDOWED 1
#endif

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int) { stopRequested = true; }

// Stops the loop on SIGINT/SIGTERM; the game then quits as it would from its own quit button.
class StoppableBackend : public engine::Backend {
public:
    explicit StoppableBackend(std::unique_ptr<engine::Backend> inner) : inner_(std::move(inner)) {}
    bool Open() override { return inner_->Open(); }
    bool PumpEvents() override { return !stopRequested && inner_->PumpEvents(); }
    double NextFrameDelta() override { return inner_->NextFrameDelta(); }
    void Draw() override { inner_->Draw(); }
    void Pace() override { inner_->Pace(); }
    void Close() override { inner_->Close(); }
    std::string PersistentDataFolder() const override { return inner_->PersistentDataFolder(); }
    bool OpenUrl(const std::string& url) override { return inner_->OpenUrl(url); }

private:
    std::unique_ptr<engine::Backend> inner_;
};

// Headless frames at the target frame rate in real time, for running the game beside a server.
class PacedHeadless : public engine::HeadlessBackend {
public:
    bool Open() override {
        engine::Time::UseFrameClock(false);
        last_ = Clock::now();
        return true;
    }
    double NextFrameDelta() override {
        auto now = Clock::now();
        double delta = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return delta;
    }
    void Pace() override {
        int fps = engine::Application::targetFrameRate();
        auto frame = std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60));
        std::this_thread::sleep_until(last_ + std::chrono::duration_cast<Clock::duration>(frame));
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_;
};

struct Options {
    bool headless = false;
    bool editor = false;
    long frames = 0;
    double frameTime = 1.0 / 60.0;
};

bool ParseNumber(std::string_view text, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view text;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--editor") {
            options.editor = true;
        } else if (arg == "--frames") {
            if (!value(text) || !ParseNumber(text, options.frames)) return false;
        } else if (arg == "--frame-time") {
            if (!value(text)) return false;
            try {
                options.frameTime = std::stod(std::string(text));
            } catch (...) {
                return false;
            }
            if (!(options.frameTime > 0 && options.frameTime < 10)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::unique_ptr<engine::Backend> PickBackend(const Options& options) {
    if (options.headless && options.frames > 0) return std::make_unique<engine::HeadlessBackend>(options.frameTime);
    if (options.headless) return std::make_unique<PacedHeadless>();
#ifdef KORVANE_WINDOWED
    return std::make_unique<engine::sdl::SdlBackend>();
#else
    engine::Log::Warning("app", "This build has no windowed backend; running headless");
    return std::make_unique<PacedHeadless>();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--editor] [--headless [--frames N] [--frame-time SECONDS]]\n", argv[0]);
        return 2;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    engine::Application::SetEditor(options.editor);
    StoppableBackend backend(PickBackend(options));
    engine::Application::UseBackend(&backend);
    engine::Log::Info("app", "Korvane " + engine::Application::version());
    engine::Log::Info("app", "Data folder: " + engine::Application::persistentDataPath());

    app::RegisterScenes();
    if (engine::SceneManager::IsRegistered(app::kFirstScene)) engine::SceneManager::LoadScene(app::kFirstScene);

    int code = engine::RunGame(backend, options.frames);
    engine::Log::Info("app", "Korvane stopped after " + std::to_string(engine::Time::frameCount()) + " frames");
    return code;
}
