/*
 * Joins a component to the engine: switching it on or off goes to Lifecycle, its routines go to
 * Routines with the component as owner, and destruction withdraws it from both.
 */
#include "engine/core/Component.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component() = default;

// The object pointer and the awoken, started and routine flags keep their defaults, so a clone
// goes through its own Awake and Start.
Component::Component(const Component& other) : Object(other.name), clone_(other.clone_), enabled_(other.enabled_) {}

Component::~Component() {
    Lifecycle::ForgetComponent(this);
    // The flag is set by the first routine and stays set, so it spares this call for components
    // that never started one.
    if (hasRoutines_) Routines::StopAllOwnedBy(this);
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (gameObject_) Lifecycle::SyncComponent(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (destroyed() || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Warning("engine", "Routine not started: object \"" + (gameObject_ ? gameObject_->name : std::string()) +
                                   "\" is inactive or destroyed");
        return RoutineHandle();
    }
    hasRoutines_ = true;
    return Routines::Start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { Routines::Stop(handle); }

void Component::StopAllCoroutines() {
    if (hasRoutines_) Routines::StopAllOwnedBy(this);
}

}  // namespace engine
