#pragma once
// The menu's screens beyond the main screen and the map lists, each reached from its button on the
// main screen: the settings screen (the gear), the coin shop (the cart), the older account pages
// (the button beside them), and along the bottom bar the profile page, the friends window, the
// chat, the notification bell and the global leaderboard. The social windows are configured
// with the connection and hear when it is lost.
#include "engine/core/GameObject.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "menu/MainScreen.h"

class MenuScript_v2;
class AccountManager;
class AuthManager;
class FriendsUI;
namespace Multiplayer::Accounts {
class AccountUI;
}
namespace Multiplayer::Chat {
class ChatUI;
}
namespace Multiplayer::Notification {
class NotificationUI;
}
namespace Profile {
class ProfileUI;
}
namespace InGame::Game::Menu {
class SettingsUI;
}
namespace InGame::Shop {
class ShopHelper;
}

namespace menu {

// The bar along the bottom: its background (sized to its buttons), its show and hide animator and
// the buttons it starts with.
struct BottomBar {
    engine::ui::Image* background = nullptr;
    engine::ui::UiAnimator* animator = nullptr;
    engine::ui::Button* profile = nullptr;
    engine::ui::Button* friends = nullptr;
    engine::ui::Button* leaderboard = nullptr;
};

// A round button of the bottom bar keeps its size in the bar's row.
void FitBarButton(engine::GameObject* button);

struct MenuPages {
    engine::GameObject* settingsPage = nullptr;
    engine::GameObject* shopPage = nullptr;
    engine::GameObject* leaderboardPage = nullptr;
    InGame::Game::Menu::SettingsUI* settings = nullptr;
    InGame::Shop::ShopHelper* shop = nullptr;
    Profile::ProfileUI* profile = nullptr;
    FriendsUI* friends = nullptr;
    Multiplayer::Chat::ChatUI* chat = nullptr;
    Multiplayer::Notification::NotificationUI* notifications = nullptr;
    AccountManager* legacyPage = nullptr;
    AuthManager* legacyAuth = nullptr;
};

// Builds the screens on the menu's canvas, closed, and binds the main screen's buttons to them.
MenuPages BuildMenuPages(engine::Transform* canvas, const MainParts& main, BottomBar& bottom, MenuScript_v2* menuScript,
                         Multiplayer::Accounts::AccountUI* account);

}  // namespace menu
