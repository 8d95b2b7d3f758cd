/*
 * Places the sidebar against the top or left edge and keeps each tab's animator in step with its
 * toggle. Build runs at Awake and after an orientation change.
 */
#include "kit/Sidebar.h"

using namespace engine;
using namespace engine::ui;

namespace InGame::UI::Menu::Sidebar {

void SidebarScaler::SetItemsOrientation(Orientation orientation) {
    // An equal orientation skips the layout, so after changing height or width call Build
    // directly.
    if (orientation == itemsOrientation_) return;
    itemsOrientation_ = orientation;
    Build();
}

void SidebarScaler::Build() {
    RectTransform* r = rect ? rect.get() : RectOf(this);
    if (!r) return;
    if (itemsOrientation_ == Orientation::Horizonal) {
        // A bar across the top.
        r->SetAnchorMin(Vector2(0, 1));
        r->SetAnchorMax(Vector2(1, 1));
        r->SetOffsetMin(Vector2(0, 0));
        r->SetOffsetMax(Vector2(0, height));
        r->SetAnchoredPosition(Vector2(0, -height));
    } else {
        // A bar down the left edge.
        r->SetAnchorMin(Vector2(0, 0));
        r->SetAnchorMax(Vector2(0, 1));
        r->SetOffsetMin(Vector2(-width, 0));
        r->SetOffsetMax(Vector2(0, 0));
        r->SetAnchoredPosition(Vector2(0, 0));
    }
}

void SidebarItem::Awake() {
    if (!toggle) toggle = GetComponent<Toggle>();
}

void SidebarItem::OnToggleChanged(bool forced) {
    if (!animator || !toggle) return;
    animator->SetBool("Enabled", toggle->isOn());
    // Start forces, jumping straight to the final state; a change by the switch sets just the
    // "Enabled" flag.
    if (forced) {
        animator->Stop();
        animator->Play(toggle->isOn() ? "ForceSelect" : "ForceDeselect");
    }
}

}  // namespace InGame::UI::Menu::Sidebar
