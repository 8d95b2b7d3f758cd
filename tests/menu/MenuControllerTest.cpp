/*
 * Checks the main menu's controller: how it compares versions, words and colours server notices,
 * makes the player's folders, sells stages and opens links. Most tests make the folders, open the
 * real scene with OpenMenu and work on the controller in the returned refs. The menu sends its
 * requests as it starts and the answers come in over later frames, so a test sets the catalogue
 * first and then waits with FramesUntil or WaitForTarget. Coins sit in the shared
 * GameNet::Payload::Account and the unlock flags in AdvancedSaveManager's prefs; both outlive a
 * scene, so a test sets them up itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MenuFixture.h"
#include "engine/core/Localization.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScript_v2.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"

using namespace engine;
using menu::MenuHooks;

namespace {

Color32 C(const ui::Graphic* g) { return Color32(g->color); }

class MenuControllerTest : public menu_test::MenuSceneTest {
protected:
    // Puts the account straight into the shared payload, with no log-in call to the server. It has
    // to run before OpenMenu for the coin text to show the balance from the start.
    void LogIn(int coins) {
        auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
        account->Nick = "Kestrel";
        account->Coins = coins;
        GameNet::Payload::Account = account;
    }
};

TEST_F(MenuControllerTest, VersionsCompareByWholeNumbersAMissingPartCountingAsZero) {
    struct Case {
        const char *mine, *server;
        std::optional<bool> newer;
    };
    // Parts are compared as numbers: 1.9 is older than 1.10 because 9 < 10, though as text or as a
    // decimal it would be the greater. 1.61 against 1.61.1 compares a filled-in 0 with 1. A
    // letter, an empty text or an empty part as in 1..2 gives no answer, which is not the same as
    // false.
    const Case cases[] = {{"1.60.2", "1.61", true},      {"1.61.2", "1.61", false},     {"1.61", "1.61.1", true},
                          {"2.0", "1.99", false},        {"1.61", "1.61", false},       {"1.61", "1.61.0", false},
                          {"1.9", "1.10", true},         {"1.6a", "1.7", std::nullopt}, {"1.61", "", std::nullopt},
                          {"1.61", "1..2", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(MenuScript_v2::isNewVer(c.mine, c.server), c.newer) << c.mine << " against " << c.server;
    // The version ends at the first space, tab or line break; a reply without one is taken whole.
    for (const char* reply : {"1.62 beta", "1.62\r\n", "1.62\tnext", "1.62"})
        EXPECT_EQ(MenuScript_v2::VersionOf(reply), "1.62") << reply;
}

TEST_F(MenuControllerTest, ServerMessageKindsChooseColoursAndIcon) {
    MakeFolders();
    auto refs = OpenMenu();
    MenuScript_v2* m = refs.menu.get();
    struct Case {
        const char* reply;
        Color32 background, accent, text;
        int icon;
        const char* message;
    };
    // The kind is what stands before the first bar, so "Info|a|b" keeps a|b as its text. An
    // unknown kind such as News borrows Info's background, accent and icon but has white text
    // instead of dark.
    const Case cases[] = {
        {"Error|Disk full", {160, 0, 0, 170}, {255, 0, 0, 255}, {255, 255, 255, 255}, 0, "Disk full"},
        {"Warning|Restart at 3", {240, 100, 0, 170}, {255, 130, 0, 255}, {255, 255, 255, 255}, 1, "Restart at 3"},
        {"Info|Hello", {210, 210, 210, 170}, {255, 255, 255, 255}, {32, 32, 32, 255}, 2, "Hello"},
        {"News|Fresh maps", {210, 210, 210, 170}, {255, 255, 255, 255}, {255, 255, 255, 255}, 2, "Fresh maps"},
        {"Info|a|b", {210, 210, 210, 170}, {255, 255, 255, 255}, {32, 32, 32, 255}, 2, "a|b"},
    };
    // One menu takes all the replies in turn, so each has to replace what the last one left: News
    // must bring the text back from Info's 32 to 255.
    for (const Case& c : cases) {
        m->ShowServerMessage(c.reply);
        EXPECT_TRUE(m->serverMsgAnim->gameObject()->activeSelf()) << c.reply;
        EXPECT_EQ(C(m->serverMsgBackground.get()), c.background) << c.reply;
        EXPECT_EQ(C(m->serverMsgAccent.get()), c.accent) << c.reply;
        EXPECT_EQ(C(m->serverMsgText.get()), c.text) << c.reply;
        EXPECT_EQ(m->serverMsgIcon->text(), ui::theme::IconText(m->serverMsgSprites[c.icon])) << c.reply;
        EXPECT_EQ(m->serverMsgText->text(), c.message) << c.reply;
    }
    m->ShowServerMessage("nothing to divide");
    EXPECT_FALSE(m->serverMsgAnim->gameObject()->activeSelf());
}

TEST_F(MenuControllerTest, StartShowsTheServersMessageAndAnnouncesANewerVersion) {
    MakeFolders();
    catalogue->SetText("message", "Warning|Servers restart tonight");
    catalogue->SetText("game_version", "99.1 (store)");
    auto refs = OpenMenu();
    MenuScript_v2* m = refs.menu.get();
    ASSERT_TRUE(FramesUntil([&] { return m->newVersionLocker->activeSelf(); }));
    EXPECT_EQ(m->newVersionText->text(), Localization::Get("UpdateAvailable") + " <color=#06F>99.1</color>\r\n" +
                                             Localization::Get("YourVersion") + " <size=34><color=#F60>" +
                                             Application::version() + "</color></size>");
    ASSERT_TRUE(FramesUntil([&] { return m->serverMsgText->text() == "Servers restart tonight"; }));
    EXPECT_EQ(C(m->serverMsgBackground.get()), (Color32{240, 100, 0, 170}));
}

TEST_F(MenuControllerTest, NoUpdateCheckWithTheMarkerFileOrAnOlderServerVersion) {
    MakeFolders();
    catalogue->SetText("game_version", "0.0.1");
    auto refs = OpenMenu();
    ASSERT_TRUE(WaitForTarget("/Builds/GetGameVersion"));
    FramesFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(refs.menu->newVersionLocker->activeSelf());

    // 99.0 would be announced as newer, so only the marker file can account for the missing
    // request. Clearing the log drops the request of the first menu.
    catalogue->SetText("game_version", "99.0");
    std::ofstream(dataPath() + "/DontUpdate.txt") << "";
    server->ClearLog();
    OpenMenu();
    ASSERT_TRUE(WaitForTarget("/Database/GetMessage"));
    FramesFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(TargetsOf("/Builds/GetGameVersion").empty());
}

TEST_F(MenuControllerTest, MissingFoldersAreMadeAndOfferTheTutorial) {
    struct Case {
        std::vector<const char*> present;
        bool offered;
    };
    // All three folders must be there for a returning player: with only /data/account lacking, the
    // tutorial is still offered. The first case lacks three and yet counts one offer, not three.
    const Case cases[] = {{{}, true}, {{"/maps", "/data"}, true}, {{"/maps", "/data", "/data/account"}, false}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(dataPath() + "/maps");
        std::filesystem::remove_all(dataPath() + "/data");
        for (const char* f : c.present) std::filesystem::create_directories(dataPath() + f);
        int offers = 0;
        MenuHooks::showTutorialOffer = [&] { ++offers; };
        OpenMenu();
        for (const char* f : {"/maps", "/data", "/data/account"})
            EXPECT_TRUE(std::filesystem::is_directory(dataPath() + f)) << f;
        EXPECT_EQ(offers, c.offered ? 1 : 0) << c.present.size() << " folders there";
    }
}

TEST_F(MenuControllerTest, TheLaunchPingGoesOutOncePerProcess) {
    MakeFolders();
    OpenMenu();
    ASSERT_TRUE(WaitForTarget("/Account/OnGameLaunch"));
    OpenMenu();
    // The second GetMessage shows that the second menu has sent its start-up requests, so a
    // repeated ping would have had its chance to arrive.
    ASSERT_TRUE(WaitForTarget("/Database/GetMessage", 2));
    FramesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(TargetsOf("/Account/OnGameLaunch"), (std::vector<std::string>{"/Account/OnGameLaunch?anonim=true"}));
    EXPECT_EQ(LoadingData::sceneLoadCount, 2);
}

TEST_F(MenuControllerTest, UnlockingAStageTakesItsPriceOnlyWhenTheCoinsSuffice) {
    MakeFolders();
    LogIn(1200);
    auto refs = OpenMenu();
    MenuScript_v2* m = refs.menu.get();
    EXPECT_EQ(m->coinsTexts[0]->text(), "1200");
    EXPECT_TRUE(m->mapLockers[1]->activeSelf());
    const int cost = m->mapsCosts[1];
    ASSERT_LE(cost, 1200);

    ASSERT_TRUE(FramesUntil([&] { return log().Contains("[ Connected ]"); }));
    // Page 0 comes before the stages, so stage 1 is on page 2; the select button checked below
    // answers for the page in view.
    m->mapHss->GoToPage(2, false);
    m->UnlockMap(m->mapLockers[1].get());
    EXPECT_EQ(GameNet::Payload::Account->Coins, 1200 - cost);
    EXPECT_EQ(m->coinsTexts[0]->text(), std::to_string(1200 - cost));
    EXPECT_TRUE(AdvancedSaveManager::prefs().mapUnlocked1);
    EXPECT_TRUE(m->selectMapBtn->interactable());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "menu", "Achiv error"));
    // Drops the prefs held in memory, so the next read has to come from the file.
    AdvancedSaveManager::ResetForTests();
    EXPECT_TRUE(AdvancedSaveManager::prefs().mapUnlocked1) << "saved to the prefs file";
    ASSERT_TRUE(server->WaitForCall("Shop_SendCoins"));
    auto sent = server->calls();
    auto call = std::find_if(sent.begin(), sent.end(), [](auto& c) { return c.target == "Shop_SendCoins"; });
    // The server is told the change, not the new balance: a purchase is a negative amount.
    EXPECT_EQ(call->arguments, (platform::json::Json::array({"Kestrel", -cost})));

    // The price counts down to nothing, then the locker says so and fades.
    ui::Text* price = m->mapsLockers[1].get();
    Step(60);
    // Skips the three characters of the bold tag; stoi then stops at the first character after the
    // digits. A value strictly between 0 and the cost shows that the count is under way.
    int shown = std::stoi(price->text().substr(price->text().find("<b>") + 3));
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, cost);
    Step(120);
    EXPECT_EQ(price->text(), Localization::Get("Unlocked"));
    EXPECT_EQ(m->mapLockers[1]->GetComponent<ui::UiAnimator>()->currentState(), "MapUnlock");

    // Too few coins for the last stage: nothing changes.
    const int left = GameNet::Payload::Account->Coins;
    m->UnlockMap(m->mapLockers[3].get());
    EXPECT_EQ(GameNet::Payload::Account->Coins, left);
    EXPECT_FALSE(AdvancedSaveManager::prefs().mapUnlocked3);
}

TEST_F(MenuControllerTest, LinksOpenTheServersBuildsPageAndTheMarkerOfTheEditorWindowIsKept) {
    MakeFolders();
    auto refs = OpenMenu();
    refs.menu->OpenWebsite();
    EXPECT_EQ(Application::lastOpenedURL(), server->baseUrl() + "/Builds");
    refs.menu->OpenUrl("https://example.org/help");
    EXPECT_EQ(Application::lastOpenedURL(), "https://example.org/help");
    refs.menu->CloseEditorAvailableForever();
    AdvancedSaveManager::ResetForTests();
    EXPECT_TRUE(AdvancedSaveManager::prefs().showedEditorAvailableWindow);
}

TEST_F(MenuControllerTest, AGuestUnlocksNothingAndTheStageButtonFollowsTheLocks) {
    MakeFolders();
    auto refs = OpenMenu();
    MenuScript_v2* m = refs.menu.get();
    m->UnlockMap(m->mapLockers[0].get());
    EXPECT_FALSE(AdvancedSaveManager::prefs().mapUnlocked0);
    struct Case {
        int page;
        bool unlocked2, enabled;
    };
    // Page 3 holds stage 2, so its flag decides there; page 0 can be chosen while that stage is
    // locked, and page 5 stays off even when it is unlocked.
    for (const Case& c : {Case{0, false, true}, Case{3, false, false}, Case{3, true, true}, Case{5, true, false}}) {
        AdvancedSaveManager::prefs().mapUnlocked2 = c.unlocked2;
        m->mapHss->GoToPage(0, false);
        m->ScrollMap(c.page);
        EXPECT_EQ(m->selectMapBtn->interactable(), c.enabled) << "page " << c.page;
    }
}

}  // namespace
