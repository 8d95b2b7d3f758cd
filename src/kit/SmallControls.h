#pragma once
// Small controls of the menus: a scroll view that knows it is dragged, a two-handle range slider,
// the loading spinner, a picture with the mask's shape cut out of it, and a text field that reports
// the end of an edit only when Return ended it.
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"

class MyScrollView : public engine::ui::ScrollRect {
public:
    bool Dragging = false;
    void OnBeginDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData& data) override;
};

class RangeSlider : public engine::Component {
public:
    engine::Ref<engine::ui::Slider> leftSlider, rightSlider;
    engine::Ref<engine::ui::RectTransform> rangeBar, leftHandleRect, rightHandleRect;

    void OnLeftSliderChange(float value);
    void OnRightSliderChange(float value);

private:
    void PlaceRange();
};

namespace InGame::UI {

class LoadingCircle : public engine::Component {
public:
    engine::Ref<engine::ui::LoadingSpinner> animator;
    void Play();
    void Stop();
};

namespace Utils {
// Shows only where the mask around it is not.
class CutoutImage : public engine::ui::Image {
public:
    CutoutImage() { outsideMask = true; }
};
}  // namespace Utils

}  // namespace InGame::UI

class CustomInputField : public engine::ui::InputField {
public:
    // Raised with the text when an edit ended with the Return key (the field's own end-of-edit
    // also fires when it merely loses focus).
    engine::ui::WidgetEvent<const std::string&> onEndEdit;

    void Awake() override;
    void OnEndEdit(const std::string& text);
};
