/*
 * Two grids that derive their cell size from the width at hand. ColumnGridLayout steers a separate
 * GridLayoutGroup: Awake finds its parts, Start builds, and Update builds again once the width
 * differs from the last one used. SmartGridLayout is a layout group itself: its horizontal pass
 * sets cellSize before the base class places the children.
 */
#include "kit/Grids.h"

#include <cmath>

#include "engine/core/StaticServices.h"

using namespace engine;
using namespace engine::ui;

namespace {
const StaticServices::Registration registration("column grid option", StaticServices::Stage::Game,
                                                [] { ColumnGridLayout::twoColumnListOption = nullptr; });
}  // namespace

void ColumnGridLayout::Awake() {
    if (twoColumnListOption) allowTwoColumns = twoColumnListOption();
    if (!rect) rect = RectOf(this);
    if (!group) group = GetComponent<GridLayoutGroup>();
}

void ColumnGridLayout::Start() { Build(); }

void ColumnGridLayout::Update() {
    if (rect && rect->width() != layoutedGridWidth) Build();
}

// With widthForDivide 300, a width of 800 gives two columns of 400, and a width of 500 stays at
// one since its half is only 250. Spacing is then taken off the cell. An early return leaves
// layoutedGridWidth alone, so Update can try again.
void ColumnGridLayout::Build() {
    if (!rect || !group) return;
    float width = rect->width();
    Vector2 cell(width, width);
    if (allowTwoColumns && widthForDivide <= width * 0.5f) cell = Vector2(width * 0.5f, width * 0.5f);
    group->cellSize = Vector2(cell.x - group->spacing.x, fixHeight ? height : cell.y - group->spacing.y);
    layoutedGridWidth = width;
}

namespace InGame::UI::Menu {

RectTransform* SmartGridLayout::Own() const { return rect ? rect.get() : RectOf(this); }

int SmartGridLayout::GetCellsPerRow() const {
    RectTransform* r = Own();
    return minCellSize.x > 0 && r ? static_cast<int>(std::floor(r->width() / minCellSize.x)) : 0;
}

LayoutSizes SmartGridLayout::Sizes(int axis) const {
    int perRow = GetCellsPerRow();
    LayoutSizes sizes;
    if (perRow == 0) return sizes;
    int count = static_cast<int>(LayoutChildren().size());
    // The cast keeps the fraction for rounding up: 7 children at 3 per row need 3 rows.
    float rows = std::ceil(count / static_cast<float>(perRow));
    sizes.min = sizes.preferred = (axis == 0 ? cellSize.x : cellSize.y) * rows;
    return sizes;
}

void SmartGridLayout::SetLayout(int axis) {
    if (axis == 0) {
        RectTransform* r = Own();
        float width = r->width(), height = r->height();
        int columns = minCellSize.x > 0 ? static_cast<int>(std::floor(width / minCellSize.x)) : 0;
        int rows = minCellSize.y > 0 ? static_cast<int>(std::floor(height / minCellSize.y)) : 0;
        // Shares the leftover among the cells: width 350 with a minimum of 100 gives 3 columns,
        // each about 16.7 wider. With no whole cell fitting, the minimum size stays.
        Vector2 extra;
        if (columns != 0) extra.x = (width - minCellSize.x * columns) / columns;
        if (rows != 0) extra.y = (height - minCellSize.y * rows) / rows;
        cellSize = minCellSize + extra;
        if (fitContent) {
            float children = static_cast<float>(LayoutChildren().size());
            Rect parent = r->parentRect();
            if (constraint == Constraint::FixedRowCount)
                r->SetSizeDelta(Vector2(minCellSize.x * children, parent.height));
            else
                r->SetSizeDelta(Vector2(parent.width, minCellSize.y * children));
            r->SetAnchoredPosition(Vector2(0, 0));
        }
    }
    GridLayoutGroup::SetLayout(axis);
}

}  // namespace InGame::UI::Menu
