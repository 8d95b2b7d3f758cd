// The menu as a player uses it, by touch: the play button and its pages, the maps list from the
// local game server, a tab, the search field, a page button and a map downloaded from its page; and
// every other screen the main screen opens, each by its button and closed again.
#include <gtest/gtest.h>

#include "../menu/MenuFixture.h"
#include "UiDriver.h"
#include "maps/DatabaseManager.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "kit/Grids.h"
#include "maps/SettingsManager.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/page/BeatmapUI.h"
#include "menu/settings/SettingsUI.h"
#include "net/Payload.h"
#include "server/RawHubClient.h"
#include "social/AccountManager.h"
#include "social/SessionFile.h"

using namespace engine;
using ListType = TrackListUI::ListType;

namespace {

class MenuPlayerTest : public menu_test::MenuSceneTest {
protected:
    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
};

TEST_F(MenuPlayerTest, APlayerFindsAMapSearchesAndDownloadsIt) {
    Publish(14);
    MakeFolders();
    menu::MenuRefs refs = OpenMenu();
    TrackListUI* list = refs.list.get();

    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Play/PlayButton"));
    Step(20);
    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Play/Choices/Maps"));
    ASSERT_TRUE(refs.pages->authorPage->activeSelf());
    EXPECT_FALSE(refs.pages->mainUI->activeSelf());
    EXPECT_EQ(list->stateText->text(), "There no music yet") << "nothing on the phone yet";

    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Tabs/All"));
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(ListType::AllMusic) == 10; }));

    // Page two by its button, then back to the first.
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/PageBar/Buttons/Page3"));
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(ListType::AllMusic) == 4; }));
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/PageBar/Buttons/Page1"));
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(ListType::AllMusic) == 10; }));

    // The search field narrows the list as it is typed into.
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Search/SearchBar/SearchField"));
    ui.Type("track13");
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(ListType::AllMusic) == 1; }));
    auto* row = list->Content(ListType::AllMusic)->GetChild(0)->gameObject();
    EXPECT_EQ(row->GetComponent<GroupPresenter>()->groupInfo->Name, "Track13");

    // A tap on the map opens its page; its download button queues the download; the map lands on
    // the phone and the window, all done while collapsed, closes by itself.
    ui.TapAt(testing_support::UiDriver::CentreOf(row->transform()->Find("Card")->gameObject()));
    ASSERT_TRUE(refs.menu->beatmapUI->isOpen());
    ASSERT_TRUE(FramesUntil([&] { return refs.menu->beatmapUI->currentDifficultyInfo.has_value(); }));
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/DownloadPan/Download"));
    ASSERT_TRUE(FramesUntil(
        [] { return ProjectManagement::ProjectManager::IsMapDownloaded("Author13", "Track13", "mapper13"); }));
    ASSERT_TRUE(FramesUntil([&] { return refs.queue->lastState() == "Close-Expand"; }));
    auto downloads = TargetsOf("/Maps/Download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_NE(downloads[0].find("Track13"), std::string::npos);
    // The list under the page stays the all-maps list; the downloaded one shows the map when opened.
    EXPECT_EQ(list->showedListType, ListType::AllMusic);
    ASSERT_TRUE(ui.Tap("Menu canvas/MapPage/Header/Close"));
    EXPECT_FALSE(refs.menu->beatmapUI->isOpen());
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Tabs/Downloaded"));
    ASSERT_TRUE(FramesUntil([&] { return list->RowCount(ListType::Downloaded) == 1; }));

    // Back to the main screen.
    ASSERT_TRUE(ui.Tap("Menu canvas/AuthorPage/Header/Back"));
    EXPECT_TRUE(refs.pages->mainUI->activeSelf());
    EXPECT_FALSE(refs.pages->authorPage->activeSelf());
}

// Each button of the main screen and its bottom bar opens its screen, which closes again by its
// own back or close button; the pages take the main screen's place while they are open.
TEST_F(MenuPlayerTest, EveryButtonOfTheMainScreenOpensItsScreen) {
    struct Entry {
        const char* button;
        const char* screen;
        const char* close;  // under the screen
        bool replacesMain;
        const char* call;  // the hub call the opened screen makes, if any
    };
    const std::string bar = "Menu canvas/MainUI/BottomButtons/Bar/";
    const std::string social = "Menu canvas/SocialOverlay/";
    const Entry entries[] = {
        {"Menu canvas/MainUI/Settings", "Menu canvas/SettingsPage", "SettingsScreen/Header/Back", true, nullptr},
        {"Menu canvas/MainUI/Shop", "Menu canvas/ShopPage", "Header/Back", true, nullptr},
        {"Menu canvas/MainUI/AccountSlot/LegacyAccountBtn", "LegacyAccount/LegacyAccountPage", "TopBar/Back", false,
         nullptr},
        {"Profile", "ProfilePage", "Header/Back", false, "Accounts_GetBestReplays"},
        {"Friends", "FriendsWindow", "Panel/Header/Close", false, nullptr},
        {"ChatButton", "ChatWindow", "Panel/Header/Close", false, nullptr},
        {"Bell", "NotificationsWindow", "Panel/Header/Close", false, nullptr},
        {"Leaderboard", "Menu canvas/LeaderboardPage", "Frame/PlayerLeaderboard/Header/Back", true,
         "GetGlobalLeaderboard"},
    };

    // A player with an account on the server, logged in from the saved session: both the hub
    // and the older account pages take it.
    ASSERT_EQ(
        gameserver::RawHubClient(server->port()).Request("GET", "/Account/Register?nick=Kestrel&password=s3cret").body,
        "Registered");
    Multiplayer::Accounts::session::Write(Multiplayer::Accounts::session::SessionText("Kestrel", "s3cret"));
    MakeFolders();
    menu::MenuRefs refs = OpenMenu();
    ASSERT_TRUE(FramesUntil([] { return GameNet::Payload::Account && AccountManager::LegacyAccount; }));
    Step(40);  // the bottom bar slides in

    for (const Entry& e : entries) {
        std::string button = e.button[0] == 'M' ? e.button : bar + e.button;
        std::string screen = e.screen[0] == 'M' ? e.screen : social + e.screen;
        SCOPED_TRACE(button);
        ASSERT_TRUE(ui.Tap(button));
        ASSERT_TRUE(FramesUntil([&] { return GameObject::Find(screen) != nullptr; })) << screen << " did not open";
        Ref<GameObject> opened = GameObject::Find(screen);
        EXPECT_EQ(refs.pages->mainUI->activeSelf(), !e.replacesMain);
        if (e.call) EXPECT_TRUE(server->WaitForCall(e.call));
        Step(20);
        ASSERT_TRUE(ui.Tap(screen + "/" + e.close));
        ASSERT_TRUE(FramesUntil([&] { return !opened->activeInHierarchy(); })) << screen << " did not close";
        EXPECT_TRUE(refs.pages->mainUI->activeSelf());
    }
}

// The two-column switch on the settings screen lays the map lists out again at once.
TEST_F(MenuPlayerTest, TheTwoColumnSwitchReachesTheMapLists) {
    MakeFolders();
    menu::MenuRefs refs = OpenMenu();
    ASSERT_FALSE(refs.menu->twoColumnGrids.empty());
    const bool before = InGame::Settings::SettingsManager::Settings().Menu.TwoColumnList;
    for (const auto& grid : refs.menu->twoColumnGrids) ASSERT_EQ(grid->allowTwoColumns, before);

    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Settings"));
    ASSERT_TRUE(ui.Tap("Menu canvas/SettingsPage/SettingsScreen/Navigation/Menu"));
    Step(30);
    auto* settings =
        GameObject::Find("Menu canvas/SettingsPage/SettingsScreen")->GetComponent<InGame::Game::Menu::SettingsUI>();
    InGame::Settings::SettingsUIItem* row = nullptr;
    for (const auto& item : settings->Items)
        if (item && item->model && item->model->NameInFile == "TwoColumnList") row = item.get();
    ASSERT_NE(row, nullptr);
    ui.TapAt(testing_support::UiDriver::CentreOf(row->toggle->gameObject()));

    EXPECT_EQ(InGame::Settings::SettingsManager::Settings().Menu.TwoColumnList, !before);
    for (const auto& grid : refs.menu->twoColumnGrids) EXPECT_EQ(grid->allowTwoColumns, !before);
}

}  // namespace
