#pragma once
// The map page: the overlay that opens over the menu for a tapped map group (or for a map the
// editor sends for moderation). It lists the group's maps, one per mapper, and the chosen map's
// difficulties; for the chosen difficulty it offers download, update, delete, practice and start,
// and while the map waits in the download queue or downloads it shows that download's progress.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "maps/MapCatalogue.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/SceneloadParameters.h"
#include "maps/TestRequest.h"

class MenuScript_v2;
class GroupPresenter;
class Project;
namespace InGame::Menu {
class PracticeModeUI;
}
namespace InGame::Menu::Maps {
class MapsDownloadQueuer;
}
namespace InGame::Menu::Mods {
class ModsUI;
}
namespace InGame::UI {
class LoadingCircle;
}

class BeatmapUI;

// A row of either list: a map row (mapper, counts, downloaded, approved and passed marks) or a
// difficulty row (name, ten stars, counts). The row's toggle being on means it is chosen.
class BeatmapUIItem : public engine::Component {
public:
    engine::Ref<BeatmapUI> page;
    // Which of the page's choices a change of the toggle is.
    bool isDifficultyRow = false;
    std::shared_ptr<InGame::Models::FullMapData> mapInfo;
    std::optional<ProjectManagement::DifficultyInfo> difficulty;
    engine::Ref<engine::ui::Toggle> toggle;
    engine::Ref<engine::ui::Text> nickText, difficultyName, downloadsText, playCountText, likesText, dislikesText;
    // Holds the star template as its first child.
    engine::Ref<engine::Transform> starsContent;
    engine::Ref<engine::GameObject> downloadIndicator, approvedImage, passedImage;

    static constexpr int kStarCount = 10;
    static constexpr engine::Color kStarLit{1, 1, 1, 1};
    static constexpr engine::Color kStarDim{0.2f, 0.2f, 0.2f, 0.4f};

    // Binds the toggle of a row copied from the template.
    void Awake() override;

    // A map row; goes on after the hub has said whether the player passed the map. A group of one
    // map chooses its map by itself once that answer is in.
    engine::Task<void> Setup(InGame::Models::FullMapData info, bool isOnlyOneElement);
    // A difficulty row; the first one (i = 0) is chosen at once.
    void Setup(const ProjectManagement::DifficultyInfo& info, int i);
    void RefreshStars(int stars);
    // The downloaded mark of a map row, from the maps folder.
    void Refresh();
};

class BeatmapUI : public engine::Component {
public:
    using MapPtr = std::shared_ptr<InGame::Models::FullMapData>;

    engine::Ref<MenuScript_v2> menu;
    engine::Ref<InGame::Menu::PracticeModeUI> practiceModeUI;
    engine::Ref<InGame::Menu::Maps::MapsDownloadQueuer> mapsDownloadQueuer;
    engine::Ref<InGame::Menu::Mods::ModsUI> modsUI;

    MapPtr currentMapInfo;
    std::optional<ProjectManagement::DifficultyInfo> currentDifficultyInfo;
    bool isGroupDeleted = false;
    bool isDownloaded = false;
    bool hasUpdate = false;

    engine::Ref<engine::GameObject> overlay;
    engine::Ref<engine::ui::RawImage> coverImage;
    engine::Ref<engine::ui::Text> authorText, nameText;
    engine::Ref<engine::Transform> beatmapsContent, difficultiesContent;
    engine::Ref<engine::GameObject> errorPan, alertPan;
    engine::Ref<engine::ui::Text> errorText, alertText;
    engine::Ref<InGame::UI::LoadingCircle> loadingCircle;
    engine::Ref<engine::GameObject> downloadPan, progressPan, footer;
    engine::Ref<engine::ui::ProgressBar> progressBar;
    engine::Ref<engine::ui::Text> progressText;
    // Says whether the chosen map waits behind another download or downloads.
    engine::Ref<engine::ui::Text> progressLabel;
    engine::Ref<engine::GameObject> downloadBtn, updateBtn;
    // Practice needs the map's audio in the maps folder; the button is off without it.
    engine::Ref<engine::ui::Button> practiceBtn;
    std::optional<Testing::TestRequest> testRequest;

    void Start() override;
    void Update() override;

    // A tapped row of a map list: its group, its cover and whether it is a row of the downloaded list.
    void Open(GroupPresenter* listItem);
    void Open(const std::shared_ptr<InGame::Models::MapsData>& group, std::shared_ptr<engine::Texture> cover,
              bool isLocalItem);
    void OpenModeration(const Testing::TestRequest& request, const Project& proj);
    bool isOpen() const;

    void OnBeatmapItemClicked();
    void OnBeatmapItemClicked(BeatmapUIItem* item);
    void OnDifficultyItemClicked();
    void RefreshControls();

    void StartBtnCicked();
    void OnPracticeBtnClick();
    void OnDownloadBtnClicked();
    void OnCancelBtnClicked();
    void OnDeleteBtnClicked();
    void OnUpdateBtnClicked();
    void OnCloseBtnClicked();
    void ShowError(const std::string& message);

    // What start hands over for the chosen map and difficulty (none while nothing is chosen).
    std::optional<SceneloadParameters> StartRecord() const;
    // The chosen map's task in the download queue, found by track name and mapper.
    InGame::Menu::Maps::TaskPtr ChosenTask() const;

    // The control rule for a chosen difficulty without a task in the queue.
    struct Controls {
        bool downloadPan, downloadBtn, updateBtn, footer;
    };
    static Controls ControlRule(bool isDownloaded, bool hasUpdate, bool isGroupDeleted);
    // The difficulties a map row offers: its own, or one made up from the map's sums when it has none.
    static std::vector<ProjectManagement::DifficultyInfo> DifficultiesOf(const InGame::Models::FullMapData& map);

    // The lobby's map choice, filled by the lobby screens: while the lobby host picks a map, start
    // hands the choice there.
    static inline std::function<void(std::shared_ptr<InGame::Models::BasicMapData>,
                                     const ProjectManagement::DifficultyInfo&)>
        lobbyMapPicked;

private:
    void Reset();
    void FillMaps(const std::vector<InGame::Models::FullMapData>& maps);
    void RefreshMapMarks();
    void ApplyControlRule();
    bool HasPracticeAudio() const;
    // Guards against a second open's answer landing in the first one's page.
    int openGeneration_ = 0;
};
