#pragma once
// Touches to widgets. Each frame the event system ray-casts every new touch into the canvases and
// sends the press to the top-most raycast target's nearest handler (the target or a parent of it);
// a press that found a handler claims the finger for the UI (Input::IsClaimedByUI), the other
// touches belong to the game. A pressed finger that moves past the drag threshold starts a drag
// on the nearest drag handler (a scroll view around a button); a release over the pressed object
// without a drag is a click.
#include <map>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::ui {

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Ref<GameObject> pointerPress;  // the object that took the press
    Ref<GameObject> pointerDrag;   // the object that takes the drag
    Ref<GameObject> pressRaycast;  // the graphic's object the press landed on
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) {}
    // Asked when a drag starts: a handler that does not move along the drag's direction (a
    // vertical list under a sideways swipe) declines, and the drag goes to the next one up.
    virtual bool WantsDrag(Vector2 direction) const { return true; }
    virtual void OnBeginDrag(PointerEventData& data) = 0;
    virtual void OnDrag(PointerEventData& data) = 0;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(Vector2 delta) = 0;
};
// Selection: the input field under edit, the drop-down that is open.
class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

// The scene's event system. Processing also runs without one (tests call ProcessFrame).
class EventSystem : public Component {
public:
    EventSystem();
    ~EventSystem() override;
    float pixelDragThreshold = 10;

    static EventSystem* current();
    void Update() override;

    // The per-frame work, on the touches of Input.
    static void ProcessFrame();
    // Claims the new touches that land on a widget; runs as soon as the frame's input is known.
    static void ClaimNewTouches();
    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* object);
    // Is the finger's press held by a widget?
    static bool IsPointerOverGameObject(int fingerId);
    static void ResetForTests();

    // The nearest object at or above `object` with a component of that handler kind.
    template <class H>
    static H* FindHandler(GameObject* object, GameObject** owner = nullptr);
};

template <class H>
H* EventSystem::FindHandler(GameObject* object, GameObject** owner) {
    for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            if (!c->enabled() || c->destroyed()) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) {
                if (owner) *owner = t->gameObject();
                return h;
            }
        }
    }
    return nullptr;
}

}  // namespace engine::ui
