/*
 * Keeps the page position of the map lists and turns page buttons into list refreshes. Showing a
 * view stores that list's refresh in refreshListCallback and runs it with page 0; the list stores
 * the page back here, draws its rows and calls RefreshPageButtons with the number of groups found.
 * A click reads its page from the button's own text and runs the same callback, so the callback
 * has to match the view on screen. Pages count from 0 in the code and from 1 on the buttons.
 */
#include "menu/lists/PageController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"

using namespace engine;

namespace {

ui::Text* ButtonText(GameObject* button) {
    if (auto* t = button->GetComponentInChildren<ui::Text>(true)) return t;
    return nullptr;
}

}  // namespace

int PageController::GetCurrentPage(ListType type) const {
    switch (type) {
        case ListType::Approved:
            return currentpage_approved;
        case ListType::AllMusic:
            return currentpage_allMusic;
        default:
            return currentpage_downloaded;
    }
}

void PageController::SetCurrentPage(ListType type, int page) {
    switch (type) {
        case ListType::Approved:
            currentpage_approved = page;
            return;
        case ListType::AllMusic:
            currentpage_allMusic = page;
            return;
        default:
            currentpage_downloaded = page;
            return;
    }
}

// Clamped at both ends: with 10 a page and 45 groups, page 4 gives 45 - 40 = 5, while page 6 gives
// 45 - 60, which is raised to 0.
int PageController::GetPageItemsCount(int page, int total) const {
    int count = std::min((page + 1) * itemsPerPage, total) - page * itemsPerPage;
    return std::max(0, count);
}

int PageController::LastPage(int total) const {
    if (total <= 0 || itemsPerPage <= 0) return 0;
    // Dividing as double keeps the fraction that ceil needs: 45 groups at 10 a page give ceil(4.5)
    // - 1 = 4, and exactly 40 give 3.
    return static_cast<int>(std::ceil(total / static_cast<double>(itemsPerPage))) - 1;
}

Transform* PageController::Buttons() const {
    TrackListUI* l = list();
    bool own = l && l->showedListType == ListType::Own;
    return own ? pageButtonsOwnContent.get() : pageButtonsContent.get();
}

// A button whose target does not exist gets -1 and is hidden. With last = 4 and page = 2 the
// buttons read 1, 2, 3, 4, 5; on page 3 the last button goes, because next already leads to page
// 4. The first button likewise waits for page 2, since on page 1 previous already leads to 0.
void PageController::RefreshPageButtons(int total) {
    TrackListUI* l = list();
    int page = GetCurrentPage(l ? l->showedListType : ListType::Downloaded);
    int last = LastPage(total);
    RefreshButton(2, page, true);
    RefreshButton(3, page + 1 <= last ? page + 1 : -1, false);
    RefreshButton(1, page >= 1 ? page - 1 : -1, false);
    RefreshButton(0, page >= 2 ? 0 : -1, false);
    RefreshButton(4, page <= last - 2 ? last : -1, false);
}

void PageController::RefreshButton(int index, int page, bool isCurrent) {
    Transform* buttons = Buttons();
    // Containers with fewer than five buttons are accepted; the surplus indexes are skipped.
    if (!buttons || index >= buttons->childCount()) return;
    GameObject* button = buttons->GetChild(index)->gameObject();
    button->SetActive(page != -1);
    if (page == -1) return;
    if (ui::Text* text = ButtonText(button)) {
        // This text is also the button's data: OnPageBtnClicked parses it back, so it must stay a
        // plain number.
        text->SetText(std::to_string(page + 1));
        text->color = isCurrent ? Color::black() : Color::white();
    }
    if (auto* picture = button->GetComponent<ui::Image>())
        picture->color = isCurrent ? Color(Color32{0, 145, 255, 255}) : Color(0, 0, 0, 0);
}

void PageController::OnPageBtnClicked(GameObject* button) {
    ui::Text* text = button ? ButtonText(button) : nullptr;
    if (!text) return;
    int page = 0;
    try {
        page = std::stoi(text->text()) - 1;
    } catch (const std::exception&) {
        Log::Warning("menu", "A page button shows no page number: " + text->text());
        return;
    }
    // The callback stays empty until a view has been shown or ShowAuthosViews has found an active
    // one; a click before that only scrolls.
    if (refreshListCallback) refreshListCallback(page);
    ScrollToTop();
}

void PageController::ScrollToTop() {
    for (ui::ScrollRect* view : {approvedScrollView.get(), authorScrollView.get(), downloadedScrollView.get()})
        if (view) view->SetVerticalNormalizedPosition(1);
}

// Points the buttons back at whichever of the three views is active, without refreshing it. If
// none is active, the previous callback stays.
void PageController::ShowAuthosViews() {
    TrackListUI* l = list();
    if (!l) return;
    auto shown = [](const Ref<GameObject>& o) { return o && o->activeSelf(); };
    if (shown(approvedScrollObject))
        refreshListCallback = [l = Ref<TrackListUI>(l)](int page) {
            if (l) l->RefreshApprovedList(page);
        };
    else if (shown(authorScrollObject))
        refreshListCallback = [l = Ref<TrackListUI>(l)](int page) {
            if (l) l->RefreshAllMusicList(page);
        };
    else if (shown(downloadedScrollObject))
        refreshListCallback = [l = Ref<TrackListUI>(l)](int page) {
            if (l) l->RefreshDownloadedList(page);
        };
}

void PageController::ShowOnly(GameObject* shown) {
    // A null argument matches none of the objects, so it hides all three views.
    for (GameObject* o : {approvedScrollObject.get(), authorScrollObject.get(), downloadedScrollObject.get()})
        if (o) o->SetActive(o == shown);
}

void PageController::ShowScrollViewApproved() {
    Ref<TrackListUI> l = list();
    refreshListCallback = [l](int page) {
        if (l) l->RefreshApprovedList(page);
    };
    // The refresh also sets the list's showedListType, which Buttons and the next page refresh
    // rely on.
    refreshListCallback(0);
    ShowOnly(approvedScrollObject.get());
    if (onViewShown) onViewShown(ListType::Approved);
}

void PageController::ShowScrollViewAuthor() {
    Ref<TrackListUI> l = list();
    refreshListCallback = [l](int page) {
        if (l) l->RefreshAllMusicList(page);
    };
    refreshListCallback(0);
    ShowOnly(authorScrollObject.get());
    if (onViewShown) onViewShown(ListType::AllMusic);
}

void PageController::ShowScrollViewDownloaded() {
    Ref<TrackListUI> l = list();
    refreshListCallback = [l](int page) {
        if (l) l->RefreshDownloadedList(page);
    };
    refreshListCallback(0);
    ShowOnly(downloadedScrollObject.get());
    if (onViewShown) onViewShown(ListType::Downloaded);
}

// The three scroll objects keep their active state here, so ShowAuthosViews can later tell which
// of them to serve again.
void PageController::ShowScrollViewOwn() {
    Ref<TrackListUI> l = list();
    refreshListCallback = [l](int page) {
        if (l) l->RefreshOwnList(page);
    };
    refreshListCallback(0);
    if (onViewShown) onViewShown(ListType::Own);
}
