#pragma once
// Touches, mouse, keyboard and typed text as the game reads them each frame. A backend feeds raw
// events (fingers down, moved, up; keys; text) between frames; BeginFrame turns them into the
// frame's touch list with phases. Positions are in screen pixels from the lower-left corner.
// On the desktop the left mouse button is one more finger (id kMouseFingerId).
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    Vector2 rawStart;       // where the finger went down
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class KeyCode {
    None,
    Return,
    KeypadEnter,
    Escape,
    Backspace,
    Delete,
    Tab,
    Space,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A,
    C,
    V,
    X,
    Z,
    K,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count,
};

class Input {
public:
    // The frame's view.
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // The touches the UI did not claim this frame: what the game world (the sabers) acts on.
    static std::vector<Touch> unclaimedTouches();
    static bool IsClaimedByUI(int fingerId);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
    // Text typed this frame (UTF-8), in order.
    static const std::string& inputString();
    // The Android back key; Escape on the desktop.
    static bool backPressed() { return GetKeyDown(KeyCode::Escape); }

    static Vector2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Wheel movement this frame (y up is away from the user).
    static Vector2 mouseScrollDelta();

    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    // The system clipboard; the SDL backend installs the real one.
    static std::string clipboard();
    static void SetClipboard(const std::string& text);
    struct ClipboardHooks {
        std::string (*get)() = nullptr;
        void (*set)(const std::string&) = nullptr;
    };
    static void InstallClipboard(ClipboardHooks hooks);

    // The backend's side (and tests').
    static void FingerDown(int fingerId, Vector2 position);
    static void FingerMove(int fingerId, Vector2 position);
    static void FingerUp(int fingerId, Vector2 position);
    static void FingerCancel(int fingerId);
    static void MouseMove(Vector2 position);
    static void MouseButton(int button, bool down, Vector2 position);
    static void MouseWheel(Vector2 delta);
    static void Key(KeyCode key, bool down);
    // A held key the system repeats (Backspace, arrows): another "went down" for this frame.
    static void KeyRepeat(KeyCode key);
    static void Text(const std::string& utf8);
    // Called once at the start of a frame, before anything reads input.
    static void BeginFrame();
    // The UI marks the fingers that pressed a widget. It does so from a hook that BeginFrame runs
    // last, so that the game sees the claims in every Update of the frame whatever its order.
    static void ClaimFinger(int fingerId);
    static void SetFrameStartHook(void (*hook)());
    static void ResetForTests();

    static constexpr int kMouseFingerId = -1;
};

}  // namespace engine
