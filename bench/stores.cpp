// Load and save of the stores the game touches while playing: the prefs record "/save.bin" and the
// settings file "/data/settings.json" (and the key/value store for comparison). Times are per call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"
#include "platform/serial/NrbfReader.h"
#include "platform/serial/NrbfWriter.h"

namespace {

struct DataFolder {
    std::string path;
    DataFolder() {
        path = (std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(std::random_device{}())))
                   .string();
        std::filesystem::create_directories(path + "/data");
        engine::Application::SetPersistentDataPath(path);
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
    }
    ~DataFolder() { std::filesystem::remove_all(path); }
};

DataFolder& Folder() {
    static DataFolder folder;
    return folder;
}

// A record after some play, with `tracks` rated tracks (a fresh record has none; a player of
// long standing a few hundred).
Prefs PlayedRecord(int tracks) {
    Prefs prefs;
    prefs.coins = 123456;
    for (int i = 0; i < tracks; ++i) prefs.SetRateState("Author " + std::to_string(i) + " - Track name", i % 3 - 1);
    return prefs;
}

void BM_PrefsSave(benchmark::State& state) {
    Folder();
    AdvancedSaveManager::prefs(PlayedRecord(static_cast<int>(state.range(0))));
    for (auto _ : state) AdvancedSaveManager::Save();
}
BENCHMARK(BM_PrefsSave)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
    Folder();
    AdvancedSaveManager::prefs(PlayedRecord(static_cast<int>(state.range(0))));
    AdvancedSaveManager::Save();
    for (auto _ : state) {
        AdvancedSaveManager::ResetForTests();
        benchmark::DoNotOptimize(AdvancedSaveManager::prefs().coins);
    }
}
BENCHMARK(BM_PrefsLoad)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// The record's encoding alone, without the file system.
void BM_PrefsEncodeDecode(benchmark::State& state) {
    Prefs prefs = PlayedRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto bytes = platform::nrbf::Write(maps::prefs_file::ToDocument(prefs));
        benchmark::DoNotOptimize(maps::prefs_file::FromDocument(platform::nrbf::Read(bytes)).coins);
    }
}
BENCHMARK(BM_PrefsEncodeDecode)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_SettingsSave(benchmark::State& state) {
    Folder();
    InGame::Settings::SettingsManager::Settings();
    for (auto _ : state) InGame::Settings::SettingsManager::Save();
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);

void BM_SettingsLoad(benchmark::State& state) {
    Folder();
    InGame::Settings::SettingsManager::Save();
    for (auto _ : state) {
        InGame::Settings::SettingsManager::ResetForTests();
        benchmark::DoNotOptimize(InGame::Settings::SettingsManager::Settings().Gameplay.FOV);
    }
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond);

void BM_KeyValueStoreSet(benchmark::State& state) {
    Folder();
    int i = 0;
    for (auto _ : state) SSytem::SetInt("TrailLength", ++i % 100);
}
BENCHMARK(BM_KeyValueStoreSet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
