/*
 * Plays short maps with a skill equipped and checks what a miss spends and what the skill then
 * does to the music, the beats and the record. A test first puts the skill and its charges into
 * the preferences, then builds the scene, and an idle bot lets beats pass until a miss sets the
 * skill off; some tests call the time travel directly. Charges are checked in memory or, to prove
 * that they were saved, read again from disk. The remaining tests use the same scene for the skip
 * button, the rating of a track and the bar of chosen modifiers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "PlaySceneFixture.h"
#include "gameplay/PlayHooks.h"
#include "maps/AdvancedSaveManager.h"

using namespace play_test;
using engine::Vector3;
using InGame::Game::Beats::IBeat;

namespace {

// Values of skillSelected, and at the same time positions in the list of skills.
constexpr int kTimeTravel = 0, kExplosion = 1;

class SkillsTest : public PlayTest {
protected:
    static void Equip(int skill, int charges) {
        Prefs& prefs = AdvancedSaveManager::prefs();
        prefs.skillSelected = skill;
        // An index outside the list, such as -1 or 7, is still selected but has no charges to set.
        // The size is cast to int because -1 compared with an unsigned size would become a huge
        // number.
        if (skill >= 0 && skill < static_cast<int>(prefs.skills.size()))
            prefs.skills[static_cast<std::size_t>(skill)].count = charges;
    }
    // The charges of a skill as the prefs file on disk holds them.
    static int StoredCharges(int skill) {
        // Throws away the preferences in memory, so the next access loads the file. Changes that
        // were not saved are lost with it, and references taken earlier must not be used any more.
        AdvancedSaveManager::ResetForTests();
        return AdvancedSaveManager::prefs().skills[static_cast<std::size_t>(skill)].count;
    }
    std::string CountText() const {
        // The counter is found by its place, the third child of the skill image, so reordering
        // those children in the scene breaks this.
        return gm()
            ->skillImg->transform()
            ->GetChild(2)
            ->gameObject()
            ->GetComponentInChildren<engine::ui::Text>()
            ->text();
    }
    // Frames until the condition holds; false at the limit.
    bool FramesUntil(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        // Asked once more, so that a condition met by the very last frame still counts.
        return done();
    }
    // A beat every second from `first` on, none cut.
    void PlayMissing(int beats = 12, float first = 1) {
        std::vector<BeatCubeClass> list;
        // The lanes go round 0, 1, 2, 3.
        for (int i = 0; i < beats; ++i) list.push_back(Beat(first + i, i % 4));
        bot.mode = PlayBot::Mode::Idle;
        Play(list, {.musicSeconds = 40});
    }
};

TEST_F(SkillsTest, TimeTravelSpendsAChargeWindsBackTwoSecondsAndStopsAndReversesTheBeats) {
    NoOffsets();
    Equip(kTimeTravel, 3);
    // With the first beat at 4 s the miss comes late enough for the full two seconds back; nearer
    // to the start the jump would be cut short at 0.
    PlayMissing(12, 4);
    EXPECT_EQ(CountText(), "x3");
    ASSERT_TRUE(FramesUntil([&] { return gm()->timeTraveling(); }));
    // The charge is stored before anything moves.
    EXPECT_EQ(StoredCharges(kTimeTravel), 2);
    EXPECT_EQ(CountText(), "x2");
    EXPECT_TRUE(gm()->timeTravelPanel->activeSelf());
    float start = gm()->asource->time();
    EXPECT_FALSE(gm()->asource->isPlaying());

    // The beats in flight stand for half a second, then come back towards the far end.
    std::vector<std::pair<IBeat*, float>> cubes;
    for (IBeat* b : bm()->ActiveBeats) cubes.emplace_back(b, b->Placement()->position().z);
    ASSERT_FALSE(cubes.empty());
    // Twenty frames are a third of a second, inside the half second of standing still. Twenty more
    // make two thirds, by which time the beats must have moved back by more than one unit.
    Frames(20);
    for (auto [b, z] : cubes) EXPECT_FLOAT_EQ(b->Placement()->position().z, z);
    Frames(20);
    for (auto [b, z] : cubes) EXPECT_GT(b->Placement()->position().z, z + 1);

    float lowest = start, lowestClock = bm()->virtualTime;
    // The lowest values are collected on the way, because the music and the clock may already have
    // moved on again by the time the travel is over.
    while (gm()->timeTraveling()) {
        lowest = std::min(lowest, gm()->asource->time());
        lowestClock = std::min(lowestClock, bm()->virtualTime);
        Frames(1);
    }
    EXPECT_NEAR(lowest, start - 2, 1e-3);
    EXPECT_NEAR(lowestClock, start - 2, 1e-3) << "the beat clock goes back with the music";
    EXPECT_TRUE(gm()->asource->isPlaying());
    EXPECT_FALSE(gm()->timeTravelPanel->activeSelf());
    for (IBeat* b : bm()->ActiveBeats) EXPECT_FLOAT_EQ(b->SpeedMultiplier(), 1);
}

TEST_F(SkillsTest, TimeTravelEarlyInATrackWindsBackOnlyToTheStart) {
    Equip(kTimeTravel, 1);
    // The only beat is far away at 30 s, so no miss sets off a travel of its own.
    Play({Beat(30, 0)}, {.musicSeconds = 40});
    Frames(60 * 2);
    // 1.2 - 2 would be -0.8, so the way back has to end at 0.
    gm()->asource->setTime(1.2f);
    gm()->TimeTravel();
    float lowest = 10;
    while (gm()->timeTraveling()) {
        lowest = std::min(lowest, gm()->asource->time());
        Frames(1);
    }
    EXPECT_FLOAT_EQ(lowest, 0);
    EXPECT_EQ(AdvancedSaveManager::prefs().skills[kTimeTravel].count, 0);
}

TEST_F(SkillsTest, APauseDuringTimeTravelDoesNotStartTheMusicEarly) {
    Equip(kTimeTravel, 1);
    Play({Beat(30, 0)}, {.musicSeconds = 40});
    Frames(60 * 6);
    gm()->TimeTravel();
    Frames(10);
    gm()->Pause();
    Frames(10);
    gm()->Unpause();
    Frames(5);
    // Leaving the pause normally lets the music go on. Here the travel is still under way, so the
    // music has to wait for its end.
    EXPECT_TRUE(gm()->timeTraveling());
    EXPECT_FALSE(gm()->asource->isPlaying());
    ASSERT_TRUE(FramesUntil([&] { return !gm()->timeTraveling(); }));
    EXPECT_TRUE(gm()->asource->isPlaying());
}

TEST_F(SkillsTest, EveryMissUsesOneChargeUntilNoneIsLeft) {
    NoOffsets();
    Equip(kTimeTravel, 3);
    PlayMissing(14);
    int travels = 0;
    bool was = false;
    for (int i = 0; i < 60 * 30; ++i) {
        Frames(1);
        // Counts only the frame in which a travel begins, since timeTraveling() stays true for
        // many frames.
        if (gm()->timeTraveling() && !was) ++travels;
        was = gm()->timeTraveling();
    }
    EXPECT_EQ(travels, 3);
    // Three misses spent the charges, and at least one more came with none left and could not
    // start a travel.
    EXPECT_GE(replay().Missed, 4);
    EXPECT_EQ(AdvancedSaveManager::prefs().skills[kTimeTravel].count, 0);
    EXPECT_EQ(StoredCharges(kTimeTravel), 0);
}

TEST_F(SkillsTest, ExplosionCutsEveryBeatInFlightAfterStoringTheCharge) {
    NoOffsets();
    Equip(kExplosion, 2);
    std::vector<BeatCubeClass> beats = {Beat(1.0f, 0)};
    // These four follow the first beat by 1.0 to 1.3 s, so they are already in flight when it is
    // missed.
    for (int i = 0; i < 4; ++i) beats.push_back(Beat(2.0f + 0.1f * i, i));
    bot.mode = PlayBot::Mode::Idle;
    Play(beats, {.musicSeconds = 20});
    ASSERT_TRUE(FramesUntil([&] { return replay().Missed > 0; }));
    EXPECT_EQ(replay().Missed, 1);
    // The four beats behind the missed one went as cut.
    EXPECT_EQ(replay().CubesSliced, 4);
    EXPECT_EQ(StoredCharges(kExplosion), 1);
}

TEST_F(SkillsTest, NoSkillOrAnUnknownOneShowsNothingAndUsesNothing) {
    NoOffsets();
    for (int selected : {-1, 7}) {
        SCOPED_TRACE(selected);
        Equip(selected, 0);
        // Every skill gets charges, so a wrong use of any of them would show in its count. Equip
        // has set none for these two selections.
        for (Skill& s : AdvancedSaveManager::prefs().skills) s.count = 5;
        PlayMissing(3);
        EXPECT_FALSE(gm()->skillImg->activeSelf());
        Frames(60 * 6);
        EXPECT_GE(replay().Missed, 2);
        EXPECT_FALSE(gm()->timeTraveling());
        for (const Skill& s : AdvancedSaveManager::prefs().skills) EXPECT_EQ(s.count, 5);
    }
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "game", "equipped skill 7"));
}

TEST_F(SkillsTest, TheSkipButtonClicksAndJumpsToTheFirstBeat) {
    Play({Beat(10.0f, 0)});
    Frames(100);
    gm()->OnSkipBtnClick();
    // The skip lands 3 s before the first beat: 10 - 3 = 7.
    EXPECT_FLOAT_EQ(gm()->asource->time(), 7.0f);
    Frames(1);
    std::vector<float> out(512);
    gm()->audioManager->uisource->GetOutputData(out, 0);
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.01f) << "the key sound";
}

TEST_F(SkillsTest, ATrackIsRatedOnceAndTheStatisticGoesOutOnce) {
    std::vector<std::tuple<std::string, std::string, int, std::string>> sent;
    // Takes the place of the real sending, so every statistic ends up in the local list and can be
    // counted.
    InGame::Game::PlayHooks::sendStatistic = [&](const std::string& track, const std::string& nick, int id,
                                                 const std::string& key) { sent.emplace_back(track, nick, id, key); };
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.id = 4;
    d.beatCubeList = {Beat(20, 0)};
    project->difficulties.push_back(d);
    project->creatorNick = "mapper";
    // 44100 * 30 samples at 44100 a second are 30 s of mono music, long enough for the beat at 20
    // s.
    PlayProject(project, engine::AudioClip::Create("music", 44100 * 30, 1, 44100), {.difficultyId = 4});
    engine::GameObject* like = gm()->likeBtn.get();
    engine::GameObject* dislike = gm()->dislikeBtn.get();
    ASSERT_EQ(like->name, "LikeBtn");
    auto images = [](engine::GameObject* button) { return button->GetComponentsInChildren<engine::ui::Image>(true); };
    gm()->OnRateTrackBtnClicked(like);
    // The rating is stored under the name with spaces around the dash, while the statistic carries
    // it without them. Changing either form would lose the stored ratings or alter what is sent.
    EXPECT_EQ(AdvancedSaveManager::prefs().GetRateState("Artist - Song"), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_tuple(std::string("Artist-Song"), std::string("mapper"), 4, std::string("Like")));
    EXPECT_EQ(engine::Color32(images(like)[0]->color), engine::Color32(0, 145, 0, 255));
    EXPECT_EQ(engine::Color32(images(like)[1]->color), engine::Color32(0, 145, 0, 255));
    EXPECT_EQ(engine::Color32(images(dislike)[0]->color), engine::Color32(34, 0, 0, 255));
    // A second press, of either button, changes nothing.
    gm()->OnRateTrackBtnClicked(dislike);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(AdvancedSaveManager::prefs().GetRateState("Artist - Song"), 1);

    // A later play of the same track: the stored state colours the buttons, and presses stay void.
    AdvancedSaveManager::ResetForTests();
    EXPECT_EQ(AdvancedSaveManager::prefs().GetRateState("Artist - Song"), 1) << "saved with the press";
    PlayProject(project, engine::AudioClip::Create("music", 44100 * 30, 1, 44100), {.difficultyId = 4});
    // This is a new scene with new buttons, so they are fetched from gm() again; the pointers from
    // the first play belong to the old scene.
    gm()->RateBtnUpdate();
    EXPECT_EQ(engine::Color32(images(gm()->dislikeBtn.get())[1]->color), engine::Color32(34, 0, 0, 255));
    gm()->OnRateTrackBtnClicked(gm()->dislikeBtn.get());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(AdvancedSaveManager::prefs().GetRateState("Artist - Song"), 1);
}

TEST_F(SkillsTest, ADislikeColoursTheOtherWay) {
    Play({Beat(20, 0)});
    gm()->OnRateTrackBtnClicked(gm()->dislikeBtn.get());
    // A like is stored as 1, a dislike as -1.
    EXPECT_EQ(AdvancedSaveManager::prefs().GetRateState("Artist - Song"), -1);
    auto first = [](engine::GameObject* b) { return engine::Color32(b->GetComponent<engine::ui::Image>()->color); };
    EXPECT_EQ(first(gm()->likeBtn.get()), engine::Color32(0, 34, 0, 255));
    EXPECT_EQ(first(gm()->dislikeBtn.get()), engine::Color32(145, 0, 0, 255));
}

TEST_F(SkillsTest, TheModifiersBarShowsTheChosenPillsInOrder) {
    Play({Beat(20, 0)}, {.mods = {ModEnum::Hard, ModEnum::NoBombs}});
    engine::Transform* content = gm()->modsBar->content.get();
    // Child 0 is an inactive entry that stays in the list, so two modifiers make three children
    // and the pills begin at index 1. Without modifiers it is the only one left.
    ASSERT_EQ(content->childCount(), 3);
    EXPECT_FALSE(content->GetChild(0)->gameObject()->activeSelf());
    auto name = [&](int i) {
        return content->GetChild(i)->gameObject()->GetComponent<InGame::Game::Mods::ModsBarItem>()->nameText->text();
    };
    EXPECT_EQ(name(1), "HR");
    EXPECT_EQ(name(2), "NB");
    EXPECT_EQ(content->GetChild(1)->gameObject()->GetComponent<engine::ui::Image>()->color,
              Mod(ModEnum::Hard).modPillowColor);
    Play({Beat(20, 0)});
    EXPECT_EQ(gm()->modsBar->content->childCount(), 1);
}

}  // namespace
