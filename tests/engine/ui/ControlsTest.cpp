/*
 * Builds a settings screen from the stock controls and drives it with taps, drags and keys on
 * objects found by path. The fixture stacks the controls in a column and keeps a pointer to each,
 * so the test can act through the canvas and then read the result from the component. Names of
 * inner objects such as the slide area are therefore part of what is tested: renaming one breaks
 * its path.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Layout.h"

using namespace ui_test;
namespace controls = engine::ui::controls;

namespace {

// A settings screen as a menu builder would write it, driven the way a player would.
class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* screen =
            controls::Panel("Settings", canvasObject->transform(), {760, 560}, Color(0.1f, 0.1f, 0.1f, 1));
        auto* column = screen->AddComponent<VerticalLayoutGroup>();
        column->padding = {20, 20, 20, 20};
        column->spacing = 10;
        // With control and expansion off, each control keeps its own size and the column only
        // places it.
        column->childControlWidth = false;
        column->childControlHeight = false;
        column->childForceExpandWidth = false;
        column->childForceExpandHeight = false;
        Transform* s = screen->transform();
        back = controls::MakeButton("Back", s, "Назад");
        vibration = controls::MakeToggle("Vibration", s, "Vibration");
        volume = controls::MakeSlider("Volume", s);
        nick = controls::MakeInputField("Nick", s, "Your nick");
        quality = controls::MakeDropdown("Quality", s);
        quality->AddOptions({"Low", "Medium", "High"});
        list = controls::MakeScrollView("Maps", s, {400, 150});
        for (int i = 0; i < 10; ++i) {
            Button* row = controls::MakeButton("Map" + std::to_string(i), controls::ContentOf(list)->transform(),
                                               "Map " + std::to_string(i), {400, 50});
            row->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 50;
        }
        // One frame lays the screen out, so that taps find the controls in their places.
        Step();
    }
    Button* back = nullptr;
    Toggle* vibration = nullptr;
    Slider* volume = nullptr;
    InputField* nick = nullptr;
    Dropdown* quality = nullptr;
    ScrollRect* list = nullptr;
};

}  // namespace

TEST_F(ControlsTest, AScreenBuiltFromTheKitWorksByPath) {
    int backs = 0;
    back->onClick.AddListener([&] { ++backs; });
    Tap("Canvas/Settings/Back");
    EXPECT_EQ(backs, 1);

    // Starts true so that false can only come from the listener.
    bool vibrate = true;
    vibration->onValueChanged.AddListener([&](bool on) { vibrate = on; });
    Tap("Canvas/Settings/Vibration/Background");
    EXPECT_FALSE(vibrate);
    EXPECT_FALSE(vibration->transform()->Find("Background/Checkmark")->gameObject()->activeSelf());

    UiSystem::UpdateLayout();
    Vector3 c[4];
    // The handle's centre follows the finger over the slide area.
    RectOf(Find("Canvas/Settings/Volume/Handle Slide Area"))->GetWorldCorners(c);
    // Corner 0 is the lower left and corner 2 the upper right, so the finger ends three quarters
    // of the way along.
    Drag(Vector2(c[0].x, (c[0].y + c[2].y) / 2), Vector2(c[0].x + 0.75f * (c[2].x - c[0].x), (c[0].y + c[2].y) / 2));
    EXPECT_NEAR(volume->value(), 0.75f, 0.02f);
    EXPECT_NEAR(RectOf(Find("Canvas/Settings/Volume/Handle Slide Area/Handle"))->anchorMin().x, volume->value(), 1e-4);

    Tap("Canvas/Settings/Nick");
    Type("Ёжик");
    Press(KeyCode::Return);
    EXPECT_EQ(nick->text(), "Ёжик");
    EXPECT_FALSE(nick->transform()->Find("Placeholder")->gameObject()->activeSelf());

    Tap("Canvas/Settings/Quality");
    ASSERT_TRUE(quality->isShown());
    Tap("Canvas/Settings/Quality/Dropdown List/Viewport/Content/Item 1: Medium");
    EXPECT_EQ(quality->value(), 1);
    EXPECT_EQ(quality->captionText->text(), "Medium");

    int picked = -1;
    // The row number is captured by value, since the listeners run after the loop has ended.
    for (int i = 0; i < 10; ++i)
        Find("Canvas/Settings/Maps/Viewport/Content/Map" + std::to_string(i))
            ->GetComponent<Button>()
            ->onClick.AddListener([&picked, i] { picked = i; });
    Vector2 centre = CentreOf(list->gameObject());
    // Ten rows of 50 need 500 units in a view 150 high, leaving about 350 to scroll. The finger
    // moves 200; the frames that follow carry the list on to its end.
    Drag(centre - Vector2(0, 60), centre + Vector2(0, 140), 10);
    Step(120);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0, 0.05f);  // at the bottom of the list
    // A drag that starts over a row must not count as a click on it.
    EXPECT_EQ(picked, -1);
    Tap("Canvas/Settings/Maps/Viewport/Content/Map9");
    EXPECT_EQ(picked, 9);
}
