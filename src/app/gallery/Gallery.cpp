// korvane-screens [OUT_DIR] [--only NAME]: renders every registered screen at 720 x 1280 and
// 1280 x 720 into OUT_DIR (default "screens"). Run it through scripts/screens, which builds it and
// picks SDL's offscreen driver.
#include "app/gallery/Gallery.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Scenes.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace gallery {
namespace {

// Registrations are global objects in several source files, and C++ does not fix the order in
// which those files are initialised. A static inside the function is built on first use, so the
// list exists whichever registration runs first.
std::vector<Screen>& Registry() {
    static std::vector<Screen> screens;
    return screens;
}

// The frames of the shot being made: the window draws, the mixer advances as a headless run's.
struct Shot {
    // Both pointers borrow objects that live in MakeShot and are null between shots, so frames can
    // run only while a shot is being made.
    engine::sdl::SdlBackend* backend = nullptr;
    engine::HeadlessAudioDevice* audio = nullptr;
};
Shot current;

// Audio advances by the same step before the game's frame, so the frame sees the music at its new
// position. Undrawn frames still update the layout, which keeps positions and sizes current for
// the setup code.
void RunFrame(double seconds, bool draw) {
    current.backend->PumpEvents();
    current.audio->Advance(seconds);
    engine::FrameLoop::RunFrame(seconds, [draw] {
        if (draw)
            current.backend->Draw();
        else
            engine::ui::UiSystem::UpdateLayout();
    });
}

bool MakeShot(const Screen& screen, int width, int height, const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    // The process id keeps parallel shards apart, and the width separates the two sizes of one
    // screen, as in "finish-720" and "finish-1280".
    fs::path data = fs::temp_directory_path() / ("korvane-screens-" + std::to_string(getpid())) /
                    (screen.name + "-" + std::to_string(width));
    fs::remove_all(data);
    fs::create_directories(data);
    // The resets come first, so that the data path and the scenes registered below land in fresh
    // state. Registration is therefore repeated for every shot.
    engine::StaticServices::ResetAll();
    engine::FrameLoop::ResetForTests();
    engine::Application::SetPersistentDataPath(data.string());
    app::RegisterScenes();

    engine::sdl::WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.vsync = false;
    options.title = "Korvane screens";
    auto backend = std::make_unique<engine::sdl::SdlBackend>(options);
    backend->openAudio = false;
    if (!backend->Open()) {
        std::fprintf(stderr, "korvane-screens: no window for %s\n", screen.name.c_str());
        return false;
    }
    engine::Time::UseFrameClock(true);
    engine::HeadlessAudioDevice audio;
    // Must be set before the setup runs, because Stage::Frames reaches the backend and the audio
    // through it.
    current = {backend.get(), &audio};

    Stage stage(width, height, data.string());
    bool ok = true;
    try {
        // A setup reports a problem by throwing. The shot is then skipped, but the cleanup below
        // still runs and the remaining screens are still rendered.
        screen.setup(stage);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvane-screens: %s failed: %s\n", screen.name.c_str(), e.what());
        ok = false;
    }
    fs::path file = out / (screen.name + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    if (ok) {
        // A first drawn frame fills the glyph atlases; the second is the shot.
        RunFrame(1.0 / 60.0, true);
        backend->RequestScreenshot(file.string());
        RunFrame(1.0 / 60.0, true);
        ok = fs::exists(file);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    }
    // The borrowed pointers go first, then the game's state while the backend is still open, then
    // the backend itself. The data folder is removed last, when nothing of the shot is left to use
    // it.
    current = {};
    engine::StaticServices::ResetAll();
    engine::FrameLoop::ResetForTests();
    backend->Close();
    backend.reset();
    fs::remove_all(data);
    return ok;
}

}  // namespace

void Stage::Frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) RunFrame(seconds, false);
}

// Constructing the object is what registers the screen; the object itself stores nothing. The
// order of these calls is the order of the shots.
Registration::Registration(std::string name, Setup setup) {
    Registry().push_back(Screen{std::move(name), std::move(setup)});
}

const std::vector<Screen>& Screens() { return Registry(); }

}  // namespace gallery

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path out = "screens";
    std::string only;
    // --shard K/N renders every N-th screen from the K-th (0-based), so N processes share the work.
    int shard = 0, shards = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--shard" && i + 1 < argc) {
            // The checks run from left to right and also rule out N below 1, which the modulo in
            // the loop below depends on. A bad value ends the program with code 2, apart from the
            // 1 of failed shots.
            if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards) {
                std::fprintf(stderr, "--shard wants K/N with 0 <= K < N\n");
                return 2;
            }
        } else {
            out = arg;
        }
    }
    // The final 0 means that a value already in the environment is kept. Both are set before the
    // first window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("KORVANE_NO_OPEN_URL", "1", 0);
    fs::create_directories(out);
    // Only problems reach the terminal.
    engine::Log::SetSink([](engine::LogLevel level, std::string_view tag, std::string_view text) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                         static_cast<int>(text.size()), text.data());
    });
    int failures = 0, shots = 0;
    const auto& screens = gallery::Screens();
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const gallery::Screen& screen = screens[index];
        if (!only.empty() && screen.name != only) continue;
        // The index counts all registered screens, not just those that pass --only. With seven
        // screens, --shard 1/3 renders indices 1 and 4; with --only, just the shard that owns that
        // index renders anything.
        if (static_cast<int>(index % shards) != shard) continue;
        for (auto [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}}) {
            ++shots;
            if (!gallery::MakeShot(screen, w, h, out)) ++failures;
        }
    }
    std::printf("%d screens, %d failed\n", shots, failures);
    // A run without any shot also returns 1, so an --only name that matches no screen does not
    // pass as success.
    return failures == 0 && shots > 0 ? 0 : 1;
}
