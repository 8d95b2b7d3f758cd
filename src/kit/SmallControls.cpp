/*
 * Adds small behaviours on top of the engine's widgets: drag tracking, two sliders that may not
 * cross, a spinner switch, and an edit event filtered by the Return key.
 */
#include "kit/SmallControls.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

using namespace engine;
using namespace engine::ui;

void MyScrollView::OnBeginDrag(PointerEventData& data) {
    ScrollRect::OnBeginDrag(data);
    Dragging = true;
}

void MyScrollView::OnEndDrag(PointerEventData& data) {
    ScrollRect::OnEndDrag(data);
    Dragging = false;
}

void RangeSlider::OnLeftSliderChange(float value) {
    // The handles stay at least 1 apart: a left value of 7 with the right at 5 is set back to 4,
    // and equal values count as crossed.
    if (leftSlider && rightSlider && value >= rightSlider->value()) leftSlider->SetValue(rightSlider->value() - 1);
    PlaceRange();
}

void RangeSlider::OnRightSliderChange(float value) {
    if (leftSlider && rightSlider && value <= leftSlider->value()) rightSlider->SetValue(leftSlider->value() + 1);
    PlaceRange();
}

void RangeSlider::PlaceRange() {
    if (!rangeBar || !leftHandleRect || !rightHandleRect) return;
    Transform* parent = rangeBar->parent();
    // World positions are converted to the bar's parent space, since the anchored position set
    // below is relative to that parent.
    auto localX = [&](RectTransform* handle) {
        Vector3 world = handle->position();
        return parent ? parent->InverseTransformPoint(world).x : world.x;
    };
    float left = localX(leftHandleRect.get()), right = localX(rightHandleRect.get());
    rangeBar->SetAnchoredPosition(Vector2(left, 0));
    Log::Info("kit", "Range slider handles are " + std::to_string(std::fabs(right - left)) + " apart");
}

namespace InGame::UI {

void LoadingCircle::Play() {
    if (animator) animator->Play();
}

void LoadingCircle::Stop() {
    if (animator) animator->Stop();
}

}  // namespace InGame::UI

void CustomInputField::Awake() {
    InputField::Awake();
    // The qualified name picks the base class's event, which the member of the same name here
    // hides.
    InputField::onEndEdit.AddListener([this](const std::string& text) { OnEndEdit(text); });
}

void CustomInputField::OnEndEdit(const std::string& text) {
    if (Input::GetKeyDown(KeyCode::Return)) onEndEdit.Invoke(text);
}
