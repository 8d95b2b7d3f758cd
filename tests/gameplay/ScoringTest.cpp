// Scoring: the play record from the hand-over, credits and penalties, held lines, the combo bar,
// modifiers' score multipliers and the running grade.
#include <cmath>

#include "PlayFixture.h"

namespace {

using namespace play_fixture;
using Ranking::Grade;
using Type = BeatCubeClass::Type;

class ScoringTest : public PlayTest {
protected:
    // One credit ('+') or penalty ('-') per frame, each followed by the frame's combo step.
    void Play(const std::string& moves) {
        for (char move : moves) {
            if (move == '+')
                scoring->Credit();
            else
                scoring->Penalty();
            // The multiplier changes in the frame's step and not in Credit or Penalty, so a frame
            // after each move makes every change happen at the move that caused it.
            Step();
        }
    }
    void Credits(int count) { Play(std::string(count, '+')); }
};

TEST_F(ScoringTest, PlayRecordIsFilledFromTheHandOverAndTheSignedInAccount) {
    struct Case {
        const char* nick;  // nullptr: a guest
        std::string expectedNick;
    };
    for (const Case& c : {Case{"Kira", "Kira"}, Case{nullptr, ""}}) {
        SCOPED_TRACE(c.expectedNick);
        // Signs out the account of the previous case; without it the guest would still play as
        // Kira.
        GameNet::Payload::ResetForTests();
        if (c.nick) SignIn(c.nick);
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Some-Author";
        map->Name = "Song";
        map->MapperNick = "mapper";
        ProjectManagement::DifficultyInfo difficulty;
        difficulty.name = "Expert";
        difficulty.id = 3;
        difficulty.stars = 7;
        auto params =
            SceneloadParameters::AuthorMusicPreset(map, difficulty, {Mod(ModEnum::Easy), Mod(ModEnum::NoBombs)});
        BuildPlayFrom(params, 2, 10, 1.4f);

        const auto& replay = scoring->Replay;
        ASSERT_TRUE(replay.Map && replay.Map->Group);
        EXPECT_EQ(replay.Map->Group->Author, "Some-Author");
        EXPECT_EQ(replay.Map->Group->Name, "Song");
        EXPECT_EQ(replay.Map->Trackname(), "Some-Author-Song");
        EXPECT_EQ(replay.Map->Nick, "mapper");
        EXPECT_EQ(replay.DifficultyName, "Expert");
        ASSERT_TRUE(replay.Difficulty);
        EXPECT_EQ(replay.Difficulty->Id, 3);
        EXPECT_EQ(replay.Difficulty->Name, "Expert");
        EXPECT_EQ(replay.Difficulty->Stars, 7);
        EXPECT_FLOAT_EQ(replay.Difficulty->CubesSpeed, 1.4f);
        // Each modifier is one bit: 66 is 64 + 2. Easy is the 2, the bit this sum shares with the
        // 146 in the modifiers test below, and NoBombs is the 64.
        EXPECT_EQ(int(replay.Mods), 66);
        EXPECT_EQ(replay.Nick, c.expectedNick);
        EXPECT_EQ(replay.Score, 0);
        EXPECT_EQ(replay.RP, 0);
        EXPECT_EQ(replay.Missed, 0);
        EXPECT_EQ(replay.CubesSliced, 0);
        EXPECT_EQ(scoring->Loadtype, SceneloadParameters::LoadType::Author);
        // Nothing cut and nothing missed gives accuracy 0 rather than a division by zero, and so
        // the lowest grade.
        EXPECT_EQ(replay.Accuracy(), 0);
        EXPECT_EQ(ScoringManager::GetRuntimeGrade(replay.Accuracy(), replay.Missed), Grade::D);
    }
}

TEST_F(ScoringTest, ModifiersMultiplyTheScoreAndFoldTheirFlags) {
    struct Case {
        std::vector<ModSO> mods;
        float multiplier;
        int flags;
    };
    // The multipliers are multiplied with each other, not added: 1.2 * 1.5 = 1.8, and 0.5 * 0.8 *
    // 1.25 = 0.5. The flags add up as bits: 12 is 8 + 4 and 146 is 128 + 16 + 2.
    const Case cases[] = {
        {{}, 1, 0},
        {{Mod(ModEnum::NoFail, 0.5f)}, 0.5f, 1},
        {{Mod(ModEnum::Hard, 1.2f), Mod(ModEnum::DoubleTime, 1.5f)}, 1.8f, 12},
        {{Mod(ModEnum::Easy, 0.5f), Mod(ModEnum::NoArrows, 0.8f), Mod(ModEnum::OneTry, 1.25f)}, 0.5f, 146},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        BuildPlay(c.mods);
        EXPECT_FLOAT_EQ(scoring->scoreMultiplier, c.multiplier);
        EXPECT_EQ(int(scoring->Replay.Mods), c.flags);
        // At combo x1 a single cut is worth exactly the score multiplier, so the score shows the
        // factor directly.
        scoring->OnCubeHit(BeatOf(Type::Point));
        EXPECT_FLOAT_EQ(scoring->Replay.Score, c.multiplier);
        // A restart is a new record: nothing of the last play is carried over.
        scoring->OnGameStart(InGame::Models::BasicMapData{}, std::nullopt, Difficulty{},
                             SceneloadParameters::LoadType::Author, c.mods);
        EXPECT_EQ(scoring->Replay.Score, 0);
        EXPECT_FALSE(scoring->Replay.Difficulty);
    }
}

TEST_F(ScoringTest, HitsAndMissesOfEachKindOfBeat) {
    // A credit adds combo times score multiplier, 2 * 1.5 = 3, and one to the bar: 10 becomes 13
    // and 5 becomes 6. A penalty takes 7.5 from the score, five times the score multiplier, and 10
    // from the bar. Bombs turn the meaning around: hitting one is a penalty, and letting one pass
    // is a credit that counts as a cut.
    struct Case {
        const char* name;
        bool hit;
        Type type;
        float score, comboValue;
        int sliced, missed;
    };
    // From score 10, bar 5, combo multiplier 2, score multiplier 1.5.
    const Case cases[] = {
        {"cut cube", true, Type::Point, 13, 6, 1, 0},        {"cut arrow", true, Type::Dir, 13, 6, 1, 0},
        {"hit bomb", true, Type::Bomb, 2.5f, -5, 0, 1},      {"passed cube", false, Type::Point, 2.5f, -5, 0, 1},
        {"passed arrow", false, Type::Dir, 2.5f, -5, 0, 1},  {"passed line", false, Type::Line, 2.5f, -5, 0, 1},
        {"bomb left alone", false, Type::Bomb, 13, 6, 1, 0},
    };
    BuildPlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls change these fields, so each case sets them anew. No frame runs in between,
        // which is why the bar can be seen at -5 before a combo step has dealt with it.
        scoring->Replay.Score = 10;
        scoring->Replay.CubesSliced = 0;
        scoring->Replay.Missed = 0;
        scoring->comboValue = 5;
        scoring->comboMultiplier = 2;
        scoring->scoreMultiplier = 1.5f;
        if (c.hit)
            scoring->OnCubeHit(BeatOf(c.type));
        else
            scoring->OnCubeMiss(BeatOf(c.type));
        EXPECT_FLOAT_EQ(scoring->Replay.Score, c.score);
        EXPECT_FLOAT_EQ(scoring->comboValue, c.comboValue);
        EXPECT_EQ(scoring->Replay.CubesSliced, c.sliced);
        EXPECT_EQ(scoring->Replay.Missed, c.missed);
    }
}

TEST_F(ScoringTest, BeatsArriveAsObjectsOrPointers) {
    // However the coordinator holds a beat object, its record decides whether it is a bomb.
    struct PointerRecordBeat {
        std::shared_ptr<BeatCubeClass> cls;
        std::shared_ptr<BeatCubeClass> GetClass() const { return cls; }
    };
    BuildPlay();
    StandInBeat bomb = BeatOf(Type::Bomb);
    // The three calls pass a plain pointer, an object whose record is held by a shared pointer,
    // and a shared pointer to the beat. The bomb hit and the passed line are penalties and the
    // passed bomb is a credit, hence 1 cut and 2 missed.
    scoring->OnCubeHit(&bomb);
    scoring->OnCubeMiss(PointerRecordBeat{std::make_shared<BeatCubeClass>(1.0f, 0, Type::Bomb)});
    scoring->OnCubeMiss(std::make_shared<StandInBeat>(BeatOf(Type::Line)));
    EXPECT_EQ(scoring->Replay.CubesSliced, 1);
    EXPECT_EQ(scoring->Replay.Missed, 2);
}

TEST_F(ScoringTest, AMissNeverTakesTheScoreBelowZero) {
    BuildPlay();
    // The penalty is larger than 3 even with both multipliers at 1, so the score is held at zero.
    scoring->Replay.Score = 3;
    scoring->OnCubeMiss(BeatOf(Type::Point));
    EXPECT_EQ(scoring->Replay.Score, 0);
    EXPECT_EQ(scoring->Replay.Missed, 1);
}

TEST_F(ScoringTest, HeldLinesScoreByTimeAndCountWhenCompleted) {
    BuildPlay({Mod(ModEnum::Hard, 1.5f)});
    // Sets the length of the frame that OnLineHold pays for: 0.02 s * combo 4 * modifier 1.5 * 2.4
    // a second = 0.288.
    Step(1, 0.02);
    scoring->comboMultiplier = 4;
    scoring->OnLineHold();
    EXPECT_NEAR(scoring->Replay.Score, 0.02 * 4 * 1.5 * 2.4, 1e-5);
    float held = scoring->Replay.Score;
    float bar = scoring->comboValue;
    // The score has already been paid while holding. Completing the line adds only the cut and one
    // step of the bar.
    scoring->OnLineHit();
    EXPECT_FLOAT_EQ(scoring->Replay.Score, held);
    EXPECT_EQ(scoring->Replay.CubesSliced, 1);
    EXPECT_FLOAT_EQ(scoring->comboValue, bar + 1);
}

// A full bar doubles the multiplier up to 16 and starts again at 2. The step up also sets the bar
// size to eight times the new multiplier: 16 at x2, 32 at x4, 64 at x8. A step down halves the
// multiplier but leaves the size as it is. Animations count the steps up only, and maxCombo keeps
// the highest multiplier reached.
TEST_F(ScoringTest, ComboSteps) {
    struct Expect {
        float multiplier, bar, barSize, maxCombo;
        int animations;
    };
    auto check = [&](const Expect& e) {
        EXPECT_FLOAT_EQ(scoring->comboMultiplier, e.multiplier);
        EXPECT_FLOAT_EQ(scoring->comboValue, e.bar);
        EXPECT_FLOAT_EQ(scoring->comboValueMax, e.barSize);
        EXPECT_FLOAT_EQ(scoring->maxCombo, e.maxCombo);
        EXPECT_EQ(gm->animations, e.animations);
    };
    BuildPlay();
    Credits(15);
    check({1, 15, 16, 1, 0});
    Credits(1);
    check({2, 2, 16, 2, 1});
    // The bar starts at 2 after a step, so 14 credits fill the 16. In the same way 30 fill the 32
    // and 62 fill the 64 further down.
    Credits(14);
    check({4, 2, 32, 4, 2});
    Play("-");  // the bar empties: one step down, five short of full
    check({2, 27, 32, 4, 2});
    Credits(5);
    check({4, 2, 32, 4, 3});
    Credits(30);
    check({8, 2, 64, 8, 4});
    Credits(62);
    check({16, 2, 128, 16, 5});
    // x16 is the top: the bar runs on past its size, 2 + 500 = 502, without another step or
    // animation.
    Credits(500);
    check({16, 502, 128, 16, 5});

    // At multiplier 1 an empty bar stays at 0.
    BuildPlay();
    Play("--+");
    check({1, 1, 16, 1, 0});
    // From x2 (bar size 16) down to x1 with the bar at 11, and back with five credits.
    Credits(15);
    check({2, 2, 16, 2, 1});
    // The penalty takes the bar from 2 to -8. Being below zero it drops to x1 and stands at 16 - 5
    // = 11, so five credits are enough to come back.
    Play("-");
    check({1, 11, 16, 2, 1});
    Credits(5);
    check({2, 2, 16, 2, 2});
}

TEST_F(ScoringTest, TheComboRestsWhilePausedAndStaysEmptyWhileDead) {
    BuildPlay();
    gm->paused = true;
    // Twenty credits overfill the bar of 16, yet the paused frames don't step the multiplier. The
    // first frame after the pause does.
    for (int i = 0; i < 20; ++i) scoring->Credit();
    Step(3);
    EXPECT_FLOAT_EQ(scoring->comboMultiplier, 1);
    EXPECT_FLOAT_EQ(scoring->comboValue, 20);
    gm->paused = false;
    Step();
    EXPECT_FLOAT_EQ(scoring->comboMultiplier, 2);

    hp->SetHP(0);
    // Death comes with a miss at 0 HP, so the miss has to follow SetHP.
    hp->OnMiss();
    ASSERT_FALSE(hp->isAlive);
    // Alive, forty credits would lift the multiplier well beyond 1. Dead, it falls to 1 and the
    // bar stays empty, but the best combo of the run is kept.
    Credits(40);
    EXPECT_FLOAT_EQ(scoring->comboMultiplier, 1);
    EXPECT_FLOAT_EQ(scoring->comboValue, 0);
    EXPECT_FLOAT_EQ(scoring->maxCombo, 2);
}

TEST_F(ScoringTest, RunningGradeAtItsBoundaries) {
    struct Case {
        float accuracy;
        int misses;
        Grade grade;
    };
    // nextafter gives the largest float below a bound, which shows that the bounds themselves
    // belong to the better grade. S also allows at most two misses: at 0.96 the third makes it an
    // A. For A the misses no longer matter, as 0.93 with nine shows.
    const Case cases[] = {
        {1.0f, 0, Grade::SS},
        {0.999f, 0, Grade::S},
        {0.96f, 2, Grade::S},
        {0.96f, 3, Grade::A},
        {std::nextafter(0.96f, 0.0f), 0, Grade::A},
        {0.93f, 9, Grade::A},
        {std::nextafter(0.93f, 0.0f), 0, Grade::B},
        {0.7f, 0, Grade::B},
        {std::nextafter(0.7f, 0.0f), 0, Grade::C},
        {0.5f, 0, Grade::C},
        {std::nextafter(0.5f, 0.0f), 0, Grade::D},
        {0.0f, 0, Grade::D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accuracy << " with " << c.misses << " misses");
        EXPECT_EQ(ScoringManager::GetRuntimeGrade(c.accuracy, c.misses), c.grade);
    }
}

TEST_F(ScoringTest, GradeOfARecordedPlay) {
    struct Case {
        int sliced, missed;
        Grade grade;
    };
    // The counts are chosen to land on the bounds: 24 of 25 and 72 of 75 are both 0.96, but three
    // misses turn the second into an A. 93 of 100 is 0.93, 7 of 10 is 0.7 and 1 of 2 is 0.5. An
    // empty record has accuracy 0 and gets D.
    const Case cases[] = {{10, 0, Grade::SS}, {24, 1, Grade::S}, {72, 3, Grade::A}, {93, 7, Grade::A},
                          {7, 3, Grade::B},   {1, 1, Grade::C},  {0, 0, Grade::D}};
    BuildPlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sliced << " cut, " << c.missed << " missed");
        scoring->Replay.CubesSliced = c.sliced;
        scoring->Replay.Missed = c.missed;
        EXPECT_EQ(ScoringManager::GetRuntimeGrade(scoring->Replay.Accuracy(), scoring->Replay.Missed), c.grade);
    }
}

}  // namespace
