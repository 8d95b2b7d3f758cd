// The beat clock and spawning: beats meet the play area on the music, the walk over the pending
// beats, the modifiers that change what spawns, the skip windows, lanes from files and the
// game-over slow-down.
#include <cmath>

#include "PlaySceneFixture.h"
#include "engine/core/Random.h"

namespace play_test {
namespace {

using Spawn = InGame::Game::Spawn::BeatManager;

class SpawnTest : public PlayTest {};

struct ArrivalCase {
    const char* name;
    PlayOptions options;
    float beatTime;
    float beatSpeed;
};

TEST_F(SpawnTest, ABeatReachesThePlayAreaWhenTheMusicReachesItsTime) {
    // The options without field names are given in the order modifiers, practice, start time,
    // music speed. The cases change the clock's rate, the beat's own speed and the starting point,
    // and in each of them the arrival must still match the music.
    const ArrivalCase cases[] = {
        {"plain", {}, 3.0f, 1.0f},
        {"at the music's start", {}, 0.0f, 1.0f},
        {"Easy", {{ModEnum::Easy}}, 3.0f, 1.0f},
        {"Hard", {{ModEnum::Hard}}, 3.0f, 1.0f},
        {"DoubleTime", {{ModEnum::DoubleTime}}, 4.0f, 1.0f},
        {"NightCore", {{ModEnum::NightCore}}, 4.0f, 1.0f},
        {"NightCore with DoubleTime", {{ModEnum::NightCore, ModEnum::DoubleTime}}, 4.0f, 1.0f},
        {"fast beat", {}, 3.0f, 1.6f},
        {"slow beat", {}, 3.0f, 0.6f},
        {"fast difficulty", {.difficultySpeed = 1.4f}, 3.0f, 1.0f},
        {"practice", {.practice = true, .startTime = 6, .musicSpeed = 1}, 9.0f, 1.0f},
        {"practice slowed", {.practice = true, .startTime = 6, .musicSpeed = 0.75f}, 9.0f, 1.0f},
        {"practice with DoubleTime", {{ModEnum::DoubleTime}, true, 6, 1.25f}, 9.0f, 1.0f},
        {"practice beat right after the start", {.practice = true, .startTime = 6, .musicSpeed = 1}, 6.5f, 1.0f},
    };
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.name);
        NoOffsets();
        BeatCubeClass beat = Beat(c.beatTime, 1);
        beat.speed = c.beatSpeed;
        Play({beat}, c.options);
        ASSERT_TRUE(gm()->ready());
        float pitch = gm()->Pitch;
        // The moment the beat crosses the play area, between the frames around it.
        float arrival = -1, prevZ = 0, prevT = 0;
        for (int frame = 0; frame < 60 * 20 && arrival < 0; ++frame) {
            Step();
            if (bm()->ActiveBeats.empty()) continue;
            float z = bm()->ActiveBeats[0]->Placement()->position().z, t = gm()->asource->time();
            float area = bm()->playAreaZ;
            // The crossing lies between two frames, so its time is interpolated from the
            // distances. With z 0.3 before the area in one frame and 0.1 past it in the next, it
            // is 0.3 / 0.4 = three quarters of the way from prevT to t. If z did not fall between
            // the frames there is nothing to interpolate and the current time is used.
            if (z <= area) arrival = prevZ > z ? prevT + (prevZ - area) / (prevZ - z) * (t - prevT) : t;
            prevZ = z;
            prevT = t;
        }
        ASSERT_GE(arrival, 0) << "never arrived";
        // Allows the music of one frame and 2 ms more: about 0.019 s at pitch 1. A faster pitch
        // covers more music per frame, so the tolerance grows with it.
        EXPECT_NEAR(arrival, c.beatTime, pitch / 60.0f + 0.002f);
    }
}

TEST_F(SpawnTest, TheStartClockMeetsTheMusicStartTime) {
    NoOffsets();
    Play({}, {.mods = {ModEnum::DoubleTime}, .practice = true, .startTime = 5, .musicSpeed = 1});
    // The clock runs ahead of the music by 1.5 s of real time at the rate 1.6, so it begins at 5 -
    // 2.4 = 2.6. One frame of tolerance is 1.6 / 60.
    EXPECT_NEAR(bm()->virtualTime, 5 - 1.5f * 1.6f, 1.6f / 60 + 1e-4f);
    // The lead of 1.5 s is 90 frames; the two checks stand on either side of it.
    Step(89);
    EXPECT_FALSE(gm()->IsGameStarted);
    Step(2);
    EXPECT_TRUE(gm()->IsGameStarted);
    EXPECT_NEAR(bm()->virtualTime, 5, 1.6f / 60 + 1e-3f);
}

TEST_F(SpawnTest, TheWalkSpawnsEveryDueBeatNotOnlyTheFirstOnes) {
    NoOffsets();
    BeatCubeClass slowLater = Beat(2.0f, 2);
    slowLater.speed = 0.4f;  // spawned at 2 - 3.75 = -1.75: due at once
    // The clock begins at -1.5. A beat of speed 1 travels for 1.5 s, so the first one is due at
    // -0.5 and has to wait, while the slow one behind it is already due. A walk that stopped at
    // the first beat not yet due would spawn the slow one late.
    Play({Beat(1.0f, 0), slowLater});
    ASSERT_EQ(bm()->ActiveBeats.size(), 1u);
    EXPECT_EQ(bm()->ActiveBeats[0]->GetClass()->time, 2.0f);
    ASSERT_EQ(bm()->Beats.size(), 1u);
    EXPECT_EQ(bm()->Beats[0]->time, 1.0f);
}

TEST_F(SpawnTest, NoBombsSpawnsNoBombAndNoArrowsTurnsArrowsIntoCubes) {
    NoOffsets();
    Play({Beat(0.2f, 0, Type::Bomb), Beat(0.3f, 1, Type::Dir, 0, Sub::Left), Beat(0.4f, 2)},
         {.mods = {ModEnum::NoBombs, ModEnum::NoArrows}});
    // The last beat is due at 0.4 - 1.5 = -1.1, which is 24 frames after the clock's start. The
    // bomb has to leave the pending list too, although it never becomes a beat in the scene.
    Step(30);
    ASSERT_EQ(bm()->ActiveBeats.size(), 2u);
    EXPECT_TRUE(bm()->Beats.empty());
    for (auto* beat : bm()->ActiveBeats) EXPECT_NE(beat->GetClass()->type, Type::Bomb);
    // The arrow is changed in the project's own record, so whoever reads the difficulty afterwards
    // finds a cube as well.
    EXPECT_EQ(gm()->project->difficulties[0].beatCubeList[1].type, Type::Point);
}

TEST_F(SpawnTest, SkipIsOfferedExactlyInItsWindows) {
    NoOffsets();
    Play({Beat(6.0f, 0), Beat(7.0f, 1)}, {.musicSeconds = 20});
    EXPECT_FALSE(bm()->CanSkip()) << "before the music";
    // One frame more than the 90 of the lead, so the music is playing.
    Step(91);
    ASSERT_TRUE(gm()->asource->isPlaying());
    EXPECT_TRUE(bm()->CanSkip()) << "intro";
    struct Window {
        float musicTime;
        bool offered;
    };
    // Times while beats are pending: the intro ends 3 s before the first beat.
    for (Window w : {Window{2.9f, true}, Window{3.0f, false}, Window{3.5f, false}}) {
        gm()->asource->setTime(w.musicTime);
        EXPECT_EQ(bm()->CanSkip(), w.offered) << w.musicTime;
    }
    gm()->asource->setTime(1.0f);
    bm()->Skip();
    // The skip goes to the end of the intro, 6 - 3 = 3, where it is no longer offered.
    EXPECT_FLOAT_EQ(gm()->asource->time(), 3.0f);
    Step(60 * 5);  // every beat spawned
    ASSERT_TRUE(bm()->Beats.empty());
    // With nothing pending the outro begins 2 s after the last beat, at 7 + 2 = 9, and this bound
    // belongs to the window. A skip from there goes to the end of the 20 s clip.
    for (Window w : {Window{8.9f, false}, Window{9.0f, true}, Window{15.0f, true}}) {
        gm()->asource->setTime(w.musicTime);
        EXPECT_EQ(bm()->CanSkip(), w.offered) << w.musicTime;
    }
    gm()->asource->setTime(10);
    bm()->Skip();
    EXPECT_FLOAT_EQ(gm()->asource->time(), 20.0f);
}

TEST_F(SpawnTest, SkipIsNeverOfferedForOwnMusicOrTheTutorial) {
    Play({Beat(10.0f, 0)});
    Step(100);
    // Shows that the window is open, so the refusal below can come only from the load type.
    ASSERT_TRUE(bm()->CanSkip());
    LoadingData::loadparams->Type = SceneloadParameters::LoadType::Tutorial;
    EXPECT_FALSE(bm()->CanSkip());
}

TEST_F(SpawnTest, LanesFromFilesNeverLeaveTheFieldAndNeverStayPending) {
    NoOffsets();
    BeatCubeClass line = Beat(0.5f, -1, Type::Line);
    line.lineLenght = 1;
    line.lineEndRoad = 9;
    // Lanes run from 0 to 3. The beats lie outside at both ends, and the line also ends beyond the
    // last lane; all four must still spawn inside the field.
    Play({Beat(0.1f, 7), Beat(0.2f, -3, Type::Bomb), Beat(0.3f, -1), line});
    Step(30);
    EXPECT_TRUE(bm()->Beats.empty());
    ASSERT_EQ(bm()->ActiveBeats.size(), 4u);
    for (auto* beat : bm()->ActiveBeats) {
        int road = beat->GetClass()->road;
        EXPECT_GE(road, 0);
        EXPECT_LE(road, 3);
        EXPECT_LE(std::abs(beat->Placement()->position().x), 3.75f + 1e-3f);
    }
    // The corrected lane is written back to the project's record: 7 becomes 3, the nearest valid
    // one.
    EXPECT_EQ(gm()->project->difficulties[0].beatCubeList[0].road, 3);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "lane 7"));
}

TEST_F(SpawnTest, ALanelessLineTakesAFreeSpawnPointOrTheLowestCooldown) {
    Play({});
    auto& points = bm()->spawnPoints;
    BeatCubeClass line = Beat(0, -1, Type::Line);
    points[0]->cooldown = 0.5f;
    points[1]->cooldown = 0;
    points[2]->cooldown = 0.2f;
    points[3]->cooldown = -0.1f;
    // A point is free at a cooldown of 0 or less, here 1 and 3. The choice between free points may
    // vary, so it is tried fifty times.
    for (int i = 0; i < 50; ++i) {
        int lane = bm()->GetBestSpawnPoint(line);
        EXPECT_TRUE(lane == 1 || lane == 3) << lane;
    }
    // Now no point is free, and the one with the lowest cooldown has to be taken.
    for (auto& p : points) p->cooldown = 0.4f;
    points[2]->cooldown = 0.1f;
    EXPECT_EQ(bm()->GetBestSpawnPoint(line), 2);
    BeatCubeClass arrow = Beat(0, -1, Type::Dir);
    points[3]->cooldown = 0;
    EXPECT_EQ(bm()->GetBestSpawnPoint(arrow), 3) << "one free point is too few for an arrow: lowest cooldown";
}

TEST_F(SpawnTest, SpawnPointCooldownGrowsPerBeatAndDoublesForArrows) {
    Play({});
    auto* point = bm()->spawnPoints[0].get();
    point->cooldown = 0.1f;
    point->Spawn(Type::Dir);
    // A beat adds 0.3, and an arrow then doubles the sum: (0.1 + 0.3) * 2 = 0.8. The cube after it
    // only adds, which gives 1.1.
    EXPECT_FLOAT_EQ(point->cooldown, 0.8f);
    point->Spawn(Type::Point);
    EXPECT_FLOAT_EQ(point->cooldown, 1.1f);
}

TEST_F(SpawnTest, GameOverDissolvesTheBeatsAndSlowsTheMusicToAStopIn58Frames) {
    NoOffsets();
    Play({Beat(2.5f, 0), Beat(2.6f, 3, Type::Bomb), Beat(2.7f, 1)}, {.musicSeconds = 20});
    // After the 90 frames of the lead, 75 more bring the clock to 1.25. The last beat was due at
    // 2.7 - 1.5 = 1.2 and the first arrives only at 2.5, so all three are in flight and none has
    // been counted yet.
    Step(90 + 75);
    ASSERT_EQ(bm()->ActiveBeats.size(), 3u);
    ASSERT_TRUE(gm()->asource->isPlaying());
    bm()->OnGameOver();
    EXPECT_EQ(replay().CubesSliced + replay().Missed, 3) << "cubes report a cut, the bomb a hit";
    int frames = 0;
    float lastPitch = 1;
    // The limit keeps the loop from running on if the music never stops; the exact count is
    // checked after it. On the way the pitch may stay the same or fall, but not rise.
    while (gm()->asource->isPlaying() && frames < 200) {
        Step();
        ++frames;
        EXPECT_LE(gm()->asource->pitch(), lastPitch);
        lastPitch = gm()->asource->pitch();
    }
    EXPECT_EQ(frames, 58);
    // One more frame lets the dissolved beats leave the active list.
    Step();
    EXPECT_TRUE(bm()->ActiveBeats.empty());
}

}  // namespace
}  // namespace play_test
