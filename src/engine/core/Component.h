#pragma once
// A component: the unit of game behaviour attached to a GameObject.
//
// Lifecycle, in the order the engine calls it:
//   Awake       once, when the component first finds its object active in the hierarchy: at
//               AddComponent on an active object, or when an inactive object is first activated.
//               Objects made by a scene builder or by Instantiate are awoken after the whole
//               scene or clone exists, so links set by the builder and remapped handles are in
//               place. Awake runs even when the component itself is disabled.
//   OnEnable    after Awake, and again each time the component becomes enabled and active.
//   Start       once, at the start of the first frame after the component was enabled; a
//               component created during a frame starts in the next frame, never in the same
//               one. A component that is disabled at that point starts when it is next enabled.
//   Update      every frame while enabled and active, after every Start of the frame.
//   (routines)  waits for a frame, for seconds or for a condition resume after Update.
//   (dispatcher) main-thread actions queued by other threads run after the routines.
//   LateUpdate  every frame while enabled and active, after all Updates and routines.
//   (end of frame) routines waiting for the end of the frame resume after drawing.
//   OnDisable   when the component becomes disabled or inactive, and before OnDestroy.
//   OnDestroy   once, when a destroyed component is freed at the end of the frame (or at once
//               when its scene is unloaded). Only components that were awoken get it.
// OnEnable and OnDisable strictly alternate for a component. Activation changes made inside any
// of these callbacks take effect at once for everything not yet called.
//
// A frame: time advances → pending scene switch → Start → Update → routines → dispatcher →
// LateUpdate → destroyed objects freed → drawing → end-of-frame routines → destroyed objects freed.
//
// Instantiate copies components with their copy constructor, so a component that can be part of
// a template is copy-constructible (the default one is right for most); its `Ref<T>` members are
// remapped into the clone (see Object.h).
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Routine;
class RoutineHandle;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const { return enableCalled_ && !destroyed(); }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines belong to this component: they end when it is destroyed or its object is
    // deactivated (disabling the component alone does not stop them). A routine runs at once up to
    // its first wait.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

protected:
    Component();
    // For Instantiate: copies the settings of a component (enabled flag); not its identity.
    Component(const Component& other);

public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The engine learns which components leave Update or LateUpdate empty on the first call and
    // skips them afterwards, so only components with real per-frame work cost anything.
    virtual void Update() { wantsUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called when this component's transform gets another parent, or its children change.
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    // Called on each component of a clone after every handle in it was remapped and before Awake.
    virtual void OnCloned(const Component& original) {}

private:
    friend class GameObject;
    friend class Lifecycle;
    friend class Cloner;
    using CloneFunction = Component* (*)(const Component&);

    GameObject* gameObject_ = nullptr;
    CloneFunction clone_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool hasRoutines_ = false;
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool destroyQueued_ = false;
    int frameIndex_ = -1;  // slot in the engine's per-frame list, -1 when not in it
};

}  // namespace engine

// The member templates above need the whole GameObject.
#include "engine/core/GameObject.h"
