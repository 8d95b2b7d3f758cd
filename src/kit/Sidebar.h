#pragma once
// The sidebar of tabs: a bar along the top or down the left edge, and its items, whose switches
// play their selected and deselected states.
#include "engine/core/Component.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"

namespace InGame::UI::Menu::Sidebar {

class SidebarScaler : public engine::Component {
public:
    enum class Orientation { Vertical = 0, Horizonal = 1 };

    engine::Ref<engine::ui::LayoutGroup> group;
    float height = 0, width = 0;
    engine::Ref<engine::ui::RectTransform> rect;

    Orientation ItemsOrientation() const { return itemsOrientation_; }
    // Lays the bar out again when the orientation changes.
    void SetItemsOrientation(Orientation orientation);

    void Awake() override { Build(); }
    void Build();

    Orientation itemsOrientation_ = Orientation::Vertical;
};

class SidebarItem : public engine::Component {
public:
    engine::Ref<engine::ui::UiAnimator> animator;
    engine::Ref<engine::ui::Toggle> toggle;

    void Awake() override;
    void Start() override { OnToggleChanged(true); }
    // Bound to the switch's change when the screen is built.
    void OnToggleValueChanged(bool) { OnToggleChanged(false); }
    void OnToggleChanged(bool forced);
};

}  // namespace InGame::UI::Menu::Sidebar
