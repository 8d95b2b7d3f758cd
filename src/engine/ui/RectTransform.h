#pragma once
// The placement of a UI object: a rectangle given relative to its parent's rectangle by two
// anchors (normalised corners in the parent), a pivot (normalised point of its own rectangle that
// sits at its position) and either a size delta with an anchored position or the two edge offsets.
//   anchor reference = lerp(anchorMin, anchorMax, pivot) in the parent rectangle
//   local position   = that reference + anchoredPosition
//   size             = parent size * (anchorMax - anchorMin) + sizeDelta
//   offsetMin        = anchoredPosition - sizeDelta * pivot      (lower-left edge from anchorMin)
//   offsetMax        = anchoredPosition + sizeDelta * (1 - pivot) (upper-right edge from anchorMax)
// Setting any of these places the object and its subtree at once; layout groups and fitters run
// in the canvas's layout pass.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine::ui {

enum class Axis { Horizontal = 0, Vertical = 1 };
enum class Edge { Left, Right, Top, Bottom };

class RectTransform : public Transform {
public:
    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
    Vector2 offsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }

    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Stretches over the whole parent (anchors 0..1, no offsets).
    void StretchToParent();

    // The rectangle in local space: its origin is the pivot.
    Rect rect() const;
    float width() const { return rect().width; }
    float height() const { return rect().height; }
    Rect parentRect() const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the rectangle to one parent edge, inset from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // World corners: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 (&corners)[4]) const;
    // Does the world-space point (z ignored) fall inside the rectangle?
    bool ContainsScreenPoint(Vector2 point) const;
    // A world point in this rectangle's local space (z dropped).
    Vector2 ScreenToLocal(Vector2 point) const;

    // Recomputes the local position from the anchors, for this object and everything below it.
    void ApplyPlacement();
    void ApplyPlacementRecursive();

protected:
    void OnLocalPlacementChanged() override;
    void OnTransformParentChanged() override;

private:
    Vector2 AnchorReference() const;
    void Changed();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
    bool placing_ = false;
};

// The RectTransform of an object (null when it has a plain Transform).
RectTransform* RectOf(const GameObject* object);
RectTransform* RectOf(const Component* component);

// A new UI object with a RectTransform under `parent`.
GameObject* CreateUiObject(std::string name, Transform* parent);

}  // namespace engine::ui
