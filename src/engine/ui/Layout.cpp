/*
 * Measures UI objects and places them, one axis at a time. RunLayout sends LayoutAxis down the
 * tree for widths and then again for heights, and at each object the fitter acts first, then the
 * group, then the children, so a child is visited after its parent's rectangle is set for that
 * axis. Measuring runs the other way: LayoutSizesOf asks a group for its Sizes, which in turn ask
 * LayoutSizesOf about the children. Nothing measured is cached here; results live in the
 * RectTransforms, which later steps read back as widths and heights.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ComponentKinds.h"

namespace engine::ui {
namespace {

// Declared without a general body, so using a type that has no specialization below fails at link
// time instead of picking a wrong bit.
template <class T>
std::uint16_t BitOf();
template <>
std::uint16_t BitOf<LayoutGroup>() {
    return kLayoutGroup;
}
template <>
std::uint16_t BitOf<ContentSizeFitter>() {
    return kSizeFitter;
}

// Takes the kind bit from T itself, so the bit searched for and the type returned cannot drift
// apart.
template <class T>
T* EnabledOn(const GameObject* object) {
    return FindKind<T>(object, BitOf<T>());
}

float Along(const Padding& p, int axis) { return axis == 0 ? p.left + p.right : p.top + p.bottom; }

}  // namespace

// Merges the sources on one object in order of strength: the group's sizes and the other sources
// are combined by maximum, then a LayoutElement replaces single values. With a group preferring
// 120 and a text preferring 80 the result is 120; an element that says 50 makes it 50, and a
// minimum of 60 then lifts it to 60. A null rect gives zeros.
LayoutSizes LayoutSizesOf(const RectTransform* rect, int axis) {
    LayoutSizes sizes;
    if (!rect) return sizes;
    const GameObject* object = rect->gameObject();
    if (auto* group = EnabledOn<LayoutGroup>(object)) sizes = group->Sizes(axis);
    LayoutElement* element = nullptr;
    for (const auto& c : object->components()) {
        std::uint16_t kinds = KindsOf(c.get());
        if (!(kinds & kLayoutSource)) continue;
        if (kinds & kLayoutElement) {
            // Held back until the loop ends because its values replace the maxima instead of
            // joining them. With several enabled elements the last one in component order wins.
            if (c->enabled()) element = static_cast<LayoutElement*>(c.get());
            continue;
        }
        // LayoutSource is a base beside Component, not below it, so this sideways cast has to be
        // dynamic.
        auto* source = dynamic_cast<LayoutSource*>(c.get());
        if (!source || !c->enabled()) continue;
        sizes.min = std::max(sizes.min, axis == 0 ? source->minWidth() : source->minHeight());
        sizes.preferred = std::max(sizes.preferred, axis == 0 ? source->preferredWidth() : source->preferredHeight());
        sizes.flexible = std::max(sizes.flexible, axis == 0 ? source->flexibleWidth() : source->flexibleHeight());
    }
    if (element) {
        float min = axis == 0 ? element->minWidth() : element->minHeight();
        float preferred = axis == 0 ? element->preferredWidth() : element->preferredHeight();
        float flexible = axis == 0 ? element->flexibleWidth() : element->flexibleHeight();
        // Zero counts as a real override; only a negative value leaves the measured one in place.
        if (min >= 0) sizes.min = min;
        if (preferred >= 0) sizes.preferred = preferred;
        if (flexible >= 0) sizes.flexible = flexible;
    }
    // Keeps min <= preferred, which std::clamp in LinearLayoutGroup::SetLayout needs for its
    // bounds to be valid.
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    return sizes;
}

float PreferredSize(const RectTransform* rect, int axis) { return LayoutSizesOf(rect, axis).preferred; }

// Both measuring and placing go through this filter, so they agree on which children count. The
// result keeps the order of the transform's children, which decides the place of each child in a
// row, column or grid.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> children;
    for (Transform* child : transform()->children()) {
        GameObject* object = child->gameObject();
        if (!object->activeSelf() || object->destroyed()) continue;
        if (!(KindsOf(child) & kRectTransform)) continue;
        auto* rect = static_cast<RectTransform*>(child);
        if (auto* element = FindKind<LayoutElement>(object, kLayoutElement); element && element->ignoreLayout) continue;
        children.push_back(rect);
    }
    return children;
}

float LayoutGroup::AlignmentOffset(int axis, float available, float used) const {
    // The anchor values are read as a 3 by 3 table stored row by row: index 5 gives 5 % 3 = 2,
    // factor 1 along x, and 5 / 3 = 1, factor 0.5 along y.
    int index = static_cast<int>(childAlignment);
    // Along x: 0 left, 0.5 centre, 1 right; along y (from the top): 0 upper, 0.5 middle, 1 lower.
    float factor = axis == 0 ? (index % 3) * 0.5f : (index / 3) * 0.5f;
    // Negative when the block is larger than the space: 140 units centred in 100 start at -20 and
    // stick out equally on both sides.
    return (available - used) * factor;
}

// Adds the children up along the group's own direction and takes the largest across it. Three
// children preferring 50 each, with spacing 10 and padding 5 on both sides, prefer 150 + 20 + 10 =
// 180 along the row.
LayoutSizes LinearLayoutGroup::Sizes(int axis) const {
    // True for the y axis of a column and the x axis of a row.
    bool primary = (axis == 1) == vertical_;
    bool controls = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes total;
    auto children = LayoutChildren();
    for (RectTransform* child : children) {
        LayoutSizes s;
        if (controls) {
            s = LayoutSizesOf(child, axis);
        } else {
            float size = axis == 0 ? child->width() : child->height();
            // A child whose size is not controlled reports its present size as both minimum and
            // preferred, so there is no range to shrink it within.
            s = {size, size, 0};
        }
        // Forced expansion gives a child a weight of at least 1, while a larger weight of its own
        // is kept.
        if (expand) s.flexible = std::max(s.flexible, 1.0f);
        if (primary) {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    if (primary && children.size() > 1) {
        float gaps = spacing * static_cast<float>(children.size() - 1);
        total.min += gaps;
        total.preferred += gaps;
    }
    // Padding is added even without children, so an empty group still measures its padding.
    total.min += Along(padding, axis);
    total.preferred += Along(padding, axis);
    return total;
}

// Reads the group's current size, so that size must be settled for this axis before the call;
// LayoutAxis does this by running the fitter first.
void LinearLayoutGroup::SetLayout(int axis) {
    auto* self = RectOf(this);
    if (!self) return;
    auto children = LayoutChildren();
    // Reversed before the sizes are gathered, so that sizes[i] and children[i] stay the same
    // child.
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    bool primary = (axis == 1) == vertical_;
    bool controls = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float available = (axis == 0 ? self->width() : self->height()) - Along(padding, axis);
    float start = axis == 0 ? padding.left : padding.top;
    // Vertical offsets are measured downwards from the top edge, so the first child of a column is
    // the highest.
    Edge edge = axis == 0 ? Edge::Left : Edge::Top;

    std::vector<LayoutSizes> sizes;
    for (RectTransform* child : children) {
        LayoutSizes s;
        if (controls) {
            s = LayoutSizesOf(child, axis);
        } else {
            float size = axis == 0 ? child->width() : child->height();
            s = {size, size, 0};
        }
        if (expand) s.flexible = std::max(s.flexible, 1.0f);
        sizes.push_back(s);
    }

    // Across the group's direction each child is placed on its own. With 200 available, a
    // controlled child with minimum 50 and preferred 120 gets 120, or the full 200 if it is
    // flexible; with only 30 available it keeps 50 and overflows.
    if (!primary) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            float size = axis == 0 ? children[i]->width() : children[i]->height();
            if (controls)
                size = sizes[i].flexible > 0 ? std::max(available, sizes[i].min)
                                             : std::clamp(available, sizes[i].min, sizes[i].preferred);
            float offset = start + AlignmentOffset(axis, available, size);
            children[i]->SetInsetAndSizeFromParentEdge(edge, offset, size);
        }
        return;
    }

    // Sizes applies the same control and expand rules as the loop above, so its flexible total is
    // the sum of the weights in sizes. Padding and gaps are taken off again below to leave the
    // children's own totals.
    LayoutSizes total = Sizes(axis);
    float inner = available;
    float gaps = children.size() > 1 ? spacing * static_cast<float>(children.size() - 1) : 0;
    float totalMin = total.min - Along(padding, axis) - gaps;
    float totalPreferred = total.preferred - Along(padding, axis) - gaps;
    // Minimums 20 and 40, preferred 60 and 100, spacing 10 and 130 available leave a room of 120,
    // so shrink = (120 - 60) / (160 - 60) = 0.6 and the children get 44 and 76. With less room
    // than the minimums shrink stays at 0 and the children overflow.
    float room = inner - gaps;
    // Below the preferred total the children shrink towards their minimums; above it the
    // surplus goes to the flexible ones.
    float shrink = totalPreferred > totalMin ? Mathf::Clamp01((room - totalMin) / (totalPreferred - totalMin)) : 1;
    float surplus = std::max(0.0f, room - totalPreferred);
    float used = 0;
    std::vector<float> childSizes;
    for (std::size_t i = 0; i < children.size(); ++i) {
        float size = Mathf::LerpUnclamped(sizes[i].min, sizes[i].preferred, shrink);
        // Shares the surplus by weight: with 40 left over and weights 1 and 3, the children gain
        // 10 and 30.
        if (total.flexible > 0 && surplus > 0) size += surplus * sizes[i].flexible / total.flexible;
        childSizes.push_back(size);
        used += size;
    }
    used += gaps;
    // Once the surplus is handed out the children fill the space, so alignment only matters when
    // nothing is flexible or nothing is left over.
    float position = start + (total.flexible > 0 && surplus > 0 ? 0 : AlignmentOffset(axis, inner, used));
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->SetInsetAndSizeFromParentEdge(edge, position, childSizes[i]);
        position += childSizes[i] + spacing;
    }
}

// The result is at least 1 on each path, because the callers divide by it.
int GridLayoutGroup::ColumnCount() const {
    auto* self = RectOf(this);
    int count = static_cast<int>(LayoutChildren().size());
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    // Seven children in 3 rows need ceil(2.33) = 3 columns. The small subtraction keeps a quotient
    // that lands a hair above a whole number from adding a column.
    if (constraint == Constraint::FixedRowCount)
        return std::max(1,
                        static_cast<int>(std::ceil(count / static_cast<float>(std::max(1, constraintCount)) - 0.001f)));
    float width = self ? self->width() - padding.left - padding.right : 0;
    // n columns need n cells but only n - 1 gaps, so one gap is added to the width before
    // dividing: width 320 with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 forgives
    // a width that falls short by rounding.
    int columns = static_cast<int>(std::floor((width + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    return std::max(1, columns);
}

// Flexible sizes stay zero. With the Flexible constraint the minimum width is one column and the
// preferred width is that of a roughly square grid: 10 children ask for ceil(sqrt(10)) = 4
// columns.
LayoutSizes GridLayoutGroup::Sizes(int axis) const {
    int count = static_cast<int>(LayoutChildren().size());
    LayoutSizes sizes;
    if (axis == 0) {
        int columns;
        if (constraint == Constraint::FixedColumnCount)
            columns = std::max(1, constraintCount);
        else if (constraint == Constraint::FixedRowCount)
            columns = ColumnCount();
        else
            columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
        int minColumns = constraint == Constraint::Flexible ? 1 : columns;
        sizes.min = padding.left + padding.right + minColumns * cellSize.x + (minColumns - 1) * spacing.x;
        sizes.preferred = padding.left + padding.right + columns * cellSize.x + (columns - 1) * spacing.x;
        if (count == 0) sizes.min = sizes.preferred = padding.left + padding.right;
    } else {
        // With the Flexible constraint this depends on the current width, so a height is only
        // right after the width pass.
        int columns = ColumnCount();
        // Rounds up in whole numbers: 7 children in 3 columns make (7 + 2) / 3 = 3 rows.
        int rows = count == 0 ? 0 : (count + columns - 1) / columns;
        sizes.min = sizes.preferred =
            padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    }
    return sizes;
}

void GridLayoutGroup::SetLayout(int axis) {
    auto children = LayoutChildren();
    if (children.empty()) return;
    auto* self = RectOf(this);
    int columns = ColumnCount();
    int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
    // A single row that is not full is aligned by the cells it really has: 2 children in a
    // 5-column grid are centred as 2 cells.
    int usedColumns = std::min(columns, static_cast<int>(children.size()));
    float available =
        axis == 0 ? self->width() - padding.left - padding.right : self->height() - padding.top - padding.bottom;
    float cell = axis == 0 ? cellSize.x : cellSize.y;
    float gap = axis == 0 ? spacing.x : spacing.y;
    int along = axis == 0 ? usedColumns : rows;
    float used = along * cell + std::max(0, along - 1) * gap;
    float start = (axis == 0 ? padding.left : padding.top) + AlignmentOffset(axis, available, used);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Child 7 in a grid of 3 columns goes to column 7 % 3 = 1 and row 7 / 3 = 2, both counted
        // from 0.
        int index = axis == 0 ? static_cast<int>(i) % columns : static_cast<int>(i) / columns;
        children[i]->SetInsetAndSizeFromParentEdge(axis == 0 ? Edge::Left : Edge::Top, start + index * (cell + gap),
                                                   cell);
    }
}

namespace {

// Handles one axis for this object and then for its subtree. An inactive object ends the descent,
// so nothing below it is updated.
void LayoutAxis(RectTransform* rect, int axis) {
    GameObject* object = rect->gameObject();
    if (!object->activeInHierarchy()) return;
    // A clone made under a parent of another size, or a parent resized by a group, leaves the
    // position from the anchors to be worked out again; unchanged ones cost a comparison.
    if (axis == 0) rect->ApplyPlacement();
    // Runs before the group on the same object, so that the group divides the fitted size and not
    // the old one.
    if (auto* fitter = EnabledOn<ContentSizeFitter>(object)) {
        auto mode = axis == 0 ? fitter->horizontalFit : fitter->verticalFit;
        if (mode != ContentSizeFitter::FitMode::Unconstrained) {
            LayoutSizes sizes = LayoutSizesOf(rect, axis);
            float size = mode == ContentSizeFitter::FitMode::MinSize ? sizes.min : sizes.preferred;
            float current = axis == 0 ? rect->width() : rect->height();
            // A resize places the whole subtree again, so differences within rounding are ignored.
            if (std::fabs(current - size) > 1e-4f)
                rect->SetSizeWithCurrentAnchors(axis == 0 ? Axis::Horizontal : Axis::Vertical, size);
        }
    }
    if (auto* group = EnabledOn<LayoutGroup>(object)) group->SetLayout(axis);
    for (Transform* child : rect->children())
        if (KindsOf(child) & kRectTransform) LayoutAxis(static_cast<RectTransform*>(child), axis);
}

}  // namespace

void RunLayout(RectTransform* root) {
    if (!root) return;
    // The width pass must finish for the whole subtree first, since heights such as a grid's row
    // count are derived from widths.
    LayoutAxis(root, 0);
    LayoutAxis(root, 1);
}

}  // namespace engine::ui
