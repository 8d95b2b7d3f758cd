/*
 * Checks where rectangles end up after anchors, scaling and layout groups have been applied,
 * mostly from tables of settings and expected results. Coordinates grow right and up, so rows
 * stacked from the top have falling y values. Many tests share a 400 x 300 parent at (100, 50),
 * and some shift world rectangles to its corner before comparing. Changes to a RectTransform show
 * at once, while groups, fitters and the canvas scaler need a layout run before the result is
 * read.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Layout.h"

#include <functional>

using namespace ui_test;

namespace {

class LayoutTest : public UiTest {
protected:
    GameObject* Parent() { return Box("Parent", canvasObject->transform(), 100, 50, 400, 300); }
};

// Corner 0 is the lower left and corner 2 the upper right; two corners are enough only while
// nothing is rotated.
Rect WorldRect(GameObject* o) {
    Vector3 c[4];
    RectOf(o)->GetWorldCorners(c);
    return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

}  // namespace

TEST_F(LayoutTest, AnchorsPivotsAndOffsets) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect world;  // parent spans (100, 50) to (500, 350)
    };
    // The anchors pick a spot or span in the parent, and sizeDelta adds to that span. Centred: the
    // anchor is at (300, 200), so a 100 x 40 child with a middle pivot starts at (300 - 50, 200 -
    // 20) = (250, 180). Stretched, inset: the width is 400 - 20 = 380 and the 20 is split evenly,
    // so x is 110.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 180, 100, 40}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 40}, {260, 160, 100, 40}},
        {"lower-left pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 40}, {300, 200, 100, 40}},
        {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}, {445, 295, 50, 50}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 400, 300}},
        {"stretched, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 70, 380, 260}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {100, 290, 400, 60}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {100, 50, 200, 300}},
    };
    GameObject* parent = Parent();
    for (const Case& c : cases) {
        GameObject* child = CreateUiObject(c.what, parent->transform());
        RectTransform* r = RectOf(child);
        r->SetAnchors(c.anchorMin, c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetSizeDelta(c.sizeDelta);
        r->SetAnchoredPosition(c.anchoredPosition);
        EXPECT_TRUE(RectNear(WorldRect(child), c.world)) << c.what;
    }
}

TEST_F(LayoutTest, OffsetsAndEdgeInsets) {
    GameObject* parent = Parent();
    RectTransform* r = RectOf(CreateUiObject("Child", parent->transform()));
    r->SetAnchors({0, 0}, {1, 1});
    r->SetOffsetMin({10, 20});
    r->SetOffsetMax({-30, -40});
    // 400 - 10 - 30 = 360 and 300 - 20 - 40 = 240: maximum offsets are negative when they point
    // inwards.
    EXPECT_EQ(r->rect().size(), Vector2(360, 240));
    EXPECT_EQ(r->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(r->offsetMax(), Vector2(-30, -40));
    r->SetInsetAndSizeFromParentEdge(Edge::Top, 5, 50);
    // The parent's top is at 350, less the inset of 5. Only the vertical axis changes; the stretch
    // in width stays for the resize check below.
    EXPECT_FLOAT_EQ(WorldRect(r->gameObject()).yMax(), 345);
    EXPECT_FLOAT_EQ(r->height(), 50);
    // Resizing the parent moves a stretched child along.
    RectOf(parent)->SetSizeDelta({200, 100});
    EXPECT_FLOAT_EQ(r->width(), 160);
    // Moving the transform directly updates the anchored position.
    float before = r->anchoredPosition().x;
    r->SetLocalPosition(r->localPosition() + Vector3(7, 0, 0));
    EXPECT_FLOAT_EQ(r->anchoredPosition().x, before + 7);
}

TEST_F(LayoutTest, CanvasScalerMatchesReferenceResolution) {
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    // Match 0 takes the width ratio and match 1 the height ratio. At 0.5 the result is their
    // geometric mean: 1600 / 800 = 2 and 300 / 600 = 0.5 give 1, where a plain average would give
    // 1.25.
    const Case cases[] = {{1600, 1200, 0, 2}, {800, 1200, 0, 1}, {800, 1200, 1, 2}, {1600, 300, 0.5f, 1}};
    auto* scaler = canvasObject->GetComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {800, 600};
    for (const Case& c : cases) {
        scaler->matchWidthOrHeight = c.match;
        UiSystem::UpdateLayout(c.w, c.h);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(RectOf(canvasObject)->width() * c.scale, c.w, 1e-3);
        // A stretched child covers the screen in pixels.
    }
    GameObject* full = CreateUiObject("Full", canvasObject->transform());
    RectOf(full)->StretchToParent();
    UiSystem::UpdateLayout(1600, 1200);
    scaler->matchWidthOrHeight = 0;
    UiSystem::UpdateLayout(1600, 1200);
    // The canvas is 800 x 600 units at scale 2, and world corners come out in pixels.
    EXPECT_TRUE(RectNear(WorldRect(full), Rect(0, 0, 1600, 1200)));
}

TEST_F(LayoutTest, LinearGroups) {
    // Parent 400 x 300, padding 10 all round, spacing 5; children prefer 100 x 50, 60 x 30, 40 x 20.
    GameObject* parent = Parent();
    auto* group = parent->AddComponent<HorizontalLayoutGroup>();
    group->padding = {10, 10, 10, 10};
    group->spacing = 5;
    float prefs[3][2] = {{100, 50}, {60, 30}, {40, 20}};
    std::vector<GameObject*> kids;
    for (auto& p : prefs) {
        GameObject* k = CreateUiObject("Item", parent->transform());
        auto* e = k->AddComponent<LayoutElement>();
        e->preferredWidthValue = p[0];
        e->preferredHeightValue = p[1];
        kids.push_back(k);
    }
    // Moves the origin to the parent's lower-left corner.
    auto local = [&](GameObject* k) {
        Rect w = WorldRect(k);
        return Rect(w.x - 100, w.y - 50, w.width, w.height);
    };
    struct Expect {
        const char* what;
        // Setups add up: each runs on the state left by the one before, so the order of the table
        // matters. Centring relies on expansion having been switched off earlier.
        std::function<void()> setup;
        std::vector<Rect> rects;
    };
    const float inner = 380 - 10;  // width left for children after padding and two gaps
    // (370 - 200) / 3 = 56.67, so the first child becomes 156.67 wide.
    const float extra = (inner - 200) / 3;
    std::vector<Expect> expectations = {
        {"row: preferred widths plus an equal share of the rest, full height",
         [&] {},
         {{10, 10, 100 + extra, 280},
          {10 + 100 + extra + 5, 10, 60 + extra, 280},
          {10 + 160 + 2 * extra + 10, 10, 40 + extra, 280}}},
        {"row without expansion: preferred sizes from the top left",
         [&] {
             group->childForceExpandWidth = false;
             group->childForceExpandHeight = false;
         },
         {{10, 240, 100, 50}, {115, 260, 60, 30}, {180, 270, 40, 20}}},
        {"row centred in the middle",
         [&] { group->childAlignment = TextAnchor::MiddleCenter; },
         {{10 + (380 - 210) / 2.0f, 125, 100, 50}, {10 + 85 + 105, 135, 60, 30}, {10 + 85 + 170, 140, 40, 20}}},
    };
    // In the centred row, children and gaps take 210 of 380, leaving 85 on each side, so the first
    // child starts at 10 + 85 = 95. Its y is (300 - 50) / 2 = 125.
    for (const auto& e : expectations) {
        e.setup();
        RunLayout(RectOf(canvasObject));
        for (std::size_t i = 0; i < kids.size(); ++i)
            EXPECT_TRUE(RectNear(local(kids[i]), e.rects[i])) << e.what << " #" << i;
    }
    // Axis 0 is the width, axis 1 the height. Widths and gaps add up along the row, and across it
    // the tallest child counts; the parent's own size plays no part.
    EXPECT_FLOAT_EQ(PreferredSize(RectOf(parent), 0), 10 + 200 + 10 + 10);
    EXPECT_FLOAT_EQ(PreferredSize(RectOf(parent), 1), 10 + 50 + 10);

    // The same children in a column.
    DestroyImmediate(group);
    auto* column = parent->AddComponent<VerticalLayoutGroup>();
    column->padding = {10, 10, 10, 10};
    column->spacing = 5;
    column->childForceExpandHeight = false;
    RunLayout(RectOf(canvasObject));
    // From the top: 300 - 10 - 50 = 240, then 240 - 5 - 30 = 205. Width expansion is still on,
    // hence 380 wide.
    EXPECT_TRUE(RectNear(local(kids[0]), Rect(10, 240, 380, 50)));
    EXPECT_TRUE(RectNear(local(kids[1]), Rect(10, 205, 380, 30)));
    EXPECT_TRUE(RectNear(local(kids[2]), Rect(10, 180, 380, 20)));
    EXPECT_FLOAT_EQ(PreferredSize(RectOf(parent), 1), 10 + 100 + 10 + 10);
    // An inactive child takes no room.
    kids[1]->SetActive(false);
    RunLayout(RectOf(canvasObject));
    // The gap goes with the child: 240 - 5 - 20 = 215.
    EXPECT_TRUE(RectNear(local(kids[2]), Rect(10, 215, 380, 20)));
}

TEST_F(LayoutTest, GridConstraintsAndFitter) {
    GameObject* parent = Parent();
    auto* grid = parent->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 40};
    grid->spacing = {10, 5};
    // Left 20, right 0, top 10, bottom 0.
    grid->padding = {20, 0, 10, 0};
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(CreateUiObject("Cell", parent->transform()));
    auto local = [&](GameObject* k) {
        Rect w = WorldRect(k);
        return Rect(w.x - 100, w.y - 50, w.width, w.height);
    };
    struct Case {
        GridLayoutGroup::Constraint constraint;
        int count;
        int columns;
        float preferredHeight;
    };
    // Flexible: (400 - 20 + 10) / 110 = 3 columns -> 2 rows.
    const Case cases[] = {{GridLayoutGroup::Constraint::Flexible, 0, 3, 10 + 2 * 40 + 5},
                          {GridLayoutGroup::Constraint::FixedColumnCount, 2, 2, 10 + 3 * 40 + 10},
                          {GridLayoutGroup::Constraint::FixedRowCount, 1, 5, 10 + 40}};
    for (const Case& c : cases) {
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        RunLayout(RectOf(canvasObject));
        EXPECT_EQ(grid->ColumnCount(), c.columns);
        EXPECT_FLOAT_EQ(PreferredSize(RectOf(parent), 1), c.preferredHeight);
        EXPECT_TRUE(RectNear(local(cells[0]), Rect(20, 300 - 10 - 40, 100, 40)));
        // Cells fill a row before starting the next. With 3 columns, cell 4 is in column 1 of row
        // 1, at (20 + 110, 250 - 45) = (130, 205); a step is the cell size plus the spacing.
        int col = 4 % c.columns, row = 4 / c.columns;
        EXPECT_TRUE(RectNear(local(cells[4]), Rect(20 + col * 110.0f, 300 - 10 - 40 - row * 45.0f, 100, 40)));
    }
    // A fitter makes the grid as tall as its rows.
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    auto* fitter = parent->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    RunLayout(RectOf(canvasObject));
    EXPECT_FLOAT_EQ(RectOf(parent)->height(), 140);
}

TEST_F(LayoutTest, AStretchedCloneUnderALargerParentFillsIt) {
    GameObject* small = Box("Small", canvasObject->transform(), 0, 0, 100, 50);
    GameObject* large = Box("Large", canvasObject->transform(), 200, 200, 400, 300);
    GameObject* row = CreateUiObject("Row", small->transform());
    RectOf(row)->StretchToParent();
    GameObject* copy = Instantiate(row, large->transform());
    UiSystem::UpdateLayout();
    // The copy keeps its anchors and offsets, not the 100 x 50 size it had under the small parent.
    EXPECT_TRUE(RectNear(WorldRect(copy), Rect(200, 200, 400, 300)));
    // Moved under another parent keeping its anchors (not its world place).
    RectOf(row)->SetParent(large->transform(), false);
    EXPECT_TRUE(RectNear(WorldRect(row), Rect(200, 200, 400, 300)));
}
