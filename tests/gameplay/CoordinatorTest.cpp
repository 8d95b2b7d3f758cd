// The coordinator: music pitch from practice speed and modifiers, the time text, hit bombs and
// lines through the test player, a difficulty id the map lacks, a line that loses contact.
#include <cmath>

#include "PlaySceneFixture.h"
#include "UiDriver.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Selectable.h"

namespace play_test {
namespace {

class CoordinatorTest : public PlayTest {};

TEST_F(CoordinatorTest, AFingerOnThePauseButtonPausesAndOnResumeResumes) {
    Play({});
    Step(120);
    // The driver is given the fixture's Step, so the frames that pass during a tap also run the
    // play scene.
    testing_support::UiDriver ui([this](int frames) { Step(frames); });
    engine::GameObject* pause = engine::GameObject::Find("PauseButton");
    ASSERT_NE(pause, nullptr);
    ui.TapAt(testing_support::UiDriver::CentreOf(pause), 5);
    EXPECT_TRUE(gm()->IsPaused());
    engine::GameObject* resume = engine::GameObject::Find("Resume");
    ASSERT_NE(resume, nullptr);
    ui.TapAt(testing_support::UiDriver::CentreOf(resume), 5);
    Step(120);  // the resume ramp
    EXPECT_FALSE(gm()->IsPaused());
}

TEST_F(CoordinatorTest, PitchFollowsPracticeSpeedAndTheModifiers) {
    struct Case {
        std::vector<ModEnum> mods;
        bool practice;
        float musicSpeed;
        float pitch;
    };
    // NightCore takes precedence when both speed modifiers are on: the fourth case gives 1.3 * 0.5
    // = 0.65, not 1.3 * 1.6 * 0.5. The practice speed multiplies whatever factor the modifiers
    // leave, as in 1.6 * 0.5 = 0.8.
    const Case cases[] = {
        {{}, false, 1, 1},
        {{ModEnum::DoubleTime}, false, 1, 1.6f},
        {{ModEnum::NightCore}, false, 1, 1.3f},
        {{ModEnum::NightCore, ModEnum::DoubleTime}, true, 0.5f, 0.65f},
        {{}, true, 0.75f, 0.75f},
        {{ModEnum::DoubleTime}, true, 0.5f, 0.8f},
    };
    for (const Case& c : cases) {
        Play({}, {.mods = c.mods, .practice = c.practice, .startTime = 2, .musicSpeed = c.musicSpeed});
        EXPECT_FLOAT_EQ(gm()->Pitch, c.pitch);
        EXPECT_FLOAT_EQ(gm()->asource->pitch(), c.pitch);
        // A start time of 2 is handed over in every case, but it counts only in practice; a normal
        // play begins at 0.
        EXPECT_FLOAT_EQ(gm()->startTime, c.practice ? 2.0f : 0.0f);
    }
}

TEST_F(CoordinatorTest, SecondsReadAsMinutesAndTwoDigitSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The fraction is cut off, not rounded: 59.5 stays at 0:59 and 9.99 at 0:09. Seconds are
    // padded to two digits, minutes are not.
    for (Case c : {Case{0, "0:00"}, Case{9.99f, "0:09"}, Case{65.7f, "1:05"}, Case{600, "10:00"}, Case{59.5f, "0:59"}})
        EXPECT_EQ(GameManager::SecondsToString(c.seconds), c.text);
}

TEST_F(CoordinatorTest, TheTimeTextWaitsForTheMusicToMove) {
    Play({}, {.musicSeconds = 65.7f});
    Step(60);
    EXPECT_EQ(gm()->timeInSecondsText->text(), "") << "music time still 0";
    Step(60);
    EXPECT_EQ(gm()->timeInSecondsText->text(), "0:00 / 1:05");
}

TEST_F(CoordinatorTest, AnUnknownDifficultyIdPlaysTheFirstDifficultyWithAWarning) {
    // The only difficulty in the map has id 0, so 7 matches nothing and the first one is taken.
    Play({Beat(1, 0)}, {.difficultyId = 7});
    ASSERT_TRUE(gm()->ready());
    EXPECT_EQ(gm()->difficulty->id, 0);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "no difficulty with id 7"));
}

TEST_F(CoordinatorTest, AHitBombCostsAndABombLeftAloneEarns) {
    NoOffsets();
    bot.hitBombs = true;
    Play({Beat(1.0f, 1, Type::Bomb), Beat(1.5f, 2, Type::Bomb)});
    // Bombs are judged the other way round from cubes: touching the one at 1.0 counts as a miss,
    // while leaving the one at 1.5 alone counts as a slice.
    bot.letPass = [](const BeatCubeClass& b) { return b.time == 1.5f; };
    int frames = 0;
    // The loop stops on the frame of the first miss, because the miss text is cleared again when
    // its animation ends. The frames left over are run afterwards, so the play gets 300 in total:
    // a miss after 70 frames leaves 230.
    for (; frames < 60 * 5 && replay().Missed == 0; ++frames) Frames(1);
    // The hit bomb shows the miss text.
    EXPECT_EQ(gm()->missAnim->missText->text(), "Miss!");
    Frames(60 * 5 - frames);
    EXPECT_EQ(replay().Missed, 1) << "the hit bomb";
    EXPECT_EQ(replay().CubesSliced, 1) << "the bomb left alone";
}

TEST_F(CoordinatorTest, AHeldLineCompletesOnceAndALineThatLosesContactPasses) {
    NoOffsets();
    BeatCubeClass held = Beat(1.0f, 0, Type::Line, -1);
    held.lineLenght = 1;
    held.lineEndRoad = 1;
    BeatCubeClass dropped = Beat(3.5f, 3, Type::Line, 1);
    dropped.lineLenght = 1;
    dropped.lineEndRoad = 3;
    Play({held, dropped});
    bot.letPass = [](const BeatCubeClass& b) { return b.time == 3.5f; };
    Frames(60 * 4);
    EXPECT_EQ(replay().CubesSliced, 1);
    EXPECT_NEAR(replay().Score, 2.4f, 0.1f) << "a second held at 2.4";
    // By now the second line has gone by as well. The slice count staying at 1 shows both that the
    // held line is not counted again and that the passed one counts only as a miss.
    Frames(60 * 4);
    EXPECT_EQ(replay().CubesSliced, 1);
    EXPECT_EQ(replay().Missed, 1);
}

TEST_F(CoordinatorTest, ALegacyLineWithOnePointLastsOneSecondWithAnErrorLine) {
    NoOffsets();
    BeatCubeClass line = Beat(0.5f, 1, Type::Line);
    // The line has a single point and no length of its own, so no end time can be taken from it.
    // The beat then falls back to a lineTime of 1 and logs the error.
    line.linePoints.push_back(SerializableVector3{});
    Play({line});
    Step(40);
    ASSERT_EQ(bm()->ActiveBeats.size(), 1u);
    auto* beat = static_cast<InGame::Game::Beats::Blocks::BeatLine*>(bm()->ActiveBeats[0]);
    EXPECT_EQ(beat->lineTime, 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Line end time is zero"));
}

TEST_F(CoordinatorTest, WithoutAHandOverTheSceneGoesToTheMenu) {
    // An empty Menu scene is enough, since only the name of the active scene is read. The game
    // scene is built directly below, without Play, so that nothing has been handed over to it.
    engine::SceneManager::RegisterScene("Menu", [](const engine::Scene&) {});
    BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    Step();
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Menu");
}

TEST_F(CoordinatorTest, AZeroCubeColourStaysBlack) {
    // The colour is set before Play so that it is in place when the cube spawns; saber type -1
    // takes the left one.
    SSytem::leftColor(engine::Color(0, 0, 0, 1));
    NoOffsets();
    Play({Beat(0.2f, 0, Type::Point, -1)});
    Step(30);
    ASSERT_EQ(bm()->ActiveBeats.size(), 1u);
    auto* cube = static_cast<InGame::Game::Beats::Blocks::BeatCube*>(bm()->ActiveBeats[0]);
    // Scaling a colour by its own brightness would divide zero by zero for black, so the result is
    // checked for NaN as well as for zero.
    engine::Color c = cube->renderer->materials()[0]->GetColor(engine::Material::kEmissionColor);
    EXPECT_EQ(c.r, 0);
    EXPECT_FALSE(std::isnan(c.g));
}

TEST_F(CoordinatorTest, TheMultiplierTextSwellsAndSettlesBackToItsSize) {
    Play({});
    engine::Transform* text = gm()->comboMultiplierText->transform();
    gm()->StartMultiplierAnimation();
    Step(10);
    EXPECT_GT(text->localScale().x, 1.5f);
    Step(40);
    EXPECT_EQ(gm()->comboMultiplierAnimValue, 0);
    EXPECT_EQ(text->localScale(), engine::Vector3(1, 1, 1));
}

TEST_F(CoordinatorTest, TheSkipButtonShowsWhileSkippingIsOffered) {
    // With the first beat at 10 seconds there is a long empty lead-in to skip. The skip lands at
    // 7, three seconds before that beat.
    Play({Beat(10.0f, 0)});
    Step(60);
    EXPECT_EQ(gm()->skipBtnAnimator->currentState(), "Hide");
    Step(40);
    EXPECT_EQ(gm()->skipBtnAnimator->currentState(), "Show");
    // The click is invoked directly, and the music time jumps within the call. The button's
    // animator follows only on the next frame, hence the Step before its state is read.
    gm()->skipBtnAnimator->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_FLOAT_EQ(gm()->asource->time(), 7.0f);
    Step();
    EXPECT_EQ(gm()->skipBtnAnimator->currentState(), "Hide");
}

TEST_F(CoordinatorTest, AFingerNearAnEdgePreventsTheFingerPause) {
    struct Case {
        float x;
        bool pauses;
    };
    // The edge margin is 50 pixels and includes its border: on a screen 1920 wide, x = 51 and x =
    // 1869 still pause, while 50 and 1870 do not.
    for (Case c : {Case{51, true}, Case{50, false}, Case{1920 - 51, true}, Case{1920 - 50, false}}) {
        // The three fingers are never lifted, so each case has to clear the input left by the one
        // before.
        engine::Input::ResetForTests();
        Play({});
        engine::Input::FingerDown(1, {c.x, 500});
        engine::Input::FingerDown(2, {800, 500});
        engine::Input::FingerDown(3, {900, 500});
        Step();
        engine::Input::FingerMove(1, {c.x, 501});
        Step();
        EXPECT_EQ(gm()->paused, c.pauses) << c.x;
        // The time scale is global, so it is put back to 1 before the next case, whatever a pause
        // did to it.
        engine::Time::SetTimeScale(1);
    }
}

}  // namespace
}  // namespace play_test
