// The menu: the cost of a menu frame against the local game server while the approved list of 500
// groups (covers cached) scrolls, and the time from the menu's first frame to a full first page
// of the all-maps list; the own music scan over a music folder of 10,000 files (100 folders of
// 100: half of them music, the rest pictures and texts): the walk, the groups from the names and
// the list file written, and a later opening that reads the list file instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawList.h"
#include "maps/CoversManager.h"
#include "maps/Project.h"
#include "menu/MenuScene.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/PageController.h"
#include "menu/own/OwnMusicFiles.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// One flat colour per cover, with red and green wrapping at 256: cover 7 has red 259 - 256 = 3 and
// green 77. Colours repeat after 256 covers, so 0 and 256 look the same.
std::vector<uint8_t> Cover(int i) {
    Texture t(64, 64);
    std::vector<Color32> pixels(64 * 64, Color32(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), 160, 255));
    t.SetPixels(pixels);
    return t.EncodeToPNG();
}

// One server for the whole run, with `count` published maps (approved when asked).
struct Served {
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;
    fs::path data;

    // The catalogue works on the server's store, so the server is made first. The data folder is
    // just named here; OpenMenu creates it.
    Served(int count, bool approved) {
        server = std::make_unique<gameserver::GameServer>(gameserver::ServerOptions{.callLog = false});
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        for (int i = 0; i < count; ++i) {
            Project p;
            p.author = "Author" + std::to_string(i);
            p.name = "Track" + std::to_string(i);
            p.creatorNick = "mapper" + std::to_string(i % 17);
            p.audioExtension = Project::AudioExtension::Ogg;
            p.audioFile = std::vector<uint8_t>(64, 1);
            p.hasImage = true;
            p.imageExtension = Project::ImageExtension::Png;
            p.image = Cover(i);
            Difficulty d;
            d.name = "Hard";
            d.id = 0;
            p.difficulties.push_back(d);
            catalogue->Publish(WriteProjectXml(p), approved);
        }
        data = fs::temp_directory_path() / ("korvane-bench-menu-" + std::to_string(getpid()));
    }
    // The catalogue was built on the server's store, so it has to go before the server does.
    ~Served() {
        catalogue.reset();
        server.reset();
        fs::remove_all(data);
    }

    // A fresh process state with the menu open, pointed at this server.
    menu::MenuRefs OpenMenu(HeadlessBackend& frames) {
        // Services and the frame loop are reset before anything new is set up, or state from an
        // earlier menu would carry over into this one.
        StaticServices::ResetAll();
        FrameLoop::ResetForTests();
        // Wiping the folder also drops files an earlier opening left there, so repeated openings
        // start from the same empty disk state.
        fs::remove_all(data);
        for (const char* f : {"/maps", "/data", "/data/account"}) fs::create_directories(data.string() + f);
        Application::SetPersistentDataPath(data.string());
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // written before the scene loads.
        std::ofstream(data / "netconfig.json") << "{\"ServerType\": 1, \"ServerUrl\": \"" << server->baseUrl() << "\"}";
        Application::SetScreenSize(1280, 720);
        SceneManager::RegisterScene(menu::kMenuSceneName, menu::BuildMenuScene);
        SceneManager::LoadScene(menu::kMenuSceneName);
        frames.Step(1);
        return menu::Current();
    }
};

// The condition is checked before the deadline and before a frame, so a condition that already
// holds costs no frame. The deadline is tested between frames, so one long frame can overrun it.
// The short sleep keeps the loop from spinning while replies are on their way.
bool FramesUntil(HeadlessBackend& frames, const std::function<bool()>& done, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        frames.Step(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Every row of the shown page has its cover.
bool PageCovered(TrackListUI* list, TrackListUI::ListType type, int rows) {
    ui::RectTransform* content = list->Content(type);
    // The row count must match exactly: a page that is still filling, or one with fewer groups
    // than asked for, does not pass.
    if (!content || content->childCount() != rows) return false;
    for (int i = 0; i < rows; ++i) {
        auto* row = content->GetChild(i)->gameObject()->GetComponent<GroupPresenter>();
        // A row that still shows the default icon has not received its own cover yet.
        if (!row || !row->coverImage || row->coverImage->texture == TrackListUI::defaultIcon) return false;
    }
    // Covers for rows outside this check may still be queued or loading; waiting for both to end
    // keeps that work out of the frames measured afterwards.
    return CoversManagement::CoversManager::WaitingCount() == 0 && !CoversManagement::CoversManager::IsDownloading();
}

// Errors alone get through, and they go to stderr, away from the report on stdout. The lengths are
// passed to the format because a string_view need not end in a zero byte.
void Quiet() {
    Log::SetSink([](LogLevel level, std::string_view tag, std::string_view text) {
        if (level == LogLevel::Error)
            std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                         static_cast<int>(text.size()), text.data());
    });
}

void BM_MenuFrameApproved500Scrolling(benchmark::State& state) {
    Quiet();
    Served served(500, true);
    HeadlessBackend frames;
    menu::MenuRefs refs = served.OpenMenu(frames);
    refs.pages->OnAuthorBtnClick();
    TrackListUI* list = refs.list.get();
    list->pageController()->ShowScrollViewApproved();
    // The loop below starts once ten rows have their covers, so it measures scrolling and not the
    // first load.
    if (!FramesUntil(frames, [&] { return PageCovered(list, TrackListUI::ListType::Approved, 10); })) {
        state.SkipWithError("the approved list did not load");
        return;
    }
    ui::ScrollRect* view = list->pageController()->approvedScrollView.get();
    float position = 1;
    ui::DrawList draw;
    for (auto _ : state) {
        // The position drops by 0.02 a frame, about fifty frames from top to bottom, then jumps
        // back to 1. Testing for at or below 0, not for exactly 0, lets the turn work despite
        // float rounding.
        position = position <= 0 ? 1 : position - 0.02f;
        view->SetVerticalNormalizedPosition(position);
        frames.Step(1);
        // The list is reused between frames, so it is emptied first; otherwise the quads would
        // pile up. The quads counter after the loop therefore describes the last frame.
        draw.Clear();
        ui::UiSystem::BuildDrawList(draw);
        benchmark::DoNotOptimize(draw.indices().data());
    }
    state.counters["groups"] = static_cast<double>(list->GetData().size());
    state.counters["quads"] = static_cast<double>(draw.quadCount());
    // The menu's state is dropped while the server still runs; the server itself goes when served
    // leaves scope.
    StaticServices::ResetAll();
    FrameLoop::ResetForTests();
}
BENCHMARK(BM_MenuFrameApproved500Scrolling)->Unit(benchmark::kMillisecond);

void BM_MenuFirstFullPage(benchmark::State& state) {
    Quiet();
    // The server and its 500 maps are made once, outside the loop, so publishing is not part of
    // the measured time. They are left unapproved, as this page shows the all-maps list.
    Served served(500, false);
    for (auto _ : state) {
        HeadlessBackend frames;
        // The clock starts before OpenMenu, so the figure includes the resets, the wiped folder
        // and the scene load, but not the destruction of refs and frames.
        auto start = std::chrono::steady_clock::now();
        menu::MenuRefs refs = served.OpenMenu(frames);
        // The player's first move: the published maps.
        refs.pages->OnAuthorBtnClick();
        refs.list->pageController()->ShowScrollViewAuthor();
        if (!FramesUntil(frames, [&] { return PageCovered(refs.list.get(), TrackListUI::ListType::AllMusic, 10); })) {
            state.SkipWithError("the first page did not fill");
            return;
        }
        // With UseManualTime the library takes the iteration's time from this call, in seconds.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    StaticServices::ResetAll();
    FrameLoop::ResetForTests();
}
BENCHMARK(BM_MenuFirstFullPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The own music scan.

using namespace InGame::UI::Overlays;

struct Tree {
    fs::path root = fs::temp_directory_path() / "korvane-bench-music";
    Tree() {
        // A run that was stopped early may have left its tree behind, and extra files would change
        // the counts.
        fs::remove_all(root);
        // The extensions go round by the file number: 0 is .mp3, 1 .ogg, 2 .jpg, 3 .txt, 4 .mp3
        // again. A folder thus holds 25 of each kind. The files are empty, so the scan has just
        // their names to work with.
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
    // The list file lies inside the scanned root, so from the second iteration the walk meets one
    // more file, this .json.
    std::string list = (tree.root / "musicfiles.json").string();
    std::size_t found = 0;
    for (auto _ : state) {
        MusicScan scan = ListMusicFiles((tree.root).string());
        auto groups = LoadGroupsFromFilepathes(scan.files);
        WriteMusicList(list, groups);
        found = groups.size();
    }
    // This is Tree's 100 folders times 100 files, not a count taken by the scan; music below is
    // the number of groups found.
    state.counters["files"] = 10000;
    state.counters["music"] = static_cast<double>(found);
}
BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond);

void BM_LoadFromListFile(benchmark::State& state) {
    Tree tree;
    std::string list = (tree.root / "musicfiles.json").string();
    // The walk and the write happen once, before the loop. The loop then times reading the list
    // and grouping it, with the same grouping function as the full rescan.
    WriteMusicList(list, LoadGroupsFromFilepathes(ListMusicFiles(tree.root.string()).files));
    std::size_t found = 0;
    for (auto _ : state) found = LoadGroupsFromFilepathes(ReadMusicList(list)).size();
    state.counters["music"] = static_cast<double>(found);
}
BENCHMARK(BM_LoadFromListFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
