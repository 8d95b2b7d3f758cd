// The menu as a player uses it, by touch: the play button and its pages, the maps list from the
// local game server, a tab, the search field, a page button and a map downloaded from its page.
#include <gtest/gtest.h>

#include "../menu/MenuFixture.h"
#include "UiDriver.h"
#include "maps/DatabaseManager.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/page/BeatmapUI.h"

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

}  // namespace
