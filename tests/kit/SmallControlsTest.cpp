/*
 * Checks small controls that each add one behaviour to a toolkit control: a scroll view, a pair of
 * sliders, an input field, a masked image and a loading circle. The fixture sets up an event
 * system and a canvas on an 800 x 600 screen. Tests of pointer and keyboard input go through the
 * driver, which runs frames by calling the fixture's Step(); the others call the components
 * directly and read the result at once.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/EventSystem.h"
#include "kit/SmallControls.h"

using namespace engine;
using namespace engine::ui;

namespace {

class SmallControlsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(800, 600);
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        root = CreateUiObject("Canvas", nullptr);
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        // Lays out the canvas right away, so a test can build on it before the first frame.
        UiSystem::UpdateLayout();
    }
    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
    GameObject* root = nullptr;
};

TEST_F(SmallControlsTest, ScrollViewKnowsWhileItIsDragged) {
    GameObject* o = CreateUiObject("List", root->transform());
    RectOf(o)->SetSizeDelta({300, 300});
    // Invisible, but it gives the pointer something to hit.
    o->AddComponent<Image>()->color = Color::clear();
    auto* view = o->AddComponent<MyScrollView>();
    view->horizontal = false;
    GameObject* content = CreateUiObject("Content", o->transform());
    // The content is three times as high as the view, so a vertical drag has room to scroll.
    RectOf(content)->SetSizeDelta({300, 900});
    view->content = RectOf(content);
    bool seenDragging = false;
    // Dragging is true only during the drag and already false when Drag() returns, so it is
    // collected from inside the scroll events.
    view->onValueChanged.AddListener([&](Vector2) { seenDragging = seenDragging || view->Dragging; });
    ui.Drag({400, 250}, {400, 400}, 6);
    EXPECT_TRUE(seenDragging);
    EXPECT_FALSE(view->Dragging);
}

TEST_F(SmallControlsTest, RangeSliderKeepsItsHandlesApart) {
    auto* slider = root->AddComponent<RangeSlider>();
    Slider* left = controls::MakeSlider("Left", root->transform(), {400, 20});
    Slider* right = controls::MakeSlider("Right", root->transform(), {400, 20});
    for (Slider* s : {left, right}) {
        s->SetMaxValue(100);
        s->SetWholeNumbers(true);
    }
    slider->leftSlider = left;
    slider->rightSlider = right;
    // Connected after both sliders are assigned and their ranges set, since each handler compares
    // one slider with the other.
    left->onValueChanged.AddListener([slider](float v) { slider->OnLeftSliderChange(v); });
    right->onValueChanged.AddListener([slider](float v) { slider->OnRightSliderChange(v); });
    right->SetValue(40);
    // The handles may not meet: left stops one step below right, at 39. Moving right to 10 then
    // puts it one above left, at 39 + 1 = 40.
    left->SetValue(40);
    EXPECT_EQ(left->value(), 39);
    right->SetValue(10);
    EXPECT_EQ(right->value(), 40);
}

TEST_F(SmallControlsTest, CustomFieldEndsItsEditOnlyOnReturn) {
    GameObject* o = CreateUiObject("Chat", root->transform());
    RectOf(o)->SetSizeDelta({300, 60});
    o->AddComponent<Image>();
    GameObject* textObject = CreateUiObject("Text", o->transform());
    RectOf(textObject)->StretchToParent();
    auto* field = o->AddComponent<CustomInputField>();
    field->textComponent = textObject->AddComponent<Text>();
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& text) { ended.push_back(text); });

    ui.Tap("Canvas/Chat");
    ui.Type("hello");
    // Losing focus ends the edit without Return.
    field->DeactivateInputField();
    Step();
    EXPECT_TRUE(ended.empty());

    // The text typed before the focus was lost is kept, so Return reports "hello" without typing
    // it again.
    ui.Tap("Canvas/Chat");
    ui.Press(KeyCode::Return);
    // An ASSERT, because reading ended[0] from an empty list would be undefined.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "hello");
}

TEST_F(SmallControlsTest, CutoutImageDrawsOutsideTheMask) {
    GameObject* o = CreateUiObject("Hole", root->transform());
    auto* image = o->AddComponent<InGame::UI::Utils::CutoutImage>();
    // Holds as soon as the component is added, with no frame and no mask around it.
    EXPECT_TRUE(image->outsideMask);
}

TEST_F(SmallControlsTest, LoadingCircleShowsAndHidesItsSpinner) {
    GameObject* o = CreateUiObject("Loading", root->transform());
    GameObject* spin = CreateUiObject("Spin", o->transform());
    auto* spinner = o->AddComponent<LoadingSpinner>();
    spinner->target = spin;
    auto* circle = o->AddComponent<InGame::UI::LoadingCircle>();
    circle->animator = spinner;
    // Stop comes first, so Play has to bring back a hidden child. The spinner sits on the parent,
    // which hiding its target leaves active.
    circle->Stop();
    EXPECT_FALSE(spin->activeSelf());
    circle->Play();
    EXPECT_TRUE(spin->activeSelf());
    EXPECT_TRUE(spinner->playing());
}

}  // namespace
