// The stages' frame cost: the playing scene drawn in an offscreen window at phone size (1280 x 720,
// glow on), each frame updated and drawn, 600 frames of music. Cases: the field alone (no beats, no
// stage), the field with a dense map played by the test player (16 beats a second, about 40 in
// flight) and no stage, and the field with each stage and no beats. A stage's own cost is its case
// minus the field alone; the aim is that it stays below what the beats add.
//
// Counters (medians over the frames, microseconds of processor time on the game's thread, see
// ThreadMicros): frame_us the whole frame, frame_p99_us its 99th percentile, update_us the frame
// without drawing, draw_us drawing (the 3D scene with glow and the interface); wall_us the frame on
// the wall clock, waiting for the rasteriser included; mesh_draws and strip_draws what the last frame
// drew.
#include <benchmark/benchmark.h>

#ifdef KORVANE_BENCH_SDL

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SettingsManager.h"
#include "tests/engine_sdl/OffscreenWindow.h"
#include "tests/gameplay/PlayBot.h"

namespace {

constexpr int kNoStage = -1;
constexpr int kFrames = 600;

std::shared_ptr<Project> Map(bool dense) {
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Bench";
    d.speed = 0.6f;  // a long lead keeps about 40 beats in flight
    if (dense)
        for (int i = 0; i < 16 * 28; ++i) {
            BeatCubeClass b(1.0f + i / 16.0f, i % 4,
                            i % 3 == 0 ? BeatCubeClass::Type::Dir : BeatCubeClass::Type::Point);
            b.level = (i / 4) % 2;
            b.saberType = b.road < 2 ? -1 : 1;
            b.subType = static_cast<BeatCubeClass::SubType>(i % 8);
            d.beatCubeList.push_back(b);
        }
    project->difficulties.push_back(std::move(d));
    return project;
}

// 32 s of the stages' dance music, its 8 s repeated, so the stages read a real spectrum throughout.
engine::AudioClipPtr Music() {
    auto song = engine::AudioClip::LoadFromFile(KORVANE_SOURCE_DIR "/tests/fixtures/gameplay/stage_song.ogg");
    const std::size_t frames = song->samples();
    auto clip = engine::AudioClip::Create("music", frames * 4, song->channels(), song->frequency());
    for (std::size_t i = 0; i < 4; ++i) clip->SetData(song->data().data(), song->data().size(), i * frames);
    return clip;
}

struct Costs {
    double frame = 0, frameP99 = 0, update = 0, draw = 0, wall = 0;
    int meshDraws = 0, stripDraws = 0;
};

// Processor time of the game's thread: the update, gathering the scene and handing it to GL (the
// offscreen driver's software rasteriser fills the pixels on threads of its own, as a phone's GPU
// would). Other programs on the machine sway it far less than the wall clock.
double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Costs Run(int stage, bool beats) {
    auto folder = std::filesystem::temp_directory_path() / "korvane-bench-stages";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    engine::StaticServices::ResetAll();
    engine::Application::SetPersistentDataPath(folder.string());
    engine::Application::SetScreenSize(1280, 720);
    InGame::Settings::SettingsManager::Settings().Sound.SliceEffectEnabled = false;
    AdvancedSaveManager::prefs().selectedMapId = std::max(stage, 0);

    engine::sdl::SdlBackend backend(testing_support::OffscreenWindowOptions(1280, 720));
    backend.openAudio = false;
    if (!backend.Open()) return {};
    engine::Time::UseFrameClock(true);
    engine::HeadlessAudioDevice audio;

    LoadingData::project = Map(beats);
    LoadingData::aclip = Music();
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Bench";
    map->Name = "Stages";
    ProjectManagement::DifficultyInfo info;
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, info, {}));
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, [stage](const engine::Scene& scene) {
        gameplay::BuildGameScene(scene);
        if (stage == kNoStage)
            engine::GameObject::Find("CameraParent/GameManager")->GetComponent<GameManager>()->scenes.clear();
    });
    engine::SceneManager::LoadScene(gameplay::kGameSceneName);

    play_test::PlayBot bot;
    double drawn = 0;
    auto frame = [&] {
        bot.BeforeFrame();
        backend.PumpEvents();
        audio.Advance(1.0 / 60.0);
        engine::FrameLoop::RunFrame(1.0 / 60.0, [&] {
            const double t0 = ThreadMicros();
            backend.Draw();
            drawn = ThreadMicros() - t0;
        });
    };
    for (int i = 0; i < 60 * 10; ++i) {
        frame();
        if (GameManager::instance && GameManager::instance->asource && GameManager::instance->asource->isPlaying())
            break;
    }
    std::vector<double> frames, draws, walls;
    for (int i = 0; i < kFrames; ++i) {
        const auto w0 = std::chrono::steady_clock::now();
        const double t0 = ThreadMicros();
        frame();
        frames.push_back(ThreadMicros() - t0);
        draws.push_back(drawn);
        walls.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - w0).count());
    }
    Costs c;
    if (const auto* scene = backend.world().scene()) {
        c.meshDraws = scene->lastStats().meshDraws;
        c.stripDraws = scene->lastStats().stripDraws;
    }
    c.frame = Median(frames);
    c.draw = Median(draws);
    std::vector<double> updates;
    for (std::size_t i = 0; i < frames.size(); ++i) updates.push_back(frames[i] - draws[i]);
    c.update = Median(updates);
    c.wall = Median(walls);
    std::sort(frames.begin(), frames.end());
    c.frameP99 = frames[frames.size() * 99 / 100];
    engine::FrameLoop::ResetForTests();
    backend.Close();
    std::filesystem::remove_all(folder);
    return c;
}

void Report(benchmark::State& state, int stage, bool beats) {
    Costs c;
    for (auto _ : state) c = Run(stage, beats);
    state.counters["frame_us"] = c.frame;
    state.counters["frame_p99_us"] = c.frameP99;
    state.counters["update_us"] = c.update;
    state.counters["draw_us"] = c.draw;
    state.counters["wall_us"] = c.wall;
    state.counters["mesh_draws"] = c.meshDraws;
    state.counters["strip_draws"] = c.stripDraws;
}

void BM_FieldAlone(benchmark::State& state) { Report(state, kNoStage, false); }
void BM_FieldWithBeats(benchmark::State& state) { Report(state, kNoStage, true); }
void BM_Stage(benchmark::State& state) { Report(state, static_cast<int>(state.range(0)), false); }

BENCHMARK(BM_FieldAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldWithBeats)->Iterations(1)->Unit(benchmark::kMillisecond);
// 0 Scene_LinesRoad, 1 Scene_SpaceRoad, 2 SquaredCircle, 3 Triangle_Level, 4 WallMap_Level.
BENCHMARK(BM_Stage)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

#else

void BM_StagesNeedTheWindow(benchmark::State& state) {
    for (auto _ : state) {}
    state.SetLabel("built without the SDL backend: nothing to draw on");
}
BENCHMARK(BM_StagesNeedTheWindow)->Iterations(1);

#endif

BENCHMARK_MAIN();
