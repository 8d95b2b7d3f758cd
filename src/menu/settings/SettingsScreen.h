#pragma once
// The settings screen built in code: a header with the reset button, a list of the groups to jump
// to (down the left side in landscape, across the top in portrait) and the generated panels in a
// scroll view; the hint pictures and the reset question open over the whole screen.
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "menu/settings/SettingsMediaViewer.h"
#include "menu/settings/SettingsUI.h"

namespace InGame::Game::Menu {

// The list of groups beside the panels: a tap scrolls to the group's panel, and the group in view
// is the one marked.
class SettingsNavigation : public engine::Component {
public:
    struct Tab {
        std::string group;  // the group's property name
        engine::Ref<engine::ui::Toggle> toggle;
        engine::Ref<engine::ui::Text> icon, label;
        engine::Ref<engine::ui::Image> background;
    };
    std::vector<Tab> tabs;
    engine::Ref<SettingsUI> ui;
    engine::Ref<engine::ui::ScrollRect> scroll;

    // Brings the group's panel to the top of the view (as far as the list can scroll).
    void ScrollTo(const std::string& group, bool animate = true);
    // The group whose panel is at the top of the view.
    std::string GroupInView() const;
    const std::string& marked() const { return marked_; }

    void LateUpdate() override;

private:
    float TargetOffset(const std::string& group) const;
    void Mark(const std::string& group);
    std::string marked_;
    // A tapped group stays marked until the player scrolls: the last panels cannot reach the top.
    bool pinned_ = false;
    bool animating_ = false;
    float animationTarget_ = 0;
};

// Places header, groups and panels for portrait or landscape, and stacks the sliders in portrait.
class SettingsScreenLayout : public engine::ui::OrientationLayout {
public:
    engine::Ref<SettingsUI> ui;
    engine::Ref<SettingsNavigation> navigation;
    engine::Ref<engine::ui::RectTransform> header, nav, body;
    engine::Ref<engine::ui::LayoutGroup> navColumn, navRow;

    void OnResolutionChange(bool isVertical) override;
};

struct SettingsScreen {
    SettingsUI* ui = nullptr;
    SettingsNavigation* navigation = nullptr;
    InGame::Menu::Settings::SettingsMediaViewer* viewer = nullptr;
    engine::GameObject* resetQuestion = nullptr;
};

// Builds the screen stretched over `parent`; it fills itself from the settings record at its start.
SettingsScreen BuildSettingsScreen(engine::Transform* parent);

}  // namespace InGame::Game::Menu
