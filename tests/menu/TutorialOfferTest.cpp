// The tutorial offer in the menu against the local game server: a new player's yes queues the
// tutorial map and the starter maps the switches ask for, the tutorial map downloads into the maps
// folder and starts in the playing scene under its director; failed calls and a failed download
// leave the player a way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MapArchives.h"
#include "MenuFixture.h"
#include "UiDriver.h"
#include "engine/core/SceneManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/tutorial/MapTutorial.h"
#include "maps/LoadingData.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "menu/MenuScene.h"
#include "menu/tutorial/TutorialManager.h"
#include "server/GameServer.h"

using namespace engine;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using Maps = std::vector<std::pair<std::string, std::string>>;

namespace {

constexpr const char* kOffer = "Menu canvas/TutorialOffer/Panel/Body/";

// The tutorial map as the server publishes it: one difficulty without beats.
std::string TutorialArchive() {
    Project p;
    p.author = "Korvane";
    p.name = "Tutorial";
    p.creatorNick = "KorvaneDemo";
    p.audioExtension = Project::AudioExtension::Ogg;
    p.audioFile = testing_support::FileBytes(testing_support::FixturePath("audio/tone440.ogg"));
    Difficulty d;
    d.name = "Tutorial";
    d.stars = 1;
    d.id = 0;
    p.difficulties.push_back(std::move(d));
    return WriteProjectXml(p);
}

// What the download queue holds, in its order.
Maps Queued() {
    Maps out;
    for (const auto& t : MapsDownloadQueuerBackground::queue()) out.emplace_back(t->trackname, t->Mapper);
    return out;
}

class TutorialOfferTest : public menu_test::MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        catalogue->Publish(TutorialArchive(), true);
        Publish(3, true);
        server->game().SetStarterMaps("tutorial", {{"Korvane-Tutorial", "KorvaneDemo"}});
        // The hard list names an easy map again, by another mapper.
        server->game().SetStarterMaps("easy", {{"Author0-Track0", "mapper0"}, {"Author1-Track1", "mapper1"}});
        server->game().SetStarterMaps("hard", {{"Author2-Track2", "mapper2"}, {"Author0-Track0", "mapper9"}});
    }

    // A first start: no data folders, so the menu offers the tutorial once it is connected.
    TutorialManager* OpenOffer() {
        TutorialManager* offer = OpenMenu().tutorial.get();
        EXPECT_TRUE(offer && offer->overlay->activeSelf()) << "the menu did not offer the tutorial";
        EXPECT_TRUE(
            FramesUntil([] { return GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected; }));
        return offer;
    }
    bool Tap(const std::string& button) {
        testing_support::UiDriver ui([this](int n) { Step(n); });
        return ui.Tap(kOffer + button);
    }
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
};

TEST_F(TutorialOfferTest, YesDownloadsTheTutorialMapAndStartsItUnderTheDirector) {
    TutorialManager* offer = OpenOffer();
    ASSERT_TRUE(offer);
    offer->hardMapsToggle->SetIsOn(false);
    ASSERT_TRUE(Tap("Body/Answers/Yes"));
    // The download view takes over once the tutorial map's task is in the queue.
    ASSERT_TRUE(FramesUntil([&] { return offer->tutorialMapTask != nullptr; }));
    // Their order is the switches test's; finished downloads change places in the queue.
    Maps queued = Queued();
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(
        queued,
        (Maps{{"Author0-Track0", "mapper0"}, {"Author1-Track1", "mapper1"}, {"Korvane-Tutorial", "KorvaneDemo"}}));
    EXPECT_FALSE(Shown(offer->body));
    EXPECT_TRUE(Shown(offer->progressBody));

    ASSERT_TRUE(FramesUntil([&] { return offer->startTutorialMapBtn->interactable(); }));
    EXPECT_FALSE(offer->isWaitingForStart);
    EXPECT_TRUE(Shown(offer->completeCheckmark));
    EXPECT_FALSE(Shown(offer->progressBar->gameObject()));
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded("Korvane", "Tutorial", "KorvaneDemo"));

    ASSERT_TRUE(Tap("ProgressBody/Start/StartTutorialMap"));
    ASSERT_TRUE(FramesUntil([] {
        GameManager* gm = GameManager::instance.get();
        return gm && gm->ready() && gm->tutorial && gm->tutorial->step() == 1;
    }));
    const SceneloadParameters& record = *LoadingData::loadparams;
    EXPECT_EQ(record.Type, SceneloadParameters::LoadType::Tutorial);
    EXPECT_EQ(record.Map->Trackname(), "Korvane-Tutorial");
    EXPECT_EQ(record.Map->MapperNick, "KorvaneDemo");
    EXPECT_EQ(record.Map->MapType, ProjectManagement::GroupType::Tutorial);
    ASSERT_TRUE(record.difficultyInfo);
    EXPECT_EQ(record.difficultyInfo->name, "Tutorial");
    // The music waits for the first video.
    EXPECT_FALSE(GameManager::instance->asource->isPlaying());
    // The starter maps go on downloading behind the game.
    EXPECT_TRUE(
        FramesUntil([] { return ProjectManagement::ProjectManager::IsMapDownloaded("Author1", "Track1", "mapper1"); }));
}

// A map named again keeps its place and takes the mapper of the last list that named it.
TEST_F(TutorialOfferTest, TheSwitchesChooseTheStarterListsAndEachMapIsQueuedOnce) {
    struct Case {
        bool easy, hard;
        Maps queued;
    };
    const Case cases[] = {
        {false, false, {{"Korvane-Tutorial", "KorvaneDemo"}}},
        {false,
         true,
         {{"Korvane-Tutorial", "KorvaneDemo"}, {"Author2-Track2", "mapper2"}, {"Author0-Track0", "mapper9"}}},
        {true,
         true,
         {{"Korvane-Tutorial", "KorvaneDemo"},
          {"Author0-Track0", "mapper9"},
          {"Author1-Track1", "mapper1"},
          {"Author2-Track2", "mapper2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.easy ? "easy" : "") + (c.hard ? " hard" : ""));
        MapsDownloadQueuerBackground::ResetForTests();
        for (const char* f : {"/maps", "/data"}) std::filesystem::remove_all(dataPath() + f);
        TutorialManager* offer = OpenOffer();
        ASSERT_TRUE(offer);
        // Downloads that never run: only the queue's order is at stake.
        MapsDownloadQueuerBackground::SetDownloader({[](auto&&...) {}, [] {}});
        offer->easyMapsToggle->SetIsOn(c.easy);
        offer->hardMapsToggle->SetIsOn(c.hard);
        offer->OnContinueBtnClick();
        // A second tap while the answers are on their way queues nothing twice.
        offer->OnContinueBtnClick();
        ASSERT_TRUE(FramesUntil([&] { return offer->isWaitingForStart; }));
        FramesFor(std::chrono::milliseconds(100));
        EXPECT_EQ(Queued(), c.queued);
    }
}

TEST_F(TutorialOfferTest, AFailedCallOrDownloadLeavesTheOfferWithAWayOn) {
    server->game().SetStarterMaps("tutorial", {});
    TutorialManager* offer = OpenOffer();
    ASSERT_TRUE(offer);
    ASSERT_TRUE(Tap("Body/Answers/Yes"));
    ASSERT_TRUE(FramesUntil([&] { return log().Contains(LogLevel::Error, "engine", "No tutorial map is published"); }));
    FramesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(Shown(offer->body));
    EXPECT_FALSE(Shown(offer->progressBody));
    EXPECT_FALSE(offer->requesting());

    // Asked again, the server names a tutorial map that is not there: its download fails.
    server->game().SetStarterMaps("tutorial", {{"Korvane-Gone", "KorvaneDemo"}});
    offer->easyMapsToggle->SetIsOn(false);
    offer->hardMapsToggle->SetIsOn(false);
    ASSERT_TRUE(Tap("Body/Answers/Yes"));
    ASSERT_TRUE(FramesUntil([&] {
        return offer->tutorialMapTask &&
               offer->tutorialMapTask->state == InGame::Menu::Maps::MapDownloadTask::State::Error;
    }));
    Step(2);
    EXPECT_TRUE(offer->isWaitingForStart);
    EXPECT_TRUE(Shown(offer->progressBody));
    EXPECT_FALSE(Shown(offer->progressBar->gameObject()));
    EXPECT_FALSE(offer->startTutorialMapBtn->interactable());
    ASSERT_TRUE(Tap("ProgressBody/Start/Close"));
    EXPECT_FALSE(offer->overlay->activeSelf());
}

TEST_F(TutorialOfferTest, NoHidesTheOffer) {
    TutorialManager* offer = OpenOffer();
    ASSERT_TRUE(offer);
    ASSERT_TRUE(Tap("Body/Answers/No"));
    EXPECT_FALSE(offer->overlay->activeSelf());
    FramesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(Queued().empty());
}

}  // namespace
