#pragma once
// The hand-over with the sibling map editor: the editor writes "/data/moderation/request.json" in
// the game's data folder, and the menu polls it every frame. An editor test plays a project
// straight from the editor's own maps folder; a moderation request opens the map placed in
// "/data/moderation/map" on the map page. The game can also start the editor app.
//
// A request file that cannot be read, is not a request, or names a map with a track name that may
// not be a file name, is the editor's file: it is left as it is, changes nothing, and is logged
// once (a new content is logged again).
#include <string>

#include "engine/core/Object.h"
#include "maps/Project.h"
#include "maps/TestRequest.h"

namespace Testing {

// What the moderation poll needs of the menu: its map page. The menu controller, a component,
// implements it.
class ModerationMenu {
public:
    virtual ~ModerationMenu() = default;
    // The map page's overlay is shown.
    virtual bool IsMapPageOpen() const = 0;
    // Opens the map page in its moderation view (called only while the page is closed).
    virtual void OpenModeration(const TestRequest& request, const Project& project) = 0;
};

// A request file that gives no request; `what()` says why.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TestManager {
public:
    static constexpr const char* kEditorPackageId = "com.OSTELIN.KorvaneEditor";

    // The menu of the current menu scene (a component of it, so the handle empties with the scene).
    static inline engine::Ref<ModerationMenu> menu;

    static void Setup(ModerationMenu* menuController) { menu = menuController; }

    // Editor test: plays the requested project from the editor's maps folder.
    static void CheckUpdates();
    // Moderation request: opens the map page for the map in the moderation folder.
    static void CheckModerationUpdates();

    // Reads and parses the request file; throws RequestError.
    static TestRequest LoadRequest();
    // Deletes the request file; `withmap` also every file in the moderation map folder (the
    // folder itself stays).
    static void DeleteRequest(bool withmap);
    // Starts the editor app (in the developers' editor build it only logs).
    static void OpenEditor();

    // The editor's own files folder: two levels above the data folder, then
    // "/com.OSTELIN.KorvaneEditor/files".
    static std::string EditorFolderPath();
    static std::string ModerationFolder();     // data folder + "/data/moderation"
    static std::string ModerationMapFolder();  // data folder + "/data/moderation/map"
    static std::string RequestPath();          // data folder + "/data/moderation/request.json"

    static void ResetForTests();
};

}  // namespace Testing
