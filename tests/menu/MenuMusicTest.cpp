// The menu music and its displays: the theme follows the sound settings within a frame, its title,
// and the heights the three spectrum displays give a sine of known frequency and loudness.
#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ThemedControls.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"
#include "menu/audio/MenuAudioManager.h"
#include "menu/audio/MenuMusic.h"
#include "menu/audio/SpectrumVisualizers.h"

namespace {

using namespace engine;
using InGame::Menu::LineSpectrumVisualizer;

constexpr int kRate = AudioMixer::kDefaultRate;
// A 64-bin read-out splits 0 .. rate/2 into bins of rate/128 Hz: bin 8 is centred on 3000 Hz.
constexpr int kBin = 8;
// Eight whole periods fill the 128 samples of a read-out, so the sine falls on the centre of its
// bin and spreads no further than the window makes it.
constexpr float kFrequency = kRate / 128.0f * kBin;
constexpr float kAmplitude = 0.5f;
// Coherent gains (the windows' means) for 128 points, as the read-out's scale is defined.
constexpr float kBlackman = 0.42f, kHamming = 0.54f, kTriangle = 0.5f;

// A mono clip of the test sine. Its length only has to last through the test; its name, Song, is
// what the title display shows.
AudioClipPtr Sine(float seconds = 10) {
    auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> data(frames);
    for (std::size_t i = 0; i < frames; ++i)
        data[i] = kAmplitude * std::sin(2 * std::numbers::pi_v<float> * kFrequency * static_cast<float>(i) / kRate);
    auto clip = AudioClip::Create("Song", frames, 1, kRate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// What a sine centred on a bin reads in that bin: half its amplitude times the window's gain.
float Reading(float gain, float volume = 1) { return 0.5f * kAmplitude * gain * volume; }

class MenuMusicTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = ui::controls::ScreenCanvas("Canvas");
        music = GameObject::Create("Music")->AddComponent<AudioSource>();
        music->setClip(Sine());
    }
    // A reference to the live settings: assigning through it changes what the menu reads in its
    // next frame.
    SettingsSoundModel& sound() { return InGame::Settings::SettingsManager::Settings().Sound; }

    ui::Canvas* canvas = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(MenuMusicTest, TheThemeFollowsTheSoundSettingsWithinAFrame) {
    sound().MenuMusicEnabled = true;
    sound().MenuMusicVolume = 30;
    menu::MenuMusicParts parts = menu::AddMenuMusic(canvas->transform(), music);
    Step(1);
    EXPECT_TRUE(music->isPlaying());
    // The setting is divided by 500: 30 gives 0.06, and 100 gives 0.2 below.
    EXPECT_FLOAT_EQ(music->volume(), 0.06f);
    EXPECT_EQ(parts.title->text(), "\u266A    Song    \u266A");
    EXPECT_TRUE(parts.line->isEnabled());

    sound().MenuMusicVolume = 100;
    Step(1);
    EXPECT_FLOAT_EQ(music->volume(), 0.2f);
    // A volume of 0 is not the same as switching the music off: the source goes on playing and
    // keeps its title, and it takes MenuMusicEnabled to stop it.
    sound().MenuMusicVolume = 0;
    Step(1);
    EXPECT_FLOAT_EQ(music->volume(), 0);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(parts.title->text(), "\u266A    Song    \u266A") << "silent, the title still shows";

    sound().MenuMusicVolume = 100;
    Step(30);
    sound().MenuMusicEnabled = false;
    Step(1);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(parts.title->text(), "");
    EXPECT_FALSE(parts.line->isEnabled());
    // A copy, since a reference would change along with the line and the comparison could not
    // fail.
    std::vector<float> frozen = parts.line->heights;
    Step(10);
    EXPECT_EQ(parts.line->heights, frozen) << "a hidden line is not updated";

    sound().MenuMusicEnabled = true;
    Step(1);
    EXPECT_TRUE(music->isPlaying());
    Step(1);
    // One frame's worth of song, 1/60 s: had the source resumed where it stopped, the time would
    // be past half a second.
    EXPECT_NEAR(music->time(), 1.0f / 60, 1e-4f) << "the song starts again from its beginning";
    EXPECT_TRUE(parts.line->isEnabled());
    EXPECT_EQ(parts.title->text(), "\u266A    Song    \u266A");
}

TEST_F(MenuMusicTest, WithTheMusicOffAtTheStartNothingPlaysAndNoTitleShows) {
    sound().MenuMusicEnabled = false;
    menu::MenuMusicParts parts = menu::AddMenuMusic(canvas->transform(), music);
    Step(5);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(parts.title->text(), "");
    EXPECT_FALSE(parts.line->isEnabled());
}

TEST_F(MenuMusicTest, TheLineRisesThroughTheBinsAndFallsBackMirroredWithTheSinesHeight) {
    sound().MenuMusicEnabled = true;
    sound().MenuMusicVolume = 500;  // a volume of 1, read without scaling
    menu::MenuMusicParts parts = menu::AddMenuMusic(canvas->transform(), music);
    Step(40);
    // Two frames' smoothing has settled: the height is the reading times (bin + 1) times the gain.
    const float expected = Reading(kBlackman) * (kBin + 1) * parts.line->multiplier;
    // With the Blackman gain the reading is 0.5 * 0.5 * 0.42 = 0.105, and times nine for bin 8
    // that is 0.945 of the multiplier.
    EXPECT_NEAR(parts.line->heights[kBin], expected, expected * 0.02f);
    // Six bins away lies outside the spread of the Blackman window, so next to nothing of the sine
    // may remain there.
    EXPECT_LT(parts.line->heights[kBin + 6], expected * 0.01f);
    EXPECT_LT(parts.line->heights[kBin - 6], expected * 0.01f);
    const auto& points = parts.line->line->points;
    // Bins 0 to 63 rise on the left and come back in reverse on the right: bin 8 is drawn at
    // points 8 and 119. The right half is shifted by one step, so point 119 lies at 120/128 and
    // the place 64/128 is left free.
    ASSERT_EQ(points.size(), 128u);
    EXPECT_FLOAT_EQ(points[kBin].x, kBin / 128.0f);
    EXPECT_FLOAT_EQ(points[kBin].y, parts.line->heights[kBin]);
    EXPECT_FLOAT_EQ(points[127 - kBin].x, (127 - kBin + 1) / 128.0f);
    EXPECT_FLOAT_EQ(points[127 - kBin].y, parts.line->heights[kBin]);
    EXPECT_FLOAT_EQ(points[63].x, 63 / 128.0f);
    EXPECT_FLOAT_EQ(points[64].x, 65 / 128.0f) << "the middle stays open";
}

TEST_F(MenuMusicTest, TheBarsJumpToThePeakFallOffEverFasterAndTintTheBackground) {
    auto* ground = canvas->gameObject()->AddComponent<ui::Image>();
    ground->color = Color(0.1f, 0.1f, 0.2f, 1);
    SpectrumVisualizer* bars = menu::AddSpectrumBars(canvas->transform(), music, ground);
    music->Play();
    Step(2);
    EXPECT_FALSE(bars->isInited) << "idle until Init";
    bars->Init();
    Step(20);
    ASSERT_TRUE(bars->isInited);
    ASSERT_EQ(bars->bars.size(), 64u);
    Transform* display = bars->transform();
    // The hidden template stays as child 0, ahead of the 64 bars made from it.
    EXPECT_EQ(display->childCount(), 65);
    EXPECT_FALSE(display->GetChild(0)->gameObject()->activeSelf()) << "the template is hidden";
    const float width = ui::RectOf(bars->gameObject())->rect().width;
    EXPECT_FLOAT_EQ(ui::RectOf(bars->bars[10]->gameObject())->anchoredPosition().x, width * 10 / 64);

    // The boost grows along the bins: the reading, 0.5 * 0.5 * 0.54 = 0.135, is taken times the
    // sum of multiplier and eight times normalizePower.
    const float peak = Reading(kHamming) * (bars->multiplier + kBin * bars->normalizePower);
    EXPECT_NEAR(bars->heights[kBin], peak, peak * 0.02f);
    Vector2 size = ui::RectOf(bars->bars[kBin]->gameObject())->sizeDelta();
    EXPECT_FLOAT_EQ(size.x, bars->width);
    // The bar's own width is added to its height, so a silent bar is a square and does not vanish.
    EXPECT_FLOAT_EQ(size.y, bars->heights[kBin] + bars->width);

    // Silence: the bar falls by the start step times 1.5, then by 1.5 times that, and so on.
    float held = bars->heights[kBin];
    music->Stop();
    Step(1);
    EXPECT_NEAR(bars->heights[kBin], held - 1.5f * bars->decreaseStart, 1e-3f);
    Step(1);
    // 2.25 is 1.5 squared; together the two frames take 3.75 start steps off the held height.
    EXPECT_NEAR(bars->heights[kBin], held - (1.5f + 2.25f) * bars->decreaseStart, 1e-3f);
    Step(60);
    EXPECT_FLOAT_EQ(ui::RectOf(bars->bars[kBin]->gameObject())->sizeDelta().y, bars->width) << "never below zero";

    bars->AnimateBackground(1000);
    // The added white is squared and counted from the ground's first colour, not from what earlier
    // frames made of it. Alpha rises with the rest and may pass 1.
    float white = (bars->bgWhiteEffect * 1000) * (bars->bgWhiteEffect * 1000);
    EXPECT_FLOAT_EQ(ground->color.r, 0.1f + white);
    EXPECT_FLOAT_EQ(ground->color.b, 0.2f + white);
    EXPECT_FLOAT_EQ(ground->color.a, 1 + white);

    bars->Stop();
    // The frame lets the removal of the bars take effect before the children are counted.
    Step(1);
    EXPECT_FALSE(bars->isInited);
    EXPECT_EQ(display->childCount(), 1);
    EXPECT_EQ(display->GetChild(0)->gameObject()->name, "Bar");
}

TEST_F(MenuMusicTest, TheMirroredBarsFollowTheSineAndTheBackgroundPulsesWithTheBass) {
    for (bool kick : {true, false}) {
        SCOPED_TRACE(kick ? "kick video" : "still video");
        SSytem::SetBool("MenuMusic", true);
        SSytem::SetBool("KickVideo", kick);
        GameObject* video = ui::CreateUiObject("Video", canvas->transform());
        MenuSpectrum* display = menu::AddMenuSpectrum(canvas->transform(), video->transform());
        display->source->setClip(Sine());
        Step(20);
        ASSERT_EQ(display->spectrum->childCount(), MenuSpectrum::kBars);
        EXPECT_TRUE(display->source->isPlaying());
        // For bin 8 this is 9 * 0.5 * 1000 * 0.125 = 562.5, the reading being 0.5 * 0.5 * 0.5.
        const float expected = (kBin + 1) * 0.5f * 1000 * Reading(kTriangle);
        // Bin 8 drives two bars, one counted from either end, so both must show the same height.
        for (int bar : {kBin, MenuSpectrum::kBars - 1 - kBin}) {
            float height = ui::RectOf(display->spectrum->GetChild(bar)->gameObject())->sizeDelta().y;
            EXPECT_NEAR(height, expected, expected * 0.03f) << "bar " << bar;
        }
        float scale = video->transform()->localScale().x;
        if (kick)
            EXPECT_GT(scale, 1.001f);
        else
            EXPECT_FLOAT_EQ(scale, 1);
        // The next round builds its own video and display on the same canvas, so these have to be
        // gone first.
        Destroy(display->gameObject());
        Destroy(video);
        Step(1);
    }
}

TEST_F(MenuMusicTest, TheMirroredBarsStayIdleWithoutTheMusicKeyOrWithAnotherBarCount) {
    SSytem::SetBool("MenuMusic", false);
    MenuSpectrum* off = menu::AddMenuSpectrum(canvas->transform(), nullptr);
    off->source->setClip(Sine());
    Step(5);
    EXPECT_EQ(off->spectrum->childCount(), 1) << "only the hidden bar";
    EXPECT_FALSE(off->source->isPlaying());

    SSytem::SetBool("MenuMusic", true);
    MenuSpectrum* other = menu::AddMenuSpectrum(canvas->transform(), nullptr);
    other->source->setClip(Sine());
    Step(2);
    // One more copy after the display has made its own bars brings the count to kBars + 1, a
    // number it does not animate.
    Instantiate(other->spectrum->GetChild(0)->gameObject(), other->spectrum.get());
    Step(10);
    EXPECT_EQ(other->spectrum->childCount(), MenuSpectrum::kBars + 1);
    float height = ui::RectOf(other->spectrum->GetChild(kBin)->gameObject())->sizeDelta().y;
    Step(10);
    EXPECT_FLOAT_EQ(ui::RectOf(other->spectrum->GetChild(kBin)->gameObject())->sizeDelta().y, height) << "not animated";
}

}  // namespace
