/*
 * Runs UI animation and drawing on a test canvas where time passes frame by frame, so expected
 * values follow from frame counts. The animation tests build a small object tree, start a state,
 * page or spinner, advance some frames and compare alpha, position or active flags with values
 * worked out by hand. The drawing tests set up images and lines, then inspect the vertices that
 * BuildDrawList collects. Simulated drags go through the same tree, which decides whether a list
 * or the pager around it reacts.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"

using namespace ui_test;

namespace {

class AnimationTest : public UiTest {};

// Both tweens end at 0.5 s: the fade runs the whole time, while the slide waits 0.25 s and then
// takes 0.25 s. Linear easing keeps the values on the way easy to compute. The alpha target
// travels in the x component.
AnimationState FadeAndSlide(const std::string& name, float alpha, Vector2 position) {
    AnimationState state;
    state.name = name;
    Tween fade;
    fade.property = Tween::Property::Alpha;
    fade.to = Vector4(alpha, 0, 0, 0);
    fade.duration = 0.5f;
    fade.ease = Ease::Linear;
    Tween slide;
    slide.property = Tween::Property::AnchoredPosition;
    slide.to = Vector4(position.x, position.y, 0, 0);
    slide.duration = 0.25f;
    slide.delay = 0.25f;
    slide.ease = Ease::Linear;
    state.tweens = {fade, slide};
    return state;
}

}  // namespace

TEST_F(AnimationTest, StatesTweenAndCallBackAtTheEnd) {
    GameObject* panel = Box("Panel", canvasObject->transform(), 0, 0, 100, 100);
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* animator = panel->AddComponent<UiAnimator>();
    animator->AddState(FadeAndSlide("Hide", 0, {0, -200}));
    int ended = 0;
    animator->Play("Hide", [&] { ++ended; });
    Step(15, 1.0 / 60);  // 0.25 s
    // Half of the 0.5 s fade from 1 to 0 gives 0.5, while the slide is just leaving its delay.
    EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
    EXPECT_NEAR(RectOf(panel)->anchoredPosition().y, 0, 1e-3);
    Step(8, 1.0 / 60);  // ~0.38 s: the slide is halfway
    // 23 frames make 0.383 s, so the slide has covered 0.133 / 0.25 = 53% of -200, about -107. The
    // tolerance of 8 is less than one frame's travel of about 13.
    EXPECT_NEAR(RectOf(panel)->anchoredPosition().y, -200 * (0.383f - 0.25f) / 0.25f, 8);
    EXPECT_EQ(ended, 0);
    Step(10, 1.0 / 60);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FLOAT_EQ(RectOf(panel)->anchoredPosition().y, -200);
    // A replaced state never calls back; an unknown one is logged and ends at once.
    animator->Play("Hide", [&] { ended += 10; });
    animator->Play("Missing", [&] { ended += 100; });
    Step(40);
    // 1 from the first run plus 100 from the unknown state; 111 would mean the replaced callback
    // ran as well.
    EXPECT_EQ(ended, 101);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Missing"));
    // Bool parameters start their states.
    animator->AddState(FadeAndSlide("ForceSelect", 1, {0, 0}));
    animator->transitions.push_back({"Enabled", true, "ForceSelect"});
    // The state is checked without a Step, so SetBool has to start it right away.
    animator->SetBool("Enabled", true);
    EXPECT_EQ(animator->currentState(), "ForceSelect");
}

TEST_F(AnimationTest, ScreenStateMachineSwitchesScreens) {
    auto* machine = canvasObject->AddComponent<ScreenStateMachine>();
    GameObject* menu = Box("Menu", canvasObject->transform(), 0, 0, 100, 100);
    GameObject* settings = Box("Settings", canvasObject->transform(), 0, 0, 100, 100);
    menu->AddComponent<CanvasGroup>();
    auto* menuAnimator = menu->AddComponent<UiAnimator>();
    // Only the menu can animate its exit; Settings has no animator.
    menuAnimator->AddState(FadeAndSlide("Hide", 0, {0, 0}));
    machine->AddScreen("Menu", menu);
    machine->AddScreen("Settings", settings);
    std::vector<std::string> changes;
    machine->onStateChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    // With false the switch is complete on return: no frame passes before the checks.
    machine->SwitchTo("Menu", false);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(settings->activeSelf());
    machine->SwitchTo("Settings");
    EXPECT_TRUE(settings->activeSelf());
    EXPECT_TRUE(menu->activeSelf());  // fading out first
    Step(40);
    EXPECT_FALSE(menu->activeSelf());
    machine->SwitchTo("Nowhere");
    // An unknown name changes neither the current screen nor the list of notifications.
    EXPECT_EQ(machine->current(), "Settings");
    EXPECT_EQ(changes, (std::vector<std::string>{"Menu", "Settings"}));
}

TEST_F(AnimationTest, SnapPagerSettlesOnPages) {
    GameObject* view = Box("Pager", canvasObject->transform(), 100, 100, 200, 100);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", view->transform());
    RectTransform* c = RectOf(content);
    c->SetAnchors({0, 0}, {0, 1});
    c->SetPivot({0, 0.5f});
    c->SetSizeDelta({800, 0});
    // Four pages of 200 fill the 800 wide content, so page n is in view when the content stands at
    // -200 * n.
    for (int i = 0; i < 4; ++i) {
        GameObject* page = CreateUiObject("Page" + std::to_string(i), content->transform());
        RectTransform* r = RectOf(page);
        r->SetAnchors({0, 0}, {0, 1});
        r->SetPivot({0, 0.5f});
        r->SetSizeDelta({200, 0});
        r->SetAnchoredPosition({200.0f * i, 0});
    }
    auto* pager = view->AddComponent<SnapPager>();
    pager->content = c;
    pager->startPage = 1;
    std::vector<int> pages;
    pager->onPageChanged.AddListener([&](int p) { pages.push_back(p); });
    Step(2);
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_NEAR(c->anchoredPosition().x, -200, 1e-3);
    // A long drag to the left turns to the next page and settles on it.
    Drag(Vector2(280, 150), Vector2(150, 150), 6);
    // The drag covered 130 of a page's 200 units in 6 steps; these frames let the pager finish
    // moving.
    Step(30);
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_NEAR(c->anchoredPosition().x, -400, 1e-2);
    // A short slow drag springs back.
    Drag(Vector2(200, 150), Vector2(170, 150), 30);
    Step(30);
    // 30 units over 30 steps is too little and too slow to turn a page.
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_NEAR(c->anchoredPosition().x, -400, 1e-2);
    pager->NextPage();
    pager->NextPage();  // past the last page: stays on it
    Step(30);
    EXPECT_EQ(pager->currentPage(), 3);
    pager->PreviousPage();
    Step(30);
    EXPECT_NEAR(c->anchoredPosition().x, -400, 1e-2);
    // The start page, the drag that sprang back and the NextPage at the end send no event.
    EXPECT_EQ(pages, (std::vector<int>{2, 3, 2}));
}

TEST_F(AnimationTest, SpinnerTurnsWhilePlaying) {
    GameObject* spinner = Box("Spinner", canvasObject->transform(), 0, 0, 50, 50);
    spinner->AddComponent<Image>();
    auto* circle = spinner->AddComponent<LoadingSpinner>();
    circle->Play();
    Step(30);
    float angle = spinner->transform()->localEulerAngles().z;
    // DeltaAngle gives the signed shortest turn, so an angle read as 330 counts as -30 and either
    // direction passes.
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(0, angle)), 10);
    circle->Stop();
    EXPECT_FALSE(spinner->activeSelf());
}

TEST_F(AnimationTest, LineRendererAndFilledImagesDrawTheirShapes) {
    GameObject* graph = Box("Graph", canvasObject->transform(), 100, 100, 200, 100);
    auto* line = graph->AddComponent<UiLineRenderer>();
    // Points are fractions of the rectangle: (0.5, 1) lands at (200, 200) in a 200 x 100 box
    // placed at (100, 100).
    line->points = {{0, 0}, {0.5f, 1}, {1, 0}};
    line->lineThickness = 4;
    GameObject* bar = Box("Bar", canvasObject->transform(), 0, 300, 100, 20);
    auto* fill = bar->AddComponent<Image>();
    fill->type = Image::Type::Filled;
    fill->SetFillAmount(0.25f);
    GameObject* dial = Box("Dial", canvasObject->transform(), 400, 300, 100, 100);
    auto* radial = dial->AddComponent<Image>();
    radial->type = Image::Type::Filled;
    radial->fillMethod = Image::FillMethod::Radial360;
    radial->SetFillAmount(0.5f);
    DrawList list;
    UiSystem::BuildDrawList(list);
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    float barMaxX = -1e9f;
    float dialMinX = 1e9f, dialMaxX = -1e9f;
    // The shapes share one vertex list, so each is picked out by the area it occupies; the boxes
    // are placed far enough apart that these ranges do not overlap.
    for (const UiVertex& v : list.vertices()) {
        if (v.y >= 95 && v.y <= 205 && v.x < 350) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
        if (v.y >= 299 && v.y <= 321 && v.x < 200) barMaxX = std::max(barMaxX, v.x);
        if (v.y >= 299 && v.x >= 399) {
            dialMinX = std::min(dialMinX, v.x);
            dialMaxX = std::max(dialMaxX, v.x);
        }
    }
    EXPECT_NEAR(minX, 100, 4);
    EXPECT_NEAR(maxX, 300, 4);
    EXPECT_NEAR(maxY, 200, 4);
    EXPECT_FLOAT_EQ(barMaxX, 25);
    // Half a turn clockwise from the top covers the right half.
    EXPECT_NEAR(dialMinX, 450, 1e-3);
    EXPECT_NEAR(dialMaxX, 500, 1e-3);
    // None of the three shapes may break the batch.
    EXPECT_LE(list.batches().size(), 1u);
}

TEST_F(AnimationTest, SlicedImagesKeepTheirBorders) {
    auto texture = std::make_shared<Texture>(30, 30);
    auto sprite = Sprite::Create(texture);
    sprite->borderLeft = sprite->borderRight = sprite->borderBottom = sprite->borderTop = 10;
    GameObject* panel = Box("Panel", canvasObject->transform(), 100, 100, 200, 50);
    auto* image = panel->AddComponent<Image>();
    image->sprite = sprite;
    image->type = Image::Type::Sliced;
    DrawList list;
    UiSystem::BuildDrawList(list);
    // A border on every side cuts the image into 3 x 3 quads, starting with the lower-left one;
    // vertices 0 and 2 are its opposite corners.
    ASSERT_EQ(list.quadCount(), 9u);
    // The lower-left corner quad keeps 10 x 10 units and a third of the texture.
    const UiVertex* v = list.vertices().data();
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 10);
    EXPECT_FLOAT_EQ(v[2].y - v[0].y, 10);
    EXPECT_NEAR(v[2].u, 1.0f / 3, 1e-5);
    // Smaller than its borders: the borders share the room.
    RectOf(panel)->SetSizeDelta({10, 50});
    list.Clear();
    UiSystem::BuildDrawList(list);
    // Borders of 10 + 10 do not fit a width of 10, so each shrinks to half.
    EXPECT_FLOAT_EQ(list.vertices()[2].x - list.vertices()[0].x, 5);
}

TEST_F(AnimationTest, ASidewaysSwipeOverAListInAPageTurnsThePage) {
    GameObject* view = Box("Pager", canvasObject->transform(), 100, 100, 200, 200);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", view->transform());
    RectTransform* c = RectOf(content);
    c->SetAnchors({0, 0}, {0, 1});
    c->SetPivot({0, 0.5f});
    c->SetSizeDelta({400, 0});
    ScrollRect* lists[2];
    for (int i = 0; i < 2; ++i) {
        GameObject* page = Box("Page" + std::to_string(i), content->transform(), 200.0f * i, 0, 200, 200);
        page->AddComponent<Image>();
        auto* list = page->AddComponent<ScrollRect>();
        // The list gives up the horizontal axis, leaving sideways drags for the pager above it.
        list->horizontal = false;
        GameObject* rows = CreateUiObject("Rows", page->transform());
        RectTransform* r = RectOf(rows);
        r->SetAnchors({0, 1}, {1, 1});
        r->SetPivot({0.5f, 1});
        // 1000 units of rows in a page 200 high leave 800 to scroll. With anchors and pivot at the
        // top, y grows from 0 as the rows move up.
        r->SetSizeDelta({0, 1000});
        list->content = r;
        lists[i] = list;
    }
    auto* pager = view->AddComponent<SnapPager>();
    pager->content = c;
    Step(2);
    // Up and down scrolls the list under the finger.
    Drag(Vector2(200, 150), Vector2(200, 250), 6);
    EXPECT_GT(RectOf(lists[0]->gameObject()->transform()->Find("Rows")->gameObject())->anchoredPosition().y, 50);
    EXPECT_EQ(pager->currentPage(), 0);
    // Sideways goes to the pager.
    Drag(Vector2(280, 200), Vector2(120, 200), 6);
    Step(30);
    // The finger moved 160 units left across a 200 wide page, though the drag began over the list.
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_NEAR(c->anchoredPosition().x, -200, 1e-2);
}
