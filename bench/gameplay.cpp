// The playing scene under load: a dense map (16 beats a second, about 40 in flight) played by the
// test player for 60 s of music, headless. Reports the mean and 99th-percentile cost of a frame
// (everything the frame runs: spawning, beats, sabers and ray casts, scoring, health, texts; no
// drawing). And the live beat analyser of an own audio file over 60 s of a song: its cost per
// frame and per analysis step (spectrum read-out, flux, the onset search of each beat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "gameplay/Analyzer.h"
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

// The free song set-up installs, else a synthetic one of a kick and a pad.
engine::AudioClipPtr Song() {
    const char* installed = "/usr/share/games/frozen-bubble/snd/frozen-mainzik-1p.ogg";
    if (std::filesystem::exists(installed)) return engine::AudioClip::LoadFromFile(installed);
    constexpr int rate = 44100;
    std::vector<float> data(static_cast<std::size_t>(rate) * 70);
    for (std::size_t i = 0; i < data.size(); ++i) {
        float t = static_cast<float>(i) / rate, beat = std::fmod(t, 0.5f);
        data[i] =
            0.5f * std::sin(2 * 3.14159f * 60 * t) * std::exp(-beat * 18) + 0.15f * std::sin(2 * 3.14159f * 220 * t);
    }
    auto clip = engine::AudioClip::Create("song", data.size(), 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

void BM_LiveBeatsAnalyzer(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / "korvane-bench-analyzer";
    std::filesystem::create_directories(folder);
    engine::Application::SetPersistentDataPath(folder.string());
    engine::Application::SetScreenSize(1920, 1080);
    auto song = Song();
    std::vector<double> costs;
    int steps = 0, beats = 0;
    for (auto _ : state) {
        engine::HeadlessBackend backend;
        // Game time follows the frames, as the analyser's limiter and cooldown expect.
        backend.Open();
        LoadingData::aclip = song;
        auto own = std::make_shared<InGame::Models::OwnMapData>();
        own->Author = "Bench";
        own->Name = "Song";
        own->Filepath = "song.ogg";
        // Nobody cuts the beats: No Fail keeps the song playing to the end of the minute.
        std::vector<InGame::Menu::Mods::ModSO> noFail;
        for (const auto& mod : SODB::Instance().mods)
            if (mod.modEnum == InGame::Game::Scoring::Mods::ModEnum::NoFail) noFail.push_back(mod);
        LoadingData::loadparams =
            std::make_shared<SceneloadParameters>(SceneloadParameters::OwnMusicPreset(own, noFail));
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        engine::SceneManager::LoadScene(gameplay::kGameSceneName);
        backend.Step(1);
        GameManager* gm = GameManager::instance.get();
        // The coordinator's call is taken over here, once per frame, to time it alone.
        InGame::Game::Analyzer* analyzer = gm->analyzer.get();
        gm->analyzer = nullptr;
        costs.clear();
        for (int frame = 0; frame < 60 * 60; ++frame) {
            backend.Step(1);
            if (gm->paused || !(gm->IsGameStartingMap || gm->IsGameStarted)) continue;
            auto t0 = std::chrono::steady_clock::now();
            analyzer->AnalyzerUpdate();
            auto t1 = std::chrono::steady_clock::now();
            costs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        steps = analyzer->analysisSteps();
        beats = analyzer->beatsMade();
    }
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double c : costs) total += c;
    state.counters["frames"] = static_cast<double>(costs.size());
    state.counters["mean_frame_us"] = total / std::max<std::size_t>(1, costs.size());
    state.counters["mean_step_us"] = total / std::max(1, steps);
    state.counters["p99_frame_us"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    state.counters["max_frame_us"] = sorted.empty() ? 0 : sorted.back();
    state.counters["beats_per_s"] = beats / 60.0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LiveBeatsAnalyzer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
