/*
 * Checks what the player sees and hears during a play: miss text, orientation layout, fireworks,
 * focus blur, sounds and the developer panel. Most tests start a play whose first beat is far off,
 * so that nothing but the test's own calls changes the display, then step frames and read the
 * components back. Settings, language and the editor flag are set before the play starts, because
 * the scene picks them up from there. Sounds are judged by the loudest sample of a source's
 * output, which needs frames to pass first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlaySceneFixture.h"
#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "engine/input/Input.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "gameplay/CheatEngine.h"
#include "gameplay/PlayDisplay.h"

using namespace play_test;
using engine::Vector2;
using engine::Vector3;

namespace {

class DisplayTest : public PlayTest {
protected:
    InGame::Animations::MissAnim* miss() const { return gm()->missAnim.get(); }
    // Returns the peak of 1024 output samples on channel 0, ignoring the sign, so 0 means silence.
    static float Loudest(engine::AudioSource* source) {
        std::vector<float> out(1024);
        source->GetOutputData(out, 0);
        float loudest = 0;
        for (float v : out) loudest = std::max(loudest, std::fabs(v));
        return loudest;
    }
};

TEST_F(DisplayTest, MissesInOneRunOfTheAnimationCountUpAndTheCountRestartsAfterIt) {
    Play({Beat(20, 0)});
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "Miss!");
    // Five frames are well within the run of the miss animation, so the next miss continues the
    // count instead of starting a new one.
    Step(5);
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "Miss x2!");
    Step(5);
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "Miss x3!");
    EXPECT_EQ(miss()->consistentMisses, 3);
    // The animation runs out a while after the last miss: the text goes, and the count starts again.
    Step(90);
    EXPECT_EQ(miss()->missText->text(), "");
    EXPECT_TRUE(miss()->isClear);
    EXPECT_EQ(miss()->consistentMisses, 0);
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "Miss!");
}

TEST_F(DisplayTest, TheMissWordIsLocalised) {
    engine::Localization::SetLanguage("French");
    Play({Beat(20, 0)});
    miss()->OnMiss();
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "Raté x2!");
}

TEST_F(DisplayTest, WithHiddenMissTextMissesShowNothing) {
    // The setting stops the counter as well as the text: after two misses consistentMisses is
    // still 0.
    InGame::Settings::SettingsManager::Settings().Gameplay.HideMissedText = true;
    Play({Beat(20, 0)});
    miss()->OnMiss();
    miss()->OnMiss();
    EXPECT_EQ(miss()->missText->text(), "");
    EXPECT_EQ(miss()->consistentMisses, 0);
}

TEST_F(DisplayTest, TurningThePhoneMirrorsTheTextGroupsAndWidensTheView) {
    Play({Beat(20, 0)});
    auto* wrapper = engine::FindObjectOfType<InGame::UI::Game::MeshUIWrapper>();
    ASSERT_TRUE(wrapper);
    float fov = InGame::Settings::SettingsManager::Settings().Gameplay.FOV;
    Step();
    EXPECT_FLOAT_EQ(gm()->cam->fieldOfView, fov);
    Vector2 left = wrapper->leftGroup->anchoredPosition();
    EXPECT_EQ(left, Vector2(wrapper->leftGroupHorizontal.x, wrapper->leftGroupHorizontal.y));
    // The right group has no position of its own to compare with: it mirrors the left one, with x
    // negated and y kept.
    EXPECT_EQ(wrapper->rightGroup->anchoredPosition(), Vector2(-left.x, left.y));

    // Swapping width and height turns the screen to portrait. The layout and the camera react on
    // the next frame, so a Step has to come before the checks.
    engine::Application::SetScreenSize(1080, 1920);
    Step();
    EXPECT_FLOAT_EQ(gm()->cam->fieldOfView, fov + 20);
    Vector2 portrait = wrapper->leftGroup->anchoredPosition();
    EXPECT_EQ(portrait, Vector2(wrapper->leftGroupVertical.x, wrapper->leftGroupVertical.y));
    EXPECT_EQ(wrapper->rightGroup->anchoredPosition(), Vector2(-portrait.x, portrait.y));
    // Both groups stay on the screen in portrait: the canvas is about 1080 units wide.
    EXPECT_GT(portrait.x, -540);

    engine::Application::SetScreenSize(1920, 1080);
    Step();
    // Coming back gives exactly the set field of view, so the 20 degrees for portrait are not
    // added up over several turns.
    EXPECT_FLOAT_EQ(gm()->cam->fieldOfView, fov);
}

TEST_F(DisplayTest, TheFinishWrapperPlacesTheLeaderboardByOrientation) {
    engine::GameObject* o = engine::ui::CreateUiObject("Finish", nullptr);
    engine::GameObject* board = engine::ui::CreateUiObject("Leaderboard", o->transform());
    auto* wrapper = o->AddComponent<InGame::UI::Game::FinishWrapper>();
    wrapper->leaderboard = engine::ui::RectOf(board);
    // The four numbers are the lower corner followed by the upper one: {0.6, 0.1, 0.95, 0.9}
    // becomes anchorMin (0.6, 0.1) and anchorMax (0.95, 0.9).
    wrapper->leaderboardHorizontal = {0.6f, 0.1f, 0.95f, 0.9f};
    wrapper->leaderboardVertical = {0.05f, 0.05f, 0.95f, 0.45f};
    engine::Application::SetScreenSize(1920, 1080);
    Step();
    EXPECT_EQ(engine::ui::RectOf(board)->anchorMin(), Vector2(0.6f, 0.1f));
    EXPECT_EQ(engine::ui::RectOf(board)->anchorMax(), Vector2(0.95f, 0.9f));
    engine::Application::SetScreenSize(1080, 1920);
    Step();
    EXPECT_EQ(engine::ui::RectOf(board)->anchorMax(), Vector2(0.95f, 0.45f));
}

TEST_F(DisplayTest, FireworksStartOnceAndABurstPlaysASound) {
    Play({Beat(20, 0)});
    auto* fireworks = engine::FindObjectOfType<InGame::Animations::FireworkSSytem>();
    ASSERT_TRUE(fireworks);
    // A life of 0.1 seconds is six frames at 60 per second. The rocket is therefore still flying
    // after the first two frames, which must be silent, and has burst by the twelfth.
    fireworks->ps->settings().startLifetime = 0.1f;
    auto clip = engine::AudioClip::Create("Burst", 4410, 1, 44100);
    // A constant 0.5 fills the clip's 0.1 seconds, so wherever the output is sampled while it
    // plays, the level is far above zero.
    std::vector<float> tone(4410, 0.5f);
    clip->SetData(tone.data(), tone.size(), 0);
    fireworks->clip = {clip};
    fireworks->StartEmitting();
    EXPECT_TRUE(fireworks->ps->isPlaying());
    EXPECT_EQ(fireworks->ps->particleCount(), 1);
    fireworks->StartEmitting();
    EXPECT_EQ(fireworks->ps->particleCount(), 1) << "a second start while playing adds nothing";
    Step(2);
    EXPECT_EQ(Loudest(fireworks->asource.get()), 0);
    Step(10);  // the rocket's life is over
    EXPECT_GT(Loudest(fireworks->asource.get()), 0.1f);
}

TEST_F(DisplayTest, TheFocusMovesTowardsItsTargetAtThePausedOrResumedRate) {
    Play({Beat(20, 0)});
    GameUIManager* ui = gm()->UIManager.get();
    ui->focusingTime = 4;
    ui->depthOfField.focusDistance = 5;
    ui->OnPause();
    // Animate is called directly, without a frame, so exactly one step is taken: a quarter of the
    // distance of 5 goes, which leaves 3.75.
    ui->Animate();
    EXPECT_FLOAT_EQ(ui->depthOfField.focusDistance, 5 - 5.0f / 4);
    ui->OnResume();
    EXPECT_FLOAT_EQ(ui->_focusingTime, 16);
    ui->OnFinish();
    EXPECT_FLOAT_EQ(ui->_focusingTime, 2);
    EXPECT_FLOAT_EQ(ui->focusTarget, 5);
}

TEST_F(DisplayTest, TheAudioHolderTakesTheSettingsAndPlaysTheMenuSound) {
    InGame::Settings::SettingsManager::Settings().Sound.SliceEffectVolume = 40;
    Play({Beat(20, 0)});
    InGame::Game::AudioManager* audio = gm()->audioManager.get();
    EXPECT_FLOAT_EQ(audio->sliceEffectVolume, 40);
    audio->OnMenuPress();
    Step();
    EXPECT_GT(Loudest(audio->uisource.get()), 0.01f);
    // The song does not start at once, so two seconds pass before it is paused. PauseSource and
    // PlaySource act on the song's source, not on the one that played the menu sound.
    Step(120);
    ASSERT_TRUE(gm()->asource->isPlaying());
    audio->PauseSource();
    EXPECT_FALSE(gm()->asource->isPlaying());
    audio->PlaySource();
    EXPECT_TRUE(gm()->asource->isPlaying());
}

TEST_F(DisplayTest, TheDeveloperPanelIsOffInTheGame) {
    Play({Beat(3, 0), Beat(4, 1)});
    Frames(60 * 2);
    EXPECT_TRUE(gm()->cheatEngine->cubes().empty());
    engine::Input::Key(engine::KeyCode::Escape, true);
    Step();
    engine::Input::Key(engine::KeyCode::Escape, false);
    Step();
    EXPECT_FALSE(gm()->paused);
}

TEST_F(DisplayTest, InTheEditorTheDeveloperKeysWork) {
    engine::Application::SetEditor(true);
    NoOffsets();
    // The test player stays idle, so a cut can only come from the automatic saber.
    bot.mode = PlayBot::Mode::Idle;
    Play({Beat(2, 0), Beat(2.5f, 1), Beat(9, 2), Beat(12, 3)});
    CheatEngine* cheats = gm()->cheatEngine.get();
    cheats->autoSaber = true;
    cheats->makeMisses = 1;
    // Five seconds cover the beats at 2 and 2.5, while those at 9 and 12 are still to come for the
    // wind below.
    Frames(60 * 5);
    // One let through, one cut by the automatic saber.
    EXPECT_EQ(replay().Missed, 1);
    EXPECT_EQ(replay().CubesSliced, 1);
    cheats->time = 10;
    // Setting doWind only asks for the jump, which the next frame carries out. The tolerance of
    // 0.05 leaves room for the music played in that frame.
    cheats->doWind = true;
    Step();
    EXPECT_NEAR(gm()->asource->time(), 10, 0.05f);
    ASSERT_EQ(bm()->Beats.size(), 1u) << "the beat before the wind is dropped";
    EXPECT_FLOAT_EQ(bm()->Beats[0]->time, 12);
    engine::Input::Key(engine::KeyCode::Escape, true);
    Step();
    EXPECT_TRUE(gm()->paused);
}

}  // namespace
