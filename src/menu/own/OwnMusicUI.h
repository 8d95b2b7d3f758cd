#pragma once
// The own music library: the player's audio files as own map groups of the catalogue. A scan runs
// on a thread of its own: with the list file "/data/musicfiles.json" present it reads the paths
// from it, otherwise (and always on the sync button) it walks the scan root, the setting
// Menu.MusicFolder, and writes the file. The scan reports its progress as a text the screen shows
// every frame and completes on the main thread, where the catalogue's own groups are replaced
// whole.
//
// A scan always completes: one that fails keeps the groups as they were, shows "Error!" with the
// reason and still calls back, so a list waiting for its groups never waits for ever. While a scan
// runs, another is not started; its caller is called back when the running one completes.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "maps/MapCatalogue.h"

namespace InGame::UI::Overlays {

// The hand-over between the scan thread and the screen; process-wide.
class OwnMusicPayload {
public:
    // The progress text, in the present language (main thread).
    static std::string SyncState();
    // A scan is running (or its completion waits for the main thread).
    static bool Running();
    // Waits for a running scan thread to end (its completion still goes through the dispatcher).
    static void WaitForScan();
    static void ResetForTests();
};

class OwnMusicUI : public engine::Component {
public:
    // The catalogue whose OwnGroups the scans fill: the maps database client's unless set.
    DatabaseManagement::DatabaseContainer* container = nullptr;
    // Refreshes the own list at a page (-1 keeps the remembered one); set by the list that shows it.
    std::function<void(int page)> refreshOwnList;
    engine::Ref<engine::ui::Text> syncText;
    engine::Ref<engine::ui::Text> stateText;
    engine::Ref<engine::ui::Button> syncBtn;
    std::string DataFolder;

    // The own list needs its groups: from the list file when there is one, else from a scan.
    void OnOwnBtnClicked(std::function<void()> callback);
    // The sync button: a full rescan, then the own list at its remembered page.
    void OnSyncBtnClick();
    void SearchAllMusic(std::function<void()> callback, bool forceupdate);

    std::string ListFilePath() const { return DataFolder + "/data/musicfiles.json"; }

    void Awake() override;
    void Update() override;
};

}  // namespace InGame::UI::Overlays
