#pragma once
// Screens that lay themselves out again when the phone turns: the map page's three sections, the
// main screen's buttons, and single pieces that switch, resize or move by orientation.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/RectTransform.h"

namespace InGame::UI::Menu::Wrappers {

// The base of every orientation wrapper (the playing scene's too).
using BasicWrapper = engine::ui::OrientationLayout;

class BeatmapWrapper : public BasicWrapper {
public:
    engine::Ref<engine::ui::RectTransform> mapSection, difficultySection, gameSection;
    // x, y: lower-left anchor; z, w: upper-right anchor.
    engine::Vector4 anchorsMapHorizontal, anchorsMapVertical, anchorsDiffHorizontal, anchorsDiffVertical,
        anchorsGameHorizontal, anchorsGameVertical;

    void OnResolutionChange(bool isVertical) override;
};

class MainScreenWrapper : public BasicWrapper {
public:
    engine::Ref<engine::ui::RectTransform> buttonsParent, settingsBtn, leaderboardBtn;
    engine::Vector2 buttonsHorizontal, buttonsVertical, anchoredPositionHorizontal, anchoredPositionVertical;

    void OnResolutionChange(bool isVertical) override;
};

}  // namespace InGame::UI::Menu::Wrappers

// One piece that follows the orientation once, at start.
class CustomUI : public engine::Component {
public:
    enum class Action { SetActive_True = 0, SetActive_False = 1, Size = 2, SizeDeltaAndPos = 3 };
    Action action = Action::SetActive_True;
    engine::Vector4 defaultSize, verticalSize;
    bool isVerticaled = false;

    // The menu controller collects the pieces that resize; it sets this when its scene is built.
    static inline std::function<void(CustomUI*)> addToResizable;

    void Start() override;
    void Apply(bool isVertical);
    void SetLeft(float left);
    void SetRight(float right);
    void SetTop(float top);
    void SetBottom(float bottom);
};
