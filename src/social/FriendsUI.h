#pragma once
// The friends window: the logged-in player's friends or the accounts an account search found,
// one row each with buttons to invite, remove, write to and view the player. It also receives the
// notifications the server pushes and hands them to the notification bell.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "kit/SmallControls.h"
#include "net/records/AccountRecords.h"
#include "social/SocialStyle.h"

namespace Multiplayer::Notification {
class NotificationUI;
}

class FriendsUI;

class FriendItemUI : public engine::Component {
public:
    using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;

    engine::Ref<FriendsUI> ui;
    AccountData data;
    engine::Ref<social::style::AvatarView> avatarImage;
    engine::Ref<engine::ui::Text> nickText;
    engine::Ref<engine::ui::Text> activeText;
    engine::Ref<engine::ui::Button> removeBtn, addBtn, writeBtn, viewBtn;
    engine::Ref<engine::GameObject> onlineDot;

    // Each row made from the template binds its own buttons.
    void Awake() override;
    void Refresh(const AccountData& account);
    // Which buttons the row shows for the player logged in now.
    void RefreshButtons();
    void OnAddBtnClick();
    void OnRemoveBtnClick();
    void OnViewBtnClick();
    void OnWriteBtnClick();
};

class FriendsUI : public engine::Component {
public:
    using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;

    engine::Ref<engine::GameObject> window;
    engine::Ref<engine::Transform> content;  // first child: the row template
    engine::Ref<Multiplayer::Notification::NotificationUI> notificationUI;
    engine::Ref<engine::ui::Text> label;
    engine::Ref<engine::ui::RectTransform> scrollview;
    engine::Ref<CustomInputField> searchField;
    engine::Ref<engine::GameObject> noFriends, noMatches;
    // What a row's write button does with the player's nick (the chat addresses them).
    std::function<void(const std::string& nick)> onWrite;

    // Subscribes the friend list, search and notification events to the current registry.
    void Configuration();
    void OnPeopleBtnClick();
    void OnSearchBtnClick();
    void OnSearchTypeEnd();
    void Search(const std::string& text);
    void ShowList(const std::vector<AccountData>& list, bool isFriendList);
    void AddFriend(const std::string& addNick);
    void RemoveFriend(const std::string& fromNick);
    void ViewAccount(const AccountData& account);
    void Close();

    bool searchMode() const;

private:
    void ShowFriendMode();
    void OnNotification(const std::shared_ptr<Notifications::NotificationInfo>& info);
};
