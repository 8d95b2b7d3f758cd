#pragma once
// The menu's four lists of map groups (downloaded, all published, approved, own music): the load
// routine that reads a list once per catalogue, the search it passes through, and one page of
// rows. The pages and their buttons are PageController's; each row is a GroupPresenter.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "maps/MapCatalogue.h"

class MenuScript_v2;
class PageController;
namespace Searching {
class SearchUI;
}

class TrackListUI : public engine::Component {
public:
    enum class ListType { Downloaded = 0, AllMusic = 1, Approved = 2, Own = 3 };
    using Groups = std::vector<std::shared_ptr<InGame::Models::MapsData>>;
    using LoadCallback = std::function<void(const std::optional<std::string>& failure)>;

    static constexpr const char* kNoInternet = "No internet connection >\xEF\xB9\x8F<";
    static constexpr const char* kLoading = "Loading..";
    static constexpr const char* kLoadFailed = "Sorry, I can't load maps \xE2\x95\xAF\xEF\xB8\xBF\xE2\x95\xB0";
    static constexpr const char* kNoMusic = "There no music yet";

    engine::Ref<engine::GameObject> itemTemplate;
    std::shared_ptr<engine::Texture> _defaultIcon;
    static inline std::shared_ptr<engine::Texture> defaultIcon;
    engine::Ref<engine::ui::RectTransform> content_downloaded, content_allMusic, content_approved, content_own;
    engine::Ref<engine::ui::Text> stateText, stateOwnText;
    ListType showedListType = ListType::Downloaded;

    void Awake() override;

    void RefreshDownloadedList(int page);
    void RefreshAllMusicList(int page);
    void RefreshApprovedList(int page);
    void RefreshOwnList(int page);
    void ReloadDownloadedList();
    void Refresh();
    // Loads the shown list when its catalogue list is empty, then draws it through the search. A
    // newer load makes an older one end without drawing.
    engine::Routine ILoadAndRefresh();
    void RefreshList(const Groups& groups);
    void LoadData(LoadCallback callback);
    Groups GetData() const;
    std::shared_ptr<InGame::Models::MapsData> FindGroupInDownloaded(const std::string& trackname) const;

    MenuScript_v2* menu() const;
    PageController* pageController() const;
    Searching::SearchUI* SearchUI() const;

    engine::ui::RectTransform* Content(ListType type) const;
    engine::ui::Text* StateText(ListType type) const;
    // Rows in the container of a list (the template, when it is there, not counted).
    int RowCount(ListType type) const;
    // The load routines that have ended having drawn their list (tests).
    int drawnLoads = 0;

    // The container's height for n rows of a page in `columns` columns side by side.
    static float ContentHeight(int rowsOnPage, int columns, float spacing, float cellHeight);
    // The columns a list container lays its rows out in.
    static int ColumnsOf(engine::ui::RectTransform* content);

private:
    void RefreshShown(ListType type, int page);
    int loadGeneration_ = 0;
};
