/*
 * Turns a tap on a leaderboard row into either the player's page or a list of actions for that
 * row. The tapped row switches on the manager's locker object and hands itself to the list on the
 * locker's first child. The list remembers the row, moves to the tap and later passes the row's
 * nick back to the manager. Rows without a manager or nick do nothing.
 */
#include "social/AccountActions.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "social/AccountManager.h"

using namespace engine;

void AccountItemButton::Awake() {
    // A copied row starts without the template's listeners: each row listens for itself.
    if (auto* button = GetComponent<ui::Button>())
        button->onClick.AddListener([row = Ref<AccountItemButton>(this)] {
            if (row) row->OnClick();
        });
}

void AccountItemButton::Setup(AccountManager* owner, const std::string& rowNick) {
    manager = owner;
    nick = rowNick;
}

void AccountItemButton::OnClick() {
    AccountManager* owner = manager.get();
    if (!owner || nick.empty()) return;
    if (openProfile) {
        owner->LoadAnotherAccountPage(nick);
        return;
    }
    GameObject* locker = owner->actionLocker.get();
    if (!locker) return;
    locker->SetActive(true);
    Transform* first = locker->transform()->childCount() > 0 ? locker->transform()->GetChild(0) : nullptr;
    auto* list = first ? first->gameObject()->GetComponent<AccountActionList>() : nullptr;
    if (list) list->Open(this);
}

void AccountActionList::Open(AccountItemButton* row) {
    btn = row;
    auto* rect = ui::RectOf(this);
    auto* parent = rect ? dynamic_cast<ui::RectTransform*>(rect->parent()) : nullptr;
    if (!rect || !parent) return;
    // The clamps below read the list's and the parent's sizes, so the layout must be current
    // first.
    ui::UiSystem::UpdateLayout();
    // Where the finger (or the mouse) is, in the parent's own units, the list kept whole on the
    // screen. A finger does not move the mouse: the tap's own touch says where it was.
    const auto& touches = Input::touches();
    Vector2 point = touches.empty() ? Input::mousePosition() : touches.front().position;
    Vector2 local = parent->ScreenToLocal(point);
    Rect bounds = parent->rect();
    Vector2 size = rect->rect().size();
    // The pivot splits the list's size between the two limits. With a parent from -400 to 400, a
    // list 200 wide and pivot 0, x may run from -400 to 200, so a tap at 350 gives 200.
    local.x =
        std::clamp(local.x, bounds.xMin() + size.x * rect->pivot().x, bounds.xMax() - size.x * (1 - rect->pivot().x));
    local.y =
        std::clamp(local.y, bounds.yMin() + size.y * rect->pivot().y, bounds.yMax() - size.y * (1 - rect->pivot().y));
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The anchors now sit at the parent's centre, so the position is counted from there.
    rect->SetAnchoredPosition(local - Vector2{bounds.center().x, bounds.center().y});
}

void AccountActionList::OnActionButtonClick(const std::string& button) {
    AccountItemButton* row = btn.get();
    if (button == "OpenProfile" && row && row->manager) row->manager->LoadAnotherAccountPage(row->nick);
    Close();
}

void AccountActionList::Close() {
    btn = nullptr;
    if (Transform* parent = transform()->parent()) parent->gameObject()->SetActive(false);
}
