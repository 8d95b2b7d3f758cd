/*
 * Moves a content rectangle inside a view by dragging, wheel or glide, measuring in the view's
 * local space. Pointer events write the content's position directly; LateUpdate does the work
 * between them: it pulls content back from an edge, lets it glide, measures drag speed and raises
 * onValueChanged. Both paths use CalculateOffset to find how far a proposed move leaves the
 * content out of place, and SetContentPosition to drop movement on a locked axis. The pager
 * replaces the glide with a timed slide to a page and runs the base LateUpdate only during a drag.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

// Turns the distance pulled past an edge into the smaller distance shown, keeping its sign. The
// result grows ever more slowly and stays below viewSize: in a view of 100, a pull of 100 shows as
// (1 - 1 / 1.55) * 100, about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / std::max(viewSize, 1.0f) + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

// Eases current towards target like a damped spring. The caller must keep speed between calls,
// since each step continues from it.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True when the step has passed the target, so the result lands exactly on it instead of
    // swinging to the other side.
    if ((target - current > 0) == (output > target)) {
        output = target;
        speed = 0;
    }
    return output;
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return RectOf(this);
}

// Without content the two rectangles come out equal, so callers see nothing hidden and nothing to
// correct.
void ScrollRect::Bounds(Rect& view, Rect& contentBounds) const {
    RectTransform* v = ViewRect();
    RectTransform* c = content.get();
    view = v ? v->rect() : Rect();
    if (!c || !v) {
        contentBounds = view;
        return;
    }
    Vector3 corners[4];
    // World corners go to ScreenToLocal as they are, so world x and y are treated as screen
    // coordinates. Two opposite corners are enough, and the min and max below put them in order.
    c->GetWorldCorners(corners);
    Vector2 a = v->ScreenToLocal(Vector2(corners[0].x, corners[0].y));
    Vector2 b = v->ScreenToLocal(Vector2(corners[2].x, corners[2].y));
    contentBounds = Rect::MinMaxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// Delta is a move not yet made, so callers can test a position before writing it. With a view from
// 0 to 100 and content from -20 to 180, a delta of 50 gives 30 to 230 and the offset is -30.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Rect view, bounds;
    Bounds(view, bounds);
    Vector2 min = bounds.min() + delta, max = bounds.max() + delta;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        float viewMin = view.min()[axis], viewMax = view.max()[axis];
        float size = max[axis] - min[axis], viewSize = viewMax - viewMin;
        if (size <= viewSize) {
            // Content smaller than the view rests at its top (vertical) or left (horizontal) edge.
            if (axis == 1)
                offset[axis] = viewMax - max[axis];
            else
                offset[axis] = viewMin - min[axis];
        } else if (min[axis] > viewMin) {
            offset[axis] = viewMin - min[axis];
        } else if (max[axis] < viewMax) {
            offset[axis] = viewMax - max[axis];
        }
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 anchored) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 current = c->anchoredPosition();
    if (!horizontal) anchored.x = current.x;
    if (!vertical) anchored.y = current.y;
    // Writing only real changes avoids touching the transform on idle frames.
    if (anchored != current) c->SetAnchoredPosition(anchored);
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect view, bounds;
    Bounds(view, bounds);
    Vector2 result;
    for (int axis = 0; axis < 2; ++axis) {
        // The part of the content that does not fit is the scroll range. With a view from 0 to 100
        // and content from -50 to 250, 200 is hidden and the position is 50 / 200 = 0.25.
        float hidden = bounds.size()[axis] - view.size()[axis];
        if (hidden <= 0) {
            result[axis] = view.min()[axis] > bounds.min()[axis] ? 1.0f : 0.0f;
            continue;
        }
        result[axis] = (view.min()[axis] - bounds.min()[axis]) / hidden;
    }
    return result;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetHorizontalNormalizedPosition(position.x);
    SetVerticalNormalizedPosition(position.y);
}

// Solves normalizedPosition for the content's left edge and shifts the content by the difference.
// The value is not clamped, so one outside 0 to 1 places the content beyond an edge.
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    Rect view, bounds;
    Bounds(view, bounds);
    float hidden = bounds.width - view.width;
    float target = view.xMin() - v * hidden;
    RectTransform* c = content.get();
    if (!c) return;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(target - bounds.xMin(), 0));
    velocity_.x = 0;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    Rect view, bounds;
    Bounds(view, bounds);
    float hidden = bounds.height - view.height;
    float target = view.yMin() - v * hidden;
    RectTransform* c = content.get();
    if (!c) return;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(0, target - bounds.yMin()));
    velocity_.y = 0;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = Vector2::zero(); }

// With one axis enabled, the larger component of the direction decides; a tie counts as vertical.
bool ScrollRect::WantsDrag(Vector2 direction) const {
    if (horizontal && vertical) return true;
    bool sideways = std::fabs(direction.x) > std::fabs(direction.y);
    return sideways ? horizontal : vertical;
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    if (!v || !content) return;
    // Pending layout must be applied first, or the start positions would be taken from stale
    // rectangles.
    UiSystem::UpdateLayout();
    pointerStart_ = v->ScreenToLocal(data.position);
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
    onBeginDrag.Invoke();
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    if (!dragging_ || !v || !content) return;
    Vector2 pointer = v->ScreenToLocal(data.position);
    // Measured from the start of the drag rather than from the last event, so the edge resistance
    // below does not build up from event to event.
    Vector2 position = contentStart_ + (pointer - pointerStart_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect view, bounds;
        Bounds(view, bounds);
        // The offset has already put the content back at the edge; this lets it out again by the
        // damped amount. A pull of 100 past the edge has offset -100, so about 35.5 is added back
        // in a view of 100.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    if (!dragging_) return;
    dragging_ = false;
    onEndDrag.Invoke();
}

void ScrollRect::OnScroll(Vector2 delta) {
    if (!content) return;
    // A wheel turns a one-way list whichever way it turns; turning it away shows what is above.
    if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    Vector2 position = content->anchoredPosition() + Vector2(delta.x, -delta.y) * scrollSensitivity;
    // Only clamped movement is cut here. In elastic mode the wheel may overshoot, and LateUpdate
    // brings the content back.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
    SetContentPosition(position);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2::zero());
    if (!dragging_ && dt > 0 && (offset != Vector2::zero() || velocity_ != Vector2::zero())) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                // Speeds below 1 become zero so the motion ends instead of creeping on.
                velocity_[axis] = std::fabs(speed) < 1 ? 0 : speed;
            } else if (inertia) {
                // Raising the rate to the power of dt makes the slowdown independent of frame
                // rate: at 0.135, a speed of 1000 falls to 135 after one second, however many
                // frames that took.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
        SetContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        Vector2 newVelocity = (c->anchoredPosition() - previousPosition_) / dt;
        // Blending smooths uneven pointer input: a frame of 0.02 s takes 20% of the new speed.
        // What remains at release drives the glide.
        velocity_ = Vector2::Lerp(velocity_, newVelocity, std::min(1.0f, dt * 10));
    }
    // Stored on idle frames too, so the first frame of a drag measures only its own movement.
    previousPosition_ = c->anchoredPosition();
    Vector2 normalised = normalizedPosition();
    if (normalised != lastNormalised_) {
        lastNormalised_ = normalised;
        onValueChanged.Invoke(normalised);
    }
}

SnapPager::SnapPager() {
    // Settling is done by the timed slide, so no glide speed is gathered while dragging.
    vertical = false;
    inertia = false;
}

int SnapPager::pageCount() const {
    RectTransform* c = content.get();
    if (!c) return 0;
    int count = 0;
    for (Transform* child : c->children())
        if (child->gameObject()->activeSelf()) ++count;
    return count;
}

float SnapPager::PagePosition(int page) const {
    // Pages are as wide as the view and laid out from the content's left edge.
    RectTransform* v = ViewRect();
    RectTransform* c = content.get();
    if (!v || !c) return 0;
    Rect view, bounds;
    Bounds(view, bounds);
    float leftEdgeNow = bounds.xMin();
    float anchoredNow = c->anchoredPosition().x;
    // Shifts the present position by the distance between the wanted and the current left edge.
    // With a view starting at 0 and 300 wide, page 2 needs its left edge at -600; from -300 that
    // is a move of -300.
    return anchoredNow + (view.xMin() - page * view.width) - leftEdgeNow;
}

void SnapPager::Start() {
    // Opening on the start page is no page change.
    currentPage_ = std::clamp(startPage, 0, std::max(0, pageCount() - 1));
    GoToPage(currentPage_, false);
}

// The page is clamped, so stepping past either end stays on the end page. onPageChanged is raised
// as the slide begins, not when it arrives.
void SnapPager::GoToPage(int page, bool animate) {
    int count = pageCount();
    if (count == 0) return;
    page = std::clamp(page, 0, count - 1);
    bool changed = page != currentPage_;
    currentPage_ = page;
    RectTransform* c = content.get();
    if (!c) return;
    UiSystem::UpdateLayout();
    float target = PagePosition(page);
    StopMovement();
    if (animate && snapDuration > 0) {
        snapping_ = true;
        snapFrom_ = c->anchoredPosition().x;
        snapTo_ = target;
        snapTime_ = 0;
    } else {
        snapping_ = false;
        SetContentPosition(Vector2(target, c->anchoredPosition().y));
    }
    if (changed) onPageChanged.Invoke(currentPage_);
}

void SnapPager::OnEndDrag(PointerEventData& data) {
    // Read before the base call, which clears the flag.
    bool was = dragging();
    ScrollRect::OnEndDrag(data);
    if (!was) return;
    RectTransform* v = ViewRect();
    float width = v ? v->rect().width : 1;
    float moved = data.position.x - data.pressPosition.x;
    float scale = v ? v->lossyScale().x : 1;
    // Converts screen distance to the view's own units so it can be compared with its width.
    moved /= std::max(scale, 1e-6f);
    int page = currentPage_;
    // Moving left turns forward, by one page at most. In a view 300 wide, a drag of -160 passes
    // the half-way mark of 150; a shorter, slower one slides back to the current page.
    if (moved < -width * 0.5f ||
        (moved < 0 && std::fabs(data.delta.x / std::max(Time::unscaledDeltaTime(), 1e-3f)) > flickVelocity))
        ++page;
    else if (moved > width * 0.5f ||
             (moved > 0 && std::fabs(data.delta.x / std::max(Time::unscaledDeltaTime(), 1e-3f)) > flickVelocity))
        --page;
    GoToPage(page, true);
}

void SnapPager::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    if (snapping_ && !dragging()) {
        snapTime_ += Time::unscaledDeltaTime();
        float t = snapDuration > 0 ? Mathf::Clamp01(snapTime_ / snapDuration) : 1;
        // Starts fast and slows to a stop: half the time covers 0.75 of the way.
        float eased = 1 - (1 - t) * (1 - t);
        SetContentPosition(Vector2(Mathf::LerpUnclamped(snapFrom_, snapTo_, eased), c->anchoredPosition().y));
        if (t >= 1) snapping_ = false;
        // The base step is skipped so that its edge correction does not compete with the slide.
        return;
    }
    if (!dragging()) return;
    ScrollRect::LateUpdate();
}

}  // namespace engine::ui
