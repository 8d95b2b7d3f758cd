/*
 * Checks the layout components of the kit: grids that work out their cell size, wrappers that
 * rearrange a screen when it turns, pieces adjusted once at start, and the sidebar. The fixture
 * gives each test a 1280 x 720 screen and a canvas at constant pixel size, so expected sizes can
 * be worked out by hand. A test typically adds a component, sets its fields and only then calls
 * Step(), because the layout happens in the frame and reads the fields as they are then. Turning
 * the phone is played by SetScreenSize(720, 1280) followed by another Step().
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "kit/Grids.h"
#include "kit/Sidebar.h"
#include "kit/Wrappers.h"

using namespace engine;
using namespace engine::ui;
using namespace InGame::UI::Menu::Wrappers;

namespace {

// The root object carries the canvas and, in the wrapper tests, the wrappers themselves. It is a
// plain pointer for reaching the canvas, valid after SetUp().
class LayoutKitTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(1280, 720);
        root = CreateUiObject("Canvas", nullptr);
        root->AddComponent<Canvas>();
        // At constant pixel size the UI units do not scale with the screen, so sizes given in a
        // test keep their meaning after the screen turns.
        root->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    }

    // Sets sizeDelta, which equals the real size only while the anchors coincide; after stretching
    // the anchors it is the difference from the parent's size.
    GameObject* Sized(const char* name, Transform* parent, Vector2 size) {
        GameObject* o = CreateUiObject(name, parent);
        RectOf(o)->SetSizeDelta(size);
        return o;
    }

    GameObject* root = nullptr;
};

// Counts its layouts and remembers the last orientation.
class CountingWrapper : public BasicWrapper {
public:
    int layouts = 0;
    bool vertical = false;
    void OnResolutionChange(bool isVertical) override {
        ++layouts;
        vertical = isVertical;
    }
};

TEST_F(LayoutKitTest, ColumnGridCellsAtItsWidth) {
    // One grid setup and the cell it must give. The cell's width is the grid's width divided by
    // the columns, less one spacing: 600 / 2 - 10 = 290, or 600 - 10 = 590 for one column. The
    // height equals the width unless fixHeight is set, and is then 120.
    struct Case {
        const char* what;
        bool twoColumns;
        float widthForDivide;
        bool fixHeight;
        Vector2 cell;
    };
    // Two columns need half of the grid's width to reach widthForDivide, with spacing left out of
    // the comparison: 300 >= 250 divides, 300 < 320 does not, and the last case shows that exactly
    // 300 still does.
    const Case cases[] = {
        {"two columns", true, 250, false, {290, 290}},
        {"too narrow for two", true, 320, false, {590, 590}},
        {"two columns, fixed height", true, 250, true, {290, 120}},
        {"two columns not allowed", false, 250, false, {590, 590}},
        {"exactly half", true, 300, false, {290, 290}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.what);
        GameObject* o = Sized("Grid", root->transform(), {600, 400});
        auto* grid = o->AddComponent<GridLayoutGroup>();
        grid->spacing = {10, 10};
        auto* columns = o->AddComponent<ColumnGridLayout>();
        // Set after AddComponent, so the case's value replaces whatever the component took from
        // twoColumnListOption when it was added.
        columns->allowTwoColumns = c.twoColumns;
        columns->widthForDivide = c.widthForDivide;
        columns->fixHeight = c.fixHeight;
        columns->height = 120;
        Step();
        EXPECT_EQ(grid->cellSize, c.cell);
        // The width that was laid out is remembered as the grid's full 600, not as the cell's
        // width.
        EXPECT_EQ(columns->layoutedGridWidth, 600);
        Destroy(o);
    }
}

TEST_F(LayoutKitTest, ColumnGridTakesTheSettingAndRebuildsWhenItsWidthChanges) {
    // Must be set before AddComponent: the component reads it while being added, as the check
    // before the first Step() shows.
    ColumnGridLayout::twoColumnListOption = [] { return true; };
    GameObject* o = Sized("Grid", root->transform(), {600, 400});
    auto* grid = o->AddComponent<GridLayoutGroup>();
    auto* columns = o->AddComponent<ColumnGridLayout>();
    columns->widthForDivide = 250;
    EXPECT_TRUE(columns->allowTwoColumns);
    Step();
    // No spacing is set here, so half of 600 is the whole cell. At 400 wide, half is 200, below
    // the 250 needed, and the grid falls back to one column of 400.
    EXPECT_EQ(grid->cellSize, Vector2(300, 300));
    RectOf(o)->SetSizeDelta({400, 400});
    Step();
    EXPECT_EQ(grid->cellSize, Vector2(400, 400));
}

TEST_F(LayoutKitTest, SmartGridSpreadsTheLeftOverRoom) {
    GameObject* o = Sized("Grid", root->transform(), {500, 300});
    auto* grid = o->AddComponent<InGame::UI::Menu::SmartGridLayout>();
    grid->minCellSize = {120, 100};
    for (int i = 0; i < 6; ++i) Sized("Cell", o->transform(), {10, 10});
    // 500 / 120 gives 4 whole cells and leaves 20 over. Shared among the four that is 5 each, so
    // the width becomes 125, while the height stays at its minimum of 100.
    EXPECT_EQ(grid->GetCellsPerRow(), 4);
    Step();
    EXPECT_EQ(grid->cellSize, Vector2(125, 100));
    // Two rows of the six cells.
    EXPECT_FLOAT_EQ(grid->Sizes(1).preferred, 200);
    EXPECT_FLOAT_EQ(grid->Sizes(0).preferred, 250);
    RectOf(o)->SetSizeDelta({100, 300});
    // A width of 100 does not hold even one cell of 120. The count is then 0 and both preferred
    // sizes must be 0 rather than the result of a division by it. No Step() comes before these
    // checks, so the answers have to follow the current width.
    EXPECT_EQ(grid->GetCellsPerRow(), 0);
    EXPECT_FLOAT_EQ(grid->Sizes(0).preferred, 0);
    EXPECT_FLOAT_EQ(grid->Sizes(1).preferred, 0);
}

TEST_F(LayoutKitTest, SmartGridFitsItsContent) {
    GameObject* parent = Sized("Parent", root->transform(), {800, 260});
    GameObject* o = Sized("Grid", parent->transform(), {500, 260});
    auto* grid = o->AddComponent<InGame::UI::Menu::SmartGridLayout>();
    grid->minCellSize = {120, 100};
    grid->fitContent = true;
    grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid->constraintCount = 1;
    for (int i = 0; i < 3; ++i) Sized("Cell", o->transform(), {10, 10});
    Step();
    // With a single fixed row the grid shrinks to its three cells, 3 * 120 = 360, instead of
    // spreading them over the old 500. The height stays 260.
    EXPECT_EQ(RectOf(o)->sizeDelta(), Vector2(360, 260));
    EXPECT_EQ(RectOf(o)->anchoredPosition(), Vector2(0, 0));
}

TEST_F(LayoutKitTest, WrappersFollowTheScreenInHeadlessFrames) {
    auto* wrapper = root->AddComponent<CountingWrapper>();
    Step();
    EXPECT_EQ(wrapper->layouts, 1);
    EXPECT_FALSE(wrapper->vertical);
    EXPECT_EQ(wrapper->layoutedResolution, Vector2(1280, 720));
    // More frames at the same resolution must not lay out again; only a changed screen size does.
    Step(3);
    EXPECT_EQ(wrapper->layouts, 1);
    Application::SetScreenSize(720, 1280);
    Step();
    EXPECT_EQ(wrapper->layouts, 2);
    // The flag comes from the shape of the screen: 720 wide and 1280 high counts as vertical.
    EXPECT_TRUE(wrapper->vertical);
    EXPECT_TRUE(Application::autorotation().portrait);
}

TEST_F(LayoutKitTest, WithAutoRotationOffOnlyTheFirstLayoutHappens) {
    Application::SetSystemSetting("accelerometer_rotation", 0);
    auto* wrapper = root->AddComponent<CountingWrapper>();
    // The first layout does not depend on the setting; without it the pieces would stay unplaced
    // on a phone with rotation locked.
    Step();
    EXPECT_EQ(wrapper->layouts, 1);
    Application::SetScreenSize(720, 1280);
    Step(2);
    EXPECT_EQ(wrapper->layouts, 1);
    EXPECT_FALSE(wrapper->vertical);
    Application::Autorotation allowed = Application::autorotation();
    EXPECT_FALSE(allowed.portrait || allowed.portraitUpsideDown || allowed.landscapeLeft || allowed.landscapeRight);
}

TEST_F(LayoutKitTest, AFailingAutoRotationQueryCountsAsOffAndIsLoggedOnce) {
    Application::RemoveSystemSetting("accelerometer_rotation");
    // Two wrappers ask over several frames, so a warning remembered per component or per frame
    // would be counted more than once below.
    auto* first = root->AddComponent<CountingWrapper>();
    auto* second = root->AddComponent<CountingWrapper>();
    Step(3);
    EXPECT_EQ(first->layouts, 1);
    EXPECT_EQ(second->layouts, 1);
    Application::SetScreenSize(720, 1280);
    Step();
    // The screen has turned, but the failed query counts as off, so no second layout follows.
    EXPECT_EQ(first->layouts, 1);
    int warnings = 0;
    for (const auto& line : log().lines())
        if (line.level == LogLevel::Warning && line.text.find("auto-rotation") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "ui", "accelerometer_rotation"));
}

TEST_F(LayoutKitTest, BeatmapAndMainScreenWrappersPlaceTheirPieces) {
    auto* beatmap = root->AddComponent<BeatmapWrapper>();
    GameObject* map = Sized("Map", root->transform(), {10, 10});
    GameObject* diff = Sized("Diff", root->transform(), {10, 10});
    GameObject* game = Sized("Game", root->transform(), {10, 10});
    beatmap->mapSection = RectOf(map);
    beatmap->difficultySection = RectOf(diff);
    beatmap->gameSection = RectOf(game);
    // Each value holds anchorMin in its first two numbers and anchorMax in the last two: {0, 0,
    // 0.5, 1} is the left half of the screen at full height.
    beatmap->anchorsMapHorizontal = {0, 0, 0.5f, 1};
    beatmap->anchorsMapVertical = {0, 0.5f, 1, 1};
    beatmap->anchorsDiffHorizontal = {0.5f, 0.5f, 1, 1};
    beatmap->anchorsDiffVertical = {0, 0.25f, 1, 0.5f};
    beatmap->anchorsGameHorizontal = {0.5f, 0, 1, 0.5f};
    beatmap->anchorsGameVertical = {0, 0, 1, 0.25f};

    auto* main = root->AddComponent<MainScreenWrapper>();
    GameObject* buttons = Sized("Buttons", root->transform(), {10, 10});
    GameObject* settings = Sized("Settings", root->transform(), {10, 10});
    GameObject* leaderboard = Sized("Leaderboard", root->transform(), {10, 10});
    main->buttonsParent = RectOf(buttons);
    main->settingsBtn = RectOf(settings);
    main->leaderboardBtn = RectOf(leaderboard);
    main->buttonsHorizontal = {0, -100};
    main->buttonsVertical = {0, -400};
    // Used as it stands for the settings button. The leaderboard button takes it with x negated,
    // so -80 becomes 80 on the other side while y stays 60.
    main->anchoredPositionHorizontal = {-80, 60};
    main->anchoredPositionVertical = {-40, 120};

    Step();
    EXPECT_EQ(RectOf(map)->anchorMax(), Vector2(0.5f, 1));
    EXPECT_EQ(RectOf(game)->anchorMin(), Vector2(0.5f, 0));
    EXPECT_EQ(RectOf(buttons)->anchoredPosition(), Vector2(0, -100));
    EXPECT_EQ(RectOf(leaderboard)->anchoredPosition(), Vector2(80, 60));

    Application::SetScreenSize(720, 1280);
    Step();
    EXPECT_EQ(RectOf(map)->anchorMin(), Vector2(0, 0.5f));
    EXPECT_EQ(RectOf(diff)->anchorMin(), Vector2(0, 0.25f));
    EXPECT_EQ(RectOf(diff)->anchorMax(), Vector2(1, 0.5f));
    EXPECT_EQ(RectOf(game)->anchorMax(), Vector2(1, 0.25f));
    EXPECT_EQ(RectOf(buttons)->anchoredPosition(), Vector2(0, -400));
    EXPECT_EQ(RectOf(settings)->anchoredPosition(), Vector2(-40, 120));
    EXPECT_EQ(RectOf(leaderboard)->anchoredPosition(), Vector2(40, 120));
}

TEST_F(LayoutKitTest, CustomUiAppliesItsActionOnceAtStart) {
    // Turned before the pieces are made, because the action looks at the orientation only once, in
    // the first frame.
    Application::SetScreenSize(720, 1280);
    std::vector<CustomUI*> collected;
    CustomUI::addToResizable = [&](CustomUI* piece) { collected.push_back(piece); };
    auto make = [&](const char* name, CustomUI::Action action) {
        GameObject* o = Sized(name, root->transform(), {100, 100});
        auto* piece = o->AddComponent<CustomUI>();
        piece->action = action;
        piece->defaultSize = {10, 20, 30, 40};
        // Portrait picks this value over defaultSize. For SizeDeltaAndPos it reads as width 50,
        // height 60, x 70 and y 80; for Size the first two are the left and right insets.
        piece->verticalSize = {50, 60, 70, 80};
        return o;
    };
    GameObject* shownVertical = make("ShownInPortrait", CustomUI::Action::SetActive_True);
    GameObject* hiddenVertical = make("HiddenInPortrait", CustomUI::Action::SetActive_False);
    GameObject* sized = make("Sized", CustomUI::Action::SizeDeltaAndPos);
    GameObject* inset = make("Inset", CustomUI::Action::Size);
    // The insets need stretched anchors. The right one is stored negated, since offsetMax counts
    // inwards from the right edge as negative: 60 gives -60.
    RectOf(inset)->StretchToParent();
    Step();
    // All four pieces reach the hook, including the one that its action hides.
    EXPECT_EQ(collected.size(), 4u);
    EXPECT_TRUE(shownVertical->activeSelf());
    EXPECT_FALSE(hiddenVertical->activeSelf());
    EXPECT_EQ(RectOf(sized)->sizeDelta(), Vector2(50, 60));
    EXPECT_EQ(RectOf(sized)->anchoredPosition(), Vector2(70, 80));
    EXPECT_FLOAT_EQ(RectOf(inset)->offsetMin().x, 50);
    EXPECT_FLOAT_EQ(RectOf(inset)->offsetMax().x, -60);
    // Only at start: turning the phone later changes nothing.
    Application::SetScreenSize(1280, 720);
    Step();
    EXPECT_TRUE(shownVertical->activeSelf());
}

TEST_F(LayoutKitTest, SidebarBarsAlongTheTopOrTheLeftEdge) {
    using InGame::UI::Menu::Sidebar::SidebarScaler;
    GameObject* o = Sized("Sidebar", root->transform(), {100, 100});
    auto* bar = o->AddComponent<SidebarScaler>();
    bar->height = 120;
    bar->width = 200;
    bar->Build();
    RectTransform* r = RectOf(o);
    EXPECT_EQ(r->anchorMin(), Vector2(0, 0));
    EXPECT_EQ(r->anchorMax(), Vector2(0, 1));
    // The offsets give the bar its width; the position, set after them, then places it.
    EXPECT_EQ(r->sizeDelta(), Vector2(200, 0));
    EXPECT_EQ(r->anchoredPosition(), Vector2(0, 0));
    // Along the top both anchors have y = 1, so sizeDelta.y is the bar's height itself, and the
    // position is that height negated, -120.
    bar->SetItemsOrientation(SidebarScaler::Orientation::Horizonal);
    EXPECT_EQ(r->anchorMin(), Vector2(0, 1));
    EXPECT_EQ(r->anchorMax(), Vector2(1, 1));
    EXPECT_EQ(r->anchoredPosition(), Vector2(0, -120));
    EXPECT_FLOAT_EQ(r->sizeDelta().y, 120);
}

TEST_F(LayoutKitTest, SidebarItemPlaysItsForcedStateAtStart) {
    using InGame::UI::Menu::Sidebar::SidebarItem;
    GameObject* o = Sized("Item", root->transform(), {100, 100});
    auto* toggle = o->AddComponent<Toggle>();
    auto* animator = o->AddComponent<UiAnimator>();
    Tween grow;
    grow.property = Tween::Property::Scale;
    grow.to = Vector4(1.1f, 1.1f, 1, 0);
    grow.duration = 1;
    // The same tween serves all three states, because only the name of the current state is
    // checked.
    for (const char* state : {"ForceSelect", "ForceDeselect", "Select"})
        animator->AddState(AnimationState{state, {grow}, false});
    auto* item = o->AddComponent<SidebarItem>();
    item->animator = animator;
    // Set before the first Step(), where the item reads the toggle: off leads to ForceDeselect,
    // with no listener called.
    toggle->SetIsOnWithoutNotify(false);
    Step();
    EXPECT_EQ(animator->currentState(), "ForceDeselect");
    EXPECT_FALSE(animator->GetBool("Enabled"));
    toggle->SetIsOnWithoutNotify(true);
    animator->Play("Select");
    // Called by hand because SetIsOnWithoutNotify tells no listener. The handler only sets the
    // "Enabled" flag and plays nothing itself, so the state stays at the "Select" started above.
    item->OnToggleValueChanged(true);
    EXPECT_TRUE(animator->GetBool("Enabled"));
    EXPECT_EQ(animator->currentState(), "Select");
}

}  // namespace
