// Live beats of an own audio file: on a click track every click gets one beat that meets the play
// area when the audible music plays the click, under every modifier, through a pause and its ramp
// and after the music is wound back; the flux rule, the cooldown, the limiter and the random beat.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "PlaySceneFixture.h"
#include "engine/core/Random.h"
#include "gameplay/Analyzer.h"

namespace play_test {
namespace {

using InGame::Game::Analyzer;

// The fixture's 120 BPM click track: a 10 ms click every half second from 0, 4 s long.
constexpr int kClicks = 8;
constexpr float kClickGap = 0.5f;

class LiveBeatsTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        NoOffsets();
    }

    void PlayClicks(const std::vector<ModEnum>& mods) {
        PlayOwn(clicks, mods);
        ASSERT_TRUE(gm()->ready());
    }
    Analyzer* analyzer() const { return gm()->analyzer.get(); }
    float music() const { return gm()->asource->time(); }
    float OneFrame() const { return gm()->Pitch / 60.0f; }

    struct Flight {
        float arrival = -1;  // music time at the play area, between the two frames around it
        float firstDepth = 0;
    };
    // Steps until the music has ended, running `before` ahead of each frame, and follows every
    // live beat from where it was first seen to the play area.
    std::vector<Flight> Watch(const std::function<void()>& before = {}) {
        struct Seen {
            Flight flight;
            float z = 0, t = 0;
        };
        std::map<const BeatCubeClass*, Seen> seen;
        std::vector<const BeatCubeClass*> order;
        bool started = false;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            if (before) before();
            Step();
            started = started || gm()->asource->isPlaying();
            for (auto* beat : bm()->ActiveBeats) {
                if (beat->IsGone()) continue;
                float z = NearDepth(beat), t = music(), area = bm()->playAreaZ;
                auto [it, fresh] = seen.try_emplace(beat->GetClass());
                Seen& s = it->second;
                if (fresh) {
                    order.push_back(beat->GetClass());
                    s.flight.firstDepth = z;
                } else if (s.flight.arrival < 0 && s.z > area && z <= area) {
                    s.flight.arrival = s.t + (s.z - area) / (s.z - z) * (t - s.t);
                }
                s.z = z;
                s.t = t;
            }
            if (started && !gm()->asource->isPlaying() && bm()->ActiveBeats.empty()) break;
        }
        std::vector<Flight> flights;
        for (auto* cls : order) flights.push_back(seen[cls].flight);
        return flights;
    }
    // Each click has exactly one beat, arriving within one frame of it, and each left from the
    // spawn depth (the copy was far enough ahead for it to wait there).
    void ExpectOneBeatOnEachClick(const std::vector<Flight>& flights) {
        ASSERT_EQ(flights.size(), static_cast<std::size_t>(kClicks));
        const float travel = bm()->BeatSpeed(BeatCubeClass()) * OneFrame();
        for (int i = 0; i < kClicks; ++i) {
            SCOPED_TRACE(testing::Message() << "click at " << i * kClickGap << " s");
            EXPECT_NEAR(flights[i].arrival, i * kClickGap, OneFrame());
            EXPECT_NEAR(flights[i].firstDepth, bm()->spawnDepth, travel + 1e-3f);
        }
    }

    engine::AudioClipPtr clicks = engine::AudioClip::LoadFromFile(testing_support::FixturePath("audio/click120.ogg"));
};

TEST_F(LiveBeatsTest, EveryClickGetsOneBeatThatArrivesWithItUnderEveryModifier) {
    struct Case {
        const char* name;
        std::vector<ModEnum> mods;
    };
    // NoFail keeps the player alive while every beat passes.
    const Case cases[] = {
        {"plain", {}},
        {"Easy", {ModEnum::Easy}},
        {"Hard", {ModEnum::Hard}},
        {"DoubleTime", {ModEnum::DoubleTime}},
        {"NightCore", {ModEnum::NightCore}},
        {"Easy with DoubleTime", {ModEnum::Easy, ModEnum::DoubleTime}},
        {"Hard with NightCore", {ModEnum::Hard, ModEnum::NightCore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ModEnum> mods = c.mods;
        mods.push_back(ModEnum::NoFail);
        PlayClicks(mods);
        auto flights = Watch();
        ExpectOneBeatOnEachClick(flights);
        // The copy ran one analysis lead ahead: a speed-1 beat's flight plus the detection allowance.
        float flight = bm()->LeadTime(BeatCubeClass());
        EXPECT_NEAR(analyzer()->Lead(), flight + Analyzer::kDetectionAllowance * gm()->Pitch, 1e-5f);
    }
}

TEST_F(LiveBeatsTest, APauseAndItsResumeRampLeaveTheLiveBeatsOnTheirClicks) {
    PlayClicks({ModEnum::NoFail});
    int pausedFrames = 0;
    bool paused = false;
    int stepsBefore = 0;
    auto flights = Watch([&] {
        if (!paused && gm()->IsGameStarted && music() >= 1.2f) {
            gm()->Pause();
            paused = true;
            stepsBefore = analyzer()->analysisSteps();
        } else if (paused && pausedFrames >= 0 && ++pausedFrames == 30) {
            EXPECT_EQ(analyzer()->analysisSteps(), stepsBefore) << "no analysis while paused";
            EXPECT_TRUE(gm()->spectrumAsource->isPaused());
            gm()->Unpause();
            pausedFrames = -1;
        }
    });
    ASSERT_TRUE(paused);
    ExpectOneBeatOnEachClick(flights);
}

TEST_F(LiveBeatsTest, MusicWoundBackKeepsItsBeatsAndGetsNoSecondOnes) {
    PlayClicks({ModEnum::NoFail});
    bool wound = false;
    auto flights = Watch([&] {
        if (!wound && gm()->IsGameStarted && music() >= 2.2f) {
            EXPECT_NEAR(gm()->spectrumAsource->time() - music(), analyzer()->Lead(), 1e-3f);
            bm()->Rewind(1.0f);
            EXPECT_NEAR(gm()->spectrumAsource->time() - music(), analyzer()->Lead(), 1e-3f)
                << "the copy goes back with the music";
            wound = true;
        }
    });
    ASSERT_TRUE(wound);
    // The clicks up to 2 s were played before the music went back; the beats of the later ones
    // went back with the clock and arrive on their clicks, once each.
    ExpectOneBeatOnEachClick(flights);
    EXPECT_EQ(analyzer()->beatsMade(), kClicks + 2) << "the replayed clicks at 3 and 3.5 s were heard again";
}

TEST_F(LiveBeatsTest, TheTimeTravelSkillTakesTheCopyBackWithTheMusic) {
    Prefs& prefs = AdvancedSaveManager::prefs();
    prefs.skillSelected = 0;
    ASSERT_FALSE(prefs.skills.empty());
    prefs.skills[0].count = 1;
    PlayClicks({ModEnum::NoFail});
    bool travelled = false;
    float lowest = 10;
    int offFrames = 0;
    auto flights = Watch([&] {
        if (!travelled && gm()->IsGameStarted && music() >= 2.6f) {
            gm()->TimeTravel();
            travelled = true;
        }
        if (travelled) {
            lowest = std::min(lowest, music());
            float off = gm()->spectrumAsource->time() - music() - analyzer()->Lead();
            if (gm()->spectrumAsource->isPlaying() && std::abs(off) > 1e-3f) ++offFrames;
        }
    });
    ASSERT_TRUE(travelled);
    EXPECT_LT(lowest, 1.0f) << "the music went back";
    // The copy had played to its end (the clip is 4 s long) and starts again from 0 with the
    // music: the analyser puts it back in the next frame.
    EXPECT_LE(offFrames, 1);
    ExpectOneBeatOnEachClick(flights);
}

TEST_F(LiveBeatsTest, ALiveBeatHeardWithLessLeadThanItsFlightStartsNearerAndArrivesOnItsTime) {
    PlayClicks({ModEnum::NoFail});
    for (int i = 0; i < 200 && !gm()->IsGameStarted; ++i) Step();
    Step(10);
    BeatCubeClass live(-1, 2, Type::Point);
    live.saberType = 1;
    float heard = music() + 0.5f;
    bm()->SpawnLiveBeat(live, heard);
    auto* beat = InFlight([](const BeatCubeClass& b) { return b.road == 2 && b.time < 0 && b.saberType == 1; });
    ASSERT_NE(beat, nullptr) << "spawned at once";
    EXPECT_LT(NearDepth(beat), bm()->spawnDepth * 0.9f);
    float prevZ = NearDepth(beat), prevT = music(), arrival = -1;
    for (int i = 0; i < 120 && arrival < 0; ++i) {
        Step();
        float z = NearDepth(beat), t = music();
        if (z <= bm()->playAreaZ) arrival = prevT + (prevZ - bm()->playAreaZ) / (prevZ - z) * (t - prevT);
        prevZ = z;
        prevT = t;
    }
    EXPECT_NEAR(arrival, heard, OneFrame());
}

TEST_F(LiveBeatsTest, TheLimiterSkipsAFrameAfterEachAnalysisStepAndRunsDownByFrameTime) {
    // It is tested before it runs down by each frame's time from 1/60 s: at 60 frames per second
    // or fewer every second frame analyses, at 120 every third.
    for (auto [fps, steps] : {std::pair{30, 60}, std::pair{60, 60}, std::pair{120, 40}}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        frames().SetFrameSeconds(1.0 / fps);
        PlayClicks({ModEnum::NoFail});
        int before = analyzer()->analysisSteps();
        Step(120);
        EXPECT_EQ(analyzer()->analysisSteps() - before, steps);
    }
}

class AnalyzerRuleTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        analyzer = engine::GameObject::Create("Analyzer")->AddComponent<Analyzer>();
    }
    Analyzer* analyzer = nullptr;
};

TEST_F(AnalyzerRuleTest, TheFluxComparesEachBinWithThePreviousStepWeightedByItsNumber) {
    analyzer->data = {0.5f, 0.2f, 0.1f, 0.05f};
    analyzer->ThirdAlg(1.0f / 60);
    EXPECT_NEAR(analyzer->ta_prevVolume, 0.85f, 1e-6f);
    EXPECT_EQ(analyzer->beatsMade(), 1) << "the first step compares with silence";
    analyzer->data = {0.4f, 0.3f, 0.0f, 0.1f};
    analyzer->ThirdAlg(1.0f / 60);
    // |0.4 - 0.5/1.8| + |0.3 - 0.2*2/1.8| + |0 - 0.1*3/1.8| + |0.1 - 0.05*4/1.8|
    EXPECT_NEAR(analyzer->ta_prevVolume, 0.37778f, 1e-5f);
}

TEST_F(AnalyzerRuleTest, ABeatNeedsARiseAboveTheMarginOutsideTheCooldown) {
    // One bin; each row's flux is |x - previous x / 1.8|.
    struct Row {
        float x, flux;
        bool beat;
        const char* why;
    };
    const Row rows[] = {
        {0.3f, 0.3f, true, "0.3 rises above silence by more than 0.25"},
        {1.0f, 0.83333f, false, "cooldown 0.06 s: 0.043 left"},
        {2.0f, 1.44444f, false, "cooldown: 0.027 left"},
        {3.0f, 1.88889f, false, "cooldown: 0.010 left"},
        {4.0f, 2.33333f, false, "cooldown runs out in this step"},
        {4.7222f, 2.49998f, false, "0.17 above the cooldown's last flux, which is the comparison"},
        {5.4235f, 2.80006f, true, "0.3 above the previous flux"},
        {9.0f, 5.98694f, false, "cooldown again"},
    };
    int beats = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        analyzer->data = {row.x};
        analyzer->ThirdAlg(1.0f / 60);
        EXPECT_NEAR(analyzer->ta_prevVolume, row.flux, 1e-4f);
        beats += row.beat ? 1 : 0;
        EXPECT_EQ(analyzer->beatsMade(), beats);
    }
}

TEST_F(AnalyzerRuleTest, AFluxThatStaysHighMakesNoBeat) {
    analyzer->data = {2.0f};
    analyzer->ThirdAlg(1.0f / 60);
    for (int i = 0; i < 20; ++i) {
        // x = F + x/1.8 keeps the flux at 2.
        analyzer->data = {2.0f + analyzer->data[0] / 1.8f};
        analyzer->ThirdAlg(1.0f / 60);
    }
    EXPECT_NEAR(analyzer->ta_prevVolume, 2.0f, 1e-3f);
    EXPECT_EQ(analyzer->beatsMade(), 1);
}

TEST_F(AnalyzerRuleTest, TheRandomBeatFollowsTheTimeSinceTheLastOne) {
    struct Case {
        float sinceLast;
        bool points, arrows;  // kinds it may be besides bombs
        bool bombs;
    };
    for (const Case& c :
         {Case{0.10f, true, false, false}, Case{0.14f, true, false, true}, Case{0.20f, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.sinceLast << " s since the last beat");
        engine::Random::InitState(7);
        const int draws = 4000;
        int points = 0, arrows = 0, bombs = 0, upper = 0;
        std::set<int> directions, lanes;
        for (int i = 0; i < draws; ++i) {
            analyzer->ta_timeFromLastSpawn = c.sinceLast;
            BeatCubeClass beat = analyzer->MakeBeat();
            EXPECT_EQ(beat.time, -1);
            ASSERT_GE(beat.road, 0);
            ASSERT_LE(beat.road, 3);
            lanes.insert(beat.road);
            EXPECT_EQ(beat.saberType, beat.road < 2 ? -1 : 1);
            EXPECT_EQ(beat.speed, 1);
            upper += beat.level;
            switch (beat.type) {
                case Type::Point:
                    ++points;
                    break;
                case Type::Dir:
                    ++arrows;
                    directions.insert(static_cast<int>(beat.subType));
                    break;
                case Type::Bomb:
                    ++bombs;
                    break;
                case Type::Line:
                    ADD_FAILURE() << "a line";
            }
        }
        EXPECT_EQ(lanes.size(), 4u);
        EXPECT_NEAR(upper / float(draws), 0.25f, 0.03f);
        EXPECT_EQ(points > 0, c.points);
        EXPECT_EQ(arrows > 0, c.arrows);
        if (c.bombs) {
            EXPECT_NEAR(bombs / float(draws), 0.08f, 0.015f);
        } else {
            EXPECT_EQ(bombs, 0);
        }
        if (c.arrows) EXPECT_EQ(directions, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
}

}  // namespace
}  // namespace play_test
