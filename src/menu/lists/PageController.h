#pragma once
// The pages of the map lists: a remembered page per list (the own list shares the downloaded
// list's), the five page buttons (first, previous, current, next, last) and the tabs that choose
// which list the buttons serve.
#include <functional>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "menu/lists/TrackListUI.h"

class PageController : public engine::Component {
public:
    using ListType = TrackListUI::ListType;

    int itemsPerPage = 10;
    engine::Ref<engine::Transform> pageButtonsContent, pageButtonsOwnContent;
    engine::Ref<engine::GameObject> approvedScrollObject, authorScrollObject, downloadedScrollObject;
    engine::Ref<engine::ui::ScrollRect> approvedScrollView, authorScrollView, downloadedScrollView;
    int currentpage_downloaded = 0, currentpage_approved = 0, currentpage_allMusic = 0;
    std::function<void(int)> refreshListCallback;
    // Raised after the shown view changes (the tab bar follows it).
    std::function<void(ListType)> onViewShown;

    int GetCurrentPage(ListType type) const;
    void SetCurrentPage(ListType type, int page);
    int GetStartItemIndex(int page) const { return page * itemsPerPage; }
    int GetPageItemsCount(int page, int total) const;
    // The last page that holds groups; 0 for an empty list.
    int LastPage(int total) const;
    void RefreshPageButtons(int total);
    void RefreshButton(int index, int page, bool isCurrent);
    void OnPageBtnClicked(engine::GameObject* button);
    void ScrollToTop();
    void ShowAuthosViews();
    void ShowScrollViewApproved();
    void ShowScrollViewAuthor();
    void ShowScrollViewDownloaded();
    void ShowScrollViewOwn();

    TrackListUI* list() const { return GetComponent<TrackListUI>(); }

private:
    engine::Transform* Buttons() const;
    void ShowOnly(engine::GameObject* shown);
};
