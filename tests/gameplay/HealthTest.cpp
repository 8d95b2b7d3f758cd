// Health: what cuts, passes and bombs do to it under each modifier, death alone and in a lobby
// game, the health bar and the colour warning.
#include "PlayFixture.h"

namespace {

using namespace play_fixture;

// Drives the health manager through the coordinator's beat events or by setting health directly,
// then steps frames and compares health, life state, windows, bar and colour filter with worked
// values. BuildPlay makes the playing objects with the given modifiers and, where passed, the
// credit and penalty amounts. Sign-in and the running lobby id are set before it, because the
// objects are expected to reflect them straight after the build. Events are raised at once, and
// the Step that follows gives the display a frame to catch up before it is checked.
class HealthTest : public PlayTest {
protected:
    // Raises the coordinator's beat events: 'c' cube cut, 'l' line completed, 'm' cube passed,
    // 'b' bomb hit, 'a' bomb left alone.
    void Events(const std::string& events) {
        for (char e : events) {
            // A letter without a case raises nothing and reports nothing, so a typing slip in an
            // event string shows up only as a wrong health value.
            switch (e) {
                case 'c':
                    gm->OnCubeSlice.Invoke();
                    break;
                case 'l':
                    gm->OnLineSlice.Invoke();
                    break;
                case 'm':
                    gm->OnCubeMiss.Invoke();
                    break;
                case 'b':
                    gm->OnBombSlice.Invoke();
                    break;
                case 'a':
                    gm->OnBombMiss.Invoke();
                    break;
            }
        }
    }
};

TEST_F(HealthTest, BeatEventsAndModifiersChangeHealth) {
    struct Case {
        const char* name;
        std::vector<ModEnum> mods;
        // Set after the build, so a row can begin near a limit without events leading up to it.
        float startHP;
        std::string events;
        // Health after the whole string, clamped at each event and not just at the end: NoFail
        // with "mc" goes from 10 to 0 and then to 4, where a late clamp would give 10 - 20 + 4 =
        // -6 and so 0.
        float hp;
        bool alive;
        // Counts the calls, so "mcccm" from 20 also proves that a pass after death does not end
        // the game a second time.
        int gameOvers;
    };
    // Scene values: 4 per credit, 20 per penalty.
    const Case cases[] = {
        {"cut cube heals", {}, 50, "c", 54, true, 0},
        {"completed line heals", {}, 50, "l", 54, true, 0},
        {"bomb left alone heals", {}, 50, "a", 54, true, 0},
        {"passed beat hurts", {}, 50, "m", 30, true, 0},
        {"hit bomb hurts", {}, 50, "b", 30, true, 0},
        {"never above 100", {}, 99, "cccccc", 100, true, 0},
        {"Easy", {ModEnum::Easy}, 50, "cm", 40, true, 0},
        {"Hard", {ModEnum::Hard}, 50, "cm", 28, true, 0},
        {"Easy and Hard act as Easy", {ModEnum::Hard, ModEnum::Easy}, 50, "cm", 40, true, 0},
        {"death at 0", {}, 40, "mm", 0, false, 1},
        {"dead: nothing heals or hurts", {}, 20, "mcccm", 0, false, 1},
        {"OneTry: a pass kills at full health", {ModEnum::OneTry}, 100, "m", 0, false, 1},
        {"OneTry: a hit bomb kills", {ModEnum::OneTry}, 100, "cb", 0, false, 1},
        {"OneTry: cuts and bombs left alone are fine", {ModEnum::OneTry}, 90, "ca", 98, true, 0},
        {"NoFail: 0 health without death", {ModEnum::NoFail}, 30, "mmm", 0, true, 0},
        {"NoFail: heals again from 0", {ModEnum::NoFail}, 10, "mc", 4, true, 0},
        {"NoFail with OneTry", {ModEnum::NoFail, ModEnum::OneTry}, 100, "m", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ModSO> mods;
        for (ModEnum flag : c.mods) mods.push_back(Mod(flag));
        // Builds anew for each row, so a death or a modifier from one row does not decide the
        // next.
        BuildPlay(mods, 4, 20);
        hp->SetHP(c.startHP);
        Events(c.events);
        Step();
        EXPECT_FLOAT_EQ(hp->HP(), c.hp);
        EXPECT_EQ(hp->isAlive, c.alive);
        EXPECT_EQ(bm->gameOvers, c.gameOvers);
        // Alone, the game-over window is shown exactly while dead.
        EXPECT_EQ(gameOverWindow->activeSelf(), !c.alive);
        // No lobby is running here, so even the rows that end in death must send no alive report.
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(HealthTest, ModifierFlagsAndFactorsAreTakenFromThePlayRecordAtStart) {
    BuildPlay({Mod(ModEnum::NoFail), Mod(ModEnum::Hard), Mod(ModEnum::OneTry)}, 4, 20);
    EXPECT_TRUE(hp->IsNoFail);
    EXPECT_FALSE(hp->IsEasy);
    EXPECT_TRUE(hp->IsHard);
    EXPECT_TRUE(hp->IsInstantDeath);
    EXPECT_FALSE(hp->IsMultiplayer);
    // Hard scales the credit by 0.75 and the penalty by 1.25: 4 becomes 3 and 20 becomes 25.
    // NoFail and OneTry leave both amounts alone.
    EXPECT_FLOAT_EQ(hp->rewardHP, 3);
    EXPECT_FLOAT_EQ(hp->punishHP, 25);
}

TEST_F(HealthTest, ALobbyPlayerDiesBehindTheOverlayAndComesBackAt40) {
    SignIn("Kira");
    // Has to come before BuildPlay, since IsMultiplayer is expected to be true as soon as the
    // build is done.
    InGame::Game::LobbyGame::SetRunningLobbyId(7);
    BuildPlay({}, 4, 20);
    ASSERT_TRUE(hp->IsMultiplayer);
    hp->SetHP(10);
    Events("m");
    Step();
    EXPECT_FALSE(hp->isAlive);
    // A lobby death bypasses the game over: the overlay covers the play and the beats go on
    // counting.
    EXPECT_EQ(bm->gameOvers, 0);
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(overlay->alpha, 1);
    EXPECT_FALSE(gameOverWindow->activeSelf());
    Events("m");  // dead: no second report
    Events("ccccc");
    Step();
    // Cuts still heal a dead lobby player: 0 + 5 × 4 = 20, where the overlay is still opaque.
    EXPECT_FLOAT_EQ(hp->HP(), 20);
    EXPECT_FLOAT_EQ(overlay->alpha, 1);
    Events("cc");
    Step();
    // Two more cuts make 28, and the overlay has thinned in proportion to the 12 points missing to
    // 40: 12 / 20 = 0.6.
    EXPECT_FLOAT_EQ(overlay->alpha, 0.6f);
    EXPECT_FALSE(hp->isAlive);
    // Three cuts add 12 to 28 and reach exactly 40, which is already enough to revive.
    Events("ccc");
    Step();
    EXPECT_TRUE(hp->isAlive);
    EXPECT_FALSE(overlay->gameObject()->activeSelf());
    Step(3);
    // One report for the death and one for the revival. It is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].lobbyId, 7);
    EXPECT_EQ(reports[0].nick, "Kira");
    EXPECT_FALSE(reports[0].alive);
    EXPECT_TRUE(reports[1].alive);
    // Alive again, it can die again.
    hp->SetHP(5);
    Events("m");
    Step();
    EXPECT_FALSE(hp->isAlive);
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(HealthTest, TheBarShowsTheNickAndFollowsTheHealth) {
    struct Case {
        const char* nick;
        std::string shown;
    };
    for (const Case& c : {Case{nullptr, "Player"}, Case{"Kira", "Kira"}}) {
        SCOPED_TRACE(c.shown);
        // Drops the account, so the row without a nick really shows the fallback name.
        GameNet::Payload::ResetForTests();
        if (c.nick) SignIn(c.nick);
        BuildPlay();
        EXPECT_EQ(nickText->text(), "<b>" + c.shown + "</b> <color=#888>100/100</color>");
        EXPECT_FLOAT_EQ(bar->smoothHP, 100);
        EXPECT_FLOAT_EQ(slider->maxValue(), 100);
        EXPECT_FLOAT_EQ(slider->value(), 100);
        EXPECT_EQ(lowZone->anchorMin(), engine::Vector2(0, 0));
        // The zone covers the left 40 percent of the bar, from 0 to 40 health.
        EXPECT_EQ(lowZone->anchorMax(), engine::Vector2(0.4f, 1));
        EXPECT_EQ(lowZone->sizeDelta(), engine::Vector2(0, 0));
    }
    // Continues with the objects of the loop's last row, signed in as Kira at 100 health.
    hp->SetHP(90);
    Step();
    // One frame covers a tenth of the gap: 100 - 0.1 × 10 = 99.
    EXPECT_FLOAT_EQ(bar->smoothHP, 99);  // close: follows slowly
    hp->SetHP(37.2f);
    Step();
    // The number is rounded up, so 37.2 reads 38.
    EXPECT_EQ(nickText->text(), "<b>Kira</b> <color=#888>38/100</color>");
    EXPECT_EQ(engine::Color32(filling->color), bar->lowColor);
    EXPECT_EQ(engine::Color32(tip->color), bar->lowColor);
    hp->SetHP(0);
    Step();
    EXPECT_FLOAT_EQ(bar->smoothHP, 0);  // far: jumps
    hp->SetHP(41);
    Step();
    EXPECT_EQ(engine::Color32(filling->color), bar->highColor);
}

TEST_F(HealthTest, TheColourWarningFadesInAsHealthDrops) {
    struct Case {
        float hp;
        float fraction;  // of the warning colour
    };
    // The fraction is (40 - health) / 30, held between 0 and 1: 25 gives 15 / 30 = 0.5 and 16
    // gives 24 / 30 = 0.8.
    const Case cases[] = {{100, 0}, {40.5f, 0}, {40, 0}, {25, 0.5f}, {16, 0.8f}, {10, 1}, {3, 1}};
    BuildPlay();
    locker->colorFilterStartHP = 40;
    locker->colorFilterEndHP = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        hp->SetHP(c.hp);
        Step();
        engine::Color expected = c.fraction == 0 ? engine::Color{0, 0, 0, 0} : locker->maxColor * c.fraction;
        EXPECT_NEAR(colorFilter->color.r, expected.r, 1e-5);
        EXPECT_NEAR(colorFilter->color.a, expected.a, 1e-5);
    }
    hp->SetHP(0);
    // A miss at 0 health brings the death, whose own locker colour then replaces the faded
    // warning.
    hp->OnMiss();
    Step();
    EXPECT_EQ(colorFilter->color, locker->gameOverLockerColor);
}

TEST_F(HealthTest, NoFailNeverShowsTheWarning) {
    BuildPlay({Mod(ModEnum::NoFail)}, 4, 20);
    engine::Color before = colorFilter->color;
    for (float health : {30.0f, 15.0f, 0.0f}) {
        hp->SetHP(health);
        // The passes drive health down to 0 as well, so the colour is checked both at low health
        // and at none.
        Events("m");
        Step();
        EXPECT_EQ(colorFilter->color, before);
    }
    EXPECT_TRUE(hp->isAlive);
    EXPECT_FALSE(gameOverWindow->activeSelf());
}

}  // namespace
