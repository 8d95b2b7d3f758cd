/*
 * Drives the paged track lists through the fixture's menu and checks the rows, page buttons, row
 * contents and state line they end up with. A typical test publishes or downloads maps, calls
 * BuildLists, then runs a refresh inside Drawn and reads the result from the UI objects. Page
 * indices passed to the refresh calls count from 0 while the button labels count from 1, and -1
 * asks for the list's remembered page. The overlap and failure tests start some refreshes outside
 * Drawn and wait on a condition instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/core/Application.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "maps/DatabaseManager.h"
#include "menu/MenuHooks.h"
#include "menu/lists/GroupPresenter.h"

using namespace engine;
using DatabaseManagement::DatabaseManager;
using ListType = TrackListUI::ListType;

namespace {

// An 8 x 4 cover, so that its size tells it apart.
std::vector<uint8_t> CoverPng() {
    Texture cover(8, 4);
    cover.SetPixel(1, 1, Color32{255, 0, 0, 255});
    return cover.EncodeToPNG();
}

// Adds two readers that turn live UI objects into plain vectors, so a whole button row or list can
// be compared in one expectation.
class TrackListTest : public menu_test::MenuServedTest {
protected:
    // The five page buttons: the page each shows (1-based), 0 for a hidden one.
    std::vector<int> Buttons(bool own = false) {
        // The centre slot, child 2, stands for the current page, so slot i carries the label page
        // + i - 1. On page index 1 of three pages that gives 0, 1, 2, 3, 4, of which the first and
        // last are hidden, and the vector reads {0, 1, 2, 3, 0}.
        Transform* row = own ? pager->pageButtonsOwnContent.get() : pager->pageButtonsContent.get();
        std::vector<int> shown;
        for (int i = 0; i < 5; ++i) {
            GameObject* b = row->GetChild(i)->gameObject();
            // The label is parsed only when the button is active, so a hidden button's text never
            // reaches std::stoi, which throws on text that is not a number.
            shown.push_back(b->activeSelf() ? std::stoi(b->GetComponentInChildren<ui::Text>(true)->text()) : 0);
        }
        return shown;
    }
    std::vector<std::string> RowNames(ListType type) {
        std::vector<std::string> names;
        // Names come back in child order, which is the order on screen, so a caller that doesn't
        // care about order has to sort them.
        Transform* content = list->Content(type);
        for (int i = 0; i < content->childCount(); ++i)
            names.push_back(content->GetChild(i)->gameObject()->GetComponent<GroupPresenter>()->groupInfo->Name);
        return names;
    }
};

TEST_F(TrackListTest, TwentyFivePublishedMapsPageAsTenTenAndFive) {
    Publish(25);
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(0); }));
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 10);
    EXPECT_EQ(list->stateText->text(), "");
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 0, 1, 2, 3}));

    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(1); }));
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 10);
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 1, 2, 3, 0}));

    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(2); }));
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 5);
    EXPECT_EQ(Buttons(), (std::vector<int>{1, 2, 3, 0, 0}));
    // The list was asked for once; the later pages came from the loaded data.
    EXPECT_EQ(TargetsOf("/Database/GetGroupsExtended").size(), 1u);
}

TEST_F(TrackListTest, TwentyGroupsHaveNoLastPageButtonAndTheCurrentButtonIsColoured) {
    Publish(20);
    BuildLists();
    ASSERT_TRUE(Drawn([&] { pager->ShowScrollViewAuthor(); }));
    // Twenty groups fill exactly two pages of ten, so a page count of 20 / 10 + 1 would wrongly
    // show a third button here.
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 0, 1, 2, 0}));
    Transform* row = pager->pageButtonsContent.get();
    auto* current = row->GetChild(2)->gameObject();
    auto* next = row->GetChild(3)->gameObject();
    // Converting to Color32 compares whole bytes, which avoids exact comparison of float colour
    // channels.
    EXPECT_EQ(Color32(current->GetComponent<ui::Image>()->color), (Color32{0, 145, 255, 255}));
    EXPECT_EQ(Color32(next->GetComponent<ui::Image>()->color), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(Color32(current->GetComponentInChildren<ui::Text>()->color), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(Color32(next->GetComponentInChildren<ui::Text>()->color), (Color32{255, 255, 255, 255}));

    // The next button opens the second page.
    ASSERT_TRUE(Drawn([&] { pager->OnPageBtnClicked(next); }));
    EXPECT_EQ(pager->currentpage_allMusic, 1);
    // The all-music page moved, and the page remembered for the downloaded list must not move with
    // it.
    EXPECT_EQ(pager->currentpage_downloaded, 0);
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 1, 2, 0, 0}));
}

TEST_F(TrackListTest, ApprovedDownloadedAndOwnListsLoadFromTheirSources) {
    Publish(3, false);
    // The third argument is the first track number, so these two approved maps are Track3 and
    // Track4 and don't collide with Track0 to Track2 above.
    Publish(2, true, 3);
    // Same author and track name with two different mappers: the downloaded list must merge them
    // into one group that holds both nicks.
    Download("Nova Sky", "Neon Run", "Kestrel");
    Download("Nova Sky", "Neon Run", "Mira");
    menu::MenuHooks::loadOwnMusic = [](std::function<void()> done) {
        auto own = std::make_shared<InGame::Models::OwnMapsData>();
        own->Author = "Me";
        own->Name = "Garage Demo";
        // The container is filled before done() runs, so whatever continues from the callback
        // already finds the own group there.
        DatabaseManager::container().OwnGroups = {own};
        done();
    };
    BuildLists();
    DatabaseManager::Init(menu::MenuHooks::loadOwnMusic);

    ASSERT_TRUE(Drawn([&] { list->RefreshApprovedList(0); }));
    auto approved = RowNames(ListType::Approved);
    // The test fixes which maps are approved, not their order, so the names are sorted before
    // comparing.
    std::sort(approved.begin(), approved.end());
    EXPECT_EQ(approved, (std::vector<std::string>{"Track3", "Track4"}));
    auto* first = list->Content(ListType::Approved)->GetChild(0)->gameObject()->GetComponent<GroupPresenter>();
    EXPECT_TRUE(first->approvedContainer->activeSelf());
    EXPECT_FALSE(first->newContainer->activeSelf()) << "an approved map wears no new badge";

    ASSERT_TRUE(Drawn([&] { list->RefreshDownloadedList(0); }));
    EXPECT_EQ(RowNames(ListType::Downloaded), (std::vector<std::string>{"Neon Run"}));
    EXPECT_EQ(DatabaseManager::container().DownloadedGroups[0]->MappersNicks,
              (std::vector<std::string>{"Kestrel", "Mira"}));

    // The own list loads through the own-music page, which shows it.
    ASSERT_TRUE(Drawn([&] { list->RefreshOwnList(0); }));
    // An assertion rather than an expectation, because the next line indexes element 0.
    ASSERT_EQ(list->GetData().size(), 1u);
    EXPECT_EQ(list->GetData()[0]->Name, "Garage Demo");
    EXPECT_EQ(list->stateText->text(), "") << "the own list's line is the own page's";
}

TEST_F(TrackListTest, ARowShowsItsGroupCoverCountsAndBadges) {
    catalogue->Publish(testing_support::MakeArchive("Nova Sky", "Neon Run", "Kestrel", CoverPng()), false);
    for (int i = 0; i < 3; ++i) catalogue->CountStatistic("Nova Sky-Neon Run", "Kestrel", 0, "like");
    // The dislike is counted under 1 and the likes under 0, so the row has to gather both to show
    // 3 and 1, and a slider value of 3 / (3 + 1) = 0.75.
    catalogue->CountStatistic("Nova Sky-Neon Run", "Kestrel", 1, "dislike");
    catalogue->CountStatistic("Nova Sky-Neon Run", "Kestrel", 0, "play");
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(0); }));
    auto* row = list->Content(ListType::AllMusic)->GetChild(0)->gameObject()->GetComponent<GroupPresenter>();
    EXPECT_EQ(row->nameText->text(), "Neon Run");
    EXPECT_EQ(row->authorText->text(), "Nova Sky");
    EXPECT_EQ(row->gamesText->text(), "1");
    EXPECT_EQ(row->likesSlider->likesText->text(), "3");
    EXPECT_EQ(row->likesSlider->dislikesText->text(), "1");
    EXPECT_FLOAT_EQ(row->likesSlider->slider->value(), 0.75f);
    EXPECT_TRUE(row->newContainer->activeSelf()) << "published just now";
    EXPECT_FALSE(row->approvedContainer->activeSelf());
    // The cover arrives from the server: the 8 x 4 picture of the archive.
    ASSERT_TRUE(FramesUntil([&] { return row->coverImage->texture && row->coverImage->texture->width() == 8; }));
}

TEST_F(TrackListTest, LikesSliderValue) {
    using InGame::UI::Menu::MapsData::LikesSlider;
    struct Case {
        int likes, dislikes;
        float value;
    };
    // The value is the share of likes in all votes: 1 / (1 + 3) = 0.25. With no votes the division
    // would be 0 / 0, and the expected result is a full 1.
    for (const Case& c : {Case{3, 1, 0.75f}, Case{0, 0, 1}, Case{5, 0, 1}, Case{0, 4, 0}, Case{1, 3, 0.25f}})
        EXPECT_FLOAT_EQ(LikesSlider::GetSliderValue(c.likes, c.dislikes), c.value) << c.likes << "/" << c.dislikes;
}

TEST_F(TrackListTest, ContentHeightCountsRowsOfTwoAndOneSpacingLess) {
    struct Case {
        int rows, columns;
        float height;
    };
    // (rows - 2) spacings of 16 and rows cells of 236, plus 15.
    for (const Case& c : {Case{9, 2, 3 * 16 + 5 * 236 + 15}, Case{10, 2, 3 * 16 + 5 * 236 + 15},
                          Case{1, 2, -16 + 236 + 15}, Case{4, 2, 0 + 2 * 236 + 15}, Case{3, 1, 16 + 3 * 236 + 15}})
        EXPECT_FLOAT_EQ(TrackListUI::ContentHeight(c.rows, c.columns, 16, 236), c.height) << c.rows;

    Publish(9);
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(0); }));
    auto* content = list->Content(ListType::AllMusic);
    auto* grid = content->gameObject()->GetComponent<ui::GridLayoutGroup>();
    ASSERT_EQ(TrackListUI::ColumnsOf(content), 2) << "two cards side by side in landscape";
    // The same sum for 9 cards, this time with the spacing and cell size of the real grid, so it
    // holds if the layout's numbers change.
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 3 * grid->spacing.y + 5 * grid->cellSize.y + 15);
}

TEST_F(TrackListTest, OfflinePublishedListsShowTheNoInternetLineAndTheDownloadedOneStillLoads) {
    Publish(3);
    Download("Nova Sky", "Neon Run", "Kestrel");
    BuildLists();
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // Both refreshes share one signature, so pointers to them can sit in one list; showedListType
    // then tells which list the current pass has to find empty.
    for (auto refresh : {&TrackListUI::RefreshAllMusicList, &TrackListUI::RefreshApprovedList}) {
        ASSERT_TRUE(Drawn([&] { (list->*refresh)(0); }));
        EXPECT_EQ(list->stateText->text(), "No internet connection >\xEF\xB9\x8F<");
        EXPECT_EQ(list->RowCount(list->showedListType), 0);
    }
    ASSERT_TRUE(Drawn([&] { list->RefreshDownloadedList(0); }));
    EXPECT_EQ(list->stateText->text(), "");
    EXPECT_EQ(list->RowCount(ListType::Downloaded), 1);
    // The offline check has to come before the request, so neither endpoint may have been
    // contacted at all.
    EXPECT_TRUE(TargetsOf("/Database/GetGroupsExtended").empty());
    EXPECT_TRUE(TargetsOf("/Moderation/GetApprovedGroups").empty());
}

TEST_F(TrackListTest, AnEmptyListSaysSo) {
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshDownloadedList(0); }));
    EXPECT_EQ(list->stateText->text(), "There no music yet");
    // An empty list still shows the button of its current page.
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(TrackListTest, AFailingLoadShowsTheErrorLineAndEnds) {
    Publish(2);
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(0); }));
    // The server goes; the approved list was never loaded.
    server->Stop();
    list->RefreshApprovedList(0);
    const std::string head = "Sorry, I can't load maps \xE2\x95\xAF\xEF\xB8\xBF\xE2\x95\xB0\n<color=#333>";
    // rfind with position 0 tests for a prefix. The error detail after it varies with the failure,
    // so it isn't compared.
    ASSERT_TRUE(FramesUntil([&] { return list->stateText->text().rfind(head, 0) == 0; }));
    std::string text = list->stateText->text();
    // The closing tag is 8 characters long, so a text longer than head plus 8 proves that some
    // detail stands between the tags.
    EXPECT_GT(text.size(), head.size() + 8);
    EXPECT_EQ(text.substr(text.size() - 8), "</color>");
    EXPECT_EQ(list->RowCount(ListType::Approved), 0);
    Step(5);
    EXPECT_EQ(list->stateText->text(), text) << "the routine ended; nothing redraws";
}

TEST_F(TrackListTest, ASupersededLoadEndsWithoutDrawingAndOverlappingRefreshesDrawOnce) {
    Publish(12);
    Publish(3, true, 12);
    BuildLists();
    // Two refreshes of the same list before its answer: the rows are there once.
    list->RefreshAllMusicList(0);
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(0); }));
    // Leaves time for a late second draw, which would show up as 20 rows or a drawnLoads of 2.
    FramesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 10);
    EXPECT_EQ(list->drawnLoads, 1);

    // The approved list is asked for, then the downloaded one takes over before the answer.
    int before = list->drawnLoads;
    list->RefreshApprovedList(0);
    ASSERT_TRUE(Drawn([&] { list->RefreshDownloadedList(0); }));
    // Waits until the approved data has really arrived; otherwise the checks below would pass
    // merely because the answer was still on its way.
    ASSERT_TRUE(FramesUntil([] { return !DatabaseManager::container().approvedGroups.empty(); }));
    FramesFor(std::chrono::milliseconds(100));
    // The one extra draw belongs to the downloaded list, so the superseded approved load added
    // none.
    EXPECT_EQ(list->drawnLoads, before + 1);
    EXPECT_EQ(list->RowCount(ListType::Approved), 0);
    EXPECT_EQ(list->stateText->text(), "There no music yet") << "the downloaded list's line stays";
}

TEST_F(TrackListTest, RememberedPagesBelongToTheirListsAndOwnSharesTheDownloadedOne) {
    Publish(40);
    BuildLists();
    // Forty groups make four pages, so index 3 is the last one and still holds ten rows.
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(3); }));
    ASSERT_TRUE(Drawn([&] { list->RefreshDownloadedList(-1); }));
    EXPECT_EQ(pager->GetCurrentPage(ListType::Downloaded), 0);
    EXPECT_EQ(pager->GetCurrentPage(ListType::AllMusic), 3);
    // Own and downloaded share one stored page, so setting it through either type changes what the
    // other returns.
    pager->SetCurrentPage(ListType::Own, 2);
    EXPECT_EQ(pager->currentpage_downloaded, 2);
    EXPECT_EQ(pager->GetCurrentPage(ListType::Downloaded), 2);
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(-1); }));
    EXPECT_EQ(pager->currentpage_allMusic, 3);
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 10);
}

TEST_F(TrackListTest, ASearchShorterThanTheRememberedPageShowsNoRowsAndItsOwnButtons) {
    Publish(25);
    BuildLists();
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(2); }));
    ASSERT_EQ(list->RowCount(ListType::AllMusic), 5);
    // "Track1", "Track10" .. "Track19": eleven groups, two pages.
    ASSERT_TRUE(Drawn([&] { search->searchInputField->SetText("track1"); }));
    // The page index stays at 2 after the search, and that page would start at the 21st of only
    // eleven matches.
    EXPECT_EQ(list->RowCount(ListType::AllMusic), 0);
    // The current page keeps its button 3 although the matches fill two pages, and buttons 1 and 2
    // lead back to the rows.
    EXPECT_EQ(Buttons(), (std::vector<int>{1, 2, 3, 0, 0}));
    ASSERT_TRUE(Drawn([&] { list->RefreshAllMusicList(1); }));
    // The second page starts at the eleventh match, so exactly one row is left.
    EXPECT_EQ(RowNames(ListType::AllMusic).size(), 1u);
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 1, 2, 0, 0}));
}

}  // namespace
