/*
 * Derives a UI object's local position from its anchors, pivot and anchored position, and its size
 * from the parent's rectangle. The setters store their values and then place the object, with its
 * subtree when the rectangle may have changed. The link also runs backwards: when the local
 * position is set from elsewhere, OnLocalPlacementChanged recomputes the anchored position, and
 * placing_ tells the two directions apart. Sizes are not stored; rect() works them out through the
 * chain of parents on each call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/ComponentKinds.h"

namespace engine::ui {

RectTransform* RectOf(const GameObject* object) {
    return object ? dynamic_cast<RectTransform*>(object->transform()) : nullptr;
}

RectTransform* RectOf(const Component* component) { return component ? RectOf(component->gameObject()) : nullptr; }

GameObject* CreateUiObject(std::string name, Transform* parent) {
    GameObject* object = GameObject::CreateWith<RectTransform>(std::move(name), parent);
    // Brings the local position in line with the default anchors, which under a RectTransform
    // parent means the parent's centre.
    RectOf(object)->ApplyPlacement();
    return object;
}

void RectTransform::Changed() { ApplyPlacementRecursive(); }

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Changed();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Changed();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    Changed();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Changed();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    // The size stays the same, so the children's anchor references in this rectangle do too, and
    // only this object needs placing.
    ApplyPlacement();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Changed();
}

// Moves the lower-left edges and leaves the upper-right ones where they are. With pivot 0.5, size
// delta 100 and position 0, going from offset -50 to -30 gives size delta 80 and position 10, so
// the upper offset remains 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
    Changed();
}

// The mirror case: the position moves by the pivot's share of the change, which keeps offsetMin as
// it was.
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
    Changed();
}

void RectTransform::StretchToParent() {
    anchorMin_ = Vector2::zero();
    anchorMax_ = Vector2::one();
    sizeDelta_ = Vector2::zero();
    anchoredPosition_ = Vector2::zero();
    Changed();
}

Rect RectTransform::parentRect() const {
    Transform* up = parent();
    // At the root or under a plain Transform there is no rectangle to be relative to, and a
    // default Rect stands in.
    if (!up || !(KindsOf(up) & kRectTransform)) return Rect();
    return static_cast<const RectTransform*>(up)->rect();
}

// Climbs through all RectTransform ancestors, so keep the result instead of calling it repeatedly.
// In a parent 400 wide, anchors 0 to 1 with size delta -20 and pivot 0.5 give width 380 starting
// at x = -190.
Rect RectTransform::rect() const {
    Rect outer = parentRect();
    Vector2 size = Vector2::Scale(outer.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    return Rect(-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y);
}

Vector2 RectTransform::AnchorReference() const {
    Rect outer = parentRect();
    Vector2 normalised(anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                       anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y);
    return outer.position() + Vector2::Scale(outer.size(), normalised);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Rect outer = parentRect();
    float parentSize = i == 0 ? outer.width : outer.height;
    // The size formula solved for the delta: in a parent 400 wide with anchors 0 to 0.5, a width
    // of 250 needs 250 - 200 = 50.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    float anchor = fromEnd ? 1.0f : 0.0f;
    // Gives the pivot's distance from the edge, negative from the top or right because the axes
    // point up and right. Inset 10, size 40 and pivot 0.5 give -30 from the top and 30 from the
    // left.
    float position = fromEnd ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
    // Layout groups set every child every frame; an unchanged child costs nothing.
    if (anchorMin_[axis] == anchor && anchorMax_[axis] == anchor && sizeDelta_[axis] == size &&
        anchoredPosition_[axis] == position)
        return;
    // With both anchors on one edge the size delta is the size itself, and the parent's size no
    // longer stretches it on this axis.
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    anchoredPosition_[axis] = position;
    Changed();
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    Rect r = rect();
    Matrix4x4 m = localToWorldMatrix();
    corners[0] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMin(), 0));
    corners[1] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMax(), 0));
    corners[2] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMax(), 0));
    corners[3] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMin(), 0));
}

Vector2 RectTransform::ScreenToLocal(Vector2 point) const {
    Vector3 local = worldToLocalMatrix().MultiplyPoint3x4(Vector3(point.x, point.y, 0));
    return Vector2(local.x, local.y);
}

// Tested in local space, so rotation and scale are accounted for. The borders are inclusive: a
// point on an edge shared by two rectangles is inside both.
bool RectTransform::ContainsScreenPoint(Vector2 point) const {
    Rect r = rect();
    Vector2 local = ScreenToLocal(point);
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

void RectTransform::ApplyPlacement() {
    Vector2 position = AnchorReference() + anchoredPosition_;
    Vector3 current = localPosition();
    if (current.x == position.x && current.y == position.y) return;
    // While this is set OnLocalPlacementChanged does nothing, so a position derived from the
    // anchors is not written back into the anchored position.
    placing_ = true;
    SetLocalPosition(Vector3(position.x, position.y, current.z));
    placing_ = false;
}

// Descent stops at a plain Transform: rectangles below it do not take their size or anchor
// reference from this one.
void RectTransform::ApplyPlacementRecursive() {
    ApplyPlacement();
    for (Transform* child : children())
        if (KindsOf(child) & kRectTransform) static_cast<RectTransform*>(child)->ApplyPlacementRecursive();
}

void RectTransform::OnLocalPlacementChanged() {
    if (placing_) return;
    // Someone moved the object directly (a tween, the game's code): the anchored position follows.
    Vector3 local = localPosition();
    anchoredPosition_ = Vector2(local.x, local.y) - AnchorReference();
}

// Every object below hears the change too, parents first, so each places only itself.
void RectTransform::OnTransformParentChanged() { ApplyPlacement(); }

}  // namespace engine::ui
