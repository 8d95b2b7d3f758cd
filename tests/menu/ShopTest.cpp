// The coin shop against the local game server over loopback: ownership, buying with enough and too
// few coins, an item already held, the server's answer adding the purchase at the server's price,
// refused, failed and late answers changing nothing twice, equipping kept in the prefs across a
// restart, the log-in refresh with the move of older purchases, and the colour choice kept in the
// key/value store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/ShopDatabase.h"
#include "menu/shop/ShopItems.h"
#include "menu/shop/ShopPage.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "server/GameServer.h"
#include "social/AccountUI.h"

using namespace std::chrono_literals;
using engine::Color;
using GameNet::NetCore;
using GameNet::Payload;
using InGame::Shop::SaberHand;
using InGame::Shop::SaberShopItem;
using InGame::Shop::ShopHelper;
using InGame::Shop::TailShopItem;
using InGame::Shop::UIItems::LocationShopItem;
using Multiplayer::Accounts::AccountUI;
using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;
using PurchaseModel = KorvaneServer::Models::Database::PurchaseModel;
using Json = platform::json::Json;

namespace {

// Shows nothing and keeps the messages of finished log-ins and sign-ups. The server tests wait for
// these lists to grow, because the results arrive during later frames.
class SignWindow : public engine::Component, public Multiplayer::Accounts::IAccountSignWindow {
public:
    void ShowLogIn() override {}
    void OnLogInResult(const OperationMessage& op) override { logIns.push_back(op.Message); }
    void OnSignUpResult(const OperationMessage& op) override { signUps.push_back(op.Message); }
    void OnRestore(const OperationMessage&) override {}
    void OnConfirmRestore(bool) override {}
    std::vector<std::string> logIns, signUps;
};

// A shop page on a portrait screen, no server.
class ShopPageTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Upright, which gives the layout checks a known starting orientation.
        engine::Application::SetScreenSize(720, 1280);
        // The connection the shop asks for goes to a closed loopback port.
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = "http://127.0.0.1:9";
        NetCore::SetConfig(config);
    }
    void TearDown() override {
        // The connection goes before the engine, because answers are handed over through the
        // engine's dispatcher.
        NetCore::ResetForTests();
        EngineTest::TearDown();
    }

    // The page is kept in the fixture as well as returned, since the card lookups below read it
    // from there. Account and prefs should be set before this call when a test expects them in the
    // first drawing.
    InGame::Shop::ShopPage Build(InGame::Shop::ShopPageOptions options = {}) {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        auto* canvas = engine::ui::controls::ScreenCanvas("Menu canvas");
        page = InGame::Shop::BuildShopPage(canvas->transform(), sodb(), options);
        Step(3);
        return page;
    }
    static const SODB& sodb() { return SODB::Instance(); }

    // Frames until `done` holds; the network threads get a moment between frames.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // The condition is tested before the time, so one that already holds returns true without
        // running a frame. Running out of time returns false rather than failing, so the caller
        // has to check the result.
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    template <class Card>
    std::vector<Card*> Cards(engine::Transform* content) {
        std::vector<Card*> out;
        // Child 0 is the template that the cards are copied from, so the list starts at 1.
        for (int i = 1; i < content->childCount(); ++i)
            out.push_back(content->GetChild(i)->gameObject()->template GetComponent<Card>());
        return out;
    }
    // Gives null for an unknown id. After the list has been drawn again, look the card up anew
    // instead of using an old pointer.
    SaberShopItem* SaberCard(int id) {
        for (auto* card : Cards<SaberShopItem>(page.helper->saberContent.get()))
            if (card->item.id == id) return card;
        return nullptr;
    }
    TailShopItem* TailCard(int id) {
        for (auto* card : Cards<TailShopItem>(page.helper->effectsContent.get()))
            if (card->item.id == id) return card;
        return nullptr;
    }
    LocationShopItem* LocationCard(int id) {
        for (auto* card : Cards<LocationShopItem>(page.helper->locationsContent.get()))
            if (card->item.id == id) return card;
        return nullptr;
    }
    // Returns a reference, so an unknown id cannot be answered with null. It throws, which the
    // test framework reports as a failure of the test.
    static const SaberSO& Saber(int id) {
        for (const auto& s : sodb().sabers)
            if (s.id == id) return s;
        throw std::logic_error("no saber " + std::to_string(id));
    }

    static std::shared_ptr<AccountData> Account(int coins, std::vector<int> itemIds) {
        auto account = std::make_shared<AccountData>();
        account->Nick = "Ann";
        account->Coins = coins;
        // Creates the list even when no items are given. An account with an empty list differs
        // from one with no list at all, and the ownership test removes the list for that case.
        account->Purchases.emplace();
        int id = 1;
        // The first number is the row's own id, counted from 1, and the second is the purchase id
        // of the item. Account(500, {2, 3}) gives the rows (1, 2) and (2, 3).
        for (int item : itemIds) account->Purchases->push_back(PurchaseModel{id++, item, "item", 1});
        return account;
    }

    InGame::Shop::ShopPage page;
};

TEST_F(ShopPageTest, OwnershipComesFromTheAccount) {
    // A cost of zero makes an item owned without an account or a purchase.
    SaberSO freeSaber;
    freeSaber.cost = 0;
    freeSaber.purchaseId = 0;
    SaberSO neon;
    neon.cost = 150;
    neon.purchaseId = 1;
    struct Case {
        const char* what;
        std::shared_ptr<AccountData> account;
        const SaberSO& item;
        bool owned;
    };
    auto noList = Account(500, {});
    // The optional itself is emptied, so the check must cope with a list that is absent.
    noList->Purchases.reset();
    // The account with {2, 3} has a row whose own id is 1, the same number as neon's purchase id.
    // It would count as owned if row ids were compared instead of item ids. The last account has
    // no coins, since owning does not depend on them.
    const Case cases[] = {
        {"a free item with nobody logged in", nullptr, freeSaber, true},
        {"a priced item with nobody logged in", nullptr, neon, false},
        {"an account without a purchases list", noList, neon, false},
        {"an account holding another item", Account(500, {2, 3}), neon, false},
        {"an account holding the purchase id", Account(0, {2, 1}), neon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // IsPurchased takes the account from this shared field rather than as an argument.
        Payload::Account = c.account;
        EXPECT_EQ(ShopHelper::IsPurchased(c.item), c.owned);
    }
}

TEST_F(ShopPageTest, EquippingIsKeptInThePrefsAcrossARestart) {
    Build();
    struct Case {
        const char* what;
        int left, right;
        int id;
        SaberHand hand;
        int wantLeft, wantRight;
    };
    // The numbers are left and right before, the saber chosen, and then left and right wanted.
    // Except with Both, a saber is held by one hand: with 1 and 3 held, giving 3 to the left hand
    // leaves the right with 0. In the last case saber 4 is held by neither hand, so the right one
    // keeps 2.
    const Case cases[] = {
        {"both hands", 0, 0, 3, SaberHand::Both, 3, 3},
        {"the left hand takes the right hand's saber", 1, 3, 3, SaberHand::Left, 3, 0},
        {"the right hand takes the left hand's saber", 3, 1, 3, SaberHand::Right, 0, 3},
        {"the left hand alone", 1, 2, 4, SaberHand::Left, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken again in each pass, because the reset below discards the loaded prefs.
        Prefs& prefs = AdvancedSaveManager::prefs();
        prefs.selectedLeftSaberId = c.left;
        prefs.selectedRightSaberId = c.right;
        // This has to write the prefs to disk itself; no separate save follows before the reset.
        page.helper->SelectSaber(c.id, c.hand);
        // A new process reads the file.
        AdvancedSaveManager::ResetForTests();
        EXPECT_EQ(AdvancedSaveManager::prefs().selectedLeftSaberId, c.wantLeft);
        EXPECT_EQ(AdvancedSaveManager::prefs().selectedRightSaberId, c.wantRight);
    }
    page.helper->SelectSaberEffectClick(2);
    // The location is picked by its position in the list, but the prefs keep its id.
    page.helper->SelectLocation(sodb().locations.at(3));
    AdvancedSaveManager::ResetForTests();
    EXPECT_EQ(AdvancedSaveManager::prefs().selectedSaberEffect, 2);
    EXPECT_EQ(AdvancedSaveManager::prefs().selectedMapId, sodb().locations.at(3).id);
}

TEST_F(ShopPageTest, CardsShowWhatIsOwnedWhatCanBePaidAndWhatIsEquipped) {
    // 300 coins; Neon (150) bought; the cheapest saber dearer than 300 cannot be paid.
    Payload::Account = Account(300, {Saber(1).purchaseId});
    Prefs& prefs = AdvancedSaveManager::prefs();
    // Effect 0 and map 0 count as equipped from the start, so their select buttons are expected to
    // be locked.
    prefs.selectedSaberEffect = 0;
    prefs.selectedMapId = 0;
    // Built after the account and the prefs are set, because the cards are drawn from both.
    Build();
    for (auto* card : Cards<SaberShopItem>(page.helper->saberContent.get())) {
        SCOPED_TRACE(card->item.id);
        // Owned means free or bought, and the only purchase in this account is saber 1.
        bool owned = card->item.cost == 0 || card->item.id == 1;
        EXPECT_EQ(card->buySection->activeSelf(), !owned);
        EXPECT_EQ(card->selectSection->activeSelf(), owned);
        // A price of exactly 300 can still be paid.
        if (!owned) EXPECT_EQ(card->buyBtn->interactable(), card->item.cost <= 300);
        EXPECT_EQ(card->costText->text(), std::to_string(card->item.cost));
    }
    // An equipped item is recognised by its locked select button.
    EXPECT_FALSE(TailCard(0)->selectBtn->interactable());
    EXPECT_FALSE(LocationCard(0)->selectBtn->interactable());
    // Equipping another item has to redraw both cards: the old one can be selected again and the
    // new one cannot.
    page.helper->SelectSaberEffectClick(1);
    page.helper->SelectLocation(sodb().locations.at(1));
    EXPECT_TRUE(TailCard(0)->selectBtn->interactable());
    EXPECT_FALSE(TailCard(1)->selectBtn->interactable());
    EXPECT_TRUE(LocationCard(0)->selectBtn->interactable());
    EXPECT_FALSE(LocationCard(1)->selectBtn->interactable());
    // The log-in panel covers the shop of a guest only.
    EXPECT_FALSE(page.helper->authLocker->activeSelf());
    Payload::Account = nullptr;
    // The change of account alone is not announced here, so the shop is opened again to make it
    // look.
    page.helper->OnShopBtnClick();
    EXPECT_TRUE(page.helper->authLocker->activeSelf());
}

TEST_F(ShopPageTest, TheSaberCardShowsTheHandsThatHoldIt) {
    Payload::Account = Account(0, {});
    Build();
    // The hands' colours are read once, to check that dimming changes the alpha and leaves the
    // colour alone.
    Color left = SSytem::leftColor(), right = SSytem::rightColor();
    struct Case {
        const char* what;
        int leftId, rightId;
        bool l, b, r;  // which look is on
    };
    // The card examined is that of saber 0. When both hands hold it, only the middle look lights
    // up and the single-hand looks stay dim. The ids 5 and 6 stand for any other saber.
    const Case cases[] = {
        {"both hands", 0, 0, false, true, false},
        {"the left hand", 0, 5, true, false, false},
        {"the right hand", 5, 0, false, false, true},
        {"neither", 5, 6, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs& prefs = AdvancedSaveManager::prefs();
        prefs.selectedLeftSaberId = c.leftId;
        prefs.selectedRightSaberId = c.rightId;
        // The prefs were set directly, without going through SelectSaber, so the cards are told to
        // refresh.
        page.helper->RefreshSabersView();
        SaberShopItem* card = SaberCard(0);
        auto alpha = [](const engine::Ref<engine::ui::Image>& i) { return i->color.a; };
        EXPECT_FLOAT_EQ(alpha(card->leftImage), c.l ? 1 : 0.2f);
        EXPECT_FLOAT_EQ(alpha(card->leftOutline), c.l ? 1 : 0.2f);
        // Backgrounds are fainter than pictures and outlines: 0.2 when on and 0.02 when off,
        // against 1 and 0.2.
        EXPECT_FLOAT_EQ(alpha(card->leftBg), c.l ? 0.2f : 0.02f);
        EXPECT_FLOAT_EQ(alpha(card->rightImage), c.r ? 1 : 0.2f);
        EXPECT_FLOAT_EQ(alpha(card->rightBg), c.r ? 0.2f : 0.02f);
        EXPECT_FLOAT_EQ(alpha(card->bothOutline), c.b ? 1 : 0.2f);
        EXPECT_FLOAT_EQ(alpha(card->bothLeftImage), c.b ? 1 : 0.2f);
        EXPECT_FLOAT_EQ(alpha(card->bothBg), c.b ? 0.2f : 0.02f);
        EXPECT_FLOAT_EQ(card->leftImage->color.r, left.r);
        EXPECT_FLOAT_EQ(card->bothRightImage->color.g, right.g);
        EXPECT_FLOAT_EQ(card->bothOutline->color.b, 1);
    }
    // The hand buttons of a card copied from the template are its own.
    testing_support::UiDriver ui([&](int frames) { Step(frames); });
    // The last case left the hands with sabers 5 and 6, so finding 0 in both afterwards can only
    // come from this tap.
    ui.TapAt(testing_support::UiDriver::CentreOf(SaberCard(0)->bothBtn->gameObject()));
    EXPECT_EQ(AdvancedSaveManager::prefs().selectedLeftSaberId, 0);
    EXPECT_EQ(AdvancedSaveManager::prefs().selectedRightSaberId, 0);
    EXPECT_FLOAT_EQ(SaberCard(0)->bothBg->color.a, 0.2f);
}

TEST_F(ShopPageTest, ThePriceBoxFitsTheNumberAndTheCoin) {
    Payload::Account = Account(0, {});
    Build();
    for (auto* card : Cards<LocationShopItem>(page.helper->locationsContent.get())) {
        // The box is measured for priced locations only.
        if (card->item.cost == 0) continue;
        SCOPED_TRACE(card->item.cost);
        float text = card->costText->preferredWidth();
        // Guards the sums below, which would also hold for an empty text of width zero.
        EXPECT_GT(text, 0);
        // The box is the coin, a gap of 22 and the number side by side. With a coin of 40 and a
        // number 60 wide, it is 122 wide and the coin sits at 22 + 30 = 52.
        EXPECT_FLOAT_EQ(card->sizedContainer->width(), card->coinRect->width() + 22 + text);
        EXPECT_FLOAT_EQ(card->coinRect->anchoredPosition().x, 22 + text / 2);
        EXPECT_FLOAT_EQ(card->sizedContainer->anchoredPosition().x, 0);
    }
}

TEST_F(ShopPageTest, TurningTheScreenRelaysThePageOnce) {
    Build();
    auto* wrap = page.layout;
    // Upright, the tabs run along the top and the sabers scroll vertically. On its side, the tabs
    // stand at the left and the lists scroll horizontally, so the grids are limited by rows
    // instead of columns.
    auto check = [&](bool portrait) {
        EXPECT_EQ(wrap->sabersScrollRect->vertical, portrait);
        EXPECT_EQ(wrap->mapsScrollRect->horizontal, !portrait);
        using Constraint = engine::ui::GridLayoutGroup::Constraint;
        EXPECT_EQ(wrap->effectsLayoutGroup->constraint,
                  portrait ? Constraint::FixedColumnCount : Constraint::FixedRowCount);
        using Orientation = InGame::UI::Menu::Sidebar::SidebarScaler::Orientation;
        EXPECT_EQ(wrap->sidebar->ItemsOrientation(), portrait ? Orientation::Horizonal : Orientation::Vertical);
        // Axis 1 is the height the tabs ask for. The body starts 50 below that when upright, so
        // tabs 90 high give a top offset of -140. The offset is negative because it moves the top
        // edge downwards.
        float tabs = engine::ui::PreferredSize(engine::ui::RectOf(wrap->sidebar->group.get()), 1);
        EXPECT_FLOAT_EQ(wrap->body->offsetMin().x, portrait ? 0 : 400);
        EXPECT_FLOAT_EQ(wrap->body->offsetMax().y, portrait ? -(50 + tabs) : 0);
    };
    check(true);
    // Counts how often the layout was rebuilt, which lets the test tell one rebuild from several
    // with the same result.
    int builds = wrap->builds;
    Step(5);
    EXPECT_EQ(wrap->builds, builds);  // an unchanged size rebuilds nothing
    engine::Application::SetScreenSize(1280, 720);
    Step(2);
    // Two frames have passed since the turn, but it may cost one rebuild only.
    EXPECT_EQ(wrap->builds, builds + 1);
    check(false);
    engine::Application::SetScreenSize(720, 1280);
    Step(2);
    check(true);
}

// --- colours

std::string StoreLine(const std::string& dataPath, const std::string& key) {
    std::ifstream file(dataPath + "/ssave.txt");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key + "|", 0) == 0) return line.substr(key.size() + 1);
    return "<none>";
}

TEST_F(ShopPageTest, APickedSaberColourIsStoredAndRecoloursTheCards) {
    Build();
    auto* picker = page.picker;
    // Scene data: this picker's red slider takes any value.
    picker->redSlider->SetWholeNumbers(false);
    // Zero lifts the limit, so the field can hold the five characters of "127.5".
    picker->redField->characterLimit = 0;
    // -1 stands for the left hand; the cube colour test passes 1 for the right.
    page.colors->OnSaberColorBtnClick(-1);
    EXPECT_TRUE(picker->overlay->activeSelf());
    // The picker starts at the stored left colour (0, 0.9, 1 by default).
    EXPECT_FLOAT_EQ(picker->greenSlider->value(), std::round(0.9f * 255));
    picker->redSlider->SetValue(127.5f);  // the preview cuts to whole steps
    picker->greenSlider->SetValue(64);
    picker->blueSlider->SetValue(0);
    // The preview uses 127 although the slider is at 127.5, while the field shows the slider's
    // value with its fraction.
    EXPECT_FLOAT_EQ(picker->preview->color.r, 127 / 255.0f);
    EXPECT_EQ(picker->redField->text(), "127.5");
    // A field that does not hold a whole number leaves its slider where it was.
    picker->blueField->SetText("12x");
    // "12x" must be refused as a whole. Reading only its leading digits would have moved the
    // slider to 12.
    EXPECT_FLOAT_EQ(picker->blueSlider->value(), 0);
    picker->blueField->SetText("32");
    EXPECT_FLOAT_EQ(picker->blueSlider->value(), 32);
    picker->OnSelectButtonClick();
    EXPECT_FALSE(picker->overlay->activeSelf());
    // The colour is stored after the click has returned, so the test waits. Green tells when it is
    // done, as it changes from 0.9 to 64/255, about 0.25.
    ASSERT_TRUE(StepUntil([&] { return SSytem::leftColor().g != 0.9f; }, 5s));
    // Stored without alpha in the store's file, read back by a new process.
    std::string stored = StoreLine(dataPath(), "leftCubeColor");
    std::istringstream parts(stored);
    std::string r, g, b, extra;
    std::getline(parts, r, ';');
    std::getline(parts, g, ';');
    std::getline(parts, b, ';');
    // The value has the form "r;g;b", and a fourth part would be the alpha.
    EXPECT_FALSE(std::getline(parts, extra, ';')) << stored;
    // Compared with a tolerance because the number has been through text.
    EXPECT_NEAR(std::stof(r), 127 / 255.0f, 1e-6);
    EXPECT_NEAR(std::stof(g), 64 / 255.0f, 1e-6);
    EXPECT_NEAR(std::stof(b), 32 / 255.0f, 1e-6);
    // Discards the colours in memory, so the next read must come from the file.
    SSytem::ResetForTests();
    EXPECT_NEAR(SSytem::leftColor().b, 32 / 255.0f, 1e-6);
    // The saber cards were drawn again: every left-hand picture is in the new colour.
    Step(1);
    // The cards follow the stored colour without being asked by the test, in the single-hand and
    // the both-hands pictures alike.
    for (auto* card : Cards<SaberShopItem>(page.helper->saberContent.get())) {
        EXPECT_NEAR(card->leftImage->color.r, 127 / 255.0f, 1e-6);
        EXPECT_NEAR(card->bothLeftImage->color.g, 64 / 255.0f, 1e-6);
    }
    EXPECT_NEAR(page.colors->leftSaberColorImg->color.r, 127 / 255.0f, 1e-6);
    // The right saber kept its colour.
    EXPECT_EQ(StoreLine(dataPath(), "rightCubeColor"), "1;0.5;0");
}

TEST_F(ShopPageTest, ACubeColourGoesToTheArrowColour) {
    Build();
    page.colors->OnCubeColorBtnClick(1);
    // A preset hands over the colour of the image it is given. Here that is the picture of the
    // left saber's colour, so the expected value is leftColor.
    page.picker->OnPresetBtnClick(page.colors->leftSaberColorImg.get());  // a swatch's colour
    page.picker->OnSelectButtonClick();
    Color want = SSytem::leftColor();
    // The arrow colours start as white, stored as "1;1;1", so a different line means the write has
    // arrived.
    ASSERT_TRUE(StepUntil([&] { return StoreLine(dataPath(), "rightDirColor") != "1;1;1"; }, 5s));
    // The picker's sliders step in whole numbers.
    EXPECT_NEAR(SSytem::rightDirColor().g, std::round(want.g * 255) / 255, 1e-6);
    // The left arrow must keep its colour when the right one is changed.
    EXPECT_EQ(StoreLine(dataPath(), "leftDirColor"), "1;1;1");
}

TEST_F(ShopPageTest, OneGlowSliderWritesAllFive) {
    Build();
    // Written to the store behind the sliders' back after they were filled. Moving any other glow
    // slider must then overwrite this 7, which shows that more than the moved value is saved.
    SSytem::SetString("GlowPowerCubeLeft", "7");
    page.colors->glowSaberRightSlider->SetWholeNumbers(false);
    page.colors->glowSaberRightSlider->SetValue(81.9f);  // the fraction is dropped
    EXPECT_EQ(StoreLine(dataPath(), "GlowPowerSaberRight"), "81");
    // The others were written from their sliders, which still show the values of the last refresh.
    EXPECT_EQ(StoreLine(dataPath(), "GlowPowerCubeLeft"), "50");
    EXPECT_EQ(StoreLine(dataPath(), "GlowPowerSaberLeft"), "50");
    EXPECT_EQ(StoreLine(dataPath(), "TrailLength"), "50");
}

TEST_F(ShopPageTest, TheSwatchWindowMarksOneSwatchAndWritesItsColour) {
    Build();
    engine::Transform* swatches = page.helper->colorselect->transform()->Find("Panel/Body/Swatches");
    ASSERT_NE(swatches, nullptr);
    // A swatch is its own image, and its first child is the mark that shows it as selected.
    auto swatchColor = [&](int i) { return swatches->GetChild(i)->gameObject()->GetComponent<engine::ui::Image>(); };
    // Returns the positions of the visible marks, so a second mark left over from an earlier
    // opening would show up too.
    auto marks = [&] {
        std::vector<int> shown;
        for (int i = 0; i < swatches->childCount(); ++i)
            if (swatches->GetChild(i)->GetChild(0)->gameObject()->activeSelf()) shown.push_back(i);
        return shown;
    };
    // Set to the exact colour of swatch 3, so the window has one to mark when it opens for this
    // colour.
    SSytem::leftDirColor(swatchColor(3)->color);
    // The number chooses the colour being edited: 2 is the left arrow and 1 the right saber.
    page.helper->OpenColorSelectWindow(2);
    EXPECT_TRUE(page.helper->colorselect->activeSelf());
    EXPECT_EQ(marks(), std::vector<int>{3});
    page.helper->OpenColorSelectWindow(1);  // the right saber's colour is no swatch
    EXPECT_EQ(marks(), std::vector<int>{});
    // The window writes to the colour it was last opened for, here the right saber, and then
    // closes.
    page.helper->SelectColorBtnClick(swatchColor(5));
    EXPECT_FALSE(page.helper->colorselect->activeSelf());
    SSytem::ResetForTests();
    EXPECT_NEAR(SSytem::rightColor().b, swatchColor(5)->color.b, 1e-6);
    // Closing does not clear the choice.
    EXPECT_EQ(page.helper->selectingColorForSaber, 1);
}

// --- against the server

class ShopServerTest : public ShopPageTest {
protected:
    void SetUp() override {
        // The base fixture points the connection at a closed port. The configuration below
        // replaces that before Build, which is when the shop first asks for a connection.
        ShopPageTest::SetUp();
        gameserver::ServerOptions options;
        // Hashing passwords at the lowest cost keeps the sign-ups in these tests quick.
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        // Started before its address is asked for in the configuration.
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        NetCore::SetConfig(config);
        // Picture requests fail at once, so no test depends on anything but the local server.
        AccountUI::SetPictureFetch(
            [](const std::string&, AccountUI::OwnPicture, auto, auto failed) { failed("no pictures in this test"); });
        std::filesystem::create_directories(dataPath() + "/data/account");
        auto* go = engine::GameObject::Create("account");
        account = go->AddComponent<AccountUI>();
        sign = go->AddComponent<SignWindow>();
        // The account session reports its results to this window, and Join and LogIn wait on it.
        account->signUI = sign;
        Build();
        NetCore::Configure([this] { account->Configuration(); });
        // The tests below send requests straight away, so the setup ends only when the connection
        // is up. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(Pump([&] { return log().Contains(engine::LogLevel::Info, "net", "[ Connected ]"); }));
    }
    void TearDown() override {
        // The client lets go of the connection before the server is destroyed. The base fixture
        // resets it once more, so the reset has to tolerate being repeated.
        NetCore::ResetForTests();
        server.reset();
        ShopPageTest::TearDown();
    }

    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return StepUntil(done, limit);
    }

    // A new account, logged in through the account session with `coins` kept by the game.
    void Join(const std::string& nick, int coins) {
        // Set before the sign-up, because the new account takes its starting coins from the prefs.
        AdvancedSaveManager::prefs().coins = coins;
        account->SignUp(nick, "secret", "Norway", "");
        ASSERT_TRUE(Pump([&] { return !sign->signUps.empty(); }));
        LogIn(nick);
    }
    void LogIn(const std::string& nick) {
        // The window keeps earlier messages, so a second log-in is recognised by the list growing
        // past this size, not by its being filled.
        std::size_t before = sign->logIns.size();
        account->LogIn(nick, "secret");
        ASSERT_TRUE(Pump([&] { return sign->logIns.size() > before && Payload::Account; }));
        ASSERT_EQ(Payload::Account->Nick, nick);
    }
    // Counts what reached the server rather than what the client reports, so a count of 0 proves
    // that nothing was asked.
    std::size_t CallsOf(const std::string& target) {
        std::size_t n = 0;
        for (const auto& call : server->calls())
            if (call.type == 1 && call.target == target) ++n;
        return n;
    }
    // Expected balances use the server's price, which need not be the one in the local shop data.
    int ServerCost(int purchaseId) { return server->game().shop().ByPurchaseId(purchaseId)->cost; }
    // An account without a list gives an empty set. Duplicates collapse in a set, so a test that
    // looks for a double entry has to count the rows itself.
    static std::set<int> ItemIds(const AccountData& a) {
        std::set<int> ids;
        for (const auto& p : a.Purchases.value_or(std::vector<PurchaseModel>{})) ids.insert(p.ItemId);
        return ids;
    }

    // Owned here and destroyed in TearDown. The two pointers below belong to their GameObject.
    std::unique_ptr<gameserver::GameServer> server;
    AccountUI* account = nullptr;
    SignWindow* sign = nullptr;
};

TEST_F(ShopServerTest, BuyingTakesTheServersPriceOnceAndShowsTheSelectSection) {
    int coinTexts = 0;
    page.helper->refreshCoinsTexts = [&] { ++coinTexts; };
    Join("Ann", 500);
    // After the first log-in the older purchases are moved to the account, and the first location
    // is among them even for a new player. Waiting for a filled list keeps that exchange from
    // mixing with the purchase.
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    const SaberSO& neon = Saber(1);
    SaberShopItem* card = SaberCard(1);
    ASSERT_TRUE(card->buySection->activeSelf());
    // The log-in has already refreshed the coin texts, so only refreshes after this point count.
    int before = coinTexts;
    testing_support::UiDriver ui([&](int frames) { Step(frames); });
    ui.TapAt(testing_support::UiDriver::CentreOf(card->buyBtn->gameObject()));
    // Waits for the item in the account instead of a fixed number of frames, since the answer
    // comes over the network.
    ASSERT_TRUE(Pump([&] { return ItemIds(*Payload::Account).count(neon.purchaseId) == 1; }));
    // One frame lets the card change from its buy section to its select section.
    Step(1);
    EXPECT_EQ(Payload::Account->Coins, 500 - ServerCost(neon.purchaseId));
    // A single tap must lead to a single request.
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 1u);
    EXPECT_TRUE(card->selectSection->activeSelf());
    EXPECT_FALSE(card->buySection->activeSelf());
    EXPECT_GT(coinTexts, before);
    EXPECT_EQ(page.helper->coinsText->text(), std::to_string(500 - ServerCost(neon.purchaseId)));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "menu", "Purchase elapsed time is "));
    // The server kept the same: a new log-in brings the same coins and the purchase.
    LogIn("Ann");
    // The log-in replaces the local record with the server's, so this balance is the one the
    // server kept.
    EXPECT_EQ(Payload::Account->Coins, 500 - ServerCost(neon.purchaseId));
    EXPECT_EQ(ItemIds(*Payload::Account).count(neon.purchaseId), 1u);
}

TEST_F(ShopServerTest, CoinsDecideWhetherTheServerIsAsked) {
    // Ember costs 450: 449 coins ask nothing, 450 buy it and leave 0.
    const SaberSO& ember = Saber(3);
    Join("Bob", 449);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    auto poor = page.helper->BuySaber(ember.id);
    // The task ends even when no request is made, so it can be waited for in both cases.
    ASSERT_TRUE(Pump([&] { return poor.isDone(); }));
    // 449 is one short of the price, and the check happens before anything is sent.
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 0u);
    EXPECT_EQ(Payload::Account->Coins, 449);

    // The price is the exact balance, the smallest that is enough.
    Join("Cid", ember.cost);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    auto exact = page.helper->BuySaber(ember.id);
    ASSERT_TRUE(Pump([&] { return exact.isDone(); }));
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 1u);
    EXPECT_EQ(Payload::Account->Coins, ember.cost - ServerCost(ember.purchaseId));
    // Held already: no second call, nothing taken.
    auto again = ShopHelper::Purchase(ember.purchaseId);
    ASSERT_TRUE(Pump([&] { return again.isDone(); }));
    EXPECT_FALSE(again.result());
    // Still the one call made for the earlier purchase.
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 1u);
    EXPECT_EQ(Payload::Account->Coins, ember.cost - ServerCost(ember.purchaseId));
}

TEST_F(ShopServerTest, ARefusedBuyChangesNothing) {
    Join("Dee", 100);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    // A copy of the list, so the later comparison is with its state before the attempt.
    auto held = Payload::Account->Purchases;
    // The game believes in more coins than the server holds.
    Payload::Account->Coins = 5000;
    const auto& wallMap = sodb().locations.back();
    auto task = page.helper->BuyLocation(wallMap);
    ASSERT_TRUE(Pump([&] { return task.isDone(); }));
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 1u);
    // A refusal arrives as an answer without a purchase, which is logged and otherwise ignored.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "menu", "Purchase is null"));
    // The balance is not corrected to the server's number on a refusal.
    EXPECT_EQ(Payload::Account->Coins, 5000);
    EXPECT_EQ(Payload::Account->Purchases->size(), held->size());
    EXPECT_TRUE(LocationCard(wallMap.id)->buySection->activeSelf());
}

TEST_F(ShopServerTest, AFailedCallChangesNothingAndKeepsTheButtonDisabled) {
    Join("Eve", 500);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    std::size_t held = Payload::Account->Purchases->size();
    server->Stop();
    // The client notices the lost connection only after a while, and the purchase must be tried
    // once it has.
    ASSERT_TRUE(Pump([&] { return NetCore::State() != platform::signalr::ConnectionState::Connected; }));
    TailShopItem* card = TailCard(1);
    card->OnBuyBtnClick();
    // The refusal of a closed connection comes back through the dispatcher: wait for it, not for frames.
    ASSERT_TRUE(Pump([] { return ShopHelper::PurchasesInFlight() == 0; }));
    Step(2);
    EXPECT_EQ(Payload::Account->Coins, 500);
    EXPECT_EQ(Payload::Account->Purchases->size(), held);
    // A failure leaves the button as the click set it; nothing re-enables it on the spot.
    EXPECT_FALSE(card->buyBtn->interactable());
    EXPECT_EQ(ShopHelper::PurchasesInFlight(), 0u);
    // Until the list is drawn again.
    page.helper->OnShopBtnClick();
    Step(1);
    // The card is looked up again because the list has been redrawn.
    EXPECT_TRUE(TailCard(1)->buyBtn->interactable());
}

TEST_F(ShopServerTest, ALateAnswerIsCountedOnceAndAnotherBuyWaitsForIt) {
    Join("Fay", 500);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    const SaberSO& neon = Saber(1);
    int cost = ServerCost(neon.purchaseId);
    auto first = ShopHelper::Purchase(neon.purchaseId);
    auto second = ShopHelper::Purchase(neon.purchaseId);  // a second tap while the first is out
    // Waits for the server to receive the request without running frames, so the answer is not
    // handled in the meantime.
    EXPECT_TRUE(server->WaitForCall("Shop_TryBuy"));
    // Before the answer is handled a log-in brings the server's record, which counts the purchase.
    std::this_thread::sleep_for(200ms);
    // On a busy machine the answer can come back before the purchase waits for it; then it is
    // handled at once and there is no late answer to stage.
    if (first.isDone()) GTEST_SKIP() << "the answer came before the purchase waited for it";
    // Copies the record and gives it the state the server would send after the sale: the price
    // taken and the purchase present. It then replaces the shared account while the first purchase
    // is still waiting.
    auto fresh = std::make_shared<AccountData>(*Payload::Account);
    fresh->Coins = 500 - cost;
    fresh->Purchases->push_back(PurchaseModel{900, neon.purchaseId, neon.purchaseName, cost});
    Payload::Account = fresh;
    ASSERT_TRUE(Pump([&] { return first.isDone() && second.isDone(); }));
    EXPECT_TRUE(first.result());
    // The second request is turned down because the first is still open, and it does not reach the
    // server.
    EXPECT_FALSE(second.result());
    EXPECT_EQ(CallsOf("Shop_TryBuy"), 1u);
    // Counting the answer on top of the fresh record would give 500 minus twice the price.
    EXPECT_EQ(Payload::Account->Coins, 500 - cost);
    // Counts rows, because a set of ids would hide a second entry for the same item.
    EXPECT_EQ(std::count_if(fresh->Purchases->begin(), fresh->Purchases->end(),
                            [&](const PurchaseModel& p) { return p.ItemId == neon.purchaseId; }),
              1);
}

TEST_F(ShopServerTest, AnAnswerAfterALogOutGoesToNobody) {
    Join("Gus", 500);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    // Holds on to the record, so it can still be examined after the log-out has cleared the shared
    // account.
    auto before = Payload::Account;
    auto task = ShopHelper::Purchase(Saber(1).purchaseId);
    EXPECT_TRUE(server->WaitForCall("Shop_TryBuy"));
    if (task.isDone()) GTEST_SKIP() << "the answer came before the purchase waited for it";
    account->LogOut();
    ASSERT_TRUE(Pump([&] { return task.isDone(); }));
    // The server did accept the purchase, so the task reports success although there is no account
    // left to add it to.
    EXPECT_TRUE(task.result());
    EXPECT_EQ(Payload::Account, nullptr);
    // The record of the player who left is not changed either.
    EXPECT_EQ(before->Coins, 500);
}

TEST_F(ShopServerTest, ALogInRefreshesTheShopAndMovesOlderPurchasesOnce) {
    Prefs& prefs = AdvancedSaveManager::prefs();
    // Purchases kept by the game before they belonged to an account, one flag per item in list
    // order. They are set before the log-in because that is when they are sent.
    prefs.boughtSabers = {true, false, true, false, false, false, false};
    prefs.boughtSaberEffects = {true, true, false};
    prefs.mapUnlocked1 = true;
    EXPECT_TRUE(page.helper->authLocker->activeSelf());
    Join("Hal", 0);
    ASSERT_TRUE(Pump([&] { return Payload::Account->Purchases && !Payload::Account->Purchases->empty(); }));
    EXPECT_FALSE(page.helper->authLocker->activeSelf());
    // Fatal, since the arguments of that one call are examined next.
    ASSERT_EQ(CallsOf("Shop_UpgradePurchases"), 1u);
    for (const auto& call : server->calls())
        if (call.target == "Shop_UpgradePurchases" && call.type == 1)
            EXPECT_EQ(
                platform::json::Dump(call.arguments),
                R"(["Hal",[true,false,true,false,false,false,false],[true,true,false],[true,false,true,false,false]])");
    // Sabers 0 and 2, trails 0 and 1, locations 0 and 2 (the first location flag is always set).
    std::set<int> want{Saber(0).purchaseId,
                       Saber(2).purchaseId,
                       sodb().tails.at(0).purchaseId,
                       sodb().tails.at(1).purchaseId,
                       sodb().locations.at(0).purchaseId,
                       sodb().locations.at(2).purchaseId};
    // Comparing whole sets also shows that nothing beyond the flagged items was moved.
    EXPECT_EQ(ItemIds(*Payload::Account), want);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "menu", "Upgrading purchases.."));
    // The cards drawn at the log-in learn what moved.
    Step(1);
    // These cards were first drawn before the move was answered, so they have to be refreshed once
    // it is.
    EXPECT_TRUE(SaberCard(2)->selectSection->activeSelf());
    EXPECT_TRUE(LocationCard(2)->selectSection->activeSelf());
    EXPECT_TRUE(TailCard(1)->selectSection->activeSelf());
    // An account that holds purchases sends nothing at the next log-in.
    LogIn("Hal");
    // A few frames give a second request the chance to go out before the calls are counted.
    Step(10);
    EXPECT_EQ(CallsOf("Shop_UpgradePurchases"), 1u);
}

}  // namespace
