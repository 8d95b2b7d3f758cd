// The road a new player takes, in the window (offscreen) against a local game server with the demo
// maps, driven only by taps, typing and the test player's fingers: the game starts with an empty
// data folder and the player turns the tutorial offer down, the menu lists the demo maps, the player signs up and logs
// in, opens a map, downloads it, starts Normal and cuts its beats, sees the result, the coins and the map's board with
// the own row, and comes back to the menu, where the map shows as downloaded and passed. Every step leaves a PNG in the
// test's output folder (KORVANE_ROAD_SHOTS, or "new-player-road" beside the test binary).
#ifdef KORVANE_HAS_SDL

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "../gameplay/PlayBot.h"
#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "gameplay/BeatManager.h"
#include "gameplay/FinishBoard.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/DatabaseManager.h"
#include "maps/ProjectManager.h"
#include "menu/MenuScene.h"
#include "menu/PlayBtnAnim.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/TrackListUI.h"
#include "menu/page/BeatmapUI.h"
#include "menu/tutorial/TutorialManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "platform/http/Http.h"
#include "server/GameServer.h"
#include "server/maps/DemoContent.h"
#include "server/maps/MapsCatalogue.h"
#include "social/AccountSignUI.h"
#include "social/AccountUI.h"
#include "social/LeaderboardScreens.h"
#include "social/Leaderboards.h"

namespace fs = std::filesystem;
using namespace engine;
using ListType = TrackListUI::ListType;

namespace {

constexpr const char* kNick = "NewPlayer";
constexpr const char* kPassword = "first-saber";
constexpr const char* kTrack = "Calibration 120 BPM";

std::string BuildDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
}

class NewPlayerRoadTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 1280, kHeight = 720;

    void SetUp() override {
        EngineTest::SetUp();
        maker = BuildDir() + "/tools/democontent/korvane-democontent";
        if (!fs::exists(maker)) GTEST_SKIP() << "korvane-democontent is not built";
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gameserver::ServerOptions options;
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        ASSERT_GE(gameserver::maps::PublishDemoContent(*catalogue, maker), 1);

        shots = std::getenv("KORVANE_ROAD_SHOTS") ? std::string(std::getenv("KORVANE_ROAD_SHOTS"))
                                                  : BuildDir() + "/tests/new-player-road";
        fs::remove_all(shots);
        fs::create_directories(shots);

        sdl::WindowOptions window;
        window.width = kWidth;
        window.height = kHeight;
        window.vsync = false;
        window.hidden = true;
        backend = std::make_unique<sdl::SdlBackend>(window);
        backend->openAudio = false;
        ASSERT_TRUE(backend->Open());
        Application::SetScreenSize(kWidth, kHeight);
        // The music's clock follows the frames, so the map plays as fast as the frames run.
        Time::UseFrameClock(true);

        // A fresh phone: nothing in the data folder but where the server is.
        std::ofstream(dataPath() + "/netconfig.json")
            << "{\"ServerType\": 1, \"ServerUrl\": \"" << server->baseUrl() << "\"}";
        // The maps database is asked at the server the connection is configured for, as the game
        // sets it up (a test before this one may have pointed it elsewhere).
        DatabaseManagement::DatabaseManager::SetServerUrlSource(&GameNet::NetCore::Url_Server);
        SceneManager::RegisterScene(menu::kMenuSceneName, menu::BuildMenuScene);
        SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        InGame::Game::FinishBoard::Use(&InGame::Leaderboard::BuildCompactLeaderboard);
    }
    void TearDown() override {
        GameNet::NetCore::ResetForTests();
        platform::http::ResetForTests();
        FrameLoop::ResetForTests();
        backend.reset();
        Time::SetTimeScale(1);
        catalogue.reset();
        server.reset();
        EngineTest::TearDown();
    }

    void Frame(bool draw = true) {
        // During play only every few frames are drawn: the field moves the same either way.
        if (drawEvery > 1 && ++frameCount % drawEvery != 0) draw = false;
        bot.BeforeFrame();
        backend->PumpEvents();
        audio.Advance(1.0 / 60.0);
        FrameLoop::RunFrame(1.0 / 60.0, [this, draw] {
            if (draw)
                backend->Draw();
            else
                ui::UiSystem::UpdateLayout();
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames, with real time for the server's answers, until `done` holds.
    // The limits are generous: the machine may be busy with other builds and tests.
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Shot(const std::string& name) {
        backend->RequestScreenshot(shots + "/" + name + ".png");
        int every = drawEvery;
        drawEvery = 1;
        Frame();
        drawEvery = every;
        EXPECT_TRUE(fs::exists(shots + "/" + name + ".png")) << name;
    }
    bool Active(const std::string& path) const {
        GameObject* o = GameObject::Find(path);
        return o && o->activeInHierarchy();
    }
    void TapObject(GameObject* o) { ui.TapAt(testing_support::UiDriver::CentreOf(o)); }
    // The active object at `path` below any descendant of `root`.
    static GameObject* FindUnder(GameObject* root, const std::string& path) {
        if (Transform* t = root->transform()->Find(path); t && t->gameObject()->activeInHierarchy())
            return t->gameObject();
        for (int i = 0; i < root->transform()->childCount(); ++i)
            if (GameObject* found = FindUnder(root->transform()->GetChild(i)->gameObject(), path)) return found;
        return nullptr;
    }
    // Taps a text field and types into it.
    void Fill(const std::string& path, const std::string& text) {
        ASSERT_TRUE(ui.Tap(path));
        ui.Type(text);
    }
    // The maps page from the main screen: the play button shows its choices first.
    void OpenMaps(const menu::MenuRefs& refs) {
        if (!refs.pages->isExtended) {
            ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Play/PlayButton"));
            Frames(20);
        }
        ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Play/Choices/Maps"));
    }
    // The row of the shown list for the track, once it is there.
    GameObject* ListRow(TrackListUI* list, ListType type, const std::string& name) {
        GameObject* found = nullptr;
        Until([&] {
            ui::RectTransform* content = list->Content(type);
            for (int i = 0; content && i < content->childCount() && !found; ++i) {
                auto* row = content->GetChild(i)->gameObject()->GetComponent<GroupPresenter>();
                if (row && row->gameObject()->activeSelf() && row->groupInfo && row->groupInfo->Name == name)
                    found = row->gameObject();
            }
            return found != nullptr;
        });
        return found;
    }

    std::string maker, shots;
    int drawEvery = 1, frameCount = 0;
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;
    std::unique_ptr<sdl::SdlBackend> backend;
    HeadlessAudioDevice audio;
    play_test::PlayBot bot{};
    testing_support::UiDriver ui{[this](int frames) { Frames(frames); }};
};

TEST_F(NewPlayerRoadTest, NewPlayerRoad) {
    bot.mode = play_test::PlayBot::Mode::Idle;
    // ---- The game starts in the menu with an empty data folder; the hub connects.
    SceneManager::LoadScene(menu::kMenuSceneName);
    Frames(2);
    menu::MenuRefs refs = menu::Current();
    ASSERT_TRUE(refs.menu);
    ASSERT_TRUE(Until([] { return GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected; }));
    Frames(30);
    // A first start offers the tutorial; this player goes straight to the maps.
    ASSERT_TRUE(refs.tutorial && refs.tutorial->overlay && refs.tutorial->overlay->activeSelf())
        << "a fresh phone gets the tutorial offer";
    Shot("00-tutorial-offer");
    GameObject* no = FindUnder(refs.tutorial->overlay.get(), "Answers/No");
    ASSERT_NE(no, nullptr);
    TapObject(no);
    ASSERT_FALSE(refs.tutorial->overlay->activeSelf());
    Frames(10);
    Shot("01-menu");

    // ---- The maps page lists the demo maps.
    OpenMaps(refs);
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Tabs/All"));
    TrackListUI* list = refs.list.get();
    GameObject* row = ListRow(list, ListType::AllMusic, kTrack);
    ASSERT_NE(row, nullptr) << "the demo maps are listed";
    EXPECT_GE(list->RowCount(ListType::AllMusic), 4);
    Frames(40);
    Shot("02-demo-maps");

    // ---- Sign up with the account button of the main screen, then log in.
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Header/Back"));
    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Account"));
    auto* sign =
        dynamic_cast<KorvaneServer::Multiplayer::Accounts::AccountSignUI*>(refs.wrapper->accountUI->signUI.get());
    ASSERT_TRUE(sign && sign->window->activeSelf());
    const std::string fields = "Menu canvas/SignIn/Panel/Body/Fields/";
    ASSERT_TRUE(ui.Tap("Menu canvas/SignIn/Panel/Body/Buttons/SignUp"));
    Fill(fields + "Nick", kNick);
    Fill(fields + "Password", kPassword);
    Fill(fields + "Password2", kPassword);
    Fill(fields + "Email", "new.player@korvane.app");
    Shot("03-sign-up");
    ASSERT_TRUE(ui.Tap("Menu canvas/SignIn/Panel/Body/Buttons/SignUp"));
    ASSERT_TRUE(Until([&] { return !sign->window->activeSelf(); })) << "the sign-up was taken";

    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Account"));
    ASSERT_TRUE(sign->window->activeSelf());
    EXPECT_TRUE(sign->isLogInActive);
    EXPECT_EQ(sign->nickField->text(), kNick);
    Fill(fields + "Password", kPassword);
    Shot("04-log-in");
    ASSERT_TRUE(ui.Tap("Menu canvas/SignIn/Panel/Body/Buttons/LogIn"));
    ASSERT_TRUE(Until([] { return GameNet::Payload::Account != nullptr; }));
    EXPECT_EQ(GameNet::Payload::Account->Nick, kNick);
    EXPECT_TRUE(fs::exists(dataPath() + "/data/account/.session")) << "still logged in at the next start";
    Frames(20);
    Shot("05-logged-in");

    // ---- The map page: its one map chosen by itself, Normal chosen by a tap.
    OpenMaps(refs);
    row = ListRow(list, ListType::AllMusic, kTrack);
    ASSERT_NE(row, nullptr);
    TapObject(row->transform()->Find("Card") ? row->transform()->Find("Card")->gameObject() : row);
    BeatmapUI* page = refs.menu->beatmapUI.get();
    ASSERT_TRUE(page->isOpen());
    ASSERT_TRUE(Until([&] { return page->currentDifficultyInfo.has_value(); }));
    GameObject* normal = nullptr;
    for (int i = 1; i < page->difficultiesContent->childCount(); ++i) {
        auto* item = page->difficultiesContent->GetChild(i)->gameObject()->GetComponent<BeatmapUIItem>();
        if (item && item->difficulty && item->difficulty->name == "Normal") normal = item->gameObject();
    }
    ASSERT_NE(normal, nullptr);
    TapObject(normal);
    EXPECT_EQ(page->currentDifficultyInfo->name, "Normal");
    ASSERT_TRUE(Active("Menu canvas/MapPage/DownloadPan/Download"));
    Shot("06-map-page");

    // ---- Download: the progress shows on the page, then the play controls.
    GameObject* download = GameObject::Find("Menu canvas/MapPage/DownloadPan/Download");
    Input::FingerDown(0, testing_support::UiDriver::CentreOf(download));
    Frame();
    backend->RequestScreenshot(shots + "/07-downloading.png");
    Input::FingerUp(0, testing_support::UiDriver::CentreOf(download));
    Frame();
    EXPECT_TRUE(Active("Menu canvas/MapPage/Controls/ProgressPan")) << "the download's progress shows";
    EXPECT_TRUE(fs::exists(shots + "/07-downloading.png"));
    ASSERT_TRUE(Until([&] { return Active("Menu canvas/MapPage/Controls/Footer"); }));
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded("Korvane", kTrack, "KorvaneDemo"));
    Frames(10);
    Shot("08-downloaded");

    // ---- Start Normal; the test player cuts the beats by touch until the map is over.
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/Footer/Start"));
    ASSERT_TRUE(Until([] { return GameManager::instance && GameManager::instance->ready(); }));
    GameManager* gm = GameManager::instance.get();
    bot.mode = play_test::PlayBot::Mode::Perfect;
    drawEvery = 10;
    ASSERT_TRUE(Until([&] { return gm->asource->time() > 8; }, std::chrono::seconds(60)));
    Shot("09-playing");
    // The map ends when its music does; a map with an outro past its last beat is skipped to its
    // end by the skip button, with the sabers' fingers lifted.
    ASSERT_TRUE(Until([&] { return gm->gameCompleted || gm->beatManager->CanSkip(); }, std::chrono::seconds(240)));
    bot.Lift();
    bot.mode = play_test::PlayBot::Mode::Idle;
    drawEvery = 1;
    if (!gm->gameCompleted) {
        Frames(30);
        ASSERT_TRUE(ui.Tap("Game canvas/SkipButton"));
        ASSERT_TRUE(Until([&] { return gm->gameCompleted; }, std::chrono::seconds(60)));
    }
    const auto& replay = gm->scoringManager->Replay;
    EXPECT_GE(replay.CubesSliced, 20);
    EXPECT_LE(replay.Missed, 3) << "sliced " << replay.CubesSliced;

    // ---- The finish screen: result, coins and the map's board with the own row.
    FinishHandler* finish = FinishHandler::instance.get();
    ASSERT_TRUE(finish && finish->finishOverlay->activeSelf());
    auto* board = dynamic_cast<InGame::Leaderboard::CompactLeaderboard*>(finish->leaderboard.board.get());
    ASSERT_NE(board, nullptr);
    auto ownRow = [&]() -> InGame::Leaderboard::CompactLeaderboardItem* {
        for (int i = 1; i < board->content->childCount(); ++i) {
            auto* item =
                board->content->GetChild(i)->gameObject()->GetComponent<InGame::Leaderboard::CompactLeaderboardItem>();
            if (item && item->gameObject()->activeSelf() && item->nickText && item->nickText->text() == kNick)
                return item;
        }
        return nullptr;
    };
    ASSERT_TRUE(Until([&] { return ownRow() != nullptr; })) << "the own row on the map's board";
    EXPECT_NE(finish->scoreText->text(), "0.0");
    EXPECT_FALSE(finish->coinsText->text().empty());
    EXPECT_GT(GameNet::Payload::Account->Coins, 0) << "coins for the finished map";
    Frames(30);
    Shot("10-finish");

    // ---- Back to the menu: the map is on the phone and passed.
    ASSERT_TRUE(ui.Tap("Finish canvas/FinishOverlay/Buttons/Exit"));
    ASSERT_TRUE(Until([] { return menu::Current().menu && menu::Current().menu->isActiveAndEnabled(); }));
    refs = menu::Current();
    Frames(10);
    EXPECT_EQ(GameNet::Payload::Account->Nick, kNick) << "still logged in";
    OpenMaps(refs);
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Tabs/Downloaded"));
    GameObject* mine = ListRow(refs.list.get(), ListType::Downloaded, kTrack);
    ASSERT_NE(mine, nullptr) << "the map shows as downloaded";
    auto* presenter = mine->GetComponent<GroupPresenter>();
    ASSERT_TRUE(Until([&] { return presenter->isPassedImage && presenter->isPassedImage->activeSelf(); }))
        << "the map shows as passed";
    Frames(40);
    Shot("11-back-in-the-menu");
}

}  // namespace

#endif
