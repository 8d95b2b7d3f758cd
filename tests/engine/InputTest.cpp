/*
 * Feeds raw finger, mouse, key and text events to the input state and reads what a game would see.
 * Events wait until the next Step, which turns them into one phase for each touch and one-frame
 * edges for buttons and keys, so each check follows a Step.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

class InputTest : public testing_support::EngineTest {
protected:
    // The phases in the order of the touch list, to compare a whole frame at once.
    std::vector<TouchPhase> Phases() {
        std::vector<TouchPhase> phases;
        for (const Touch& t : Input::touches()) phases.push_back(t.phase);
        return phases;
    }
};

}  // namespace

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    Input::FingerDown(7, Vector2(10, 20));
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::FingerMove(7, Vector2(15, 30));
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the move since the frame before, (15, 30) - (10, 20), while rawStart stays at
    // the press.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 10));
    EXPECT_EQ(Input::GetTouch(0).rawStart, Vector2(10, 20));
    Input::FingerDown(8, Vector2(300, 40));
    Input::FingerUp(7, Vector2(16, 30));
    Step();
    // The lifted finger stays in the list for one frame as Ended, ahead of the new one, and is
    // gone in the next.
    EXPECT_EQ(Phases(), (std::vector<TouchPhase>{TouchPhase::Ended, TouchPhase::Began}));
    Input::FingerCancel(8);
    Step();
    EXPECT_EQ(Phases(), (std::vector<TouchPhase>{TouchPhase::Canceled}));
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    // A tap shorter than a frame still shows its press, then its release.
    Input::FingerDown(9, Vector2(1, 1));
    Input::FingerUp(9, Vector2(1, 1));
    Step();
    EXPECT_EQ(Phases(), (std::vector<TouchPhase>{TouchPhase::Began}));
    Step();
    EXPECT_EQ(Phases(), (std::vector<TouchPhase>{TouchPhase::Ended}));
    // With multi-touch off, a second finger is ignored.
    Step();
    Input::SetMultiTouchEnabled(false);
    Input::FingerDown(1, Vector2(1, 1));
    Input::FingerDown(2, Vector2(2, 2));
    Step();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, MouseIsOneTouchAndKeysHaveFrameEdges) {
    Input::MouseButton(0, true, Vector2(50, 60));
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, Input::kMouseFingerId);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Input::MouseMove(Vector2(70, 60));
    Step();
    // The held button acts as a finger that moves; its down edge is already over.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::MouseButton(0, false, Vector2(70, 60));
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    Input::Key(KeyCode::Escape, true);
    Input::Text("Ж");
    Step();
    EXPECT_TRUE(Input::backPressed());
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "Ж");
    // No new events: the key's down edge and the typed text last one frame, but the key stays held
    // until its release arrives.
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::inputString().empty());
    Input::Key(KeyCode::Escape, false);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}
