#pragma once
// Drives a UI headless the way a player would: taps and drags at objects found by their path,
// typed text and keys, each through Input and whole frames, so the event system, the widgets and
// the game's own components all see what they would see on a device.
//
//   UiDriver ui([this](int frames) { Step(frames); });
//   ui.Tap("Canvas/Menu/Play");
//   ui.Tap("Canvas/Login/Nick"); ui.Type("player"); ui.Press(engine::KeyCode::Return);
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace testing_support {

class UiDriver {
public:
    explicit UiDriver(std::function<void(int)> step) : step_(std::move(step)) {}

    // The active object at that path ("Canvas/Panel/Button"); a test failure when there is none.
    engine::GameObject* Find(const std::string& path) const {
        engine::GameObject* o = engine::GameObject::Find(path);
        if (!o) ADD_FAILURE() << "no active object at " << path;
        return o;
    }

    // Centre of the object's rectangle on the screen, after the frame's layout.
    static engine::Vector2 CentreOf(engine::GameObject* object) {
        engine::ui::UiSystem::UpdateLayout();
        auto* rect = engine::ui::RectOf(object);
        if (!rect) return {};
        engine::Vector3 c[4];
        rect->GetWorldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }

    // Presses and releases a finger on the object; false when the object is not there.
    bool Tap(const std::string& path, int finger = 0) {
        engine::GameObject* o = Find(path);
        if (!o) return false;
        TapAt(CentreOf(o), finger);
        return true;
    }

    void TapAt(engine::Vector2 point, int finger = 0) {
        engine::Input::FingerDown(finger, point);
        step_(1);
        engine::Input::FingerUp(finger, point);
        step_(2);
    }

    // A finger moved in even steps, one frame each, from one point to another.
    void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 6, int finger = 0) {
        engine::Input::FingerDown(finger, from);
        step_(1);
        for (int i = 1; i <= steps; ++i) {
            engine::Input::FingerMove(finger, from + (to - from) * (static_cast<float>(i) / steps));
            step_(1);
        }
        engine::Input::FingerUp(finger, to);
        step_(1);
    }

    void DragObject(const std::string& path, engine::Vector2 by, int steps = 6, int finger = 0) {
        if (engine::GameObject* o = Find(path)) {
            engine::Vector2 from = CentreOf(o);
            Drag(from, from + by, steps, finger);
        }
    }

    // Text as a keyboard types it (one frame).
    void Type(const std::string& text) {
        engine::Input::Text(text);
        step_(1);
    }

    // A key pressed and released, optionally with a modifier held (Ctrl+V).
    void Press(engine::KeyCode key, engine::KeyCode modifier = engine::KeyCode::None) {
        if (modifier != engine::KeyCode::None) engine::Input::Key(modifier, true);
        engine::Input::Key(key, true);
        step_(1);
        engine::Input::Key(key, false);
        if (modifier != engine::KeyCode::None) engine::Input::Key(modifier, false);
        step_(1);
    }

private:
    std::function<void(int)> step_;
};

}  // namespace testing_support
