#pragma once
// The lobby page's share in the lobby's map and the player's modifiers: the host's map choice
// through the menu's map pages (the map page's start hands the choice back while the host is
// picking), the automatic download of the lobby's map with its progress told to the lobby, and
// the modifier choice through the modifiers screen with the page's pills of the own selection.
//
// The menu's pieces it drives (map lists, page switcher, modifiers screen, download window) sit
// above this folder: the menu fills `menu` when it places the lobby screens. Unset links do
// nothing, and the download then goes straight to the process-wide queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ShopDatabase.h"
#include "net/records/MapRecords.h"

namespace InGame::Multiplayer::Lobby::UI {

struct LobbyMapMenuLinks {
    using ModSO = InGame::Menu::Mods::ModSO;
    std::function<void(int page)> showDownloadedList;    // TrackListUI::RefreshDownloadedList
    std::function<void()> showMainState;                 // the menu's screen machine to its first state
    std::function<void()> openMapPages;                  // PlayBtnAnim::OnAuthorBtnClick
    std::function<void()> openLobbyState;                // the lobby's state of the screen machine
    std::function<void()> showModsInLobby;               // PlayBtnAnim::ShowModsInLobby
    std::function<void(bool isMultiplayer)> openMods;    // ModsUI::Open
    std::function<bool()> isModsOpen;                    // ModsUI.isOpen
    std::function<std::vector<ModSO>*()> modsSelection;  // ModsUI.selectedMods
    // MapsDownloadQueuer::AddTask: the download window's row comes with the task.
    std::function<InGame::Menu::Maps::TaskPtr(const std::string& trackname, const std::string& mapper)> addTask;
    std::function<void()> refreshMapInfo;  // the page's map panel (LobbyUIManager::RefreshMapInfo)
};

class LobbyMapChoice : public engine::Component {
public:
    using ModSO = InGame::Menu::Mods::ModSO;
    using BasicMapData = InGame::Models::BasicMapData;
    using DifficultyInfo = ProjectManagement::DifficultyInfo;
    using TaskPtr = InGame::Menu::Maps::TaskPtr;

    // The registered one: the first made while none is alive.
    static LobbyMapChoice* instance();

    LobbyMapMenuLinks menu;
    // The modifier catalogue; the game's own when unset.
    const SODB* sodb = nullptr;
    engine::Ref<engine::GameObject> tracksOverlay, mainUI;
    engine::Ref<engine::Transform> modsContainer;
    engine::Ref<engine::GameObject> modItemTemplate;  // carries a ModsBarItem
    // The cover over the map panel while the own download runs: its progress circle and percent,
    // and what it shows when the download failed (the retry button).
    engine::Ref<engine::GameObject> progressLocker;
    engine::Ref<engine::ui::ProgressBar> progressCircle;
    engine::Ref<engine::GameObject> progressShown, failedShown;
    engine::Ref<engine::ui::Button> retryButton;
    // The panel's texts, hidden while the cover is up (texts of the panel would show through it).
    engine::Ref<engine::GameObject> coveredWhileShown;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // --- the host's map choice
    void SelectMapButtonClick();
    void OnMapPicked(std::shared_ptr<BasicMapData> map, DifficultyInfo diff);
    void OnMapPickCancel();

    // --- the own download of the lobby's map
    void DownloadMapIfNeeded();
    void OnMapDownloadProgress(int percent);
    void OnMapDownloaded();
    // The running task of the own download; null when none runs.
    const TaskPtr& downloadTask() const { return task_; }

    // --- modifiers
    void OnModChangeButtonClick();
    void RemoveBlockedMods();
    void RefreshMods();
    // RemoveBlockedMods, then RefreshMods (the page's refresh).
    void RefreshOwnMods();
    // The modifiers screen's selection, or the lobby's own list when the screen is not linked.
    std::vector<ModSO>& Selection();

    // Whether a modifier choice is under way (the screen is open).
    bool choosingMods() const { return choosingMods_; }

private:
    engine::Routine IEChangeMods();
    static engine::Task<void> ChangeMap(engine::Ref<LobbyMapChoice> self, std::shared_ptr<BasicMapData> map,
                                        DifficultyInfo diff);
    void ShowCover(bool downloading, bool failed);
    void OnDownloadFailed();
    const SODB& Catalogue() const;

    TaskPtr task_;
    bool choosingMods_ = false;
};

}  // namespace InGame::Multiplayer::Lobby::UI

namespace InGame::Multiplayer::Lobby::UI {

// The cover over the lobby page's map panel while the own download runs (a ring with the percent)
// or after it failed (the reason and a retry button), as the choice's cover fields.
void BuildMapDownloadCover(engine::Transform* mapPanel, LobbyMapChoice* choice);

}  // namespace InGame::Multiplayer::Lobby::UI
