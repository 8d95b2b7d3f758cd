/*
 * Loads and draws the menu's lists of map groups. A refresh sets the shown type and page, then
 * starts a routine that takes the groups from the shared catalogue or loads them first, runs them
 * through the search and draws one page of rows. Loading, data and container are all chosen by
 * showedListType, so it must be set before the routine starts. The page lives in PageController,
 * which gets the filtered total back to update its buttons.
 */
#include "menu/lists/TrackListUI.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Layout.h"
#include "kit/Grids.h"
#include "maps/CoversManager.h"
#include "maps/DatabaseManager.h"
#include "menu/MenuScript_v2.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/PageController.h"
#include "menu/lists/SearchUI.h"

using namespace engine;
using DatabaseManagement::DatabaseManager;

namespace {

bool Online() { return Application::internetReachability() != NetworkReachability::NotReachable; }

// What a load's callback reports to the routine that waits for it.
struct LoadOutcome {
    // Set on success and failure alike, because it ends the wait; failure alone tells the two
    // apart.
    bool loaded = false;
    std::optional<std::string> failure;
};

}  // namespace

void TrackListUI::Awake() {
    // The icon is copied to a static, and an instance without one leaves an earlier icon in place.
    if (_defaultIcon) defaultIcon = _defaultIcon;
}

void TrackListUI::RefreshShown(ListType type, int page) {
    showedListType = type;
    PageController* pages = pageController();
    if (pages) {
        // A page of -1 means the page remembered for this list. Other values are stored before the
        // routine starts, since RefreshList reads the page from there.
        if (page == -1) page = pages->GetCurrentPage(type);
        pages->SetCurrentPage(type, page);
    }
    StartCoroutine(ILoadAndRefresh());
}

void TrackListUI::RefreshDownloadedList(int page) { RefreshShown(ListType::Downloaded, page); }
void TrackListUI::RefreshAllMusicList(int page) { RefreshShown(ListType::AllMusic, page); }
void TrackListUI::RefreshApprovedList(int page) { RefreshShown(ListType::Approved, page); }
void TrackListUI::RefreshOwnList(int page) { RefreshShown(ListType::Own, page); }

void TrackListUI::ReloadDownloadedList() {
    // An empty catalogue list is what makes ILoadAndRefresh load again; without the clear it would
    // redraw the old groups.
    DatabaseManager::container().DownloadedGroups.clear();
    // Another list in view stays: the downloaded one reads the folder again when it is next shown.
    if (showedListType == ListType::Downloaded) StartCoroutine(ILoadAndRefresh());
}

void TrackListUI::Refresh() { StartCoroutine(ILoadAndRefresh()); }

Routine TrackListUI::ILoadAndRefresh() {
    // Each start takes a new number, so a routine that resumes after waiting can tell whether
    // another has started since.
    const int generation = ++loadGeneration_;
    const ListType type = showedListType;
    Ref<ui::Text> state = StateText(type);
    auto setState = [&state](const std::string& text) {
        if (state) state->SetText(text);
    };
    auto searched = [this](const Groups& groups) {
        Searching::SearchUI* search = SearchUI();
        // Without a search component the groups are drawn unfiltered and in catalogue order.
        return search ? search->OnSearch(groups) : groups;
    };
    setState("");

    Groups data = GetData();
    // Groups already in the catalogue are drawn at once, with no load and no waiting frame.
    if (!data.empty()) {
        RefreshList(searched(data));
        ++drawnLoads;
        co_return;
    }
    // Only the two published lists stop here when offline; the downloaded and own lists still go
    // on to load. Drawing an empty list removes rows left from before.
    if (!Online() && (type == ListType::AllMusic || type == ListType::Approved)) {
        setState(kNoInternet);
        RefreshList(searched({}));
        ++drawnLoads;
        co_return;
    }

    // Held by both routine and callback, so a late callback still writes to live memory even if
    // the routine has gone.
    auto outcome = std::make_shared<LoadOutcome>();
    setState(kLoading);
    try {
        LoadData([outcome](const std::optional<std::string>& failure) {
            outcome->loaded = true;
            outcome->failure = failure;
        });
    } catch (const std::exception& e) {
        // An exception counts as a finished load; otherwise the wait below would never end.
        outcome->loaded = true;
        outcome->failure = e.what();
    }
    while (!outcome->loaded) co_await WaitForEndOfFrame{};
    // A newer load has taken over this list's drawing.
    if (generation != loadGeneration_) co_return;
    if (outcome->failure) {
        Log::Warning("menu", "The map list could not be loaded: " + *outcome->failure);
        // The rows and drawnLoads stay as they were after a failure; only the state text changes.
        setState(std::string(kLoadFailed) + "\n<color=#333>" + *outcome->failure + "</color>");
        co_return;
    }
    data = GetData();
    // Judged before the search, so a search without matches shows no rows but does not claim that
    // there is no music.
    setState(data.empty() ? kNoMusic : "");
    RefreshList(searched(data));
    ++drawnLoads;
}

// Takes the rows of one page, not of the whole list. 7 rows in 2 columns make ceil(3.5) = 4 lines;
// with spacing 20 and cells of 200 that is 2 * 20 + 4 * 200 + 15 = 855. A column count below 1 is
// treated as 1.
float TrackListUI::ContentHeight(int rowsOnPage, int columns, float spacing, float cellHeight) {
    int rows = static_cast<int>(std::ceil(rowsOnPage / static_cast<double>(std::max(1, columns))));
    return (rows - 2) * spacing + rows * cellHeight + 15;
}

void TrackListUI::RefreshList(const Groups& groups) {
    CoversManagement::CoversManager::ClearAll();
    ui::RectTransform* content = Content(showedListType);
    if (!content) return;
    // Counting down keeps the remaining indexes valid even if a destroyed child leaves the
    // container at once.
    for (int i = content->childCount() - 1; i >= 0; --i) Destroy(content->GetChild(i)->gameObject());

    PageController* pages = pageController();
    const int perPage = pages ? pages->itemsPerPage : 10;
    const int page = pages ? pages->GetCurrentPage(showedListType) : 0;
    const int start = page * perPage;
    const int total = static_cast<int>(groups.size());
    // With 25 groups at 10 a page, page 2 starts at 20 and draws 5; page 3 starts at 30, past the
    // end, and draws none.
    const int count = start >= total ? 0 : std::min(perPage, total - start);

    if (itemTemplate) {
        for (int i = 0; i < count; ++i) {
            GameObject* row = Instantiate(itemTemplate.get(), content);
            row->SetActive(true);
            if (auto* presenter = row->GetComponent<GroupPresenter>())
                presenter->Setup(groups[start + i], menu(), true, false);
        }
    }

    auto* grid = content->gameObject()->GetComponent<ui::GridLayoutGroup>();
    if (grid) {
        content->SetSizeDelta({0, ContentHeight(count, ColumnsOf(content), grid->spacing.y, grid->cellSize.y)});
    }
    // The total is counted after the search, so the buttons page through the matches rather than
    // the whole catalogue.
    if (pages) pages->RefreshPageButtons(total);
}

// A fixed column count wins over the width rule. Otherwise a 1000 wide container shows two columns
// when widthForDivide is 450, and one when it is 520. RefreshList needs the same answer as the
// layout to size the container.
int TrackListUI::ColumnsOf(ui::RectTransform* content) {
    // Two cards side by side, unless the grid shows one column in the width it has.
    auto* grid = content->gameObject()->GetComponent<ui::GridLayoutGroup>();
    if (grid && grid->constraint == ui::GridLayoutGroup::Constraint::FixedColumnCount) return grid->constraintCount;
    if (auto* columns = content->gameObject()->GetComponent<ColumnGridLayout>()) {
        float width = content->width();
        return columns->allowTwoColumns && columns->widthForDivide <= width * 0.5f ? 2 : 1;
    }
    return 2;
}

void TrackListUI::LoadData(LoadCallback callback) {
    switch (showedListType) {
        case ListType::Downloaded:
            // This load and the own list's report no failure through the callback; only an
            // exception reaches the routine as one.
            DatabaseManager::LoadDownloadedGroups([callback] { callback(std::nullopt); });
            return;
        case ListType::AllMusic:
            DatabaseManager::LoadAllGroups(callback);
            return;
        case ListType::Approved:
            DatabaseManager::LoadApproved(callback);
            return;
        case ListType::Own:
            DatabaseManager::LoadOwnGroups([callback] { callback(std::nullopt); });
            return;
    }
}

// Returns a copy of the list, so a later change to the catalogue's list does not disturb a
// drawing; the group objects themselves are shared.
TrackListUI::Groups TrackListUI::GetData() const {
    auto& c = DatabaseManager::container();
    switch (showedListType) {
        case ListType::Downloaded:
            return c.DownloadedGroups;
        case ListType::AllMusic:
            return c.allGroups;
        case ListType::Approved:
            return c.approvedGroups;
        case ListType::Own:
            return c.OwnGroups;
    }
    return {};
}

// Looks only at what is loaded now and starts no load, so null can also mean that the downloaded
// list was not read yet or has just been cleared.
std::shared_ptr<InGame::Models::MapsData> TrackListUI::FindGroupInDownloaded(const std::string& trackname) const {
    for (const auto& g : DatabaseManager::container().DownloadedGroups)
        if (g && g->Trackname() == trackname) return g;
    return nullptr;
}

MenuScript_v2* TrackListUI::menu() const { return GetComponent<MenuScript_v2>(); }
PageController* TrackListUI::pageController() const { return GetComponent<PageController>(); }
Searching::SearchUI* TrackListUI::SearchUI() const { return GetComponent<Searching::SearchUI>(); }

ui::RectTransform* TrackListUI::Content(ListType type) const {
    switch (type) {
        case ListType::Downloaded:
            return content_downloaded.get();
        case ListType::AllMusic:
            return content_allMusic.get();
        case ListType::Approved:
            return content_approved.get();
        case ListType::Own:
            return content_own.get();
    }
    return nullptr;
}

ui::Text* TrackListUI::StateText(ListType type) const {
    // The three other lists share one state text, so each load begins by clearing what the last
    // one left there.
    return type == ListType::Own ? stateOwnText.get() : stateText.get();
}

int TrackListUI::RowCount(ListType type) const {
    ui::RectTransform* content = Content(type);
    return content ? content->childCount() : 0;
}
