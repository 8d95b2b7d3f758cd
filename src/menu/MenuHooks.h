#pragma once
// Where the menu reaches screens and services that are not built yet: each hook does nothing
// until the piece that owns it fills it when the menu scene is built. The menu never needs to
// know which of them are there.
#include <functional>
#include <memory>
#include <string>

#include "maps/MapCatalogue.h"
#include "maps/Project.h"
#include "maps/TestRequest.h"

class MenuScript_v2;

namespace menu {

struct MenuHooks {
    // The tutorial offer's overlay, shown when a data folder was missing at start.
    static inline std::function<void()> showTutorialOffer;
    // The settings screen's watch on an option (its name and what runs on every change).
    static inline std::function<void(const std::string&, std::function<void(bool)>)> watchSetting;
    // The game-services achievements facility: 100 % progress of an id; false when it failed.
    static inline std::function<bool(const std::string& id)> reportAchievement;
    // The lobby state and its screens.
    static inline std::function<void()> refreshLobbyList;
    static inline std::function<bool()> isPickingLobbyMap;
    static inline std::function<void()> cancelLobbyMapPick;
    // The own-music screen's load of its groups.
    static inline std::function<void(std::function<void()>)> loadOwnMusic;
    // The connection wrapper's partners that are not built yet.
    static inline std::function<void()> chatConfiguration, friendsConfiguration, notificationConfiguration;
    static inline std::function<void()> chatConnectionLost;

    static void ResetForTests();
};

}  // namespace menu
