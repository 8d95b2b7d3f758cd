// The stages behind the playing scene: the stage of the selected location, the sky fitted to the
// camera, and each stage's rules on known spectra (a kick, silence, a sustained tone) fed in place
// of the music's read-out while the music plays. Expected values come from the rules' constants,
// worked out by hand or in closed form.
#include <cmath>
#include <set>
#include <string>

#include "PlaySceneFixture.h"
#include "engine/core/FrameLoop.h"
#include "engine/render/LineRenderer.h"
#include "gameplay/stages/Scene_LinesRoad.h"
#include "gameplay/stages/Scene_SpaceRoad.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/SquaredCircle.h"
#include "gameplay/stages/StageTemplates.h"
#include "gameplay/stages/Triangle_Level.h"
#include "gameplay/stages/WallMap_Level.h"

namespace {

using namespace play_test;
using namespace InGame::Game::Stages;
using engine::Color;
using engine::Vector3;

constexpr float kTolerance = 1e-4f;

SpectrumSamples Flat(float v) {
    SpectrumSamples s;
    s.fill(v);
    return s;
}
SpectrumSamples Bin(int bin, float v) {
    SpectrumSamples s{};
    s[static_cast<std::size_t>(bin)] = v;
    return s;
}
// The low bins only, as a bass drum reads.
SpectrumSamples Kick(float v) {
    SpectrumSamples s{};
    for (int b = 0; b < 4; ++b) s[static_cast<std::size_t>(b)] = v;
    return s;
}
const SpectrumSamples kSilence{};

// The smoothed loudness after the rolling step of child k (0-based) from rest: it moves once per
// child, a 1/D of the way each time.
float RolledEmission(float loudness, float smoothing, int k) {
    return loudness * (1 - std::pow(1 - 1 / smoothing, static_cast<float>(k + 1)));
}

void ExpectColor(Color actual, Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << what;
}

void ExpectVector(Vector3 actual, Vector3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

void ExpectRotation(engine::Transform* t, Vector3 euler, const std::string& what) {
    const engine::Quaternion expected = engine::Quaternion::Euler(euler);
    EXPECT_NEAR(std::fabs(engine::Quaternion::Dot(t->localRotation(), expected)), 1.0f, 1e-5f) << what;
}

Color Emission(engine::Transform* t, std::size_t material = 0) {
    return t->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterials()[material]->GetColor(
        engine::Material::kEmissionColor);
}

const char* const kStageNames[] = {"Scene_LinesRoad", "Scene_SpaceRoad", "SquaredCircle", "Triangle_Level",
                                   "WallMap_Level"};

class StageTest : public PlayTest {
protected:
    SpectrumSamples spectrum{};  // what the music reads this frame
    int reads = 0;

    // Plays a map on the stage of this location; headless frames of 1/60 s.
    void PlayOn(int location) {
        AdvancedSaveManager::prefs().selectedMapId = location;
        Options o;
        o.musicSeconds = 60;
        Play({}, o);
    }
    void UntilMusicPlays() {
        for (int i = 0; i < 600 && !gm()->asource->isPlaying(); ++i) Step(1);
        ASSERT_TRUE(gm()->asource->isPlaying());
    }
    void Listen(Stage* stage) {
        stage->spectrumFeed = [this](SpectrumSamples& out) {
            out = spectrum;
            ++reads;
        };
    }
    // A fresh stage of this location placed while the music already plays, so that the first frame
    // it animates is the first one a test feeds.
    template <class T>
    T* FreshStage(int location) {
        PlayOn(location);
        UntilMusicPlays();
        engine::DestroyImmediate(engine::GameObject::Find(kStageNames[location]));
        engine::GameObject* placed = PlaceStage(StageTemplates(), location);
        T* stage = placed ? placed->GetComponent<T>() : nullptr;
        if (stage) Listen(stage);
        return stage;
    }
    void Feed(const SpectrumSamples& s, int frames = 1) {
        spectrum = s;
        Step(frames);
    }
};

// Choice and sky.

TEST_F(StageTest, TheStageOfTheSelectedLocationIsPlacedAtTheOrigin) {
    for (const LocationSO& location : SODB::Instance().locations) {
        PlayOn(location.id);
        engine::GameObject* stage = engine::GameObject::Find(location.sceneryTemplate);
        ASSERT_NE(stage, nullptr) << location.sceneryTemplate;
        ExpectVector(stage->transform()->position(), Vector3::zero(), location.sceneryTemplate);
        for (const char* other : kStageNames)
            if (other != location.sceneryTemplate) EXPECT_EQ(engine::GameObject::Find(other), nullptr) << other;
        engine::FrameLoop::ResetForTests();
    }
}

TEST_F(StageTest, AnUnknownLocationPlacesTheFirstStageWithAWarning) {
    for (int id : {-1, 5, 99}) {
        log().Clear();
        PlayOn(id);
        EXPECT_NE(engine::GameObject::Find("Scene_LinesRoad"), nullptr) << id;
        EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "game", "selected location " + std::to_string(id))) << id;
        engine::FrameLoop::ResetForTests();
    }
}

TEST_F(StageTest, TheSkyCoversTheCameraEvenlyInEitherOrientation) {
    struct Screen {
        int width, height;
    };
    for (Screen screen : {Screen{1920, 1080}, Screen{1080, 1920}}) {
        engine::Application::SetScreenSize(screen.width, screen.height);
        PlayOn(0);
        Step(1);
        auto* sky = engine::GameObject::Find("Scene_LinesRoad/Sky")->GetComponent<SkyboxEnvironment>();
        ASSERT_TRUE(sky && sky->sky);
        const float z = sky->sky->position().z;
        const float v = std::tan(static_cast<float>(InGame::Settings::SettingsManager::Settings().Gameplay.FOV) * 0.5f *
                                 engine::Mathf::Deg2Rad);
        const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        const float expected = std::max(z * v * aspect / 5, z * v / 5) * sky->scaleMultiplier;
        EXPECT_NEAR(sky->sky->localScale().x, expected, expected * 1e-5f) << screen.width;
        EXPECT_NEAR(sky->sky->localScale().y, expected, expected * 1e-5f) << screen.width;
        EXPECT_EQ(sky->sky->localScale().z, 1.0f);
        engine::FrameLoop::ResetForTests();
    }
    // A sky that does not scale keeps its size.
    PlayOn(0);
    auto* sky = engine::GameObject::Find("Scene_LinesRoad/Sky")->GetComponent<SkyboxEnvironment>();
    sky->sky->SetLocalScale(Vector3::one());
    sky->isScaling = false;
    engine::GameObject* again = engine::Instantiate(sky->gameObject());
    Step(1);
    auto* copy = again->GetComponent<SkyboxEnvironment>();
    ExpectVector(copy->sky->localScale(), Vector3::one(), "not scaling");
}

// Every stage holds still while the music does not play: before it starts and while paused.

TEST_F(StageTest, EveryStageMovesOnlyWhileTheMusicPlays) {
    for (int location = 0; location < 5; ++location) {
        const char* name = kStageNames[location];
        PlayOn(location);
        auto* stage = engine::GameObject::Find(name)->GetComponent<Stage>();
        Listen(stage);
        spectrum = Flat(0.03f);
        reads = 0;
        auto pose = [&] {
            std::vector<float> all;
            for (auto* t : stage->gameObject()->GetComponentsInChildren<engine::Transform>(true)) {
                const Vector3 p = t->localPosition(), s = t->localScale();
                const engine::Quaternion q = t->localRotation();
                all.insert(all.end(), {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w});
            }
            return all;
        };
        Step(1);
        const auto before = pose();
        for (int i = 0; i < 5 && !gm()->asource->isPlaying(); ++i) Step(1);
        ASSERT_FALSE(gm()->asource->isPlaying()) << "the start phase is longer than a few frames";
        EXPECT_EQ(reads, 0) << name << " read the music before it started";
        EXPECT_EQ(pose(), before) << name << " moved before the music started";

        UntilMusicPlays();
        Step(10);
        EXPECT_GE(reads, 10) << name;
        const auto playing = pose();
        EXPECT_NE(playing, before) << name << " did not move with the music";

        gm()->Pause();
        Step(1);
        reads = 0;
        const auto paused = pose();
        Step(20);
        EXPECT_EQ(reads, 0) << name << " read the music while paused";
        EXPECT_EQ(pose(), paused) << name << " moved while paused";
        gm()->Unpause();
        Step(60);
        EXPECT_GT(reads, 0) << name << " stayed still after the pause";
        engine::FrameLoop::ResetForTests();
    }
}

// Scene_LinesRoad: a loud broadband onset, silence, then a held high tone.

TEST_F(StageTest, LinesRoadDrawsTheLoudnessHistoryAndFlipsTheRollOncePerLoudPassage) {
    auto* s = FreshStage<Scene_LinesRoad>(0);
    ASSERT_TRUE(s);
    // Halved: 64 bins of 0.01, loudness 0.64, highs (13..63) 0.51, lows (0..3) 0.04. The roll starts
    // backwards, so the onset turns it forwards.
    Feed(Flat(0.02f));
    const auto lines = {s->line,      s->leftLine,      s->_line,   s->_leftLine,   s->highLine, s->leftHighLine,
                        s->_highLine, s->_leftHighLine, s->lowLine, s->leftLowLine, s->_lowLine, s->_leftLowLine};
    for (const auto& l : lines) ASSERT_TRUE(l);
    EXPECT_EQ(s->rollDir, 1);
    EXPECT_TRUE(s->rollDirBlock);
    for (const auto& l : lines) EXPECT_NEAR(l->transform()->localScale().x, (3.6f + 1) / 2, kTolerance);
    ExpectVector(s->line->GetPosition(0), Vector3(0, 8 * 0.64f, 0), "line, one value held");
    ExpectVector(s->_line->GetPosition(0), Vector3(0, -8 * 0.25f * 3 * 0.64f, 0), "_line");
    ExpectVector(s->leftLine->GetPosition(1), Vector3(-0.5f, 0, -1 / 50.0f), "a point the history does not reach");
    ExpectColor(s->line->material->GetColor(engine::Material::kEmissionColor), Color(9 * 0.32f, 1.25f * 0.32f, 0),
                "line glow");
    EXPECT_NEAR(s->line->material->GetColor(engine::Material::kEmissionColor).a, 0.32f, kTolerance);
    ExpectColor(s->_line->material->GetColor(engine::Material::kEmissionColor), Color(18 * 0.32f, 2.5f * 0.32f, 0),
                "_line glow");
    ExpectColor(s->highLine->material->GetColor(engine::Material::kEmissionColor), Color(0.51f, 0.51f, 10.2f),
                "high glow");
    ExpectColor(s->_lowLine->material->GetColor(engine::Material::kEmissionColor), Color(2, 0, 0), "low copy glow");
    EXPECT_NEAR(s->line->startWidth, (0.1f + 0.64f) / 2, kTolerance);
    EXPECT_NEAR(s->_line->endWidth, 0.1f + 0.64f, kTolerance);
    EXPECT_NEAR(s->_highLine->startWidth, 3 * (0.1f + 0.51f) / 2, kTolerance);
    EXPECT_NEAR(s->_lowLine->startWidth, 2 * (0.1f + 0.04f) / 2, kTolerance);
    ExpectColor(s->curColor, Color(0.81f, 0.27f, 0.09f), "drift towards cyan on highs");
    const int n = s->rollingStuff->childCount();
    ASSERT_EQ(static_cast<int>(s->rollingSquaresAngles.size()), n);
    EXPECT_NEAR(s->rollingEmissionValue, RolledEmission(0.64f, 150, n - 1), 1e-6f);
    const float angle1 = RolledEmission(0.64f, 150, 1) * 25 / 100;
    EXPECT_NEAR(s->rollingSquaresAngles[1], angle1, 1e-6f);
    ExpectRotation(s->rollingStuff->GetChild(1), Vector3(angle1 - 90, 90, -90), "square 1");
    ExpectVector(s->rollingStuff->GetChild(3)->localPosition(), Vector3(0, 0, 30), "square 3");
    ExpectColor(Emission(s->rollingStuff->GetChild(1), 1), Color(1.62f, 0.54f, 0.18f), "square lip");
    ExpectColor(Emission(s->rollingStuff->GetChild(1), 2), Color(0.18f, 0, 1.62f), "square rim");

    // Silence: the block clears, the glow falls under its floor, the history moves on.
    Feed(kSilence);
    EXPECT_FALSE(s->rollDirBlock);
    EXPECT_EQ(s->rollDir, 1);
    ExpectColor(s->line->material->GetColor(engine::Material::kEmissionColor), Color(0, 0, 0), "glow at 0.16 is off");
    EXPECT_NEAR(s->line->transform()->localScale().x, (2.3f - 0.3f / 25 + 2.3f) / 2, kTolerance) << "slow fall";
    Feed(kSilence);
    ASSERT_EQ(s->volumeLs.size(), 3u);
    ExpectVector(s->line->GetPosition(2), Vector3(1, 8 * 0.64f, -4 / 50.0f), "the onset two points out");
    ExpectVector(s->line->GetPosition(0), Vector3(0, 8 * 0.64f / 7, 0), "newest point averages seven");
    ExpectVector(s->_line->GetPosition(0), Vector3(0, -8 * 0.25f * 0.64f, 0), "_line over three");
    ExpectVector(s->_lowLine->GetPosition(0), Vector3(0, 0, 0), "_lowLine over two");

    // A held high tone: bin 20 at 0.6 after halving. It flips back once and stays blocked.
    Feed(Bin(20, 1.2f));
    EXPECT_EQ(s->rollDir, -1);
    Feed(Bin(20, 1.2f), 70);
    EXPECT_EQ(s->rollDir, -1);
    EXPECT_TRUE(s->rollDirBlock);
    ASSERT_EQ(s->volumeLs.size(), 60u) << "the history keeps the last 60 values";
    for (int i : {0, 30, 59}) {
        const float x = 0.5f * static_cast<float>(i), z = -static_cast<float>(i * i) / 50;
        ExpectVector(s->highLine->GetPosition(i), Vector3(x, 8 * 0.25f * 1.8f, z), "highLine");
        ExpectVector(s->_leftHighLine->GetPosition(i), Vector3(-x, -8 * 0.6f, z), "_leftHighLine");
    }
    EXPECT_NEAR(s->line->material->GetColor(engine::Material::kEmissionColor).a, 0.6f, 1e-3f);
}

// Scene_SpaceRoad: a kick on the low bins, silence, a loud second.

TEST_F(StageTest, SpaceRoadBarsHoldAndFallBeamsAndKickLightsFadeAndTheSquaresTurnOnALoudSecond) {
    auto* s = FreshStage<Scene_SpaceRoad>(1);
    ASSERT_TRUE(s);
    // The kick: bins 0 to 3 at 0.1 after halving, a loudness jump of 0.4.
    Feed(Kick(0.2f));
    ASSERT_EQ(s->spectrumVisualArrays.size(), 2u);
    for (const auto& row : s->spectrumVisualArrays) ASSERT_EQ(row->childCount(), 65) << "the rail and 64 bars";
    const std::size_t lights = s->kickVisualAll.size();
    ASSERT_GT(lights, 1u);
    auto bar = [&](int b) { return s->spectrumVisualArrays[1]->GetChild(b + 1)->localScale().y; };
    auto beamAlpha = [&] {
        return s->lightBeams[0]
            ->transform()
            ->GetChild(0)
            ->GetChild(0)
            ->GetComponent<engine::MeshRenderer>()
            ->sharedMaterials()[0]
            ->color()
            .a;
    };

    EXPECT_NEAR(bar(0), 10 + 100 * 0.1f, kTolerance);
    EXPECT_NEAR(bar(4), 10, kTolerance);
    EXPECT_NEAR(s->lightBeamValue, 2.0f, kTolerance);
    EXPECT_NEAR(s->lightBeamDecrease, 0.05f, kTolerance);
    EXPECT_NEAR(beamAlpha(), 1.0f, kTolerance);
    EXPECT_NEAR(s->lightBeams[0]->GetComponent<BeamSwing>()->speed, 0.25f + 1.5f * 2, kTolerance);
    EXPECT_FLOAT_EQ(s->lightShotValue, 6);
    ExpectColor(Emission(s->kickVisualAll.back()->transform()), Color(6, 6, 6), "kick light");
    const float e = RolledEmission(0.4f, 150, 3);
    const float angle3 = e * 3 * 25 / 100;
    ExpectVector(s->rollingSquaresParent->GetChild(3)->localPosition(), Vector3(0, 0, angle3 + 60), "square 3");
    ExpectRotation(s->rollingSquaresParent->GetChild(3), Vector3(angle3, 90, 90), "square 3");
    ExpectColor(Emission(s->rollingSquaresParent->GetChild(3)->GetChild(0)), Color(30 * e, 30 * e, 30 * e),
                "square 3 glow");

    // Silence: the bar rises a touch, then falls ever faster; each light takes one step of the decay.
    Feed(kSilence);
    EXPECT_NEAR(bar(0), 10 + 100 * 0.1f * 1.005f, kTolerance);
    EXPECT_NEAR(s->lightBeamValue, 2.0f - 0.05f, kTolerance);
    ExpectColor(Emission(s->kickVisualAll.front()->transform()), Color(5.998f, 5.998f, 5.998f), "first light");
    const float afterAll = 6 - (std::pow(1.002f, static_cast<float>(lights)) - 1);
    EXPECT_NEAR(s->lightShotValue, afterAll, 1e-4f);
    ExpectColor(Emission(s->kickVisualAll.back()->transform()), Color(afterAll, afterAll, afterAll), "last light");
    Feed(kSilence);
    EXPECT_NEAR(bar(0), 10 + 100 * 0.1f * 1.005f * 0.9045f, kTolerance);
    EXPECT_NEAR(s->lightBeamValue, 2.0f - 0.05f - 0.0505f, kTolerance);
    // After 20 silent frames the beams have lost 0.05 x (1.01^20 - 1) / 0.01.
    Feed(kSilence, 18);
    const float beams = 2.0f - 5 * (std::pow(1.01f, 20.0f) - 1);
    EXPECT_NEAR(s->lightBeamValue, beams, 1e-4f);
    EXPECT_NEAR(beamAlpha(), static_cast<float>(static_cast<int>(beams * 255)) / 255, 1e-6f);
    EXPECT_EQ(s->squareRollingDir, 1);

    // The squares turn about on a one-second sum 4.75 above the last second's least, at most once
    // in 5 s, counted from the start.
    Feed(Flat(0.15f));  // loudness 4.8, inside the first 5 s
    EXPECT_EQ(s->squareRollingDir, 1);
    Feed(kSilence, 300);
    EXPECT_EQ(s->squareRollingDir, 1);
    EXPECT_LE(s->squareRollingDirBlock, 0);
    EXPECT_FLOAT_EQ(s->lightShotValue, 0);
    Feed(Flat(0.15f));
    EXPECT_EQ(s->squareRollingDir, -1);
    EXPECT_FLOAT_EQ(s->squareRollingDirBlock, 5);
    Feed(Flat(0.15f));  // the sum rises further, but the block holds
    EXPECT_EQ(s->squareRollingDir, -1);
    EXPECT_LE(s->amplitudeHistory.size(), Scene_SpaceRoad::kHistoryLimit);
}

// SquaredCircle: unhalved spectra; loud kicks, silence, a held tone.

TEST_F(StageTest, SquaredCircleTurnsAboutOnceInThreeSecondsAndDrawsItsLinesFromTheBins) {
    auto* s = FreshStage<SquaredCircle>(2);
    ASSERT_TRUE(s);
    // Loudness 1.28, a jump past both 0.6 and 1.1.
    Feed(Flat(0.02f));
    ASSERT_EQ(s->rollingParent->childCount(), s->rollingCount);
    ExpectVector(s->rollingParent->GetChild(2)->localPosition(), Vector3(0, 0, 10), "copy 2");
    ExpectVector(s->leftLine->GetPosition(63), Vector3(0, 0, 500), "far point");
    ExpectVector(s->rightLine->GetPosition(62), Vector3(0, 0, 124), "second far point");
    EXPECT_EQ(s->rotDir, -1);
    EXPECT_FLOAT_EQ(s->rotDirCooldown, 3);
    const float offset = s->firstRotOffset;
    EXPECT_EQ(offset, std::round(offset));
    EXPECT_GE(offset, -35);
    EXPECT_LE(offset, 34);
    ExpectColor(s->leftLine->material->GetColor(engine::Material::kEmissionColor), Color(3.84f, 3.84f, 3.84f),
                "line glow");
    ExpectVector(s->leftLine->GetPosition(5), Vector3(0, 0.02f * 6 * 10 * 0.5f, 10), "left point 5");
    ExpectVector(s->rightLine->GetPosition(5), Vector3(0, 0.02f * 6 * 10 * 0.5f, 10), "right point 5");
    EXPECT_NEAR(s->lightBeamValue, 1.28f * 1.5f, kTolerance);
    const float e1 = RolledEmission(1.28f, 100, 1);
    const float angle1 = (e1 * 1 * 20 * -1 + offset) / 100;
    ExpectRotation(s->rollingParent->GetChild(1), Vector3(0, 0, angle1), "square 1");
    ExpectColor(Emission(s->rollingParent->GetChild(1)->GetChild(0)), s->orange * e1 * 10, "top side");
    ExpectColor(Emission(s->rollingParent->GetChild(1)->GetChild(3)), s->blue * e1 * 10, "right side");

    Feed(kSilence);
    EXPECT_EQ(s->firstRotOffset, offset) << "a fall moves nothing";
    EXPECT_NEAR(s->rotDirCooldown, 3 - 1 / 60.0f, 1e-5f);
    ExpectVector(s->leftLine->GetPosition(5), Vector3(0, 0.3f, 10), "halfway down");
    EXPECT_NEAR(s->lightBeamValue, 1.92f - 0.05f, kTolerance);
    Feed(Flat(0.005f));  // a jump of 0.32
    EXPECT_EQ(s->firstRotOffset, offset) << "a small jump moves nothing";

    // Another big kick inside the three seconds only counts the cooldown down.
    Feed(kSilence, 168);
    Feed(Flat(0.02f));
    EXPECT_EQ(s->rotDir, -1);
    EXPECT_NEAR(s->rotDirCooldown, 3 - 171 / 60.0f, 1e-4f);
    Feed(kSilence, 12);
    EXPECT_LE(s->rotDirCooldown, 0);
    Feed(Flat(0.02f));
    EXPECT_EQ(s->rotDir, 1);

    // A held tone on bin 40: its point settles at bin x 41 x 10, the far points stay.
    Feed(Bin(40, 0.05f), 60);
    ExpectVector(s->leftLine->GetPosition(40), Vector3(0, 0.05f * 41 * 10, 80), "settled");
    ExpectVector(s->leftLine->GetPosition(63), Vector3(0, 0, 500), "far point");
    EXPECT_NEAR(s->rollingEmissionValue, 0.05f, 1e-3f);
}

// Triangle_Level: a kick, silence, a held tone.

TEST_F(StageTest, TriangleWaveRunsOutOneElementAFrameAndKicksShootDownTheLights) {
    auto* s = FreshStage<Triangle_Level>(3);
    ASSERT_TRUE(s);
    // Loudness 0.16 after halving, a jump at the 0.13 mark or above.
    Feed(Flat(0.005f));
    ASSERT_EQ(s->waveParent->childCount(), 79);
    ASSERT_EQ(s->waveSamples.size(), 79u);
    ASSERT_EQ(s->leftLights->childCount(), 30);
    ASSERT_EQ(s->rightLights->childCount(), 30);
    ExpectVector(s->leftLights->GetChild(3)->localPosition(), Vector3(0, 0, 42), "light 3");
    ExpectVector(s->waveParent->GetChild(5)->localPosition(), Vector3(0.58f * 3, 0, 0), "wave element 5");
    ExpectVector(s->waveParent->GetChild(6)->localScale(), Vector3(0.5f, 0.2f, 1), "wave element 6");
    auto wave = [&](int k) { return s->waveParent->GetChild(k); };
    auto flash = [&](engine::Transform* row, int j, int child) { return Emission(row->GetChild(j)->GetChild(child)); };
    ExpectVector(wave(0)->localPosition(), Vector3(0, 8 * 0.16f, 0), "centre");
    ExpectColor(Emission(wave(0)), s->waveColor * 1.6f, "centre glow");
    ExpectColor(flash(s->leftLights.get(), 1, 0), Color(3.2f, 3.2f, 3.2f), "left light 1");
    ExpectColor(flash(s->rightLights.get(), 0, 1), Color(3.2f, 3.2f, 3.2f), "right light 0, head");
    ExpectColor(flash(s->rightLights.get(), 2, 0), Color(0, 0, 0), "right light 2");
    for (int k : {0, 1, 2}) {
        const bool even = k % 2 == 0;
        const float e = RolledEmission(0.16f, 100, k);
        const float angle = e * static_cast<float>(k) * 45 * (even ? 1.0f : -1.0f) / 100;
        ExpectRotation(s->rollingSquaresParent->GetChild(k), Vector3(0, angle, 0), "triangle");
        ExpectColor(Emission(s->rollingSquaresParent->GetChild(k), 2), (even ? s->redColor : s->blueColor) * e * 10,
                    "triangle rim");
        ExpectColor(Emission(s->rollingSquaresParent->GetChild(k), 1), Color::white() * e * 20, "triangle lip");
    }

    // Silence: the wave moves out one element a frame, right then left; the shot moves two lights
    // on and loses a fifth.
    Feed(kSilence);
    ExpectVector(wave(1)->localPosition(), Vector3(0.58f, 8 * 0.16f, 0), "right of the centre");
    ExpectColor(Emission(wave(1)), s->waveColor * 0.8f, "5 x 0.16 under 1");
    EXPECT_NEAR(wave(0)->localPosition().y, 0, kTolerance);
    EXPECT_NEAR(wave(2)->localPosition().y, 0, kTolerance);
    ExpectColor(flash(s->leftLights.get(), 2, 1), Color(2.56f, 2.56f, 2.56f), "left light 2");
    ExpectColor(flash(s->leftLights.get(), 0, 0), Color(0, 0, 0), "left light 0");
    Feed(kSilence);
    ExpectVector(wave(2)->localPosition(), Vector3(-0.58f, 8 * 0.16f, 0), "left of the centre");
    EXPECT_NEAR(wave(1)->localPosition().y, 0, kTolerance);
    ExpectColor(flash(s->rightLights.get(), 5, 0), Color(2.048f, 2.048f, 2.048f), "right light 5");
    // The last element repeats the one before it.
    Feed(kSilence, 75);
    EXPECT_NEAR(wave(77)->localPosition().y, 8 * 0.16f, kTolerance);
    EXPECT_NEAR(wave(78)->localPosition().y, 8 * 0.16f, kTolerance);
    EXPECT_NEAR(wave(78)->localPosition().x, -0.58f * 39, kTolerance);
    for (float shot : s->lightShotsSamples) EXPECT_NEAR(shot, 0, 1e-3f);

    // A held tone: loudness 0.5, its elements glow at twice 5 x 0.5.
    Feed(Bin(10, 1.0f), 10);
    ExpectColor(Emission(wave(9)), s->waveColor * 5, "held tone");
    ExpectColor(flash(s->leftLights.get(), 0, 0), Color(0, 0, 0), "no jump, no shot");
}

// WallMap_Level: a tone, a loud broadband frame, silence, a held tone.

TEST_F(StageTest, WallMapCubesFollowTheirShareOfTheLargestBinAndGatesFlashByDistance) {
    auto* s = FreshStage<WallMap_Level>(4);
    ASSERT_TRUE(s);
    const float start = s->rightSpectrum->GetChild(0)->localScale().y;  // the template's height
    // One bin of 0.1 after halving: it is the largest, so its cubes rise to half the cube size.
    Feed(Bin(3, 0.2f));
    ASSERT_EQ(s->rightSpectrum->childCount(), 64) << "the template is gone";
    ASSERT_EQ(s->leftSpectrum->childCount(), 64);
    ASSERT_EQ(s->columns->childCount(), 6);
    const float gateZ[6] = {0, 10, 32, 72, 128, 200};
    for (int g = 0; g < 6; ++g) EXPECT_NEAR(s->columns->GetChild(g)->localPosition().z, gateZ[g], kTolerance);
    ExpectVector(s->rightSpectrum->GetChild(5)->localPosition(), Vector3(0, 0, 7.5f), "cube 5");
    auto height = [&](int b) { return s->rightSpectrum->GetChild(b)->localScale().y; };
    auto slider = [&](int g, int side) {
        return s->columns->GetChild(g)->GetChild(side)->GetChild(0)->localPosition();
    };
    auto bar = [&](int g, int child) { return Emission(s->columns->GetChild(g)->GetChild(child)); };
    const float size = s->cubeSize;
    EXPECT_NEAR(height(3), (start + size) / 2, kTolerance);
    EXPECT_NEAR(s->leftSpectrum->GetChild(3)->localScale().y, (start + size) / 2, kTolerance);
    EXPECT_NEAR(height(0), start / 2, kTolerance);
    ExpectColor(Emission(s->rightSpectrum->GetChild(3)), Color(1, 0.15f, 0), "hot cube");
    ExpectVector(slider(0, 0), Vector3(0, (-0.6f - 0.6f + 0.1f) / 2, 0), "slider");
    ExpectColor(bar(0, 2), Color(0, 0, 0), "a jump of 0.1 flashes no gate");

    // Every bin at 0.01: all share 1; a jump of 0.54 flashes the first three gates.
    Feed(Flat(0.02f));
    EXPECT_NEAR(height(3), ((start + size) / 2 + size) / 2, kTolerance);
    ExpectColor(Emission(s->leftSpectrum->GetChild(3)), Color(0.52f, 0.078f, 0), "warm cube");
    ExpectVector(slider(2, 1), Vector3(0, (-0.55f - 0.6f + 0.64f) / 2, 0), "slider");
    for (int g = 0; g < 6; ++g)
        for (int child : {2, 3})
            ExpectColor(bar(g, child), g < 3 ? Color(0, 0.75f, 1.5f) : Color(0, 0, 0), "gate " + std::to_string(g));

    // Silence: no largest bin, no division: everything halves towards nothing.
    Feed(kSilence);
    EXPECT_NEAR(height(3), ((start + size) / 2 + size) / 4, kTolerance);
    EXPECT_FALSE(std::isnan(height(40)));
    ExpectColor(Emission(s->rightSpectrum->GetChild(3)), Color(0.26f, 0.039f, 0), "cooling cube");
    ExpectColor(bar(0, 3), Color(0, 0.75f * 0.95f, 1.5f * 0.95f), "fading gate");
    Feed(kSilence, 30);
    EXPECT_NEAR(height(3), 0, 1e-3f);
    ExpectColor(bar(2, 2), Color(0, 0.75f, 1.5f) * std::pow(0.95f, 31.0f), "faded gate");

    // A held tone on bin 7: its cubes settle at the cube size, the others at nothing.
    Feed(Bin(7, 0.4f), 40);
    EXPECT_NEAR(height(7), size, 1e-3f);
    EXPECT_NEAR(height(8), 0, 1e-3f);
    ExpectColor(Emission(s->rightSpectrum->GetChild(7)), Color(2, 0.3f, 0), "held hot cube");
}

}  // namespace
