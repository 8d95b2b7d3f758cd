// Beats on their music: whatever happens to the frames or the music (a pause and its resume ramp,
// a long frame, a skip, winding back, pitch and speed modifiers), a beat meets the play area when
// the music reaches its time, and a hold line lasts its length in seconds of music. Also the start
// clock running into the music, speeds from files, the tutorial before its music and live beats of
// an own audio file.
#include <cmath>
#include <limits>

#include "PlaySceneFixture.h"

namespace play_test {
namespace {

using InGame::Game::Beats::Blocks::BeatLine;

class TimingTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        NoOffsets();
    }
    float music() const { return gm()->asource->time(); }
    // One frame of music at the play's pitch, the most a crossing read between frames can be off.
    float OneFrame(double frameSeconds = 1.0 / 60.0) const { return gm()->Pitch * static_cast<float>(frameSeconds); }
    // Steps until the music reaches `time`.
    void PlayUntil(float time) {
        for (int i = 0; i < 60 * 60 && !(gm()->IsGameStarted && music() >= time); ++i) Step();
    }
};

TEST_F(TimingTest, ABeatInFlightDuringAPauseAndItsResumeRampArrivesOnTheMusic) {
    for (int fps : {60, 30}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        const double frame = 1.0 / fps;
        frames().SetFrameSeconds(frame);
        Play({Beat(4.0f, 1)});
        bool paused = false;
        int pausedFrames = 0;
        float arrival = Arrival(At(4.0f), [&] {
            if (!paused && music() >= 3.0f) {
                gm()->Pause();
                paused = true;
            } else if (paused && ++pausedFrames == 20) {
                gm()->Unpause();
            }
        });
        ASSERT_TRUE(paused);
        EXPECT_GE(pausedFrames, 20 + 49) << "the ramp ran while the beat flew";
        EXPECT_NEAR(arrival, 4.0f, OneFrame(frame));
    }
}

TEST_F(TimingTest, AHalfSecondFrameLeavesEveryBeatOnTheMusic) {
    struct Case {
        const char* name;
        std::vector<ModEnum> mods;
        float beat;
    };
    for (const Case& c : {Case{"plain", {}, 4.0f}, Case{"DoubleTime", {ModEnum::DoubleTime}, 5.0f},
                          Case{"Hard", {ModEnum::Hard}, 4.0f}}) {
        SCOPED_TRACE(c.name);
        Play({Beat(c.beat, 1), Beat(c.beat + 0.5f, 2)}, {.mods = c.mods});
        PlayUntil(c.beat - 1.0f);
        frames().SetFrameScript({0.5});
        EXPECT_NEAR(Arrival(At(c.beat)), c.beat, OneFrame());
        EXPECT_NEAR(Arrival(At(c.beat + 0.5f)), c.beat + 0.5f, OneFrame());
    }
}

TEST_F(TimingTest, SkippingTheIntroKeepsBeatsInFlightAndBeatsSkippedOverOnTheMusic) {
    // At difficulty speed 0.4 a beat is in flight 3.75 s: the one at 10 s flies when the skip is
    // pressed at 6.5 s, the one at 10.5 s would have left the spawn depth during the skipped time.
    Play({Beat(10.0f, 1), Beat(10.5f, 2)}, {.difficultySpeed = 0.4f});
    PlayUntil(6.5f);
    ASSERT_NE(InFlight(At(10.0f)), nullptr);
    ASSERT_EQ(InFlight(At(10.5f)), nullptr);
    ASSERT_TRUE(bm()->CanSkip());
    gm()->OnSkipBtnClick();
    EXPECT_FLOAT_EQ(music(), 7.0f);
    EXPECT_FLOAT_EQ(bm()->virtualTime, 7.0f) << "the clock moves with the music at once";
    EXPECT_NEAR(Arrival(At(10.0f)), 10.0f, OneFrame());
    EXPECT_NEAR(Arrival(At(10.5f)), 10.5f, OneFrame());
}

TEST_F(TimingTest, WindingTheMusicBackTakesTheBeatsBackWithIt) {
    // As the time-travel skill does it: the music stops, stands 0.5 s, goes back 2 s over 2 s of
    // frames, stands 0.5 s and plays on. The beat at 5 s left the spawn depth at 3.5 s and waits
    // there while the music is before that; the one at 4.3 s was 0.3 s from the play area.
    Play({Beat(4.3f, 1), Beat(5.0f, 2)});
    PlayUntil(4.0f);
    ASSERT_NE(InFlight(At(4.3f)), nullptr);
    const float target = music() - 2;
    gm()->asource->Pause();
    int frame = 0;
    float spawnWait = 0;
    auto skill = [&] {
        ++frame;
        if (frame > 30 && frame <= 30 + 120 && music() > target) bm()->Rewind(1.0f / 60.0f);
        if (frame == 30 + 120 + 30) gm()->asource->UnPause();
        if (auto* beat = InFlight(At(5.0f)); beat && music() < 3.4f) spawnWait = std::max(spawnWait, NearDepth(beat));
    };
    EXPECT_NEAR(Arrival(At(4.3f), skill), 4.3f, OneFrame());
    EXPECT_GT(frame, 180) << "arrived only after the music played on";
    EXPECT_FLOAT_EQ(spawnWait, bm()->spawnDepth) << "never beyond the spawn depth";
    EXPECT_NEAR(Arrival(At(5.0f)), 5.0f, OneFrame());
    Step(60);
    EXPECT_EQ(replay().Missed, 2) << "each beat spawned and passed once";
}

TEST_F(TimingTest, AHoldLineLastsItsLengthInSecondsOfMusic) {
    struct Case {
        const char* name;
        std::vector<ModEnum> mods;
        float beatSpeed;
        float difficultySpeed;
        float length;
    };
    const Case cases[] = {
        {"plain", {}, 1, 1, 1},
        {"DoubleTime", {ModEnum::DoubleTime}, 1, 1, 1},
        {"NightCore", {ModEnum::NightCore}, 1, 1, 1},
        {"Easy", {ModEnum::Easy}, 1, 1, 1},
        {"Hard", {ModEnum::Hard}, 1, 1, 1},
        {"fast beat", {}, 1.5f, 1, 1},
        {"slow beat", {}, 0.6f, 1, 1},
        {"fast beat with DoubleTime", {ModEnum::DoubleTime}, 1.5f, 1, 1},
        {"fast difficulty", {}, 1, 1.4f, 1},
        {"long line", {}, 1, 1, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeatCubeClass line = Beat(2.0f, 1, Type::Line);
        line.speed = c.beatSpeed;
        line.lineLenght = c.length;
        line.lineEndRoad = 1;
        bot = PlayBot{};
        Play({line}, {.mods = c.mods, .difficultySpeed = c.difficultySpeed});
        // From the music time before the first held frame to the frame that completes the line.
        float before = 0, heldFrom = -1, completed = -1;
        for (int i = 0; i < 60 * 10 && completed < 0; ++i) {
            before = music();
            Frames(1);
            if (heldFrom < 0 && replay().Score > 0) heldFrom = before;
            if (replay().CubesSliced == 1) completed = music();
        }
        ASSERT_GE(heldFrom, 0) << "never held";
        ASSERT_GE(completed, 0) << "never completed";
        EXPECT_GE(completed - heldFrom, c.length - 1e-3f);
        EXPECT_LE(completed - heldFrom, c.length + OneFrame() + 1e-3f);
    }
}

TEST_F(TimingTest, TwoFingersOnOneLineHoldItOnce) {
    BeatCubeClass line = Beat(2.0f, 1, Type::Line);
    line.lineLenght = 1;
    line.lineEndRoad = 2;
    Play({line});
    auto screenOf = [&](engine::Vector3 world) {
        engine::Vector3 s = gm()->cam->WorldToScreenPoint(world);
        return engine::Vector2(s.x, s.y);
    };
    // One finger from each half, both on the line's near end from its arrival on.
    float w = static_cast<float>(engine::Application::screenWidth());
    engine::Input::FingerDown(1, {w * 0.2f, 100});
    engine::Input::FingerDown(2, {w * 0.8f, 100});
    PlayUntil(2.0f - 1.0f / 60);
    auto* beat = static_cast<BeatLine*>(InFlight(At(2.0f)));
    ASSERT_NE(beat, nullptr);
    float heldFrom = music(), completed = -1;
    int held = 0;
    for (int i = 0; i < 120 && completed < 0; ++i) {
        engine::Vector2 at = screenOf(beat->firstCap->position());
        engine::Input::FingerMove(1, at);
        engine::Input::FingerMove(2, at + engine::Vector2(1, 0));
        Step();
        ++held;
        if (replay().CubesSliced == 1) completed = music();
    }
    ASSERT_GE(completed, 0);
    EXPECT_NEAR(completed - heldFrom, 1.0f, OneFrame() + 1e-3f);
    // Scoring counts one hold per frame: 2.4 a second at multiplier 1.
    EXPECT_NEAR(replay().Score, held / 60.0f * 2.4f, 2.4f / 60 + 1e-3f);
}

TEST_F(TimingTest, ABeatSpeedThatIsNotAPositiveNumberPlaysAtOneWithAWarning) {
    for (float speed : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(speed);
        BeatCubeClass beat = Beat(3.0f, 1);
        beat.speed = speed;
        Play({beat});
        EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "game", "played at 1"));
        EXPECT_NEAR(Arrival(At(3.0f)), 3.0f, OneFrame());
        log().Clear();
    }
}

TEST_F(TimingTest, TheStartClockRunsSmoothlyIntoTheMusicAlsoThroughAPauseAndItsRamp) {
    for (bool pauseInTheStart : {false, true}) {
        SCOPED_TRACE(pauseInTheStart ? "paused in the start phase" : "straight");
        Play({}, {.mods = {ModEnum::DoubleTime}, .practice = true, .startTime = 5, .musicSpeed = 1});
        const float p = gm()->Pitch;
        float last = bm()->virtualTime;
        EXPECT_FLOAT_EQ(last, 5 - 1.5f * p);
        int frames = 0;
        bool wasStarting = true;
        for (; frames < 400 && !(gm()->IsGameStarted && music() > 6); ++frames) {
            if (pauseInTheStart && frames == 30) gm()->Pause();
            if (pauseInTheStart && frames == 40) gm()->Unpause();
            Step();
            float now = bm()->virtualTime, step = now - last;
            EXPECT_GE(step, 0) << "frame " << frames;
            EXPECT_LE(step, p / 60 + 1e-4f) << "frame " << frames;
            if (wasStarting && gm()->IsGameStarted) EXPECT_FLOAT_EQ(now, 5) << "the clock meets the music's start";
            if (gm()->IsGameStarted && !wasStarting) EXPECT_FLOAT_EQ(now, music());
            wasStarting = !gm()->IsGameStarted;
            last = now;
        }
        EXPECT_TRUE(gm()->IsGameStarted);
    }
}

TEST_F(TimingTest, TheTutorialsBeatsFlyBeforeItsMusicStartsAndStandWhileItsMusicIsStopped) {
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.id = 0;
    d.beatCubeList = {Beat(2.0f, 1)};
    project->difficulties.push_back(d);
    LoadingData::project = project;
    LoadingData::aclip = engine::AudioClip::Create("music", 44100 * 20, 1, 44100);
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->MapType = ProjectManagement::GroupType::Tutorial;
    ProjectManagement::DifficultyInfo info;
    info.id = 0;
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::TutorialPreset(map, info));
    BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    ASSERT_TRUE(gm()->ready());
    // The director's first video holds the music at pitch 0; here the test plays the director.
    engine::DestroyImmediate(gm()->tutorial.get());
    gm()->asource->setPitch(1);
    auto gameTime = [] { return engine::Time::time(); };
    // The map's own beat: the clock leaves the music's 0.01 s after the start phase (1.5 s of game
    // time) and runs on game time.
    EXPECT_NEAR(Arrival(At(2.0f), {}, gameTime), 1.5f + 2.0f - 0.01f, 1.0f / 60 + 1e-3f);
    EXPECT_FALSE(gm()->asource->isPlaying());
    // A beat of the director's, stopped by a video (music paused at pitch 0) for one second, then
    // carried on by the music the director plays afterwards.
    bm()->SpawnBeatCube(BeatCubeClass());
    float spawned = gameTime();
    int frame = 0;
    auto director = [&] {
        if (++frame == 30) {
            gm()->asource->setPitch(0);
            gm()->asource->Pause();
        } else if (frame == 90) {
            gm()->asource->setPitch(1);
            gm()->asource->Play();
        }
    };
    EXPECT_NEAR(Arrival(At(0.0f), director, gameTime), spawned + 1.5f + 1.0f, 2.0f / 60 + 1e-3f);
    EXPECT_TRUE(gm()->asource->isPlaying());
}

TEST_F(TimingTest, ALiveBeatOfAnOwnAudioFileArrivesWhenTheMusicReachesWhatTheAnalysisHeard) {
    for (std::vector<ModEnum> mods : {std::vector<ModEnum>{}, std::vector<ModEnum>{ModEnum::DoubleTime}}) {
        SCOPED_TRACE(mods.empty() ? "plain" : "DoubleTime");
        PlayOwn(engine::AudioClip::Create("own", 44100 * 20, 1, 44100), mods);
        ASSERT_TRUE(gm()->ready());
        // One beat heard during the start phase, one once the music plays.
        for (int waitFrames : {30, 150}) {
            Step(waitFrames);
            ASSERT_TRUE(gm()->spectrumAsource->isPlaying());
            BeatCubeClass live(-1, 1, Type::Point);
            live.saberType = -1;
            float heard = gm()->spectrumAsource->time();
            bm()->SpawnBeatCube(live);
            EXPECT_NEAR(Arrival(At(-1)), heard, OneFrame());
        }
    }
}

}  // namespace
}  // namespace play_test
