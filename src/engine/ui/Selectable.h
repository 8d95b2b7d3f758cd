/*
 * Declares widgets that share one base for press state and tint and add their own value or click
 * event. Code outside reads state through getters and changes it through setters, which keep the
 * visuals in step. Toggle and ToggleGroup refer to each other through Ref handles, and the group
 * works on the toggle's private state.
 */
#pragma once
// Interactive widgets: the Selectable base (interactable flag, colour tint of a target graphic on
// press and when disabled), Button, Toggle with ToggleGroup, and Slider. Every value setter has a
// "WithoutNotify" form that changes the value and the look but calls no listener.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/WidgetEvent.h"

namespace engine::ui {

// The tint for each state. colorMultiplier scales the chosen colour, alpha included, before it is
// handed to the graphic.
struct ColorBlock {
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    enum class Transition { None, ColorTint };
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // When left unset, Awake takes the Graphic on the same object; without one there is no tint.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    // Interactable, and no canvas group above forbids it.
    bool IsInteractable() const;
    // Tells of the press alone; the tint shows disabled first, even while this is true.
    bool isPressed() const { return pressed_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void RefreshTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

class Button : public Selectable, public PointerClickHandler {
public:
    WidgetEvent<> onClick;
    void OnPointerClick(PointerEventData& data) override;
};

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
public:
    Toggle() = default;
    // Copies the group handle without registering the copy, which Awake does later.
    Toggle(const Toggle& other);
    ~Toggle() override;

    WidgetEvent<bool> onValueChanged;
    // Shown while on (its object is activated and deactivated).
    Ref<Graphic> graphic;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void Awake() override;
    void OnPointerClick(PointerEventData& data) override;

private:
    // The group switches toggles off through isOn_ and RefreshGraphic, past the checks in Set.
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void RefreshGraphic();
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

// Keeps at most one of its toggles on whenever one is switched on. It does not switch one on by
// itself, so a group can start with none.
class ToggleGroup : public Component {
public:
    // When false, the last toggle on cannot be switched off by a click or by SetIsOn while it is
    // active and enabled.
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);
    const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }

private:
    // Entries can outlive their toggles, so each handle must be checked before use.
    std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public DragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    WidgetEvent<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // Changing a limit can pull the value in, and that raises onValueChanged.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    // Takes 0 to 1 and clamps the rest. With whole numbers the result is rounded: 0.26 of 0 to 10
    // becomes 3.
    void SetNormalizedValue(float v);

    void Awake() override;
    void OnPointerDown(PointerEventData& data) override;
    // Nothing to prepare: each drag event computes the value from the pointer's position alone,
    // with no starting point to remember.
    void OnBeginDrag(PointerEventData& data) override {}
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override {}

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void RefreshVisuals();
    void SetFromPointer(Vector2 screenPoint);
    // minValue_ may be larger than maxValue_; value_ is clamped between the two either way.
    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
};

}  // namespace engine::ui
