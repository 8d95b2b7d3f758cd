// A published map from the fixtures played from the hand-over to the end of its music by the test
// player: a perfect run, an idle run that dies (or not with NoFail), pause with the resume ramp,
// restart and exit to the menu.
#include "FixtureMap.h"
#include "engine/core/SceneManager.h"
#include "gameplay/hp/HPLocker.h"

namespace play_test {
namespace {

using InGame::SceneManagement::SceneController;
using PlayThroughTest = FixtureMapTest;

// The ten cuts are nine arrows and one line, so the bar stays short of the 16 credits that would
// raise the multiplier and the whole run scores at x1: 9 + 6 = 15.
TEST_F(PlayThroughTest, APerfectRunCutsEveryBeatWithTheExpectedScoreAndGrade) {
    Start();
    int frames = PlayToEnd();
    EXPECT_LT(frames, 60 * 12);
    EXPECT_EQ(replay().CubesSliced, 10);
    EXPECT_EQ(replay().Missed, 0);
    // Nine arrows at x1 and a 2.5 s line held at 2.4 a second.
    EXPECT_NEAR(replay().Score, 9 + 2.5f * 2.4f, 0.1f);
    EXPECT_EQ(GameManager::GetRuntimeGrade(replay().Accuracy(), replay().Missed), Ranking::Grade::SS);
    EXPECT_EQ(gm()->gradeText->text(), "SS");
    EXPECT_EQ(gm()->missedText->text(), "0");
    EXPECT_EQ(gm()->perText->text(), "100.0%");
    EXPECT_TRUE(hp()->isAlive);
    EXPECT_EQ(hp()->HP(), 100);
}

TEST_F(PlayThroughTest, MissingOnPurposeCostsScoreComboAndHealth) {
    // Comparing floats with == works here because 2.5 and 2.875 are exact in binary. A beat whose
    // time is computed and lands a little beside them would be cut instead.
    bot.letPass = [](const BeatCubeClass& b) { return b.time == 2.5f || b.time == 2.875f; };
    Start();
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 8);
    EXPECT_EQ(replay().Missed, 2);
    EXPECT_LT(hp()->HP(), 100);
    EXPECT_TRUE(hp()->isAlive);
    // 8 cut of 10 is an accuracy of 0.8, which lies from 0.7 up to below 0.93, hence B.
    EXPECT_EQ(GameManager::GetRuntimeGrade(replay().Accuracy(), replay().Missed), Ranking::Grade::B);
}

TEST_F(PlayThroughTest, AnIdleRunMissesEverythingAndDies) {
    bot.mode = PlayBot::Mode::Idle;
    Start();
    // A stopped clip reads 0 however it stopped: look at the last time heard before it did.
    float lastHeard = 0;
    // The music is also silent before the map starts, so IsGameStarted has to be part of the
    // condition or the loop would end at once. The time is read before each frame, which leaves
    // lastHeard at the position just before the stop. The limit is 720 frames, twelve seconds.
    for (int i = 0; i < 60 * 12 && !(gm()->IsGameStarted && !gm()->asource->isPlaying()); ++i) {
        lastHeard = gm()->asource->time();
        Frames(1);
    }
    EXPECT_EQ(replay().CubesSliced, 0);
    EXPECT_EQ(replay().Missed, 10);
    EXPECT_FALSE(hp()->isAlive);
    EXPECT_EQ(replay().Score, 0);
    EXPECT_FALSE(gm()->asource->isPlaying());
    EXPECT_FALSE(gm()->asource->playedToEnd()) << "the music stopped at the death";
    EXPECT_LT(lastHeard, gm()->asource->clip()->length() - 1);
    Step(5);
    EXPECT_TRUE(hp()->locker->gameOverWindow->activeSelf());
}

TEST_F(PlayThroughTest, AnIdleRunWithNoFailLivesToTheEnd) {
    bot.mode = PlayBot::Mode::Idle;
    // With NoFail the health still drains to 0 but isAlive stays true, so code that wants to know
    // about a death has to ask isAlive and not HP.
    Start({ModEnum::NoFail});
    PlayToEnd();
    EXPECT_EQ(replay().Missed, 10);
    EXPECT_TRUE(hp()->isAlive);
    EXPECT_EQ(hp()->HP(), 0);
    EXPECT_TRUE(gm()->asource->playedToEnd());
}

TEST_F(PlayThroughTest, PauseStopsTheGameAndTheResumeRampTakes49Frames) {
    Start();
    Frames(60 * 3);
    gm()->Pause();
    EXPECT_TRUE(gm()->pausePanel->activeSelf());
    float music = gm()->asource->time();
    Step(30);
    // Exact equality is meant: thirty paused frames may not move the music at all.
    EXPECT_EQ(gm()->asource->time(), music);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    gm()->Unpause();
    EXPECT_FALSE(gm()->pausePanel->activeSelf());
    // The ramp's first step runs with the button, then one per frame.
    Frames(47);
    // One step with the button and 47 frames make 48, still below full speed. The next frame is
    // the 49th and brings the scale to 1.
    EXPECT_LT(engine::Time::timeScale(), 1);
    Frames(1);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(gm()->resumeFrames, 49);
    EXPECT_FLOAT_EQ(gm()->asource->pitch(), 1);
    // The rest of the map is played to show that the pause cost no beat and shifted none against
    // the music.
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 10);
    EXPECT_EQ(replay().Missed, 0);
}

TEST_F(PlayThroughTest, PausingDuringTheRampStopsIt) {
    Start();
    Frames(60 * 3);
    gm()->Pause();
    gm()->Unpause();
    Step(10);
    gm()->Pause();
    // Sixty frames are more than the 49 a ramp needs, so a ramp still running behind the second
    // pause would have brought the time scale back to 1 by now.
    Step(60);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_LT(gm()->resumeFrames, 49);
}

TEST_F(PlayThroughTest, ThreeFingersInsideTheScreenPauseTheGame) {
    Start();
    Frames(30);
    bot.Lift();
    for (int id : {21, 22, 23}) engine::Input::FingerDown(id, engine::Vector2(400.0f + id * 30, 500));
    Step();
    EXPECT_FALSE(gm()->paused) << "not in a touch-down frame";
    // One pixel of movement turns the three touches from newly down into held ones, and only then
    // does the pause trigger.
    for (int id : {21, 22, 23}) engine::Input::FingerMove(id, engine::Vector2(400.0f + id * 30, 501));
    Step();
    EXPECT_TRUE(gm()->paused);
}

TEST_F(PlayThroughTest, RestartPlaysTheMapAgainWithAFreshRecord) {
    Start();
    Frames(60 * 4);
    ASSERT_GT(replay().CubesSliced, 0);
    auto first = gm()->instanceId();
    gm()->Restart();
    // gm() can be null while the scenes change, so it is tested first in the condition. The
    // instance id tells the new manager from the old one, which may still answer for some frames
    // after Restart.
    StepUntil([&] { return gm() && gm()->instanceId() != first && gm()->IsGameStartingMap; });
    ASSERT_TRUE(gm() && gm()->instanceId() != first);
    EXPECT_EQ(replay().CubesSliced, 0);
    EXPECT_EQ(gm()->difficulty->id, 1);
    // A new bot, so that nothing the old one kept from the first run reaches into the second.
    bot = PlayBot{};
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 10);
}

TEST_F(PlayThroughTest, ExitGoesBackToTheMenu) {
    Start();
    Frames(60);
    gm()->Exit();
    // The scene change takes frames, so the test steps until the menu is active. After that the
    // play scene's manager is gone and gm() gives null.
    StepUntil([] { return engine::SceneManager::GetActiveScene().name == "Menu"; });
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Menu");
    EXPECT_EQ(gm(), nullptr);
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Menu);
}

}  // namespace
}  // namespace play_test
