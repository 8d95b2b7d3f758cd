/*
 * Sets up an 800 by 600 screen, one event system and one root canvas before a UI test runs, and
 * forwards taps, drags, typing and keys to a single driver. That driver advances the scene through
 * the fixture's own Step, so input and frames move together. Tests hang their widgets under
 * canvasObject and can mix the wrappers with direct Input calls.
 */
#pragma once
// Building and driving UI scenes headless: a canvas with an event system, taps and drags by
// object path through the real input path (Input -> EventSystem -> widgets).
#include <cmath>
#include <string>

#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace ui_test {

using namespace engine;
using namespace engine::ui;

// Compares the four fields one by one. A NaN in one of them fails the check, since comparing with
// NaN gives false.
inline ::testing::AssertionResult RectNear(Rect actual, Rect expected, float tolerance = 1e-3f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.width - expected.width) <= tolerance &&
        std::fabs(actual.height - expected.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << actual.x << ", " << actual.y << ", " << actual.width << " x "
                                         << actual.height << ") is not (" << expected.x << ", " << expected.y << ", "
                                         << expected.width << " x " << expected.height << ")";
}

class UiTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(800, 600);
        GameObject* events = GameObject::Create("EventSystem");
        events->AddComponent<EventSystem>();
        canvasObject = CreateUiObject("Canvas", nullptr);
        canvas = canvasObject->AddComponent<Canvas>();
        auto* scaler = canvasObject->AddComponent<CanvasScaler>();
        // One canvas unit is one pixel here, so tests use the same numbers for boxes and touch
        // points: a 120 by 40 box at (100, 100) has its centre at (160, 120).
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        UiSystem::UpdateLayout();
    }

    // A child of `parent` placed by its lower-left corner and size, in canvas units.
    GameObject* Box(const std::string& name, Transform* parent, float x, float y, float w, float h) {
        GameObject* o = CreateUiObject(name, parent);
        RectTransform* r = RectOf(o);
        // With both anchors on one point the size delta is the whole size, not an amount added to
        // the parent's.
        r->SetAnchors({0, 0}, {0, 0});
        r->SetPivot({0, 0});
        r->SetSizeDelta({w, h});
        r->SetAnchoredPosition({x, y});
        return o;
    }

    static Vector2 CentreOf(GameObject* object) { return testing_support::UiDriver::CentreOf(object); }
    GameObject* Find(const std::string& path) { return ui.Find(path); }
    void Tap(const std::string& path, int finger = 0) { ui.Tap(path, finger); }
    void TapAt(Vector2 point, int finger = 0) { ui.TapAt(point, finger); }
    void Drag(Vector2 from, Vector2 to, int steps = 6, int finger = 0) { ui.Drag(from, to, steps, finger); }
    void Type(const std::string& text) { ui.Type(text); }
    void Press(KeyCode key) { ui.Press(key); }

    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace ui_test
