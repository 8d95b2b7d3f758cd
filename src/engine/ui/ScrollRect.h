#pragma once
// Scrolling: ScrollRect moves a content rectangle inside a viewport by dragging, with inertia
// and an elastic or clamped edge; SnapPager is a horizontal scroll view that settles on whole pages.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/WidgetEvent.h"

namespace engine::ui {

class ScrollRect : public Component, public DragHandler, public ScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // the object's own rectangle when unset
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity left after one second
    float scrollSensitivity = 20;

    WidgetEvent<Vector2> onValueChanged;  // the normalised position
    WidgetEvent<> onBeginDrag;
    WidgetEvent<> onEndDrag;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity_ = Vector2::zero(); }

    // 0 is the left or bottom edge of the content in view, 1 the right or top edge.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);

    void OnInitializePotentialDrag(PointerEventData& data) override;
    bool WantsDrag(Vector2 direction) const override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(Vector2 delta) override;
    void LateUpdate() override;

protected:
    RectTransform* ViewRect() const;
    // Content bounds and view bounds in the view's local space.
    void Bounds(Rect& view, Rect& contentBounds) const;
    // How far the content must move to sit back inside the view.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 anchored);

private:
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 velocity_;
    Vector2 previousPosition_;
    Vector2 lastNormalised_{-1, -1};
    bool dragging_ = false;
};

class SnapPager : public ScrollRect {
public:
    SnapPager();
    int startPage = 0;
    // Seconds the content takes to settle on a page.
    float snapDuration = 0.2f;
    // A flick faster than this (canvas units per second) turns the page even when short.
    float flickVelocity = 400;
    WidgetEvent<int> onPageChanged;

    int pageCount() const;
    int currentPage() const { return currentPage_; }
    void GoToPage(int page, bool animate = true);
    void NextPage() { GoToPage(currentPage_ + 1); }
    void PreviousPage() { GoToPage(currentPage_ - 1); }

    void Start() override;
    void OnEndDrag(PointerEventData& data) override;
    void LateUpdate() override;

private:
    float PagePosition(int page) const;
    int currentPage_ = 0;
    bool snapping_ = false;
    float snapFrom_ = 0, snapTo_ = 0, snapTime_ = 0;
    float dragStartX_ = 0;
};

}  // namespace engine::ui
