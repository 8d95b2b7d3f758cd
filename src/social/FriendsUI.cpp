/*
 * Turns the server's account lists into rows of the friends window and the clicks on those rows
 * into server requests. Configuration makes the subscriptions; after that a log-in asks for the
 * friends, and both that answer and a search's answer end in ShowList. Rows act through their ui
 * reference to the window, which sends the requests. The state they share is Payload::Account,
 * which is null while nobody is logged in and is therefore tested before use. Incoming
 * notifications pass through here too, on their way to the account's pending list and the bell.
 */
#include "social/FriendsUI.h"

#include <algorithm>

#include "engine/core/Dispatcher.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "kit/HelperUI.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "net/WebAPI.h"
#include "platform/serial/Json.h"
#include "social/NotificationUI.h"
#include "social/SocialTexts.h"

using engine::Localization;
using GameNet::NetCore;
using GameNet::Payload;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;

namespace {

bool HoldsFriend(const std::string& nick) {
    if (!Payload::Account) return false;
    const auto& friends = Payload::Account->Friends;
    return std::any_of(friends.begin(), friends.end(), [&](const auto& f) { return f.Nick == nick; });
}

void SetShown(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Takes a reference to a component and switches its whole object. References to a GameObject
// itself go to the overload above.
template <class T>
void SetShown(const engine::Ref<T>& c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

}  // namespace

void FriendItemUI::Awake() {
    engine::Ref<FriendItemUI> self(this);
    // Wires one button to one member function, skipping a button the row lacks. The handler keeps
    // a reference to the row, so a click after the row is destroyed does nothing.
    auto bind = [&](const engine::Ref<engine::ui::Button>& button, void (FriendItemUI::*action)()) {
        if (button)
            button->onClick.AddListener([self, action] {
                if (self) (self.get()->*action)();
            });
    };
    bind(addBtn, &FriendItemUI::OnAddBtnClick);
    bind(removeBtn, &FriendItemUI::OnRemoveBtnClick);
    bind(writeBtn, &FriendItemUI::OnWriteBtnClick);
    bind(viewBtn, &FriendItemUI::OnViewBtnClick);
}

void FriendItemUI::Refresh(const AccountData& account) {
    data = account;
    if (nickText) nickText->SetText(data.Nick);
    bool online = data.IsOnline();
    if (activeText) {
        activeText->SetText(
            online
                ? Localization::Get("Online")
                : Localization::Get("WasOnline",
                                    {social::texts::ShortDateTime(social::texts::ToLocal(data.LastActiveTimeUtc()))}));
        activeText->color = online ? engine::ui::theme::kSuccess : engine::ui::theme::kTextMuted;
    }
    SetShown(onlineDot, online);
    if (auto* avatar = avatarImage.get()) {
        avatar->SetNick(data.Nick);
        // Comes before the request so that the picture from the answer is the last one shown, even
        // if the answer comes at once.
        avatar->Show(nullptr);
        engine::Ref<social::style::AvatarView> target = avatar;
        // The callback needs the nick that was asked for. If the row moves from player A to player
        // B, A's late answer finds B in data.Nick and is dropped.
        std::string nick = data.Nick;
        engine::Ref<FriendItemUI> self(this);
        Web::WebAPI::GetAvatar(nick, [target, self, nick](std::shared_ptr<engine::Texture> texture) {
            // The row may have been refilled with another player meanwhile.
            if (!target || !self || self->data.Nick != nick) return;
            target->Show(texture);
        });
    }
    RefreshButtons();
}

void FriendItemUI::RefreshButtons() {
    bool isFriend = HoldsFriend(data.Nick);
    // The player's own row gets no buttons, a friend's gets Remove and Write, and another player's
    // gets Add and Write.
    bool other = !Payload::Account || data.Nick != Payload::Account->Nick;
    SetShown(removeBtn, isFriend && other);
    SetShown(addBtn, other && !isFriend);
    SetShown(writeBtn, other);
}

void FriendItemUI::OnAddBtnClick() {
    if (!Payload::Account) return;
    // The player is listed as a friend before the server answers, so the button changes at once.
    // The next friends answer replaces this list with the server's own.
    Payload::Account->Friends.push_back(data);
    if (auto* window = ui.get()) window->AddFriend(data.Nick);
    RefreshButtons();
}

void FriendItemUI::OnRemoveBtnClick() {
    if (auto* window = ui.get()) window->RemoveFriend(data.Nick);
    if (Payload::Account) {
        auto& friends = Payload::Account->Friends;
        // Removes every entry with this nick. RefreshButtons has to follow, since it looks the
        // nick up in this same list.
        friends.erase(
            std::remove_if(friends.begin(), friends.end(), [&](const auto& f) { return f.Nick == data.Nick; }),
            friends.end());
    }
    RefreshButtons();
}

void FriendItemUI::OnViewBtnClick() {
    if (auto* window = ui.get()) window->ViewAccount(data);
}

void FriendItemUI::OnWriteBtnClick() {
    FriendsUI* window = ui.get();
    // With no onWrite set the window stays open. Otherwise it is hidden before the callback runs,
    // so it doesn't cover what the callback may show.
    if (!window || !window->onWrite) return;
    window->Close();
    window->onWrite(data.Nick);
}

void FriendsUI::Configuration() {
    auto subs = NetCore::Subs();
    subs->Friends_OnGetFriends.Subscribe(this, [this](std::vector<AccountData> list) {
        // Stored before ShowList because each row's RefreshButtons checks this list to choose
        // between Add and Remove. Search results skip this step, as they are not the player's
        // friends.
        if (Payload::Account) Payload::Account->Friends = list;
        ShowList(list, true);
    });
    subs->Accounts_OnSearch.Subscribe(this, [this](std::vector<AccountData> list) { ShowList(list, false); });
    subs->Notification_OnSend.Subscribe(this, [this](std::shared_ptr<Notifications::NotificationInfo> info) {
        // The work is queued and the window may be gone when it runs, so the queued call holds a
        // checked reference, and the shared pointer keeps the notification alive.
        engine::Ref<FriendsUI> self(this);
        engine::Dispatcher::Enqueue([self, info] {
            if (self) self->OnNotification(info);
        });
    });
    NetCore::OnLogIn.Subscribe(this, [] {
        if (Payload::Account) SA::Friends::GetFriends(Payload::Account->Nick);
    });
}

void FriendsUI::OnNotification(const std::shared_ptr<Notifications::NotificationInfo>& info) {
    if (!info) {
        engine::Log::Warning("social", "A notification arrived empty and was ignored");
        return;
    }
    // The player may have logged out between its arrival and now.
    if (!Payload::Account) {
        engine::Log::Info("social", "Dropped a notification: nobody is logged in");
        return;
    }
    engine::Log::Info("social", platform::json::Dump(info->ToJson()));
    auto& pending = Payload::Account->Notifications;
    // A notification whose Id is already pending is not stored twice, but the bell below is still
    // told to show it.
    if (std::none_of(pending.begin(), pending.end(), [&](const auto& n) { return n.Id == info->Id; }))
        pending.push_back(*info);
    if (auto* bell = notificationUI.get()) {
        bell->ShowNotification(*info);
        bell->RefreshIcon();
    }
}

bool FriendsUI::searchMode() const { return searchField && searchField->gameObject()->activeSelf(); }

void FriendsUI::ShowFriendMode() {
    if (label) label->SetText(Localization::Get("Friends"));
    SetShown(searchField, false);
    // Gives the list back the strip that the search field took. The rows themselves come later,
    // with the answer to the request below.
    if (auto* r = scrollview.get()) r->SetOffsetMax({r->offsetMax().x, 0});
    if (Payload::Account) SA::Friends::GetFriends(Payload::Account->Nick);
}

void FriendsUI::OnPeopleBtnClick() {
    SetShown(window, true);
    ShowFriendMode();
}

void FriendsUI::OnSearchBtnClick() {
    if (content) HelperUI::ClearContent(content.get());
    SetShown(noFriends, false);
    SetShown(noMatches, false);
    // The mode must be read before the field is shown further down, since showing it is what turns
    // search mode on. A second click thus leads back to the friends.
    if (searchMode()) {
        ShowFriendMode();
        return;
    }
    if (label) label->SetText(Localization::Get("Search"));
    SetShown(searchField, true);
    if (auto* r = scrollview.get()) r->SetOffsetMax({r->offsetMax().x, -130});
    if (auto* field = searchField.get()) field->ActivateInputField();
}

void FriendsUI::OnSearchTypeEnd() {
    if (searchField) Search(searchField->text());
}

void FriendsUI::Search(const std::string& text) { SA::Account::Search(text); }

void FriendsUI::ShowList(const std::vector<AccountData>& list, bool isFriendList) {
    // An empty list raises one note at most: noFriends for the friends, noMatches for a search. A
    // list with entries hides both.
    SetShown(noFriends, isFriendList && list.empty());
    SetShown(noMatches, !isFriendList && list.empty());
    if (!content) return;
    engine::Ref<FriendsUI> self(this);
    HelperUI::FillContent<FriendItemUI, AccountData>(content.get(), list,
                                                     [self](FriendItemUI* row, const AccountData& account) {
                                                         row->ui = self;
                                                         row->Refresh(account);
                                                     });
}

void FriendsUI::AddFriend(const std::string& addNick) {
    if (!Payload::Account) return;
    // The other player's nick goes first and the logged-in player's second; RemoveFriend keeps the
    // same order.
    SA::Friends::InviteFriend(addNick, Payload::Account->Nick);
}

void FriendsUI::RemoveFriend(const std::string& fromNick) {
    if (!Payload::Account) return;
    SA::Friends::RemoveFriend(fromNick, Payload::Account->Nick);
}

void FriendsUI::ViewAccount(const AccountData& account) {
    SetShown(window, false);
    SA::Account::View(account.Nick);
}

void FriendsUI::Close() { SetShown(window, false); }
