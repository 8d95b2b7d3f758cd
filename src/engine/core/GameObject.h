#pragma once
// A scene object: a name, its own and its effective active flag, a transform that holds the
// parent and the ordered children, and its components. See Component.h for the lifecycle.
//
// Objects are made with GameObject::Create and end with Destroy; the engine owns them (a root
// belongs to its scene, a child to its parent). All of this is main-thread only.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;

// A scene as seen by its objects. The handle of the process-wide scene (objects kept across scene
// changes) is kPersistentSceneHandle.
struct Scene {
    int handle = 0;
    std::string name;
    bool isValid() const { return handle != 0; }
    bool operator==(const Scene& other) const { return handle == other.handle; }
};
inline constexpr int kPersistentSceneHandle = -1;

// Instantiate copies components with their copy constructor. A component that must not or cannot
// be copied (it owns a device resource, or holds a std::vector<std::unique_ptr<...>>, whose copy
// constructor only fails when used) declares `static constexpr bool cloneable = false;`; clones
// then leave it out, with a warning.
template <class T>
constexpr bool IsCloneable() {
    if constexpr (requires { T::cloneable; }) {
        if constexpr (!T::cloneable) return false;
    }
    return std::is_copy_constructible_v<T>;
}

class GameObject final : public Object {
public:
    // A new object with a plain Transform: a root of the active scene, or a child of `parent`
    // (with local position zero).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // The same with a transform subclass (the UI makes its objects with a RectTransform).
    template <class TTransform, class... Args>
    static GameObject* CreateWith(std::string name, Transform* parent, Args&&... args) {
        return Create(std::move(name), parent, std::make_unique<TTransform>(std::forward<Args>(args)...),
                      &CloneAs<TTransform>);
    }

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    Scene scene() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
        static_assert(!std::is_base_of_v<Transform, T>, "an object has one transform, given at creation");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), &CloneAs<T>);
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    // Searches this object and then its descendants depth-first in sibling order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object with this name, searching every loaded scene from its roots. A name
    // holding "/" is a path of names from a root ("Canvas/Panel/Button").
    static GameObject* Find(std::string_view nameOrPath);

private:
    friend class Lifecycle;
    friend class Cloner;
    friend class Transform;
    using CloneFunction = Component* (*)(const Component&);

    template <class T>
    static Component* CloneAs(const Component& original) {
        if constexpr (IsCloneable<T>())
            return new T(static_cast<const T&>(original));
        else
            return nullptr;
    }

    explicit GameObject(std::string name);
    static GameObject* Create(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                              CloneFunction cloneTransform);
    void Attach(std::unique_ptr<Component> component, CloneFunction clone);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<Component>> destroyedComponents_;  // freed at the end of the frame
    int sceneHandle_ = 0;  // meaningful on roots only; children belong to their root's scene
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool awakePending_ = false;  // made inside a scene build or a clone: awoken when that ends
};

// While one lives, objects made (and components added) wait with Awake and OnEnable until the
// outermost one ends, as in a scene build: for code that builds a group of objects at run time and
// links them before they wake. Scopes nest.
class DeferredAwake {
public:
    DeferredAwake();
    ~DeferredAwake();
    DeferredAwake(const DeferredAwake&) = delete;
    DeferredAwake& operator=(const DeferredAwake&) = delete;
};

// Destroys an object (with its children) or a component: it is detached and reads as destroyed at
// once and is freed at the end of the frame. With a delay, in game-time seconds, it is destroyed
// once that time has passed.
void Destroy(Object* object);
void Destroy(Object* object, float delaySeconds);
// Frees at once (OnDisable and OnDestroy run now). For tests and tools.
void DestroyImmediate(Object* object);
// Moves the object's root into the process-wide scene, which no scene change destroys.
void DontDestroyOnLoad(Object* object);

// Deep-clones `original`'s subtree, under `parent` or as a root of the active scene. The clone
// keeps the template's local position, rotation and scale and its active flags; its root is named
// after the template with "(Clone)" appended. Handles inside the clone that point into the
// template's subtree are remapped to the clone's own objects and components. The clone is awoken
// (Awake, OnEnable) once it is complete.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
// Clones the object of `original` and returns the clone's matching component.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr);

}  // namespace engine

namespace engine {

namespace detail {
Component* CloneAndMap(const Component* original, Transform* parent);
// The hierarchy seen from objects, so that these templates need no complete Transform.
const std::vector<Transform*>& ChildrenOf(const GameObject* object);
GameObject* ObjectOf(const Transform* transform);
GameObject* ParentObjectOf(const GameObject* object);
const std::vector<GameObject*>& AllRoots();
}  // namespace detail

// The first component of type T in any loaded scene (roots in order, depth first), or null.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    for (GameObject* root : detail::AllRoots())
        if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> found;
    for (GameObject* root : detail::AllRoots())
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) found.push_back(t);
    return found;
}

template <class T>
T* Instantiate(const T* original, Transform* parent) {
    if constexpr (std::is_same_v<T, GameObject>) {
        return Instantiate(static_cast<const GameObject*>(original), parent);
    } else {
        static_assert(std::is_base_of_v<Component, T>, "Instantiate takes a GameObject or a Component");
        return static_cast<T*>(detail::CloneAndMap(original, parent));
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : detail::ChildrenOf(this))
        if (T* found = detail::ObjectOf(child)->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    if (!includeInactive && !activeInHierarchy_) return found;
    for (T* own : GetComponents<T>()) found.push_back(own);
    for (Transform* child : detail::ChildrenOf(this))
        for (T* t : detail::ObjectOf(child)->GetComponentsInChildren<T>(includeInactive)) found.push_back(t);
    return found;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = detail::ParentObjectOf(o))
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine

#include "engine/core/Transform.h"
