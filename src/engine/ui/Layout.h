#pragma once
// Automatic layout. Each pass works on one axis at a time, widths first (texts wrap at the widths
// they are given) and then heights, top-down from the canvas:
//   a ContentSizeFitter sizes its own object from the object's preferred or minimum size;
//   a layout group places and (when it controls sizes) sizes its active children.
// Sizes come from the children's layout sources (Text, Image, LayoutElement, nested groups):
// minimum, preferred and flexible along each axis.
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

// Overrides what other sources on the same object say; -1 leaves a value to them.
class LayoutElement : public Component, public LayoutSource {
public:
    bool ignoreLayout = false;
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;

    float minWidth() const override { return minWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
};

class LayoutGroup : public Component {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // The group's own sizes along an axis, from its children.
    virtual LayoutSizes Sizes(int axis) const = 0;
    // Places and sizes the children along an axis.
    virtual void SetLayout(int axis) = 0;

protected:
    std::vector<RectTransform*> LayoutChildren() const;
    // Where along an axis a block of `used` units sits inside `available` for the alignment.
    float AlignmentOffset(int axis, float available, float used) const;
};

// Children in a row (Horizontal) or a column (Vertical).
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    LayoutSizes Sizes(int axis) const override;
    void SetLayout(int axis) override;

protected:
    explicit LinearLayoutGroup(bool vertical) : vertical_(vertical) {}
    LinearLayoutGroup(const LinearLayoutGroup&) = default;

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
    HorizontalLayoutGroup(const HorizontalLayoutGroup&) = default;
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
    VerticalLayoutGroup(const VerticalLayoutGroup&) = default;
};

// Cells of one size, filled row by row from the upper-left corner.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    LayoutSizes Sizes(int axis) const override;
    void SetLayout(int axis) override;
    // Columns the children are laid out in, for the current width.
    int ColumnCount() const;
};

class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// The sizes of any object along an axis (groups, texts, images and layout elements on it).
LayoutSizes LayoutSizesOf(const RectTransform* rect, int axis);
float PreferredSize(const RectTransform* rect, int axis);

// Runs both layout passes over the subtree.
void RunLayout(RectTransform* root);

}  // namespace engine::ui
