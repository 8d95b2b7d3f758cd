/*
 * Turns pointer events into widget state, and state into looks and listener calls. Selectable
 * keeps the pressed and interactable flags and derives a tint from them; the other widgets check
 * IsInteractable before acting on input. Toggle and Slider pass value changes through a private
 * Set, which ignores an unchanged value, stores the new one and updates the visuals before calling
 * listeners. A ToggleGroup keeps a list of its toggles and switches the others off when one goes
 * on, writing their state directly instead of going through Set.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine::ui {

void Selectable::SetInteractable(bool value) {
    interactable_ = value;
    // A press is dropped here so the widget does not come back looking pressed when it is enabled
    // again.
    if (!value) pressed_ = false;
    RefreshTint();
}

bool Selectable::IsInteractable() const { return interactable_ && UiSystem::GroupsAllowInteraction(gameObject()); }

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    RefreshTint();
}

// Runs every frame because IsInteractable also depends on the groups above, and a change there
// does not call this widget.
void Selectable::Update() { RefreshTint(); }

void Selectable::OnDisable() {
    pressed_ = false;
    RefreshTint();
}

void Selectable::RefreshTint() {
    Graphic* graphic = targetGraphic.get();
    if (!graphic || transition != Transition::ColorTint) return;
    // Disabled wins over pressed, and pressed over normal.
    Color tint = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
    graphic->CrossFadeColor(tint * colors.colorMultiplier);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    RefreshTint();
}

// No interactable check here: a widget disabled during a press must still let go of it.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    RefreshTint();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

Toggle::Toggle(const Toggle& other)
    : Selectable(other),
      PointerClickHandler(other),
      onValueChanged(other.onValueChanged),
      graphic(other.graphic),
      isOn_(other.isOn_),
      group_(other.group_) {}

Toggle::~Toggle() {
    // The group may be going away as well, so its destroyed flag is checked before its list is
    // touched.
    if (ToggleGroup* g = group_.rawPointer(); g && !g->destroyed()) g->UnregisterToggle(this);
}

void Toggle::Awake() {
    Selectable::Awake();
    // A clone joins its group here: the handle was copied, the group's list was not.
    if (ToggleGroup* g = group_.get()) g->RegisterToggle(this);
    RefreshGraphic();
}

// Leaves the old group before joining the new one; null just leaves. A toggle that is on when it
// joins switches the new group's other toggles off, and they notify their listeners.
void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    group_ = group;
    if (group) {
        group->RegisterToggle(this);
        if (isOn_) group->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
    ToggleGroup* g = group_.get();
    // The last toggle on in a group that does not allow all off stays on.
    if (!value && isOn_ && g && !g->allowSwitchOff && g->ActiveToggles().size() == 1 && isActiveAndEnabled()) return;
    if (isOn_ == value) return;
    // Stored before the group is told, so listeners of the others already see this toggle on.
    // Clicking B while A is on raises A's false first, then B's true.
    isOn_ = value;
    RefreshGraphic();
    if (value && g) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::RefreshGraphic() {
    if (Graphic* g = graphic.get()) g->gameObject()->SetActive(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    SetIsOn(!isOn_);
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    for (const auto& t : toggles_)
        if (t.get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also clears out handles whose toggle is gone.
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return t.rawPointer() == toggle || !t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    for (const auto& ref : toggles_) {
        Toggle* t = ref.get();
        if (!t || t == toggle || !t->isOn_) continue;
        // Set directly, since going through Set could meet the rule that keeps a group's last
        // toggle on.
        t->isOn_ = false;
        t->RefreshGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

// Active here means switched on; whether the toggle's object is active is not checked.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (const auto& ref : toggles_)
        if (Toggle* t = ref.get(); t && t->isOn()) on.push_back(t);
    return on;
}

// Switches everything off even when allowSwitchOff is false.
void ToggleGroup::SetAllTogglesOff(bool notify) {
    for (const auto& ref : toggles_) {
        Toggle* t = ref.get();
        if (!t || !t->isOn_) continue;
        t->isOn_ = false;
        t->RefreshGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void Slider::Awake() {
    Selectable::Awake();
    RefreshVisuals();
}

float Slider::Clamp(float v) const {
    // The limits may be given in reverse order, but std::clamp needs the lower one first.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = Mathf::Round(v);
    return v;
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
    // Set returns early when the value still fits, yet its place on the track has moved: 5 is
    // half-way in 0 to 10 but a quarter of the way in 0 to 20.
    RefreshVisuals();
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    RefreshVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    RefreshVisuals();
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    float clamped = Clamp(v);
    // Compared after clamping, so dragging on past the end of the track raises no further events.
    if (clamped == value_) return;
    value_ = clamped;
    RefreshVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    // An empty range has no proportion, so it counts as the start.
    if (minValue_ == maxValue_) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue_ + (maxValue_ - minValue_) * Mathf::Clamp01(v)); }

// Places fill and handle through their anchors, so they follow the track when it is resized. At t
// = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed. Anchors on the other axis are kept.
void Slider::RefreshVisuals() {
    float t = normalizedValue();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    if (RectTransform* fill = fillRect.get()) {
        Vector2 min = fill->anchorMin(), max = fill->anchorMax();
        if (reversed) {
            min[axis] = 1 - t;
            max[axis] = 1;
        } else {
            min[axis] = 0;
            max[axis] = t;
        }
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 min = handle->anchorMin(), max = handle->anchorMax();
        min[axis] = max[axis] = reversed ? 1 - t : t;
        handle->SetAnchors(min, max);
    }
}

void Slider::SetFromPointer(Vector2 screenPoint) {
    // The handle (or fill) moves inside its parent: that rectangle is the slider's track.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.get()) track = dynamic_cast<RectTransform*>(h->parent());
    if (!track)
        if (RectTransform* f = fillRect.get()) track = dynamic_cast<RectTransform*>(f->parent());
    if (!track) track = RectOf(this);
    if (!track) return;
    Rect r = track->rect();
    Vector2 local = track->ScreenToLocal(screenPoint);
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // A track without length gives 0 instead of dividing by zero. With r.x = -50 and a width of
    // 200, a local x of 0 gives 0.25, or 0.75 when reversed.
    float t =
        vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0) : (r.width > 0 ? (local.x - r.x) / r.width : 0);
    t = Mathf::Clamp01(t);
    SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) return;
    // Pressing anywhere on the track moves the value there at once, without waiting for a drag.
    SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    if (!IsInteractable()) return;
    SetFromPointer(data.position);
}

}  // namespace engine::ui
