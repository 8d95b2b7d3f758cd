#pragma once
// The notification bell: a popup for each new notification, a count on the bell and, on demand,
// a window listing every pending one. What each notification shows and which answers it offers
// depends on its type; an answer goes to the server and the notification leaves the account's
// pending list.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "net/records/AccountRecords.h"

namespace Multiplayer::Notification {

class NotificationUI;

class NotificationUIItem : public engine::Component {
public:
    engine::Ref<NotificationUI> ui;
    Notifications::NotificationInfo notification;
    engine::Ref<engine::ui::RectTransform> rect;
    engine::Ref<engine::ui::Text> headerText, bodyText;
    engine::Ref<engine::ui::Text> typeIcon;
    engine::Ref<engine::ui::Button> addBtn, declineBtn, laterBtn, okBtn;
    // The item is a row of the list window rather than the popup.
    bool deleteAfterClick = false;
    std::function<std::string(std::string_view key)> Local = [](std::string_view key) { return DefaultLocal(key); };

    void Awake() override;
    void HandleType();
    void Refresh(const Notifications::NotificationInfo& info, bool deleteAfterClick);
    void OnAcceptBtnClick();
    void OnRejectBtnClick();
    void OnOkBtnClick();
    void OnLaterBtnClick();

private:
    static std::string DefaultLocal(std::string_view key);
};

class NotificationUI : public engine::Component {
public:
    engine::Ref<NotificationUIItem> item;  // the popup
    engine::Ref<engine::ui::UiAnimator> anim;
    engine::Ref<engine::Transform> content;  // the list window's rows; first child the template
    engine::Ref<engine::GameObject> window;
    engine::Ref<engine::GameObject> noNotificationsText;
    engine::Ref<engine::ui::Graphic> iconImage;
    engine::Color defaultIconColor = engine::Color::white();
    engine::Color activeIconColor = engine::Color::white();
    engine::Ref<engine::GameObject> countGo;
    engine::Ref<engine::ui::Text> countText;

    void Configuration();
    void ShowNotification(const Notifications::NotificationInfo& info);
    void OnShowAllBtnClick();
    void RefreshIcon();
    void Hide();
    void Accept(const Notifications::NotificationInfo& info);
    void Reject(const Notifications::NotificationInfo& info);
    void Ok(const Notifications::NotificationInfo& info, bool deleteAfterClick);
    void CloseWindow();

private:
    // The notification has been answered: it leaves the pending list and its rows.
    void Answered(const Notifications::NotificationInfo& info);
};

}  // namespace Multiplayer::Notification
