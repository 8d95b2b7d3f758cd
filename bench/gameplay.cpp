// The playing scene under load: a dense map (16 beats a second, about 40 in flight) played by the
// test player for 60 s of music, headless. Reports the mean and 99th-percentile cost of a frame
// (everything the frame runs: spawning, beats, sabers and ray casts, scoring, health, texts; no
// drawing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"
#include "maps/SettingsManager.h"
#include "tests/gameplay/PlayBot.h"

namespace {

std::shared_ptr<Project> DenseProject(float seconds) {
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Dense";
    d.id = 0;
    d.speed = 0.6f;  // a long lead keeps about 40 beats in flight
    for (int i = 0; i < static_cast<int>(seconds * 16); ++i) {
        BeatCubeClass b(1.0f + i / 16.0f, i % 4, i % 3 == 0 ? BeatCubeClass::Type::Dir : BeatCubeClass::Type::Point);
        b.level = (i / 4) % 2;
        b.saberType = b.road < 2 ? -1 : 1;
        b.subType = static_cast<BeatCubeClass::SubType>(i % 8);
        d.beatCubeList.push_back(b);
    }
    project->difficulties.push_back(std::move(d));
    return project;
}

void BM_DenseMapFrame(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / "korvane-bench-gameplay";
    std::filesystem::create_directories(folder);
    engine::Application::SetPersistentDataPath(folder.string());
    engine::Application::SetScreenSize(1920, 1080);
    InGame::Settings::SettingsManager::Settings().Sound.SliceEffectEnabled = false;
    std::vector<double> costs;
    int inFlightPeak = 0;
    long cut = 0, missed = 0;
    for (auto _ : state) {
        engine::HeadlessBackend backend;
        LoadingData::project = DenseProject(59);
        LoadingData::aclip = engine::AudioClip::Create("music", 44100 * 61, 1, 44100);
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Bench";
        map->Name = "Dense";
        ProjectManagement::DifficultyInfo info;
        info.id = 0;
        LoadingData::loadparams =
            std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, info, {}));
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        engine::SceneManager::LoadScene(gameplay::kGameSceneName);
        backend.Step(1);
        play_test::PlayBot bot;
        GameManager* gm = GameManager::instance.get();
        costs.clear();
        while (!(gm->IsGameStarted && !gm->asource->isPlaying()) && costs.size() < 60 * 70) {
            bot.BeforeFrame();
            auto t0 = std::chrono::steady_clock::now();
            backend.Step(1);
            auto t1 = std::chrono::steady_clock::now();
            costs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            inFlightPeak = std::max(inFlightPeak, static_cast<int>(gm->beatManager->ActiveBeats.size()));
        }
        cut = gm->scoringManager->Replay.CubesSliced;
        missed = gm->scoringManager->Replay.Missed;
    }
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    double mean = 0;
    for (double c : costs) mean += c;
    mean /= std::max<std::size_t>(1, costs.size());
    state.counters["frames"] = static_cast<double>(costs.size());
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    state.counters["max_us"] = sorted.empty() ? 0 : sorted.back();
    state.counters["in_flight_peak"] = inFlightPeak;
    state.counters["cut"] = static_cast<double>(cut);
    state.counters["missed"] = static_cast<double>(missed);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DenseMapFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
