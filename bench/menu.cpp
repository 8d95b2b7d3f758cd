// The own music scan over a music folder of 10,000 files (100 folders of 100: half of them music,
// the rest pictures and texts): the walk, the groups from the names and the list file written,
// and a later opening that reads the list file instead.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu/own/OwnMusicFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace InGame::UI::Overlays;

struct Tree {
    fs::path root = fs::temp_directory_path() / "korvane-bench-music";
    Tree() {
        fs::remove_all(root);
        const char* kinds[] = {".mp3", ".ogg", ".jpg", ".txt"};
        for (int folder = 0; folder < 100; ++folder) {
            fs::path dir = root / ("Artist " + std::to_string(folder)) / "Album";
            fs::create_directories(dir);
            for (int file = 0; file < 100; ++file)
                std::ofstream(
                    dir / ("Artist " + std::to_string(folder) + " - Track " + std::to_string(file) + kinds[file % 4]));
        }
    }
    ~Tree() { fs::remove_all(root); }
};

void BM_FullRescan(benchmark::State& state) {
    Tree tree;
    std::string list = (tree.root / "musicfiles.json").string();
    std::size_t found = 0;
    for (auto _ : state) {
        MusicScan scan = ListMusicFiles((tree.root).string());
        auto groups = LoadGroupsFromFilepathes(scan.files);
        WriteMusicList(list, groups);
        found = groups.size();
    }
    state.counters["files"] = 10000;
    state.counters["music"] = static_cast<double>(found);
}
BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond);

void BM_LoadFromListFile(benchmark::State& state) {
    Tree tree;
    std::string list = (tree.root / "musicfiles.json").string();
    WriteMusicList(list, LoadGroupsFromFilepathes(ListMusicFiles(tree.root.string()).files));
    std::size_t found = 0;
    for (auto _ : state) found = LoadGroupsFromFilepathes(ReadMusicList(list)).size();
    state.counters["music"] = static_cast<double>(found);
}
BENCHMARK(BM_LoadFromListFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
