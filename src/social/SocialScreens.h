#pragma once
// The social screens built in code, each into the parent the menu gives it: the profile page with
// its editor, the friends window, the notification bell with its popup and list, the global chat
// with its button, the account message window and, on the desktop, the window that names a
// picture file for the gallery. Every builder returns its screen's component, closed.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Multiplayer::Accounts {
class AccountUI;
}
namespace Multiplayer::Notification {
class NotificationUI;
}
namespace Multiplayer::Chat {
class ChatUI;
}
namespace Profile {
class ProfileUI;
class ProfileEditUI;
}  // namespace Profile
class FriendsUI;

namespace social {

// The page over the whole parent. Links it to the account session (profile page and editor) and
// lets the session fetch the own pictures from the game server.
Profile::ProfileUI* BuildProfilePage(engine::Transform* parent, Multiplayer::Accounts::AccountUI* account,
                                     FriendsUI* friends);

// A window over the parent; its notifications go to the bell.
FriendsUI* BuildFriendsWindow(engine::Transform* parent, Multiplayer::Notification::NotificationUI* bell);

struct NotificationParts {
    Multiplayer::Notification::NotificationUI* ui = nullptr;
    engine::GameObject* bell = nullptr;  // the bell button with its count, to be placed by the menu
};
// The bell goes into `bellSlot`; the popup and the list window lie over `overlay`.
NotificationParts BuildNotifications(engine::Transform* bellSlot, engine::Transform* overlay);

// A window over the parent.
Multiplayer::Chat::ChatUI* BuildChatWindow(engine::Transform* parent);
// The chat button with the unread badge, which opens the chat.
engine::GameObject* BuildChatButton(engine::Transform* parent, Multiplayer::Chat::ChatUI* chat, float diameter = 104);

// The account session's message window (results of the profile editor and the sign-in window).
void BuildMessageWindow(engine::Transform* parent, Multiplayer::Accounts::AccountUI* account);

// The desktop's picture gallery: a window in which the player names a picture file by its path.
void BuildPicturePathWindow(engine::Transform* parent);

}  // namespace social
