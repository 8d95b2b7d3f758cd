// The lobby page's map choice, the own download of the lobby's map and the modifier choice,
// against the local game server: the game's own player on the game's hub connection, another
// member on a bare test client who hears what the lobby is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LobbyFixture.h"
#include "MapArchives.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/ModsBar.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "multiplayer/LobbyMapChoice.h"
#include "net/WebAPI.h"
#include "server/maps/MapsCatalogue.h"

namespace {

using namespace lobby_test;
using engine::LogLevel;
using InGame::Menu::Maps::Downloader;
using InGame::Menu::Maps::MapDownloadTask;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using InGame::Multiplayer::Lobby::UI::LobbyMapChoice;
using ModSO = InGame::Menu::Mods::ModSO;
using InGame::Game::Scoring::Mods::ModEnum;
using Outcome = Downloader::Outcome;

// Downloads that run only when the test says so.
struct HeldDownloads {
    // Holds what the queue handed to one start call. The callbacks are stored rather than run, so
    // a test reports percents and the outcome itself, at the moment it wants.
    struct Started {
        std::string trackname, mapper;
        std::function<void(int)> progress;
        std::function<void(Outcome)> completed;
    };
    // Entries stand in the order the queue started them, so started[1] is the retry or the next
    // map in the queue.
    std::vector<Started> started;
    // The start function captures this object, so it must stay in place for as long as the queue
    // may start something. As a fixture member it lasts through the whole test body.
    void Install() {
        Downloader d;
        d.start = [this](const std::string& t, const std::string& m, std::function<void(int)> p,
                         std::function<void(Outcome)> c) {
            // Nothing is called back here: the download counts as running until the test calls
            // completed from this entry.
            started.push_back({t, m, std::move(p), std::move(c)});
        };
        d.cancel = [] {};
        MapsDownloadQueuerBackground::SetDownloader(std::move(d));
    }
};

// Finds a modifier in the game's own list by its exact flag and returns a copy. A missing one adds
// a failure without stopping, because gtest's fatal assertions cannot be used in a function that
// returns a value; the caller then goes on with a default record.
ModSO Mod(ModEnum flag) {
    for (const auto& m : SODB::Instance().mods)
        if (m.modEnum == flag) return m;
    ADD_FAILURE() << "no modifier " << int(flag);
    return {};
}

// Runs the map choice on the real lobby code and a local server, and replaces the two edges a test
// must control: the menu, by links that write down what was asked, and the downloader, by
// HeldDownloads. Bo is the witness for what the server passes on to the other members.
class LobbyMapChoiceTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        held.Install();
    }

    // Ann hosts, Bo is a member; the choice is placed with links that record what it asks of the
    // menu.
    void Place() {
        // The order matters: the game has to be connected as Ann before it can create the lobby,
        // and Bo needs the lobby's id to join. Ann is the host because she created it.
        ConnectGame("Ann");
        id = CreateLobby();
        bo = &Other("Bo");
        bo->Result("JoinLobby", {id, "Bo"});
        // Bo's join comes back to the game through the server, so the rest waits until the game
        // holds him too.
        ASSERT_TRUE(Pump([this] { return Holds("Bo"); }));
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Menu canvas");
        auto* object = engine::GameObject::Create("LobbyMapChoice");
        choice = object->AddComponent<LobbyMapChoice>();
        engine::GameObject* panel = engine::ui::CreateUiObject("MapPanel", canvas->transform());
        InGame::Multiplayer::Lobby::UI::BuildMapDownloadCover(panel->transform(), choice);
        tracksOverlay = engine::ui::CreateUiObject("TracksOverlay", canvas->transform());
        mainUI = engine::ui::CreateUiObject("MainUI", canvas->transform());
        // MainUI starts hidden, so that the test of a pick can tell that the pick showed it.
        mainUI->SetActive(false);
        choice->tracksOverlay = tracksOverlay;
        choice->mainUI = mainUI;
        engine::GameObject* pills = engine::ui::CreateUiObject("Mods", canvas->transform());
        engine::GameObject* pill =
            engine::ui::controls::Pill("modItemTemplate", pills->transform(), "NF", engine::ui::theme::kAccent);
        auto* item = pill->AddComponent<InGame::Game::Mods::ModsBarItem>();
        // The label is the pill's first child. The template is hidden afterwards but stays a child
        // of the container, so code that counts pills must leave it out.
        item->nameText = pill->transform()->GetChild(0)->gameObject()->GetComponent<engine::ui::Text>();
        pill->SetActive(false);
        choice->modsContainer = pills->transform();
        choice->modItemTemplate = pill;

        // Apart from isModsOpen and modsSelection, which just answer, each link adds its words to
        // asked at the moment of the call. Comparing the whole vector therefore checks which links
        // were called, how often and in what order.
        auto& links = choice->menu;
        links.showDownloadedList = [this](int page) { asked.push_back("list " + std::to_string(page)); };
        links.showMainState = [this] { asked.push_back("main state"); };
        links.openMapPages = [this] { asked.push_back("map pages"); };
        links.openLobbyState = [this] { asked.push_back("lobby state"); };
        links.showModsInLobby = [this] { asked.push_back("mods overlay"); };
        // Opening sets modsOpen, which isModsOpen hands back. No link clears it, so the modifier
        // page counts as open until a test sets it to false.
        links.openMods = [this](bool multiplayer) {
            asked.push_back(multiplayer ? "mods (lobby)" : "mods");
            modsOpen = true;
        };
        links.isModsOpen = [this] { return modsOpen; };
        // Hands out the fixture's own vector, so what the choice removes is gone from selection,
        // and what a test adds is seen by the choice.
        links.modsSelection = [this] { return &selection; };
        // Records the request and passes it on to the real background queue, so the queueing and
        // the returned task are the game's own and just the transfer is replaced.
        links.addTask = [this](const std::string& trackname, const std::string& mapper) {
            asked.push_back("queue " + trackname + " by " + mapper);
            return MapsDownloadQueuerBackground::AddTask(trackname, mapper);
        };
        links.refreshMapInfo = [this] { asked.push_back("map info"); };
    }

    // Makes a new object at each call, so two maps with equal fields still differ as pointers.
    static std::shared_ptr<InGame::Models::BasicMapData> MapOf(const std::string& author, const std::string& name,
                                                               const std::string& mapper) {
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = author;
        map->Name = name;
        map->MapperNick = mapper;
        return map;
    }
    // The lobby's map changes as the server's map event changes it on the page.
    void LobbyMapIs(std::shared_ptr<InGame::Models::BasicMapData> map) {
        // Writes into the game's copy of the lobby without a call to the server, so Bo hears no
        // map change. DownloadMapIfNeeded takes no map and works from the lobby, which is why it
        // comes last.
        LobbyManager::lobby->SelectedMap = std::move(map);
        LobbyManager::lobby->SelectedDifficulty = ProjectManagement::DifficultyInfo{"Hard", 7, 2};
        choice->DownloadMapIfNeeded();
    }
    static void OnThePhone(const std::string& author, const std::string& name, const std::string& mapper) {
        auto location = ProjectManagement::MapLocation::Of(author, name, mapper);
        // An ofstream does not create missing folders, so the mapper's folder has to exist before
        // the file is written.
        std::filesystem::create_directories(location.mapperFolder);
        std::ofstream(location.basePath + ".kru") << "<Project/>";
    }
    // Steps a frame before each check, for results that need the page's own updates as well as the
    // server's messages.
    bool Frames(const std::function<bool()>& done) {
        return Pump([&] {
            Step();
            return done();
        });
    }
    // Bo's next download progress events, until none comes.
    std::vector<int> ProgressHeard() {
        // The loop ends at the first silence of 300 ms, so a call takes at least that long.
        // Element 1 of an event is the percent.
        std::vector<int> out;
        while (auto event = bo->Event("OnRemotePlayerDownloadProgress", 300ms)) out.push_back((*event)[1]);
        return out;
    }

    HeldDownloads held;
    int32_t id = -1;
    // Null until Place has run, which is why every test calls it first. The fixture does not free
    // what these raw pointers point to.
    HubPlayer* bo = nullptr;
    LobbyMapChoice* choice = nullptr;
    engine::GameObject* tracksOverlay = nullptr;
    engine::GameObject* mainUI = nullptr;
    std::vector<std::string> asked;
    std::vector<ModSO> selection;
    bool modsOpen = false;
};

TEST_F(LobbyMapChoiceTest, TheHostPicksTheLobbysMapOnTheMapPages) {
    Place();
    choice->SelectMapButtonClick();
    EXPECT_EQ(asked, (std::vector<std::string>{"list 0", "main state", "map pages"}));
    EXPECT_TRUE(LobbyManager::isPickingMap);
    EXPECT_TRUE(bo->Event("OnHostStartChangingMap")) << "the others see the host choosing";

    asked.clear();
    // The flag and the page switch are checked right after this call, before any pumping, so they
    // must not wait for the server. The panel's refresh is awaited, because it follows the
    // server's answer.
    choice->OnMapPicked(MapOf("Kai", "Tide", "Mo"), ProjectManagement::DifficultyInfo{"Hard", 7, 2});
    EXPECT_FALSE(LobbyManager::isPickingMap) << "a later start on the map page plays the map";
    EXPECT_FALSE(tracksOverlay->activeSelf());
    EXPECT_TRUE(mainUI->activeSelf());
    // Argument 0 of the event is the map and argument 1 the difficulty.
    Json change = *bo->Event("OnLobbyMapChange");
    EXPECT_EQ(change[0]["author"], "Kai");
    EXPECT_EQ(change[0]["mapperNick"], "Mo");
    EXPECT_EQ(change[1]["name"], "Hard");
    ASSERT_TRUE(Pump([this] { return asked.size() == 2; }));
    EXPECT_EQ(asked, (std::vector<std::string>{"lobby state", "map info"})) << "the panel once the server has it";
    EXPECT_EQ(LobbyManager::lobby->SelectedMap->Name, "Tide");
}

TEST_F(LobbyMapChoiceTest, CancellingEndsTheChoiceForEveryone) {
    Place();
    choice->SelectMapButtonClick();
    ASSERT_TRUE(bo->Event("OnHostStartChangingMap"));
    // Drops the three entries the start of the choice left, so that what remains is what the
    // cancel asked for.
    asked.clear();
    choice->OnMapPickCancel();
    EXPECT_FALSE(LobbyManager::isPickingMap);
    EXPECT_FALSE(LobbyManager::lobby->IsHostChangingMap);
    EXPECT_TRUE(bo->Event("OnHostCancelChangingMap"));
    EXPECT_EQ(asked, std::vector<std::string>{"map info"});
}

TEST_F(LobbyMapChoiceTest, OnlyTheHostChoosesAndAPickAfterLosingTheRightsIsDropped) {
    Place();
    choice->SelectMapButtonClick();
    LobbyManager::GiveHostRights("Bo");
    // The loss of the rights reaches the game as a server event. A pick made before it arrived
    // would still be a host's pick and would test nothing.
    ASSERT_TRUE(Pump([] { return !LobbyManager::lobbyPlayer->IsHost; }));
    choice->OnMapPicked(MapOf("Kai", "Tide", "Mo"), ProjectManagement::DifficultyInfo{"Hard", 7, 2});
    EXPECT_FALSE(LobbyManager::isPickingMap);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "no longer the host: dropped"));
    EXPECT_TRUE(bo->NoEvent("OnLobbyMapChange"));
    // No map was set in this lobby before, so null shows that the dropped pick left no trace in
    // the game's copy either.
    EXPECT_EQ(LobbyManager::lobby->SelectedMap, nullptr);

    asked.clear();
    choice->SelectMapButtonClick();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(LobbyManager::isPickingMap);
}

TEST_F(LobbyMapChoiceTest, AMapChangeTheServerRefusesLeavesTheLobbysMap) {
    Place();
    auto before = MapOf("Old", "Song", "Mo");
    // Set in the game's copy alone. Comparing pointers later proves that this very object is in
    // the lobby, not one with equal fields.
    LobbyManager::lobby->SelectedMap = before;
    // Takes the place of the server's own handler, so the call ends in an error reply and nobody
    // is told of a new map.
    server->methods().Register("ChangeLobbyMap",
                               [](gameserver::HubCall&) { return gameserver::HubReply::Error("the server is busy"); });
    choice->SelectMapButtonClick();
    asked.clear();
    choice->OnMapPicked(MapOf("Kai", "Tide", "Mo"), ProjectManagement::DifficultyInfo{"Hard", 7, 2});
    // A refusal also ends in two requests to the menu, which serve here as the sign that the
    // answer has been handled.
    ASSERT_TRUE(Pump([this] { return asked.size() == 2; }));
    EXPECT_EQ(LobbyManager::lobby->SelectedMap, before) << "the host's start plays what the others have";
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "lobby", "the server is busy"));
    EXPECT_TRUE(bo->Event("OnHostCancelChangingMap")) << "the others stop waiting for the host's choice";
}

TEST_F(LobbyMapChoiceTest, AMissingMapDownloadsWithItsProgressToldInStepsOfFive) {
    Place();
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    // The track name is the author and the map's name joined by a hyphen: Kai and Tide give
    // Kai-Tide.
    EXPECT_EQ(asked, std::vector<std::string>{"queue Kai-Tide by Mo"});
    EXPECT_TRUE(choice->progressLocker->activeSelf());
    EXPECT_TRUE(choice->progressShown->activeSelf());
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::Downloading);
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerStartDownloading"), "Ann");
    ASSERT_EQ(held.started.size(), 1u);

    // The same map again (a join and the map event together) goes on with the same download.
    choice->DownloadMapIfNeeded();
    EXPECT_EQ(held.started.size(), 1u);
    EXPECT_EQ(MapsDownloadQueuerBackground::queue().size(), 1u);

    // Multiples of five are passed on and the rest dropped: of 0, 3, 5, 5, 12, 55, 100 the 3 and
    // the 12 go missing. The filter looks at the value and not at the last one sent, so 5 is heard
    // twice.
    for (int percent : {0, 3, 5, 5, 12, 55, 100}) held.started[0].progress(percent);
    EXPECT_EQ(ProgressHeard(), (std::vector<int>{0, 5, 5, 55, 100})) << "a repeated percent is told again";
    EXPECT_FLOAT_EQ(choice->progressCircle->value(), 1.0f);
    // The end is handled inside this call: no frame is stepped before the locker, the state and
    // the task are checked.
    held.started[0].completed(Outcome::Done);
    EXPECT_FALSE(choice->progressLocker->activeSelf());
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::NotReady);
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerDownloaded"), "Ann");
    EXPECT_EQ(choice->downloadTask(), nullptr);
}

TEST_F(LobbyMapChoiceTest, ADownloadThatIsOverAtOnceStillEnds) {
    Place();
    Downloader instant;
    // Reports its end from inside start, so the download is over before DownloadMapIfNeeded has
    // returned. A choice that just waited for a later completion would keep the page locked for
    // good.
    instant.start = [](const std::string&, const std::string&, std::function<void(int)> progress,
                       std::function<void(Outcome)> completed) {
        progress(100);
        completed(Outcome::Done);
    };
    instant.cancel = [] {};
    MapsDownloadQueuerBackground::SetDownloader(instant);
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    ASSERT_TRUE(Frames([this] { return !choice->progressLocker->activeSelf(); }));
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerStartDownloading"), "Ann");
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerDownloaded"), "Ann");
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::NotReady);
}

TEST_F(LobbyMapChoiceTest, AMapOnThePhoneIsNotDownloadedAgain) {
    Place();
    // The file has to be there before the lobby's map is set, since setting it is what runs the
    // check for a missing map.
    OnThePhone("Kai", "Tide", "Mo");
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(held.started.empty());
    EXPECT_FALSE(choice->progressLocker->activeSelf());
    EXPECT_TRUE(bo->NoEvent("OnRemotePlayerStartDownloading"));
}

TEST_F(LobbyMapChoiceTest, AFailedDownloadSaysSoMakesThePlayerNotReadyAndCanBeRetried) {
    Place();
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    ASSERT_EQ(bo->EventArgument("OnRemotePlayerStartDownloading"), "Ann");
    held.started[0].completed(Outcome::Failed);
    Step();
    EXPECT_TRUE(choice->failedShown->activeSelf());
    EXPECT_FALSE(choice->progressShown->activeSelf());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "lobby", "\"Kai-Tide\" by Mo failed"));
    // The second argument is the state as a number; 0 is not ready.
    EXPECT_EQ(*bo->Event("OnRemotePlayerReadyStateChange"), Json::array({"Ann", 0})) << "not downloading for good";
    EXPECT_TRUE(bo->NoEvent("OnRemotePlayerDownloaded")) << "no download is reported that did not happen";

    choice->retryButton->onClick.Invoke();
    EXPECT_TRUE(choice->progressShown->activeSelf());
    // The failed task is over, so the retry must lead to a start of its own instead of joining the
    // old one.
    ASSERT_EQ(held.started.size(), 2u);
    held.started[1].completed(Outcome::Done);
    EXPECT_FALSE(choice->progressLocker->activeSelf());
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerDownloaded"), "Ann");
}

TEST_F(LobbyMapChoiceTest, ADownloadOfAnEarlierMapNoLongerCounts) {
    Place();
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    LobbyMapIs(MapOf("Kai", "Storm", "Mo"));
    ASSERT_EQ(held.started.size(), 1u) << "the second waits in the queue";
    // Ending the first download does two things: the queue starts the waiting one, and the choice
    // ignores the result because the lobby's map is Storm by now.
    held.started[0].completed(Outcome::Done);
    EXPECT_TRUE(choice->progressLocker->activeSelf()) << "the lobby's map is still missing";
    EXPECT_TRUE(bo->NoEvent("OnRemotePlayerDownloaded"));
    ASSERT_EQ(held.started.size(), 2u);
    EXPECT_EQ(held.started[1].trackname, "Kai-Storm");
    held.started[1].completed(Outcome::Done);
    EXPECT_FALSE(choice->progressLocker->activeSelf());
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerDownloaded"), "Ann");
}

TEST_F(LobbyMapChoiceTest, TheLobbysMapComesFromTheServerIntoTheMapsFolder) {
    Place();
    // Works on the store of the running server, so a map published here is one the server can
    // deliver.
    gameserver::maps::MapsCatalogue catalogue(server->store());
    catalogue.Publish(testing_support::MakeArchive("Kai", "Tide", "Mo"), false);
    Downloader real;
    real.start = [](const std::string& trackname, const std::string& mapper, std::function<void(int)> progress,
                    std::function<void(Outcome)> completed) {
        Web::WebAPI::DownloadMap(
            trackname, mapper, [progress](const platform::http::Progress& p) { progress(p.percentage); },
            [completed](const Web::DownloadCompleted& done) {
                // Cancelled is asked first, so a cancelled transfer that also carries an error
                // does not count as failed.
                completed(done.cancelled ? Outcome::Cancelled : done.error ? Outcome::Failed : Outcome::Done);
            });
    };
    real.cancel = [] { Web::WebAPI::CancelMapDownloading(); };
    MapsDownloadQueuerBackground::SetDownloader(real);
    LobbyMapIs(MapOf("Kai", "Tide", "Mo"));
    ASSERT_TRUE(Frames([this] { return !choice->progressLocker->activeSelf(); }));
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded("Kai", "Tide", "Mo"));
    EXPECT_EQ(bo->EventArgument("OnRemotePlayerDownloaded"), "Ann");
    // The last percent, 100, is a multiple of five and so gets through the filter.
    EXPECT_EQ(ProgressHeard().back(), 100);
}

TEST_F(LobbyMapChoiceTest, TheModifierChoiceDropsWhatALobbyBlocksAndTellsTheLobbyOnClose) {
    Place();
    // DoubleTime and NightCore are the two that have to go; Hard stands between them, so the
    // removal must cope with entries on both sides of one that stays.
    selection = {Mod(ModEnum::DoubleTime), Mod(ModEnum::Hard), Mod(ModEnum::NightCore)};
    choice->RefreshOwnMods();
    ASSERT_EQ(selection.size(), 1u) << "blocked in a lobby";
    EXPECT_EQ(selection[0].modEnum, ModEnum::Hard);
    EXPECT_TRUE(bo->NoEvent("OnRemotePlayerModsChange", 100ms)) << "dropping sends nothing";

    choice->OnModChangeButtonClick();
    EXPECT_EQ(asked, (std::vector<std::string>{"mods overlay", "mods (lobby)"}));
    // While isModsOpen answers true the choice keeps waiting, however many frames pass.
    Step(3);
    EXPECT_TRUE(choice->choosingMods());
    selection.push_back(Mod(ModEnum::NoFail));
    selection.push_back(Mod(ModEnum::NoBombs));
    // Closing is not announced by a call: the choice finds out by asking isModsOpen in a later
    // frame, hence the steps.
    modsOpen = false;
    Step(2);
    EXPECT_FALSE(choice->choosingMods());
    EXPECT_FALSE(tracksOverlay->activeSelf()) << "the lobby page shows again";
    // The modifiers travel as one number with a bit for each: 1 + 4 + 64 = 69 stands for the three
    // chosen together.
    EXPECT_EQ(*bo->Event("OnRemotePlayerModsChange"), Json::array({"Ann", 1 + 4 + 64}));
    ASSERT_EQ(LobbyManager::selectedMods.size(), 3u) << "the lobby game takes this choice";
    // The pills in the catalogue's order.
    std::vector<std::string> pills;
    for (int i = 0; i < choice->modsContainer->childCount(); ++i) {
        engine::GameObject* pill = choice->modsContainer->GetChild(i)->gameObject();
        // The hidden template and pills already destroyed can still be among the children, and
        // neither is a pill the player sees.
        if (pill == choice->modItemTemplate.get() || pill->destroyed()) continue;
        pills.push_back(pill->GetComponent<InGame::Game::Mods::ModsBarItem>()->nameText->text());
    }
    std::vector<std::string> expected;
    // The selection holds Hard, NoFail, NoBombs in that order, while NoFail is expected first, so
    // pills shown in the order of choosing would fail.
    for (ModEnum flag : {ModEnum::NoFail, ModEnum::Hard, ModEnum::NoBombs}) expected.push_back(Mod(flag).shortname);
    EXPECT_EQ(pills, expected);
}

}  // namespace
