// The tutorial director on the tutorial map, played by the test player: the five steps with
// their videos, hints and beats, what each step counts, the video view's buttons, the music that
// waits for the player, the finish panel with its buttons, the result's text and a run that ends
// in death.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TutorialFixture.h"
#include "gameplay/hp/HPManager.h"
#include "net/records/AccountRecords.h"

namespace play_test {
namespace {

using InGame::Game::Tutorial::TutorialStep;

struct Counted {
    const char* name;
    int sliced, missed;
};

// The beats each step spawns: two arrows, seven points, seven coloured arrows, four lines, six bombs.
const Counted kAllCut[] = {{"Dir", 2, 0}, {"Points", 7, 0}, {"Colors", 7, 0}, {"Lines", 4, 0}, {"Bombs", 6, 0}};

void ExpectSteps(const std::vector<TutorialStep>& steps, const Counted (&expected)[5]) {
    ASSERT_EQ(steps.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(steps[i].Name, expected[i].name);
        EXPECT_EQ(steps[i].Sliced, expected[i].sliced);
        EXPECT_EQ(steps[i].Missed, expected[i].missed);
    }
}

TEST_F(TutorialTest, EachStepShowsItsVideoAndHintThenItsBeatsAndAPerfectRunCountsThemAll) {
    NoOffsets();
    PlayTutorial();
    ASSERT_TRUE(gm()->ready());
    const InGame::Game::Tutorial::ClipPtr videos[] = {tutorial()->arrowVideo, tutorial()->pointsVideo,
                                                      tutorial()->colorVideo, tutorial()->linesVideo,
                                                      tutorial()->bombsVideo};
    // The beats each step puts in flight, by kind.
    std::map<Type, int> spawned;
    std::set<const BeatCubeClass*> seen;
    auto count = [&] {
        for (auto* beat : bm()->ActiveBeats)
            if (seen.insert(beat->GetClass()).second) ++spawned[beat->GetClass()->type];
    };
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(PlayUntil([&] {
            count();
            return ViewOpen();
        }));
        EXPECT_EQ(tutorial()->step(), step);
        EXPECT_EQ(tutorial()->result().Steps.size(), static_cast<std::size_t>(step - 1));
        Frames(2);
        EXPECT_EQ(tutorial()->hintText->text(), engine::Localization::Get("Tutorial-" + std::to_string(step)));
        EXPECT_NE(tutorial()->hintText->text(), "Tutorial-" + std::to_string(step)) << "the hint has a text";
        EXPECT_EQ(tutorial()->stepText->text(), engine::Localization::Format("Tutorial.Step", step, 5));
        EXPECT_EQ(tutorial()->videoPlayer->clip, videos[step - 1]);
        EXPECT_TRUE(tutorial()->videoPlayer->isPlaying());
        // The game waits while the video shows: no music, no beats, the in-play display away.
        EXPECT_FALSE(gm()->asource->isPlaying());
        EXPECT_TRUE(bm()->ActiveBeats.empty());
        for (const auto& part : tutorial()->meshUI) EXPECT_FALSE(part->activeSelf()) << part->name;
        PassVideo();
        EXPECT_TRUE(gm()->asource->isPlaying());
        for (const auto& part : tutorial()->meshUI) EXPECT_TRUE(part->activeSelf()) << part->name;
    }
    ASSERT_TRUE(PlayUntil([&] {
        count();
        return tutorial()->finished();
    }));
    EXPECT_EQ(spawned[Type::Dir], 9);
    EXPECT_EQ(spawned[Type::Point], 7);
    EXPECT_EQ(spawned[Type::Line], 4);
    EXPECT_EQ(spawned[Type::Bomb], 6);

    const auto& result = tutorial()->result();
    ExpectSteps(result.Steps, kAllCut);
    EXPECT_EQ(result.AllSliced, 26);
    EXPECT_EQ(result.AllMissed, 0);
    for (const auto& step : result.Steps) EXPECT_FLOAT_EQ(step.Accuracy(), 1.0f);
    EXPECT_EQ(replay().CubesSliced, 26);
    EXPECT_EQ(replay().Missed, 0);
}

TEST_F(TutorialTest, APlayerWhoMissesEveryPointGetsThePointsStepWithSevenMisses) {
    NoOffsets();
    PlayTutorial();
    bot.letPass = [this](const BeatCubeClass&) { return tutorial()->step() == 2; };
    PlayAllSteps();
    const Counted expected[] = {{"Dir", 2, 0}, {"Points", 0, 7}, {"Colors", 7, 0}, {"Lines", 4, 0}, {"Bombs", 6, 0}};
    ExpectSteps(tutorial()->result().Steps, expected);
    EXPECT_EQ(tutorial()->result().AllSliced, 19);
    EXPECT_EQ(tutorial()->result().AllMissed, 7);
    EXPECT_FLOAT_EQ(tutorial()->result().Steps[1].Accuracy(), 0.0f);
}

// The result's text, written out by hand: member names as declared, steps with their accuracy as a
// number with a decimal point, the run's own accuracy left out.
TEST_F(TutorialTest, TheEndShowsTheFinishPanelAndLogsTheResultsText) {
    NoOffsets();
    PlayTutorial();
    bot.letPass = [this](const BeatCubeClass&) { return tutorial()->step() == 2; };
    PlayAllSteps();
    const std::string expected =
        R"({"AllSliced":19,"AllMissed":7,"Steps":[{"Name":"Dir","Sliced":2,"Missed":0,"Accuracy":1.0},)"
        R"({"Name":"Points","Sliced":0,"Missed":7,"Accuracy":0.0},{"Name":"Colors","Sliced":7,"Missed":0,"Accuracy":1.0},)"
        R"({"Name":"Lines","Sliced":4,"Missed":0,"Accuracy":1.0},{"Name":"Bombs","Sliced":6,"Missed":0,"Accuracy":1.0}]})";
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "game", expected));
    auto json = nlohmann::json::parse(tutorial()->result().ToJsonText());
    EXPECT_FALSE(json.contains("Accuracy"));
    EXPECT_EQ(json["Steps"].size(), 5u);

    EXPECT_TRUE(Shown(tutorial()->finishLocker));
    EXPECT_EQ(tutorial()->finishAnimator->currentState(), "Show-finish");
    EXPECT_TRUE(tutorial()->fireworks->ps->isPlaying());
    EXPECT_EQ(tutorial()->summaryText->text(), engine::Localization::Format("Tutorial.Summary", 19, 26));
    EXPECT_EQ(tutorial()->stepResults[1]->text(), "0/7");
    EXPECT_EQ(tutorial()->stepResults[4]->text(), "6/6");
    // A guest is told how to earn coins.
    EXPECT_TRUE(Shown(tutorial()->coinsLocker));
    EXPECT_TRUE(Shown(tutorial()->coinsText));
    // The end of the music does not end a tutorial; the scene stays until the player leaves.
    Frames(60 * 70);
    EXPECT_FALSE(gm()->gameCompleted);
    EXPECT_EQ(GameManager::instance.get(), gm());
}

TEST_F(TutorialTest, ALoggedInPlayerSeesNoCoinsNotice) {
    GameNet::Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    GameNet::Payload::Account->Nick = "Ann";
    NoOffsets();
    PlayTutorial();
    PlayAllSteps();
    EXPECT_TRUE(Shown(tutorial()->finishLocker));
    EXPECT_FALSE(Shown(tutorial()->coinsLocker));
    EXPECT_FALSE(Shown(tutorial()->coinsText));
}

TEST_F(TutorialTest, AVideoPlayedOutOffersAgainAndContinueWhileTheGameWaits) {
    PlayTutorial();
    ASSERT_TRUE(PlayUntil([this] { return ViewOpen() && Shown(tutorial()->skipBtnOverlay); }, 10));
    auto* player = tutorial()->videoPlayer.get();
    Frames(60);
    EXPECT_FALSE(Shown(tutorial()->continueOverlay));
    EXPECT_GT(player->time(), 0.95);
    ASSERT_TRUE(PlayUntil([this] { return Shown(tutorial()->continueOverlay); },
                          static_cast<int>(tutorial()->arrowVideo->length * 60) + 10));
    EXPECT_FALSE(Shown(tutorial()->skipBtnOverlay));
    EXPECT_FALSE(player->isPlaying());

    // Again: the same video and hint from their start.
    std::string hint = tutorial()->hintText->text();
    Tap("ContinueOverlay/Again");
    ASSERT_TRUE(ViewOpen());
    EXPECT_TRUE(Shown(tutorial()->skipBtnOverlay));
    EXPECT_FALSE(Shown(tutorial()->continueOverlay));
    EXPECT_EQ(player->clip, tutorial()->arrowVideo);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(player->time(), 0.1);
    EXPECT_EQ(tutorial()->hintText->text(), hint);
    EXPECT_EQ(tutorial()->step(), 1);
    ASSERT_TRUE(PlayUntil([this] { return Shown(tutorial()->continueOverlay); },
                          static_cast<int>(tutorial()->arrowVideo->length * 60) + 10));

    // The start phase is over; the music and the beat clock stand while the view waits.
    ASSERT_TRUE(gm()->IsGameStarted);
    EXPECT_FALSE(gm()->asource->isPlaying());
    float clock = bm()->virtualTime;
    Frames(30);
    EXPECT_EQ(bm()->virtualTime, clock);
    Tap("ContinueOverlay/Continue");
    EXPECT_FALSE(ViewOpen());
    EXPECT_TRUE(gm()->asource->isPlaying());
    EXPECT_EQ(gm()->asource->pitch(), 1.0f);
    Frames(30);
    EXPECT_GT(bm()->virtualTime, clock);
    // The first arrow comes 4 s after the video.
    EXPECT_TRUE(bm()->ActiveBeats.empty());
    ASSERT_TRUE(PlayUntil([this] { return !bm()->ActiveBeats.empty(); }, 60 * 5));
    EXPECT_EQ(bm()->ActiveBeats[0]->GetClass()->type, Type::Dir);
    EXPECT_EQ(bm()->ActiveBeats[0]->GetClass()->subType, Sub::Down);
}

TEST_F(TutorialTest, SkipEndsTheVideoAtOnceAndGoesOn) {
    PlayTutorial();
    ASSERT_TRUE(PlayUntil([this] { return ViewOpen() && Shown(tutorial()->skipBtnOverlay); }, 10));
    Frames(10);
    Tap("SkipOverlay/Skip");
    EXPECT_FALSE(tutorial()->videoPlayer->isPlaying());
    EXPECT_LT(tutorial()->videoPlayer->time(), 1.0);
    EXPECT_FALSE(ViewOpen());
    EXPECT_TRUE(gm()->asource->isPlaying());
    // The later videos pause the music again where it was.
    ASSERT_TRUE(PlayUntil([this] { return ViewOpen(); }));
    EXPECT_EQ(tutorial()->step(), 2);
    EXPECT_FALSE(gm()->asource->isPlaying());
    EXPECT_TRUE(gm()->asource->isPaused());
    EXPECT_EQ(gm()->asource->pitch(), 0.0f);
}

TEST_F(TutorialTest, TheFinishPanelStartsAFreshRunFromTheFirstStepOrGoesBackToTheMenu) {
    NoOffsets();
    PlayTutorial();
    PlayAllSteps();
    ASSERT_EQ(tutorial()->result().AllSliced, 26);
    const std::string buttons = "Tutorial finish canvas/TutorialFinish/Panel/Body/Buttons/";
    auto first = gm()->instanceId();
    bot.Lift();
    testing_support::UiDriver ui([this](int n) { Step(n); });
    ASSERT_TRUE(ui.Tap(buttons + "Replay", 3));
    WaitForTutorial([&] { return gm()->instanceId() != first && ViewOpen(); });
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Tutorial);
    EXPECT_EQ(tutorial()->step(), 1);
    EXPECT_TRUE(tutorial()->result().Steps.empty());
    EXPECT_EQ(replay().CubesSliced, 0);
    EXPECT_FALSE(tutorial()->finished());

    bot = PlayBot{};
    PlayAllSteps();
    ExpectSteps(tutorial()->result().Steps, kAllCut);
    ASSERT_TRUE(ui.Tap(buttons + "Finish", 3));
    ASSERT_TRUE(StepUntil([] { return engine::SceneManager::GetActiveScene().name == "Menu"; }));
    EXPECT_EQ(gm(), nullptr);
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Menu);
}

// Without this the steps would go on under the game-over window: the music would start again
// after the next video and the finish panel would open with a result for a run that ended.
TEST_F(TutorialTest, APlayerWhoDiesEndsTheRunAndNothingIsSent) {
    NoOffsets();
    PlayTutorial();
    bot.letPass = [](const BeatCubeClass&) { return true; };
    // Health 100 and 10 per miss: the two arrows and seven points leave 10, the first coloured
    // arrow kills.
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(PlayUntil([this] { return ViewOpen(); }));
        PassVideo();
    }
    ASSERT_TRUE(PlayUntil([this] { return !gm()->hpManager->isAlive; }));
    EXPECT_EQ(tutorial()->step(), 3);
    EXPECT_EQ(tutorial()->result().Steps.size(), 2u);
    Frames(60 * 40);
    EXPECT_FALSE(ViewOpen());
    EXPECT_FALSE(Shown(tutorial()->finishLocker));
    EXPECT_FALSE(tutorial()->finished());
    EXPECT_FALSE(gm()->asource->isPlaying());
    EXPECT_EQ(tutorial()->result().Steps.size(), 2u);
    EXPECT_FALSE(log().Contains(engine::LogLevel::Info, "game", "\"AllSliced\""));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "game", "The player died in the tutorial at its step 3"));
}

TEST_F(TutorialTest, TheBeatMakersBuildTheirRecords) {
    PlayTutorial();
    Frames(1);
    auto last = [this] { return *bm()->ActiveBeats.back()->GetClass(); };
    tutorial()->SpawnArrow(2, 1, -1, Sub::Left);
    BeatCubeClass arrow = last();
    EXPECT_EQ(arrow.type, Type::Dir);
    EXPECT_EQ(arrow.road, 2);
    EXPECT_EQ(arrow.level, 1);
    EXPECT_EQ(arrow.saberType, -1);
    EXPECT_EQ(arrow.subType, Sub::Left);
    EXPECT_EQ(arrow.speed, 1.0f);
    tutorial()->SpawnPoint(1, 0, 1);
    EXPECT_EQ(last().type, Type::Point);
    EXPECT_EQ(last().saberType, 1);
    tutorial()->SpawnLine(3, 1);
    BeatCubeClass line = last();
    EXPECT_EQ(line.type, Type::Line);
    EXPECT_EQ(line.road, 3);
    EXPECT_EQ(line.lineEndRoad, 3);
    EXPECT_EQ(line.lineLenght, 1.0f);
    EXPECT_EQ(line.level, 0);
    EXPECT_EQ(line.saberType, 0);
    tutorial()->SpawnBomb(0, 1);
    EXPECT_EQ(last().type, Type::Bomb);
    EXPECT_EQ(last().level, 1);
    EXPECT_EQ(bm()->ActiveBeats.size(), 4u);
}

}  // namespace
}  // namespace play_test
