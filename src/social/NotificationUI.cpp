/*
 * Turns pending notifications into popup and list rows, and carries the player's answers back to
 * the server. Refresh stores the notification in an item and HandleType turns its type into texts,
 * an icon and buttons. A press goes through the item's ui reference to the bell, which sends the
 * server action and then lets Answered update the local list, the counter and the rows. The popup
 * and the rows share one item class, told apart by deleteAfterClick. The pending list lives in
 * Payload::Account, so the bell's public methods that read it return early when there is no
 * account.
 */
#include "social/NotificationUI.h"

#include <algorithm>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Theme.h"
#include "kit/HelperUI.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"

namespace Multiplayer::Notification {

using GameNet::NetCore;
using GameNet::Payload;
using Notifications::NotificationInfo;
using Notifications::NotificationType;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;

namespace {

constexpr char32_t kPersonAdd = 0xE7FE, kHowToReg = 0xE174, kPersonOff = 0xE510, kMap = 0xE55B;

template <class T>
void SetShown(const engine::Ref<T>& c, bool shown) {
    // An unset reference is skipped, so an item or window may be laid out without some of its
    // optional parts.
    if (c) c->gameObject()->SetActive(shown);
}
void SetShown(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// Local starts out as this lookup. The friend texts in HandleType go through Local, so replacing
// it on an item changes where they come from.
std::string NotificationUIItem::DefaultLocal(std::string_view key) { return engine::Localization::Get(key); }

void NotificationUIItem::Awake() {
    rect = engine::ui::RectOf(this);
    // Each item made from the template binds its own buttons.
    engine::Ref<NotificationUIItem> self(this);
    // One lambda serves the four buttons by taking the handler as a member pointer. The listener
    // keeps a Ref and tests it at the press, so a press after the item is gone does nothing.
    auto bind = [&](const engine::Ref<engine::ui::Button>& button, void (NotificationUIItem::*action)()) {
        if (button)
            button->onClick.AddListener([self, action] {
                if (self) (self.get()->*action)();
            });
    };
    bind(addBtn, &NotificationUIItem::OnAcceptBtnClick);
    bind(declineBtn, &NotificationUIItem::OnRejectBtnClick);
    bind(laterBtn, &NotificationUIItem::OnLaterBtnClick);
    bind(okBtn, &NotificationUIItem::OnOkBtnClick);
}

void NotificationUIItem::HandleType() {
    // Everything starts empty or off and a case turns on what it needs. A type without a case is
    // logged and leaves an item with no text, icon or buttons.
    std::string header, body;
    bool add = false, decline = false, later = false, ok = false;
    char32_t icon = 0;
    engine::Color iconColor = engine::ui::theme::kAccent;
    auto withNick = [&](const char* key) {
        return engine::Localization::FormatText(Local(key), {notification.RequesterNick});
    };
    switch (notification.Type) {
        case NotificationType::FriendInvite:
            header = Local("FriendInvite");
            body = withNick("FriendInviteBody");
            add = decline = true;
            // Later hides the popup and leaves the notification pending. A list row is already the
            // place for pending ones, so it does not offer the button.
            later = !deleteAfterClick;
            icon = kPersonAdd;
            break;
        case NotificationType::FriendInviteAccept:
            header = Local("FriendInviteAccept");
            body = withNick("FriendInviteAcceptBody");
            ok = true;
            icon = kHowToReg;
            iconColor = engine::ui::theme::kSuccess;
            break;
        case NotificationType::FriendInviteReject:
            header = Local("FriendInviteReject");
            body = withNick("FriendInviteRejectBody");
            ok = true;
            icon = kPersonOff;
            iconColor = engine::ui::theme::kTextMuted;
            break;
        case NotificationType::MapModeration:
            header = "Карта рассмотрена";
            body = "[ No body ]";
            ok = true;
            icon = kMap;
            iconColor = engine::ui::theme::kWarning;
            break;
        default:
            engine::Log::Error(
                "social", "Notification switch error for " + std::to_string(static_cast<int32_t>(notification.Type)));
            break;
    }
    // The popup is reused for one notification after another, so hidden buttons are written as
    // well as shown ones. Otherwise an invite's buttons could stay on the notice that follows it.
    if (headerText) headerText->SetText(header);
    if (bodyText) bodyText->SetText(body);
    if (typeIcon) {
        typeIcon->SetText(icon ? engine::ui::theme::IconText(icon) : "");
        typeIcon->color = iconColor;
    }
    SetShown(addBtn, add);
    SetShown(declineBtn, decline);
    SetShown(laterBtn, later);
    SetShown(okBtn, ok);
}

void NotificationUIItem::Refresh(const NotificationInfo& info, bool deleteAfterClick_) {
    // Both members must be set before HandleType, which takes no arguments and reads them from the
    // item.
    notification = info;
    deleteAfterClick = deleteAfterClick_;
    HandleType();
}

void NotificationUIItem::OnAcceptBtnClick() {
    if (auto* bell = ui.get()) bell->Accept(notification);
}

void NotificationUIItem::OnRejectBtnClick() {
    if (auto* bell = ui.get()) bell->Reject(notification);
}

void NotificationUIItem::OnOkBtnClick() {
    if (auto* bell = ui.get()) bell->Ok(notification, deleteAfterClick);
}

void NotificationUIItem::OnLaterBtnClick() {
    if (auto* bell = ui.get()) bell->Hide();
}

void NotificationUI::Configuration() {
    NetCore::OnLogIn.Subscribe(this, [this] { RefreshIcon(); });
    // RefreshIcon returns early without an account and would leave the old count standing, so the
    // guest look is set directly.
    NetCore::OnLogOut.Subscribe(this, [this] {
        // Nothing is pending for a guest.
        SetShown(countGo, false);
        if (iconImage) iconImage->color = defaultIconColor;
        Hide();
        CloseWindow();
    });
}

void NotificationUI::ShowNotification(const NotificationInfo& info) {
    // Over every window that is open.
    transform()->SetAsLastSibling();
    if (auto* popup = item.get()) {
        popup->gameObject()->SetActive(true);
        popup->ui = this;
        // False marks the item as the popup: an invite gets its Later button and Ok hides the
        // popup afterwards.
        popup->Refresh(info, false);
    }
    if (anim) anim->Play("Show");
}

void NotificationUI::OnShowAllBtnClick() {
    if (!Payload::Account) return;
    SetShown(window, true);
    const auto& pending = Payload::Account->Notifications;
    SetShown(noNotificationsText, pending.empty());
    if (!content) return;
    engine::Ref<NotificationUI> self(this);
    HelperUI::FillContent<NotificationUIItem, NotificationInfo>(
        content.get(), pending, [self](NotificationUIItem* row, const NotificationInfo& n) {
            // The row needs its link to the bell, since its button handlers do nothing without
            // one. True then marks it as a list row.
            row->ui = self;
            row->Refresh(n, true);
        });
}

void NotificationUI::RefreshIcon() {
    if (!Payload::Account) return;
    auto n = Payload::Account->Notifications.size();
    SetShown(countGo, n > 0);
    if (iconImage) iconImage->color = n > 0 ? activeIconColor : defaultIconColor;
    // The label stays short: 99 pending shows "99", 100 shows "99+".
    if (countText) countText->SetText(n > 99 ? "99+" : std::to_string(n));
}

void NotificationUI::Hide() {
    if (anim) anim->Play("Hide");
}

void NotificationUI::Accept(const NotificationInfo& info) {
    if (!Payload::Account) return;
    SA::Notifications::Accept(Payload::Account->Nick, info.Id);
    // The local list is updated straight after sending, without waiting for the server to reply.
    Answered(info);
    Hide();
}

void NotificationUI::Reject(const NotificationInfo& info) {
    if (!Payload::Account) return;
    SA::Notifications::Reject(Payload::Account->Nick, info.Id);
    Answered(info);
    Hide();
}

void NotificationUI::Ok(const NotificationInfo& info, bool deleteAfterClick) {
    if (!Payload::Account) return;
    SA::Notifications::Ok(Payload::Account->Nick, info.Id);
    Answered(info);
    if (!deleteAfterClick) Hide();
}

void NotificationUI::Answered(const NotificationInfo& info) {
    // The account is not tested here; Accept, Reject and Ok have done so before calling.
    auto& pending = Payload::Account->Notifications;
    // Entries are matched by Id, so duplicates go together: with Ids 4, 7, 7, answering 7 leaves
    // one entry and the bell shows 1.
    pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const auto& n) { return n.Id == info.Id; }),
                  pending.end());
    RefreshIcon();
    SetShown(noNotificationsText, pending.empty());
    // Its row in the list window goes, whichever of the two was answered.
    if (auto* rows = content.get())
        for (int i = rows->childCount() - 1; i >= 1; --i) {
            // Child 0 is the template, hence the stop at 1. Going from the end keeps the indexes
            // still to be visited valid even if a destroyed row leaves the list at once.
            auto* row = rows->GetChild(i)->gameObject()->GetComponent<NotificationUIItem>();
            if (row && row->notification.Id == info.Id) engine::Destroy(row->gameObject());
        }
}

void NotificationUI::CloseWindow() { SetShown(window, false); }

}  // namespace Multiplayer::Notification
