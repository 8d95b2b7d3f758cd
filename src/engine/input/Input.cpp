/*
 * Collects raw events as they arrive and publishes them as one steady view per frame. The event
 * methods write live state and pending flags; BeginFrame moves the pending part into the frame's
 * part, which the queries read, so presses and text stay the same until the next frame. Fingers
 * stay tracked after they lift, until their end has been shown for one frame. The state is shared
 * without a lock, so events and queries must not run at the same time.
 */
#include "engine/input/Input.h"

#include "engine/core/StaticServices.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace engine {
namespace {

struct Finger {
    Vector2 position;
    Vector2 reported;  // position the last frame showed
    Vector2 start;
    bool down = true;  // still on the glass
    bool cancelled = false;
    // Set once the finger has appeared as Began; until then it may not be removed, even if already
    // lifted.
    bool reportedOnce = false;
    bool upQueued = false;
};

struct State {
    std::map<int, Finger> fingers;  // ordered by id; the frame's order is the order they went down
    std::vector<int> order;
    std::vector<Touch> touches;
    std::set<int> claimed;
    // `keys` follows events at once, while the pending arrays hold presses and releases until the
    // next BeginFrame.
    std::array<bool, static_cast<int>(KeyCode::Count)> keys{}, keysBefore{}, pendingDown{}, pendingUp{};
    std::array<bool, static_cast<int>(KeyCode::Count)> frameDown{}, frameUp{};
    std::string pendingText, frameText;
    Vector2 pendingScroll, frameScroll;
    Vector2 mouse;
    std::array<bool, 3> mouseButtons{}, mouseDown{}, mouseUp{}, pendingMouseDown{}, pendingMouseUp{};
    bool multiTouch = true;
    Input::ClipboardHooks clipboardHooks;
    std::string localClipboard;
};

State& S() {
    static State state;
    return state;
}

void (*frameStartHook)() = nullptr;

int K(KeyCode key) { return static_cast<int>(key); }

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// A bad index gives a default Touch, with finger id 0 and phase Began, so check against touchCount
// first.
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }

std::vector<Touch> Input::unclaimedTouches() {
    std::vector<Touch> free;
    for (const Touch& t : S().touches)
        if (!S().claimed.count(t.fingerId)) free.push_back(t);
    return free;
}
bool Input::IsClaimedByUI(int fingerId) { return S().claimed.count(fingerId) != 0; }
void Input::ClaimFinger(int fingerId) { S().claimed.insert(fingerId); }

// A key pressed and released between two frames is no longer in `keys`; the second test makes it
// count as held for that one frame. GetMouseButton does the same.
bool Input::GetKey(KeyCode key) { return S().keys[K(key)] || S().frameDown[K(key)]; }
bool Input::GetKeyDown(KeyCode key) { return S().frameDown[K(key)]; }
bool Input::GetKeyUp(KeyCode key) { return S().frameUp[K(key)]; }
bool Input::anyKeyDown() {
    for (bool down : S().frameDown)
        if (down) return true;
    return std::any_of(S().mouseDown.begin(), S().mouseDown.end(), [](bool b) { return b; });
}
const std::string& Input::inputString() { return S().frameText; }

Vector2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && (S().mouseButtons[b] || S().mouseDown[b]); }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }

bool Input::multiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }

std::string Input::clipboard() { return S().clipboardHooks.get ? S().clipboardHooks.get() : S().localClipboard; }
void Input::SetClipboard(const std::string& text) {
    if (S().clipboardHooks.set)
        S().clipboardHooks.set(text);
    else
        S().localClipboard = text;
}
void Input::InstallClipboard(ClipboardHooks hooks) { S().clipboardHooks = hooks; }

void Input::FingerDown(int fingerId, Vector2 position) {
    auto& s = S();
    // With multi-touch off, a new finger is ignored while another is tracked, including one that
    // has lifted but not yet been shown as ended. Pressing the same id again is let through.
    if (!s.multiTouch && !s.order.empty() && !s.fingers.count(fingerId)) return;
    Finger& f = s.fingers[fingerId];
    // Starts over even if the id is still tracked: the earlier touch is dropped, the finger
    // reports Began again and goes to the end of the order.
    f = Finger{};
    f.position = f.reported = f.start = position;
    s.order.erase(std::remove(s.order.begin(), s.order.end(), fingerId), s.order.end());
    s.order.push_back(fingerId);
}

void Input::FingerMove(int fingerId, Vector2 position) {
    auto it = S().fingers.find(fingerId);
    // Skips fingers that are unknown or lifted, which covers mouse movement with no button held.
    if (it != S().fingers.end() && it->second.down) it->second.position = position;
}

void Input::FingerUp(int fingerId, Vector2 position) {
    auto it = S().fingers.find(fingerId);
    if (it == S().fingers.end()) return;
    it->second.position = position;
    // Only marked here; BeginFrame reports the end and removes the finger a frame later.
    it->second.down = false;
}

void Input::FingerCancel(int fingerId) {
    auto it = S().fingers.find(fingerId);
    if (it == S().fingers.end()) return;
    it->second.down = false;
    it->second.cancelled = true;
}

void Input::MouseMove(Vector2 position) {
    S().mouse = position;
    FingerMove(kMouseFingerId, position);
}

void Input::MouseButton(int button, bool down, Vector2 position) {
    auto& s = S();
    s.mouse = position;
    if (button < 0 || button >= 3) return;
    // Press and release are kept in separate flags, so a click that fits between two frames
    // reports both in the next one.
    if (down)
        s.pendingMouseDown[button] = true;
    else
        s.pendingMouseUp[button] = true;
    s.mouseButtons[button] = down;
    if (button == 0) {
        if (down)
            FingerDown(kMouseFingerId, position);
        else
            FingerUp(kMouseFingerId, position);
    }
}

void Input::Key(KeyCode key, bool down) {
    auto& s = S();
    // Count is the size of the arrays, so as an index it would be one past the end.
    if (key == KeyCode::None || key == KeyCode::Count) return;
    // Only a change of state is queued, so a repeated down event for a held key does nothing here;
    // KeyRepeat is the way to report another press.
    if (down && !s.keys[K(key)]) s.pendingDown[K(key)] = true;
    if (!down && s.keys[K(key)]) s.pendingUp[K(key)] = true;
    s.keys[K(key)] = down;
}

Vector2 Input::mouseScrollDelta() { return S().frameScroll; }
void Input::MouseWheel(Vector2 delta) { S().pendingScroll += delta; }

void Input::KeyRepeat(KeyCode key) {
    if (key == KeyCode::None || key == KeyCode::Count || !S().keys[K(key)]) return;
    S().pendingDown[K(key)] = true;
}

void Input::Text(const std::string& utf8) { S().pendingText += utf8; }

void Input::BeginFrame() {
    auto& s = S();
    s.frameDown = s.pendingDown;
    s.frameUp = s.pendingUp;
    s.pendingDown.fill(false);
    s.pendingUp.fill(false);
    s.frameText = std::move(s.pendingText);
    // A moved-from string has unspecified content, so it has to be cleared before new text is
    // added.
    s.pendingText.clear();
    s.frameScroll = s.pendingScroll;
    s.pendingScroll = Vector2::zero();
    s.mouseDown = s.pendingMouseDown;
    s.mouseUp = s.pendingMouseUp;
    s.pendingMouseDown.fill(false);
    s.pendingMouseUp.fill(false);

    // A touch that ended last frame is gone now, and so is the UI's claim on it.
    std::vector<int> gone;
    // `touches` still holds last frame's list at this point, so an ended touch stayed readable for
    // a whole frame.
    for (const Touch& t : s.touches)
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) gone.push_back(t.fingerId);
    for (int id : gone) {
        auto it = s.fingers.find(id);
        // If the same id was pressed again since its end was shown, the finger is down and not yet
        // reported, so it stays. Its old claim is dropped all the same.
        if (it != s.fingers.end() && !it->second.down && it->second.reportedOnce) {
            s.fingers.erase(it);
            s.order.erase(std::remove(s.order.begin(), s.order.end(), id), s.order.end());
        }
        s.claimed.erase(id);
    }

    s.touches.clear();
    for (int id : s.order) {
        Finger& f = s.fingers[id];
        Touch t;
        t.fingerId = id;
        t.position = f.position;
        t.rawStart = f.start;
        if (!f.reportedOnce) {
            // A finger that went down and up between two frames still shows its press first.
            t.phase = TouchPhase::Began;
            t.deltaPosition = Vector2::zero();
            // Press at (10, 10) and lift at (30, 10) before the next frame: that frame shows Began
            // at (10, 10) with no movement, the one after shows Ended at (30, 10) with a delta of
            // (20, 0), and then the touch is gone.
            f.reported = f.start;
            t.position = f.start;
            f.reportedOnce = true;
            s.touches.push_back(t);
            continue;
        }
        t.deltaPosition = f.position - f.reported;
        // Tested before `down`, which a cancelled finger has lost as well and which would make it
        // Ended.
        if (f.cancelled)
            t.phase = TouchPhase::Canceled;
        else if (!f.down)
            t.phase = TouchPhase::Ended;
        else if (t.deltaPosition.sqrMagnitude() > 0)
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        f.reported = f.position;
        s.touches.push_back(t);
    }
    // Runs after the touch list is built, so the hook can read this frame's touches and claim
    // fingers.
    if (frameStartHook) frameStartHook();
}

void Input::SetFrameStartHook(void (*hook)()) { frameStartHook = hook; }

void Input::ResetForTests() {
    // The clipboard hooks are carried over the reset. The frame start hook lives outside State and
    // also stays, while multi-touch goes back to on.
    auto hooks = S().clipboardHooks;
    S() = State{};
    S().clipboardHooks = hooks;
}

namespace {
// Passes the reset to StaticServices during static initialisation, with no explicit call needed.
const StaticServices::Registration registration("input", StaticServices::Stage::Engine, &Input::ResetForTests);
}  // namespace

}  // namespace engine
