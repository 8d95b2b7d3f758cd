// The map page and its practice window in the real menu scene against the local game server:
// the controls for each state of a map, the difficulties a map offers, the start presets, the
// download, cancel, update and delete buttons, and practice.
#include <gtest/gtest.h>

#include <filesystem>

#include "MenuFixture.h"
#include "UiDriver.h"
#include "engine/core/Localization.h"
#include "maps/DatabaseManager.h"
#include "maps/LoadingData.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "maps/SSytem.h"
#include "maps/ShopDatabase.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScene.h"
#include "menu/mods/ModsUI.h"
#include "menu/page/BeatmapUI.h"
#include "menu/page/PracticeModeUI.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"
#include "engine/core/SceneManager.h"
#include "gameplay/GameScene.h"

namespace fs = std::filesystem;
using namespace engine;
using InGame::Menu::Maps::Downloader;
using InGame::Menu::Maps::MapDownloadTask;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using InGame::Models::FullMapData;
using InGame::Models::MapsData;
using LoadType = SceneloadParameters::LoadType;
using ProjectManagement::DifficultyInfo;
using ProjectManagement::GroupType;
using ProjectManagement::ProjectManager;

namespace {

// Builds a list row as the page receives it. With nicks it resembles a row of a server list;
// without them, one of the downloaded list, for which the page has to ask the server.
std::shared_ptr<MapsData> Group(const std::string& author, const std::string& name,
                                std::vector<std::string> nicks = {}) {
    auto g = std::make_shared<MapsData>();
    g->Author = author;
    g->Name = name;
    g->MappersNicks = std::move(nicks);
    return g;
}

// Runs the page inside the real menu scene. A test first publishes or downloads the maps it needs,
// then calls Menu(), which fills refs and page, and only then opens a group or taps controls.
// Answers from the server and downloads arrive over several frames, so results are awaited with
// FramesUntil before they are checked.
class MapPageTest : public menu_test::MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        MakeFolders();
        // A start goes on to the playing scene.
        SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    }
    // Must run before anything uses page, which is null until then and points to an object owned
    // by the menu scene.
    BeatmapUI* Menu() {
        refs = OpenMenu();
        page = refs.menu->beatmapUI.get();
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Opens the page for a group of a server list and waits for its difficulties.
    bool OpenFromServer(const std::shared_ptr<MapsData>& group) {
        // The last argument tells the page which list the row comes from: false for a server list,
        // true for the downloaded one.
        page->Open(group, nullptr, false);
        // A chosen difficulty is the last thing to appear: the maps must have arrived and one must
        // be selected first. False means it did not come in time.
        return FramesUntil([&] { return page->currentDifficultyInfo.has_value(); });
    }
    // Looks at the whole hierarchy, so a button that is active itself inside a hidden panel counts
    // as not shown. A null reference counts as not shown too.
    bool Shown(const Ref<GameObject>& o) const { return o && o->activeInHierarchy(); }
    int Rows(const Ref<Transform>& content) const {
        int n = 0;
        // Child 0 is not a row, so counting starts at 1. Inactive children are left out.
        for (int i = 1; i < content->childCount(); ++i)
            if (content->GetChild(i)->gameObject()->activeSelf()) ++n;
        return n;
    }
    // Row 0 is child 1, in line with Rows. The index goes by position and does not skip inactive
    // rows.
    BeatmapUIItem* Row(const Ref<Transform>& content, int i) const {
        return content->GetChild(i + 1)->gameObject()->GetComponent<BeatmapUIItem>();
    }
    std::vector<std::string> Launches() const {
        std::vector<std::string> out;
        // Keeps only the requests with the launch key, so other statistics sent to the same
        // address do not count as a start.
        for (const std::string& t : TargetsOf("/Database/SetDifficultyStatistics"))
            if (t.find("key=launch") != std::string::npos) out.push_back(t);
        return out;
    }

    // The driver gets the fixture's Step so that it can run frames itself during a tap.
    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
    menu::MenuRefs refs;
    BeatmapUI* page = nullptr;
};

TEST(MapPageRules, TheControlRuleByDownloadedUpdateAndDeleted) {
    struct Case {
        bool downloaded, update, deleted;
        bool downloadPan, downloadBtn, updateBtn, footer;
    };
    // All eight combinations. The panel shows if there is an update, or if the map is neither
    // downloaded nor deleted; the update button needs downloaded and update; the footer follows
    // downloaded alone. In the second row the download button is true but its panel is false, and
    // since the button sits inside the panel, the player does not see it.
    const Case cases[] = {
        // not on the phone: download offered, unless the group is gone from the server
        {false, false, false, true, true, false, false},
        {false, false, true, false, true, false, false},
        {false, true, false, true, true, false, false},
        {false, true, true, true, false, false, false},
        // on the phone: play; an update replaces the download button
        {true, false, false, false, true, false, true},
        {true, false, true, false, true, false, true},
        {true, true, false, true, false, true, true},
        {true, true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        // Prints the three inputs of the failing row, as the loop itself gives no hint which one
        // it was.
        SCOPED_TRACE(testing::Message() << c.downloaded << c.update << c.deleted);
        BeatmapUI::Controls got = BeatmapUI::ControlRule(c.downloaded, c.update, c.deleted);
        EXPECT_EQ(got.downloadPan, c.downloadPan);
        EXPECT_EQ(got.downloadBtn, c.downloadBtn);
        EXPECT_EQ(got.updateBtn, c.updateBtn);
        EXPECT_EQ(got.footer, c.footer);
    }
}

TEST(MapPageRules, AMapWithoutDifficultiesOffersOneMadeUpFromItsSums) {
    FullMapData map;
    map.downloads = 7;
    for (auto [plays, likes, dislikes] : {std::tuple{3, 2, 1}, std::tuple{10, 5, 0}}) {
        DifficultyInfo d;
        d.playCount = plays;
        d.likes = likes;
        d.dislikes = dislikes;
        map.Difficulties.push_back(d);
    }
    EXPECT_EQ(BeatmapUI::DifficultiesOf(map).size(), 2u) << "its own difficulties";
    FullMapData sums = map;
    // Only the list is cleared. The 7 downloads belong to the map itself and survive, while the
    // play count is summed over the difficulties and falls from 3 + 10 = 13 to 0.
    sums.Difficulties.clear();
    // The sums a map row shows are those of its difficulties; without any they are 0.
    auto made = BeatmapUI::DifficultiesOf(sums);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].name, "");
    EXPECT_EQ(made[0].stars, 4);
    // The id -1 marks the made-up difficulty; the page tests below recognise it by this value.
    EXPECT_EQ(made[0].id, -1);
    EXPECT_EQ(made[0].downloads, 7);
    EXPECT_EQ(made[0].playCount, 0);
}

TEST_F(MapPageTest, AGroupOfOneMapChoosesItsMapAndFirstDifficultyAndShowsTenStars) {
    Publish(1);
    Menu();
    // No row is tapped: opening the group is enough to select its only map and the first
    // difficulty.
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    EXPECT_TRUE(page->isOpen());
    EXPECT_EQ(page->nameText->text(), "Track0");
    ASSERT_EQ(Rows(page->beatmapsContent), 1);
    EXPECT_EQ(Rows(page->difficultiesContent), 2);
    EXPECT_EQ(page->currentDifficultyInfo->name, "Easy");
    EXPECT_TRUE(Row(page->difficultiesContent, 0)->toggle->isOn());
    // Easy has 2 stars, Hard 5: ten stars each, that many lit.
    for (int r = 0; r < 2; ++r) {
        BeatmapUIItem* row = Row(page->difficultiesContent, r);
        int lit = 0, dim = 0;
        for (int i = 1; i < row->starsContent->childCount(); ++i) {
            Color c = row->starsContent->GetChild(i)->gameObject()->GetComponent<ui::Graphic>()->color;
            // Adds 1 when the colour matches. A star in any third colour would be in neither
            // count, and the sum of ten below would fail.
            lit += c == Color(1, 1, 1, 1);
            dim += c == Color(0.2f, 0.2f, 0.2f, 0.4f);
        }
        EXPECT_EQ(lit, r == 0 ? 2 : 5);
        EXPECT_EQ(lit + dim, 10);
    }
    // Not on the phone: the download button, no footer.
    Step(2);
    // The state not downloaded, no update, not deleted, which is the first row of the rule table
    // above.
    EXPECT_TRUE(Shown(page->downloadPan));
    EXPECT_TRUE(Shown(page->downloadBtn));
    EXPECT_FALSE(Shown(page->updateBtn));
    EXPECT_FALSE(Shown(page->footer));
}

TEST_F(MapPageTest, ADownloadShowsItsProgressThenThePlayControls) {
    Publish(1);
    Menu();
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/DownloadPan/Download"));
    // A small map from a local server may be complete before this check runs, so either the
    // progress or the finished map is accepted.
    EXPECT_TRUE(Shown(page->progressPan) || ProjectManager::IsMapDownloaded("Author0", "Track0", "mapper0"));
    // The footer is the sign of completion: it appears once the page sees the map on the phone.
    ASSERT_TRUE(FramesUntil([&] { return Shown(page->footer); }));
    EXPECT_TRUE(ProjectManager::IsMapDownloaded("Author0", "Track0", "mapper0"));
    EXPECT_FALSE(Shown(page->progressPan));
    EXPECT_FALSE(Shown(page->downloadPan));
    EXPECT_TRUE(Row(page->beatmapsContent, 0)->downloadIndicator->activeSelf());
    EXPECT_TRUE(page->practiceBtn->interactable());
}

TEST_F(MapPageTest, CancelOfAWaitingMapLeavesTheOtherDownloadRunning) {
    Publish(2);
    Menu();
    // Downloads that run until the test ends them.
    std::vector<std::function<void(Downloader::Outcome)>> running;
    // Reports 40 % at once and keeps the done callback without calling it, so the first task stays
    // in the Downloading state for the whole test.
    Downloader held;
    held.start = [&running](const std::string&, const std::string&, std::function<void(int)> progress,
                            std::function<void(Downloader::Outcome)> done) {
        progress(40);
        running.push_back(std::move(done));
    };
    held.cancel = [] {};
    // Has to be in place before the first AddTask, or that task would start with the real
    // downloader.
    MapsDownloadQueuerBackground::SetDownloader(held);
    // First in the queue, so it takes the running slot and the map chosen on the page has to wait.
    refs.queue->AddTask("Author0-Track0", "mapper0");
    ASSERT_TRUE(OpenFromServer(Group("Author1", "Track1", {"mapper1"})));
    Step(2);
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/DownloadPan/Download"));
    Step(2);
    // The chosen map waits behind the other one at 0 %.
    ASSERT_TRUE(Shown(page->progressPan));
    // 0 % and not 40 %: the page shows the progress of its own map's task, not that of the running
    // one.
    EXPECT_EQ(page->progressText->text(), "0%");
    ASSERT_EQ(page->ChosenTask()->state, MapDownloadTask::State::Waiting);

    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/ProgressPan/Cancel"));
    // A reference to the live queue, so the size check at the end sees later changes as well.
    auto& queue = MapsDownloadQueuerBackground::queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]->trackname, "Author0-Track0");
    EXPECT_EQ(queue[0]->state, MapDownloadTask::State::Downloading);
    EXPECT_EQ(queue[0]->ProgressPercentage, 40);
    EXPECT_EQ(page->ChosenTask(), nullptr);
    EXPECT_TRUE(Shown(page->downloadBtn)) << "the chosen map can be downloaded again";
    EXPECT_FALSE(Shown(page->progressPan));

    // Cancel with no task of the chosen map changes nothing.
    page->OnCancelBtnClicked();
    EXPECT_EQ(queue.size(), 1u);
    // The downloader was started just once, so the cancelled task never ran and cancelling did not
    // start the other one again.
    EXPECT_EQ(running.size(), 1u);
}

TEST_F(MapPageTest, UpdateDeletesTheOldCopyThenDownloadsTheNewOne) {
    Publish(1);
    Download("Author0", "Track0", "mapper0");
    auto location = ProjectManagement::MapLocation::Of("Author0", "Track0", "mapper0");
    // The copy on the phone is older than the one on the server.
    fs::last_write_time(location.basePath + ".kru", fs::file_time_type::clock::now() - std::chrono::hours(48));
    // This file is not part of the map's archive. Unpacking over the old folder would leave it
    // there, so its absence proves that the folder was deleted.
    fs::path stale = location.mapperFolder + "/left-over.txt";
    std::ofstream(stale) << "old";
    Menu();
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);
    EXPECT_TRUE(page->hasUpdate);
    EXPECT_TRUE(Shown(page->updateBtn));
    EXPECT_FALSE(Shown(page->downloadBtn));
    EXPECT_TRUE(Shown(page->footer));
    // More frames, because the page works out its controls again as it runs and the update button
    // must not flicker back to download.
    Step(5);
    EXPECT_TRUE(Shown(page->updateBtn)) << "frame after frame";

    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/DownloadPan/Update"));
    // Checked right after the tap: the deletion is part of the tap and does not wait for the
    // download.
    EXPECT_FALSE(fs::exists(stale)) << "the old folder went first";
    ASSERT_TRUE(FramesUntil([&] { return ProjectManager::IsMapDownloaded("Author0", "Track0", "mapper0"); }));
    // The file may be there a few frames before the controls follow, so this is a separate wait.
    ASSERT_TRUE(FramesUntil([&] { return Shown(page->footer) && !Shown(page->progressPan); }));
    // One tap, one request: the update must not queue the map twice.
    EXPECT_EQ(TargetsOf("/Maps/Download").size(), 1u);
}

TEST_F(MapPageTest, DeleteRemovesTheMapAndReloadsTheDownloadedList) {
    Publish(1);
    Download("Author0", "Track0", "mapper0");
    Menu();
    TrackListUI* list = refs.list.get();
    // Waits for the row to be there first. Without this, the final wait for 0 rows could succeed
    // on a list that had not loaded yet.
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(TrackListUI::ListType::Downloaded) == 1; }));
    // A row of the downloaded list: the server tells its counts.
    page->Open(Group("Author0", "Track0"), nullptr, true);
    ASSERT_TRUE(FramesUntil([&] { return page->currentDifficultyInfo.has_value(); }));
    Step(2);
    ASSERT_TRUE(Shown(page->footer));
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/Footer/Delete"));
    // No frames run between the tap and these checks, so the files, the indicator and the footer
    // must all have changed within the tap.
    EXPECT_FALSE(ProjectManager::IsMapDownloaded("Author0", "Track0", "mapper0"));
    EXPECT_FALSE(Row(page->beatmapsContent, 0)->downloadIndicator->activeSelf());
    EXPECT_FALSE(Shown(page->footer));
    // The list reloads on its own over later frames, so this one is awaited.
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(TrackListUI::ListType::Downloaded) == 0; }));
}

TEST_F(MapPageTest, ADeletedGroupShowsItsCopyOnThePhoneAndNeverOffersTheDownload) {
    // Nothing is published, so the server does not know this group and the page can learn about
    // the map only from the phone.
    Download("Gone", "Song", "mapper");
    Menu();
    page->Open(Group("Gone", "Song", {"mapper", "other"}), nullptr, false);
    // Both conditions are needed: the group is known to be deleted only after the server's answer,
    // and the copy on the phone has to be chosen as well.
    ASSERT_TRUE(FramesUntil([&] { return page->isGroupDeleted && page->currentDifficultyInfo.has_value(); }));
    Step(2);
    EXPECT_TRUE(Shown(page->errorPan));
    EXPECT_EQ(page->errorText->text(), Localization::Get("GroupDeleted"));
    // The copy on the phone comes without its difficulties: one made up, and it plays.
    EXPECT_EQ(page->currentDifficultyInfo->id, -1);
    EXPECT_EQ(page->currentDifficultyInfo->stars, 4);
    // Downloaded and deleted without an update: the footer shows and the download panel stays
    // hidden.
    EXPECT_TRUE(Shown(page->footer));
    EXPECT_FALSE(Shown(page->downloadPan));
}

TEST_F(MapPageTest, EachStartCaseHandsOverItsPreset) {
    Menu();
    std::vector<InGame::Menu::Mods::ModSO> chosen{SODB::Instance().mods.at(0)};
    // A modifier is selected for every case, so an empty list in a record means that the preset
    // dropped it.
    page->modsUI->selectedMods = chosen;
    DifficultyInfo hard;
    hard.name = "Hard";
    hard.id = 3;
    auto choose = [&](std::shared_ptr<FullMapData> map) {
        // Cleared each time because a test request takes precedence over the map's own type, as
        // the last case shows.
        page->testRequest.reset();
        page->currentMapInfo = std::move(map);
        page->currentDifficultyInfo = hard;
        return page->StartRecord().value();
    };
    auto map = [](std::string author, std::string name, GroupType type) {
        // An own map has to be a real OwnMapData, as it alone carries the file path; the static
        // cast further down relies on this.
        auto m =
            type == GroupType::Own ? std::make_shared<InGame::Models::OwnMapData>() : std::make_shared<FullMapData>();
        m->Author = std::move(author);
        m->Name = std::move(name);
        m->MapperNick = "nick";
        m->MapType = type;
        return m;
    };

    SceneloadParameters published = choose(map("A", "B", GroupType::Author));
    EXPECT_EQ(published.Type, LoadType::Author);
    EXPECT_EQ(published.Mods.size(), 1u);
    EXPECT_EQ(published.difficultyInfo->id, 3);
    EXPECT_FALSE(published.IsPracticeMode);

    auto ownMap = map("Me", "Song", GroupType::Own);
    std::static_pointer_cast<InGame::Models::OwnMapData>(ownMap)->Filepath = "/music/Me-Song.ogg";
    SceneloadParameters own = choose(ownMap);
    EXPECT_EQ(own.Type, LoadType::AudioFile);
    EXPECT_EQ(own.AudioFilePath.value_or(""), "/music/Me-Song.ogg");
    EXPECT_EQ(own.Mods.size(), 1u);

    // Two ways to be a tutorial: the first map has the published type and is recognised by its
    // author and name, the second by its type alone.
    for (auto tutorial : {map("Korvane", "Tutorial", GroupType::Author), map("Other", "Lesson", GroupType::Tutorial)}) {
        SceneloadParameters t = choose(tutorial);
        EXPECT_EQ(t.Type, LoadType::Tutorial) << tutorial->Trackname();
        EXPECT_TRUE(t.Mods.empty());
    }

    // Set directly and not through choose, which would clear the request. The difficulty is still
    // the one from the last choose call.
    page->currentMapInfo = map("Editor", "Map", GroupType::Author);
    page->testRequest = Testing::TestRequest(Testing::TestType::ModerationMap, "Editor-Map", 3);
    page->testRequest->filepath = dataPath() + "/data/moderation/map/Editor-Map.kru";
    EXPECT_EQ(page->StartRecord()->Type, LoadType::Moderation);
}

TEST_F(MapPageTest, StartSendsTheLaunchAndLoadsThePlayingSceneExceptWhileALobbyPicks) {
    Publish(1);
    Download("Author0", "Track0", "mapper0");
    Menu();
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);

    // A lobby host picking a map gets the choice back; nothing loads, nothing is counted.
    bool picking = true;
    std::string picked;
    // Captures the flag by reference, so setting picking to false later switches to a normal start
    // without installing a new hook.
    menu::MenuHooks::isPickingLobbyMap = [&] { return picking; };
    BeatmapUI::lobbyMapPicked = [&](std::shared_ptr<InGame::Models::BasicMapData> m, const DifficultyInfo& d) {
        picked = m->Trackname() + "/" + d.name;
    };
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/Footer/Start"));
    EXPECT_EQ(picked, "Author0-Track0/Easy");
    EXPECT_FALSE(page->isOpen());
    // Gives a request that was wrongly sent time to reach the server; an immediate check would
    // pass too early.
    Settle();
    EXPECT_TRUE(Launches().empty());
    EXPECT_FALSE(InGame::SceneManagement::SceneController::instance->isLoading());
    // The callback is static and refers to a local of this test, so it is removed as soon as the
    // lobby part is over.
    BeatmapUI::lobbyMapPicked = nullptr;

    picking = false;
    // The lobby pick closed the page, so it has to be opened again before the second start.
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/Footer/Start"));
    ASSERT_TRUE(WaitForTarget("/Database/SetDifficultyStatistics"));
    ASSERT_EQ(Launches().size(), 1u);
    // Easy has id 0, so the launch is counted for the difficulty chosen on the page.
    EXPECT_NE(Launches()[0].find("difficultyId=0"), std::string::npos);
    ASSERT_TRUE(LoadingData::loadparams);
    EXPECT_EQ(LoadingData::loadparams->Type, LoadType::Author);
    EXPECT_EQ(LoadingData::loadparams->Trackname(), "Author0-Track0");
}

TEST_F(MapPageTest, PracticeStartsAtTheChosenTimeAndSpeedsWithoutModifiersOrStatistic) {
    Publish(1);
    Download("Author0", "Track0", "mapper0");
    // Both values differ from 10, so the checks at the end can tell that the start of practice
    // wrote them.
    SSytem::SetInt("CubesSpeed", 14);
    SSytem::SetInt("MusicSpeed", 7);
    Menu();
    // Selected on purpose: only then does an empty modifier list in the practice record prove
    // anything.
    page->modsUI->selectedMods = {SODB::Instance().mods.at(0)};
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Controls/Footer/Practice"));
    InGame::Menu::PracticeModeUI* practice = page->practiceModeUI.get();
    ASSERT_TRUE(practice->overlay->activeSelf());
    ASSERT_TRUE(practice->selectedClip);
    EXPECT_EQ(practice->startTimeSlider->value(), 0);
    EXPECT_EQ(practice->musicSpeedSlider->value(), 100);
    EXPECT_EQ(practice->cubesSpeedSlider->value(), 100);
    // The slider covers whole seconds and never has an empty range: a clip of 3.7 s gives 3, one
    // of 0.4 s would give 0 and is raised to 1.
    EXPECT_EQ(practice->startTimeSlider->maxValue(), std::max(1.0f, std::floor(practice->selectedClip->length())));

    // At 100/100 the speeds are exactly normal.
    SceneloadParameters normal = practice->Record().value();
    EXPECT_TRUE(normal.IsPracticeMode);
    // Compared exactly, not nearly: 100 percent has to become precisely 1, with no rounding left
    // over.
    EXPECT_EQ(normal.MusicSpeed, 1.0f);
    EXPECT_EQ(normal.CubesSpeed, 1.0f);
    EXPECT_TRUE(normal.Mods.empty()) << "practice leaves the modifiers out";

    // The slider value becomes the start time in seconds, while the speeds are percentages: 150
    // becomes 1.5 and 75 becomes 0.75. Both have exact float values, so the checks can use
    // equality.
    practice->startTimeSlider->SetValue(1);
    practice->musicSpeedSlider->SetValue(150);
    practice->cubesSpeedSlider->SetValue(75);
    ASSERT_TRUE(ui.Tap("Menu canvas/PracticeWindow/Panel/Body/Buttons/Start"));
    ASSERT_TRUE(LoadingData::loadparams);
    EXPECT_TRUE(LoadingData::loadparams->IsPracticeMode);
    EXPECT_EQ(LoadingData::loadparams->StartTime, 1.0f);
    EXPECT_EQ(LoadingData::loadparams->MusicSpeed, 1.5f);
    EXPECT_EQ(LoadingData::loadparams->CubesSpeed, 0.75f);
    EXPECT_TRUE(LoadingData::loadparams->Mods.empty());
    // Starting practice sets both stored speeds to 10, whatever they were before (14 and 7 here);
    // the chosen speeds travel in the record alone.
    EXPECT_EQ(SSytem::GetInt("CubesSpeed"), 10);
    EXPECT_EQ(SSytem::GetInt("MusicSpeed"), 10);
    // A launch would be sent shortly after the tap, so the test waits 200 ms before it states that
    // there was none.
    Settle(std::chrono::milliseconds(200));
    EXPECT_TRUE(Launches().empty());
}

TEST_F(MapPageTest, PracticeIsRefusedForAMapWithoutAudioOnThePhone) {
    Publish(1);
    Download("Author0", "Track0", "mapper0");
    // Removes only the audio; the project file stays in the map's folder.
    fs::remove(ProjectManagement::MapLocation::Of("Author0", "Track0", "mapper0").basePath + ".ogg");
    Menu();
    ASSERT_TRUE(OpenFromServer(Group("Author0", "Track0", {"mapper0"})));
    Step(2);
    EXPECT_FALSE(page->practiceBtn->interactable());
    // Called directly because a disabled button would not pass on a tap. The handler has to refuse
    // by itself, not just rely on the button's state.
    page->OnPracticeBtnClick();
    EXPECT_FALSE(page->practiceModeUI->overlay->activeSelf());
}

}  // namespace
