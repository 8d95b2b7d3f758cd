/*
 * Turns each finger's touch phases into calls on widget handlers, keeping one record per finger
 * from press to release. Before that, a hook on the input frame claims new touches that land on
 * widgets, without calling any handler. Then the current event system's update refreshes the
 * layout and passes every touch to the press, move or release step. Those steps share the records
 * and the selected object through one static state, which outlives any single event system.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/StaticServices.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

struct State {
    std::map<int, PointerEventData> pointers;
    Ref<GameObject> selected;
    EventSystem* current = nullptr;
    int lastProcessedFrame = -1;
};

// Built on first use, so it is ready however early an event system or a static caller needs it.
State& S() {
    static State state;
    return state;
}

// Scroll and select handlers don't count: an object with only those leaves the finger to the game.
bool HasAnyHandler(GameObject* object) {
    return EventSystem::FindHandler<PointerDownHandler>(object) ||
           EventSystem::FindHandler<PointerClickHandler>(object) || EventSystem::FindHandler<DragHandler>(object) ||
           EventSystem::FindHandler<PointerUpHandler>(object);
}

void Press(const Touch& touch) {
    PointerEventData data;
    data.pointerId = touch.fingerId;
    data.position = data.pressPosition = touch.position;
    auto hits = UiSystem::RaycastAll(touch.position);
    GameObject* target = hits.empty() ? nullptr : hits.front().graphic->gameObject();
    data.pressRaycast = target;
    GameObject* pressOwner = nullptr;
    if (target) {
        GameObject* downOwner = nullptr;
        GameObject* clickOwner = nullptr;
        auto* down = EventSystem::FindHandler<PointerDownHandler>(target, &downOwner);
        EventSystem::FindHandler<PointerClickHandler>(target, &clickOwner);
        // A down handler takes ownership of the press before a click handler does; Release later
        // compares the click's owner with this object.
        pressOwner = downOwner ? downOwner : clickOwner;
        // Whatever takes the press becomes selected; pressing elsewhere ends the selection.
        GameObject* selectOwner = nullptr;
        EventSystem::FindHandler<SelectHandler>(target, &selectOwner);
        // Selection changes before OnPointerDown, so the handler already sees the new one. With no
        // select handler above the target this passes null and clears the selection.
        EventSystem::SetSelectedGameObject(selectOwner);
        if (down) down->OnPointerDown(data);
        GameObject* dragOwner = nullptr;
        if (auto* drag = EventSystem::FindHandler<DragHandler>(target, &dragOwner)) {
            data.pointerDrag = dragOwner;
            drag->OnInitializePotentialDrag(data);
        }
        if (HasAnyHandler(target)) Input::ClaimFinger(touch.fingerId);
    } else {
        EventSystem::SetSelectedGameObject(nullptr);
    }
    // Set after the callbacks, so pointerPress is still empty in OnPointerDown. The record is
    // stored last and so keeps whatever the handlers changed in it.
    data.pointerPress = pressOwner;
    data.eligibleForClick = pressOwner != nullptr;
    S().pointers[touch.fingerId] = data;
}

// Looks on this object alone, unlike FindHandler, which climbs to the parents. Gives null if the
// object is gone or its handler was disabled since the press, so later steps just skip the call.
template <class H>
H* HandlerOn(const Ref<GameObject>& object) {
    GameObject* o = object.get();
    if (!o) return nullptr;
    for (const auto& c : o->components())
        if (c->enabled() && !c->destroyed())
            if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

void Move(const Touch& touch, float threshold) {
    auto it = S().pointers.find(touch.fingerId);
    if (it == S().pointers.end()) return;
    PointerEventData& data = it->second;
    data.delta = touch.position - data.position;
    data.position = touch.position;
    auto* drag = HandlerOn<DragHandler>(data.pointerDrag);
    if (!drag) return;
    // Measured from the press point, so slow movement adds up over frames. Squares avoid a root:
    // with a threshold of 10, a move of (6, 8) gives 100 >= 100 and starts the drag.
    if (!data.dragging && (data.position - data.pressPosition).sqrMagnitude() >= threshold * threshold) {
        // The drag goes to the nearest handler, at or above the pressed one, that wants it.
        Vector2 direction = data.position - data.pressPosition;
        // If every handler up the chain declines, the drag stays with the one found at the press.
        for (GameObject* o = data.pointerDrag.get(); o;) {
            GameObject* owner = nullptr;
            DragHandler* candidate = EventSystem::FindHandler<DragHandler>(o, &owner);
            if (!candidate) break;
            if (candidate->WantsDrag(direction)) {
                // A handler further up wasn't told of the press, so it gets its preparation call
                // now, before OnBeginDrag.
                if (owner != data.pointerDrag.get()) {
                    data.pointerDrag = owner;
                    candidate->OnInitializePotentialDrag(data);
                }
                drag = candidate;
                break;
            }
            // Continues above the owner rather than above o, because the search has already passed
            // everything between them.
            Transform* up = owner->transform()->parent();
            o = up ? up->gameObject() : nullptr;
        }
        data.dragging = true;
        // A drag ends the chance of a click on what was pressed.
        if (data.pointerPress.get() != data.pointerDrag.get()) {
            // The pressed object gets its release early, and clearing pointerPress keeps Release
            // from sending a second one. When press and drag belong to the same object, it keeps
            // the press until the finger lifts.
            if (auto* up = HandlerOn<PointerUpHandler>(data.pointerPress)) up->OnPointerUp(data);
            data.eligibleForClick = false;
            data.pointerPress = nullptr;
        }
        drag->OnBeginDrag(data);
    }
    // The frame that begins a drag also delivers its first movement; a finger at rest sends
    // nothing.
    if (data.dragging && data.delta.sqrMagnitude() > 0) drag->OnDrag(data);
}

void Release(const Touch& touch, bool cancelled) {
    auto it = S().pointers.find(touch.fingerId);
    if (it == S().pointers.end()) return;
    // Works on a copy with the record already erased, so whatever the callbacks do to the records
    // can't pull the data from under this function.
    PointerEventData data = it->second;
    S().pointers.erase(it);
    data.delta = touch.position - data.position;
    data.position = touch.position;
    if (auto* up = HandlerOn<PointerUpHandler>(data.pointerPress)) up->OnPointerUp(data);
    // A cancelled touch still gets its OnPointerUp and OnEndDrag; only the click is withheld.
    if (!cancelled && data.eligibleForClick && !data.dragging) {
        // Casts again because the finger may have slid off, or the widgets moved, since the press.
        // The click counts only if its handler's object is the one that took the press.
        auto hits = UiSystem::RaycastAll(touch.position);
        GameObject* target = hits.empty() ? nullptr : hits.front().graphic->gameObject();
        GameObject* clickOwner = nullptr;
        auto* click = EventSystem::FindHandler<PointerClickHandler>(target, &clickOwner);
        if (click && clickOwner == data.pointerPress.get()) {
            data.clickCount = 1;
            click->OnPointerClick(data);
        }
    }
    if (data.dragging)
        if (auto* drag = HandlerOn<DragHandler>(data.pointerDrag)) drag->OnEndDrag(data);
}

}  // namespace

EventSystem::EventSystem() {
    // The first system created stays current; others do nothing in Update until it is gone.
    if (!S().current) S().current = this;
    Input::SetFrameStartHook(&EventSystem::ClaimNewTouches);
}

void EventSystem::ClaimNewTouches() {
    if (!S().current) return;
    bool laidOut = false;
    for (const Touch& touch : Input::touches()) {
        if (touch.phase != TouchPhase::Began) continue;
        // Layout is refreshed at most once, and only in frames with a new touch, so that the rays
        // meet widgets where they now stand.
        if (!laidOut) {
            UiSystem::UpdateLayout();
            laidOut = true;
        }
        auto hits = UiSystem::RaycastAll(touch.position);
        if (!hits.empty() && HasAnyHandler(hits.front().graphic->gameObject())) Input::ClaimFinger(touch.fingerId);
    }
}
EventSystem::~EventSystem() {
    if (S().current == this) S().current = nullptr;
}

EventSystem* EventSystem::current() { return S().current; }

void EventSystem::Update() {
    // After the current system is destroyed, the next one to update takes its place.
    if (S().current == nullptr) S().current = this;
    if (S().current == this) ProcessFrame();
}

void EventSystem::ProcessFrame() {
    // Must precede the ray-casts below, which would otherwise test the positions of the last
    // layout.
    UiSystem::UpdateLayout();
    float threshold = S().current ? S().current->pixelDragThreshold : 10.0f;
    for (const Touch& touch : Input::touches()) {
        switch (touch.phase) {
            case TouchPhase::Began:
                Press(touch);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                Move(touch, threshold);
                break;
            case TouchPhase::Ended:
                Release(touch, false);
                break;
            case TouchPhase::Canceled:
                Release(touch, true);
                break;
        }
    }
    // The wheel follows the mouse position and needs no press; it goes to the nearest scroll
    // handler at or above the top-most hit.
    if (Input::mouseScrollDelta() != Vector2::zero()) {
        auto hits = UiSystem::RaycastAll(Input::mousePosition());
        if (!hits.empty())
            if (auto* scroll = FindHandler<ScrollHandler>(hits.front().graphic->gameObject()))
                scroll->OnScroll(Input::mouseScrollDelta());
    }
}

GameObject* EventSystem::currentSelectedGameObject() { return S().selected.get(); }

void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* old = S().selected.get();
    if (old == object) return;
    // Stored before the callbacks, so they read the new selection, and selecting the same object
    // again from inside one returns at once. The old object is told before the new one.
    S().selected = object;
    if (old)
        if (auto* h = HandlerOn<SelectHandler>(Ref<GameObject>(old))) h->OnDeselect();
    if (object)
        if (auto* h = HandlerOn<SelectHandler>(Ref<GameObject>(object))) h->OnSelect();
}

bool EventSystem::IsPointerOverGameObject(int fingerId) { return Input::IsClaimedByUI(fingerId); }

void EventSystem::ResetForTests() {
    // The current system is a live component that the reset doesn't destroy, so its registration
    // is carried over while fingers and selection are dropped.
    EventSystem* current = S().current;
    S() = State{};
    S().current = current;
}

namespace {
const StaticServices::Registration registration("ui events", StaticServices::Stage::Engine,
                                                &EventSystem::ResetForTests);
}  // namespace

}  // namespace engine::ui
