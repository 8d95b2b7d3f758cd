/*
 * Checks the modifier menu at two levels. ModsUITest puts bare buttons under a ModsUI by hand, so
 * a test picks its own factors, flags and partners and clicks the items directly. ModsScreenTest
 * builds the whole screen from the shop database and goes through taps on the canvas. In both, a
 * click changes an item's isSelected, and the results are read back from the selectedMods list,
 * the flags derived from it, and the texts and marks drawn. Tests that need a choice made
 * beforehand write selectedMods before they open the screen, because opening carries that list
 * over to the buttons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "menu/mods/ModsScreen.h"
#include "menu/mods/ModsUI.h"

using namespace engine;
using namespace engine::ui;
using namespace InGame::Menu::Mods;

namespace {

// The names come from the flag's number, so flag 4 gives "Mod4" and "M4", and modifiers with
// different flags also get different object names on the screen.
ModSO MakeMod(ModEnum flag, float score, float rp, bool blocked = false) {
    ModSO m;
    m.name = "Mod" + std::to_string(static_cast<int>(flag));
    m.shortname = "M" + std::to_string(static_cast<int>(flag));
    m.modEnum = flag;
    m.scoreMultiplier = score;
    m.rpMultiplier = rp;
    m.blockInMultiplayer = blocked;
    m.modPillowColor = Color(0.2f, 0.4f, 0.6f, 1);
    return m;
}

class ModsUITest : public testing_support::EngineTest {
protected:
    // A screen with one bare button per modifier.
    ModsUI* Screen(const std::vector<ModSO>& mods) {
        // The buttons are pushed in the order of mods, so modsButtons[i] belongs to mods[i], which
        // the tests below rely on. Items get no partner and the screen gets no locker here; a test
        // that needs one sets it afterwards.
        GameObject* o = CreateUiObject("Mods", nullptr);
        auto* ui = o->AddComponent<ModsUI>();
        for (const ModSO& mod : mods) {
            GameObject* b = CreateUiObject(mod.shortname, o->transform());
            auto* item = b->AddComponent<ModUIItem>();
            item->ui = ui;
            item->mod = mod;
            item->button = b->AddComponent<Button>();
            item->checkmark = CreateUiObject("Check", b->transform());
            item->iconImage = CreateUiObject("Icon", b->transform())->AddComponent<Image>();
            ui->modsButtons.push_back(item);
        }
        ui->scoreBonusText = CreateUiObject("Score", o->transform())->AddComponent<Text>();
        ui->rpBonusText = CreateUiObject("Rp", o->transform())->AddComponent<Text>();
        return ui;
    }
};

// The displayed factor is the product of the chosen ones, rounded to hundredths, with at least one
// decimal kept. So 1.2 x 1.2 x 1.6 = 2.304 shows as "2.3", and 0.5 x 2 shows as "1.0". The tie
// case uses 0.5 x 0.25 = 0.125 and 0.5 x 0.75 = 0.375, which binary floats hold exactly, so they
// are real ties: the first goes down to 0.12, the second up to 0.38.
TEST_F(ModsUITest, MultiplierTextsOfCombinations) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> chosen;  // score and rp factors
        const char* score;
        const char* rp;
    };
    const Case cases[] = {
        {"nothing", {}, "1.0", "1.0"},
        {"one", {{1.15f, 0.5f}}, "1.15", "0.5"},
        {"two", {{1.2f, 1.1f}, {1.5f, 1.2f}}, "1.8", "1.32"},
        {"exactly one again", {{0.5f, 2}, {2, 0.5f}}, "1.0", "1.0"},
        {"a tie goes down to the even hundredth", {{0.5f, 0.5f}, {0.25f, 0.75f}}, "0.12", "0.38"},
        {"above two", {{1.2f, 1}, {1.2f, 1}, {1.6f, 1}}, "2.3", "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ModSO> mods;
        // Each chosen modifier gets the next single bit. After n of them flag is 1 << n, so flag -
        // 1 is the union of the chosen bits: two modifiers use 1 and 2, flag ends at 4, and the
        // expected union is 3.
        int flag = 1;
        for (auto [score, rp] : c.chosen) {
            mods.push_back(MakeMod(static_cast<ModEnum>(flag), score, rp));
            flag <<= 1;
        }
        // Its factor of 3 would show up in both texts if a deselected modifier were still
        // multiplied in.
        mods.push_back(MakeMod(static_cast<ModEnum>(flag), 3, 3));  // never chosen
        ModsUI* ui = Screen(mods);
        // A click selects and a second one deselects, so each case also shows the recompute.
        ui->modsButtons.back()->OnClick();
        // For the "nothing" case these two clicks are the only ones, so its "1.0" texts come from
        // this deselection.
        ui->modsButtons.back()->OnClick();
        // The bound leaves out the extra modifier at the end; with nothing chosen, mods has one
        // element and the loop does not run.
        for (std::size_t i = 0; i + 1 < mods.size(); ++i) ui->modsButtons[i]->OnClick();
        EXPECT_EQ(ui->scoreBonusText->text(), std::string("Score: <b>x") + c.score + "</b>");
        EXPECT_EQ(ui->rpBonusText->text(), std::string("RP: <b>x") + c.rp + "</b>");
        EXPECT_EQ(ui->selectedMods.size(), c.chosen.size());
        EXPECT_EQ(static_cast<int>(ui->selectedModEnum()), flag - 1);
        // Each case builds a screen of its own, so the old one goes before the next is made.
        Destroy(ui->gameObject());
    }
}

// The flags have to be worked out from selectedMods at each read. A value stored at the last click
// would still say Hard after the list was emptied.
TEST_F(ModsUITest, FlagsFollowTheListWheneverTheyAreRead) {
    ModsUI* ui = Screen({MakeMod(ModEnum::Hard, 1.1f, 1.1f), MakeMod(ModEnum::NoBombs, 0.9f, 0.9f)});
    ui->modsButtons[0]->OnClick();
    EXPECT_EQ(ui->selectedModEnum(), ModEnum::Hard);
    // A lobby empties the list and another screen adds a modifier: no click in between.
    ui->selectedMods.clear();
    EXPECT_EQ(ui->selectedModEnum(), ModEnum::None);
    ui->selectedMods.push_back(MakeMod(ModEnum::NoBombs, 0.9f, 0.9f));
    EXPECT_EQ(ui->selectedModEnum(), ModEnum::NoBombs);
}

TEST_F(ModsUITest, APartnerIsSwitchedOffOneWay) {
    ModsUI* ui = Screen({MakeMod(ModEnum::Easy, 0.5f, 0.5f), MakeMod(ModEnum::Hard, 1.1f, 1.1f)});
    ModUIItem* easy = ui->modsButtons[0].get();
    ModUIItem* hard = ui->modsButtons[1].get();
    // The link is followed from the clicked item only. Clicking Easy therefore switches Hard off,
    // while clicking Hard afterwards finds no partner and leaves both selected.
    easy->incompatibleModItem = hard;  // only Easy names a partner
    hard->OnClick();
    easy->OnClick();
    EXPECT_TRUE(easy->isSelected);
    EXPECT_FALSE(hard->isSelected);
    EXPECT_FALSE(hard->checkmark->activeSelf());
    hard->OnClick();
    EXPECT_TRUE(hard->isSelected);
    EXPECT_TRUE(easy->isSelected);
    // Deselecting never selects anything.
    easy->OnClick();
    EXPECT_FALSE(easy->isSelected);
    EXPECT_TRUE(hard->isSelected);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(ui->selectedMods.size(), 1u);
    EXPECT_EQ(ui->selectedMods[0].modEnum, ModEnum::Hard);
}

TEST_F(ModsUITest, TheSelectedDrawing) {
    ModsUI* ui = Screen({MakeMod(ModEnum::Hard, 1.1f, 1.1f)});
    ModUIItem* item = ui->modsButtons[0].get();
    item->OnClick();
    Transform* icon = item->iconImage->transform();
    EXPECT_TRUE(item->checkmark->activeSelf());
    EXPECT_EQ(icon->localScale(), Vector3(1.15f, 1.15f, 1.15f));
    // Euler angles are read back in the range 0 to 360, so a tilt of -3.5 degrees appears as
    // 356.5. It has passed through a quaternion, hence the tolerance.
    EXPECT_NEAR(icon->localEulerAngles().z, 360 - 3.5f, 1e-3);
    EXPECT_EQ(item->iconImage->color, item->mod.modPillowColor);
    item->OnClick();
    EXPECT_FALSE(item->checkmark->activeSelf());
    EXPECT_EQ(icon->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(icon->localRotation(), Quaternion::identity());
}

TEST_F(ModsUITest, OpeningAndClosing) {
    ModsUI* ui = Screen({MakeMod(ModEnum::Hard, 1.1f, 1.1f), MakeMod(ModEnum::DoubleTime, 1.2f, 1.2f, true)});
    // Starts inactive, so finding it active later proves that opening switched it on.
    ui->locker = CreateUiObject("Locker", nullptr);
    ui->locker->SetActive(false);
    // The second modifier is blocked in multiplayer, but the opening below passes false, so it is
    // shown as selected like any other.
    ui->selectedMods = {ui->modsButtons[1]->mod};
    bool ended = false;
    // The lambda has a name because a coroutine reaches its captures through the closure object,
    // which must live until the routine has ended. A temporary would be gone after the first
    // suspension.
    auto routine = [&]() -> Routine {
        co_await ui->IEOpen(false);
        ended = true;
    };
    ui->StartCoroutine(routine());
    Step(3);
    EXPECT_TRUE(ui->isOpen);
    EXPECT_TRUE(ui->locker->activeSelf());
    EXPECT_TRUE(ui->modsButtons[1]->isSelected);
    // IEOpen waits for as long as the screen is open; the awaiting routine goes on only after
    // Close and one more frame.
    EXPECT_FALSE(ended);
    ui->Close();
    Step();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(ui->locker->activeSelf());
}

class ModsScreenTest : public testing_support::EngineTest {
protected:
    // The screen size is set before the canvas is made, and the canvas before the screen that is
    // built under it.
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(720, 1280);
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = controls::ScreenCanvas("Canvas");
        ui = BuildModsScreen(canvas->transform(), SODB::Instance());
    }
    // Gives null for a flag without a button. The tests use the result unchecked, so they ask only
    // for modifiers the database holds.
    ModUIItem* Item(ModEnum flag) {
        for (auto& item : ui->modsButtons)
            if (item->mod.modEnum == flag) return item.get();
        return nullptr;
    }
    testing_support::UiDriver driver{[this](int frames) { Step(frames); }};
    Canvas* canvas = nullptr;
    ModsUI* ui = nullptr;
};

TEST_F(ModsScreenTest, BlockedModifiersInMultiplayer) {
    const auto& mods = SODB::Instance().mods;
    ModSO blockedChosen, blockedFree;
    int blocked = 0;
    // The first blocked modifier goes to blockedChosen and each later one overwrites blockedFree,
    // so with three of them blockedFree is the last.
    for (const ModSO& m : mods)
        if (m.blockInMultiplayer) (blocked++ == 0 ? blockedChosen : blockedFree) = m;
    // With fewer than two, blockedFree would stay a default ModSO and its button could not be
    // looked up below.
    ASSERT_GE(blocked, 2) << "the shop database blocks two modifiers in lobbies";
    ui->selectedMods = {blockedChosen};
    ui->Open(true);
    Step(2);
    // The chosen blocked one stays chosen and shown, but neither can be clicked.
    EXPECT_EQ(ui->selectedMods.size(), 1u);
    EXPECT_TRUE(Item(blockedChosen.modEnum)->isSelected);
    EXPECT_FALSE(Item(blockedChosen.modEnum)->button->interactable());
    // The tap is expected to report success although the button is not interactable, so the check
    // that matters is the unchanged isSelected.
    EXPECT_TRUE(driver.Tap("Canvas/ModsScreen/Panel/Body/Cards/" + blockedFree.shortname + "/Card"));
    EXPECT_FALSE(Item(blockedFree.modEnum)->isSelected);
    EXPECT_TRUE(Item(blockedFree.modEnum)->lockMark->activeSelf());
    // An allowed one is chosen by a tap; the list is rebuilt from the buttons.
    EXPECT_TRUE(driver.Tap("Canvas/ModsScreen/Panel/Body/Cards/HR/Card"));
    EXPECT_TRUE(Item(ModEnum::Hard)->isSelected);
    EXPECT_EQ(ui->selectedModEnum(), blockedChosen.modEnum | ModEnum::Hard);
    // Single player: everything can be chosen again.
    ui->Close();
    // No frame is stepped after this, so the buttons have to be unlocked by the time Open returns.
    ui->Open(false);
    EXPECT_TRUE(Item(blockedFree.modEnum)->button->interactable());
    EXPECT_FALSE(Item(blockedFree.modEnum)->lockMark->activeSelf());
}

TEST_F(ModsScreenTest, HintsForEveryModifierAndPartnersBothWays) {
    ui->Open(false);
    Step(2);
    Transform* hints = ui->hintsContent.get();
    const auto& mods = SODB::Instance().mods;
    // Child 0 is the hidden template, so the hint of mods[i] is child i + 1. Hard at index 2 is
    // therefore child 3, and the ASSERT below confirms that index.
    ASSERT_EQ(hints->childCount(), static_cast<int>(mods.size()) + 1);
    EXPECT_FALSE(hints->GetChild(0)->gameObject()->activeSelf());
    auto* hard = hints->GetChild(3)->gameObject()->GetComponent<ModHintItem>();
    ASSERT_EQ(mods[2].modEnum, ModEnum::Hard);
    EXPECT_EQ(hard->pillowText->text(), "HR");
    EXPECT_EQ(hard->nameText->text(), "Hard");
    EXPECT_EQ(hard->descriptionText->text(), std::string("Misses take more health and it comes back slower.") +
                                                 "\n<color=#F40>Score x1.1</color>\n<color=#04F>RP x1.1</color>");
    // Here the partners point at each other, so choosing either one switches the other off, unlike
    // the one-sided link in ModsUITest.
    EXPECT_EQ(Item(ModEnum::Easy)->incompatibleModItem.get(), Item(ModEnum::Hard));
    EXPECT_EQ(Item(ModEnum::Hard)->incompatibleModItem.get(), Item(ModEnum::Easy));
    EXPECT_EQ(Item(ModEnum::NightCore)->incompatibleModItem.get(), Item(ModEnum::DoubleTime));
    EXPECT_FALSE(Item(ModEnum::NoBombs)->incompatibleModItem);
    // Closing with the button.
    EXPECT_TRUE(driver.Tap("Canvas/ModsScreen/Panel/Header/Close"));
    EXPECT_FALSE(ui->isOpen);
}

}  // namespace
