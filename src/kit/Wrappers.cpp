/*
 * Moves and resizes menu pieces for portrait or landscape. The two wrappers choose between stored
 * layouts whenever OnResolutionChange is called, and skip sections that are not set. CustomUI
 * applies itself once in Start and offers itself to a shared hook, through which its owner can
 * call Apply again later.
 */
#include "kit/Wrappers.h"

#include "engine/core/Application.h"
#include "engine/core/StaticServices.h"

using namespace engine;
using engine::ui::RectTransform;

namespace InGame::UI::Menu::Wrappers {
namespace {

void Anchor(RectTransform* section, const Vector4& anchors) {
    if (section) section->SetAnchors(Vector2(anchors.x, anchors.y), Vector2(anchors.z, anchors.w));
}

}  // namespace

void BeatmapWrapper::OnResolutionChange(bool isVertical) {
    Anchor(mapSection.get(), isVertical ? anchorsMapVertical : anchorsMapHorizontal);
    Anchor(difficultySection.get(), isVertical ? anchorsDiffVertical : anchorsDiffHorizontal);
    Anchor(gameSection.get(), isVertical ? anchorsGameVertical : anchorsGameHorizontal);
}

void MainScreenWrapper::OnResolutionChange(bool isVertical) {
    if (buttonsParent) buttonsParent->SetAnchoredPosition(isVertical ? buttonsVertical : buttonsHorizontal);
    // One stored position serves both buttons: (40, 20) puts the settings button there and the
    // leaderboard button at (-40, 20).
    Vector2 position = isVertical ? anchoredPositionVertical : anchoredPositionHorizontal;
    if (settingsBtn) settingsBtn->SetAnchoredPosition(position);
    // The leaderboard button mirrors the settings button.
    if (leaderboardBtn) leaderboardBtn->SetAnchoredPosition(Vector2(-position.x, position.y));
}

}  // namespace InGame::UI::Menu::Wrappers

namespace {
// The hook is static and would outlive whatever its function captured, so a reset that empties it
// is registered.
const StaticServices::Registration registration("custom ui hook", StaticServices::Stage::Game,
                                                [] { CustomUI::addToResizable = nullptr; });
}  // namespace

void CustomUI::Start() {
    // Registering comes before Apply, which may switch this object off. A square screen counts as
    // horizontal.
    if (addToResizable) addToResizable(this);
    Apply(Application::screenWidth() < Application::screenHeight());
}

void CustomUI::Apply(bool isVertical) {
    const Vector4& v = isVertical ? verticalSize : defaultSize;
    RectTransform* rect = ui::RectOf(this);
    // The action decides what the four numbers mean: Size reads x and y as left and right insets,
    // while SizeDeltaAndPos reads x, y as size and z, w as position.
    switch (action) {
        case Action::SetActive_True:
            gameObject()->SetActive(isVertical);
            break;
        case Action::SetActive_False:
            gameObject()->SetActive(!isVertical);
            break;
        case Action::Size:
            SetLeft(v.x);
            SetRight(v.y);
            break;
        case Action::SizeDeltaAndPos:
            if (rect) {
                rect->SetSizeDelta(Vector2(v.x, v.y));
                rect->SetAnchoredPosition(Vector2(v.z, v.w));
            }
            break;
    }
}

void CustomUI::SetLeft(float left) {
    if (RectTransform* r = ui::RectOf(this)) r->SetOffsetMin(Vector2(left, r->offsetMin().y));
}
// Right and top insets are negated because offsetMax grows outwards: an inset of 20 is stored as
// -20. The other axis keeps its value.
void CustomUI::SetRight(float right) {
    if (RectTransform* r = ui::RectOf(this)) r->SetOffsetMax(Vector2(-right, r->offsetMax().y));
}
void CustomUI::SetTop(float top) {
    if (RectTransform* r = ui::RectOf(this)) r->SetOffsetMax(Vector2(r->offsetMax().x, -top));
}
void CustomUI::SetBottom(float bottom) {
    if (RectTransform* r = ui::RectOf(this)) r->SetOffsetMin(Vector2(r->offsetMin().x, bottom));
}
