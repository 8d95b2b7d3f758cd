#pragma once
// The base of everything that lives in a scene (game objects and their components), and the weak
// handle `Ref<T>` that anything outliving a frame holds instead of a raw pointer.
//
// A destroyed object reports itself gone through its handles at once, when Destroy is called; its
// memory stays valid until the end of the frame, so a raw pointer used in the same callback that
// destroyed it is still safe.
//
// Instantiate remaps handles: a `Ref<T>` member of a component that points into the template's
// subtree points into the clone's own subtree after cloning. Raw pointers are copied as they are,
// so fields that may point inside a template are `Ref<T>`.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared by an object and every handle to it. Atomic, because an event may be raised on a
// network thread and ask whether a subscriber's owner is still there.
struct ObjectLife {
    std::atomic<Object*> object{nullptr};
    std::atomic<bool> destroyed{false};
};
class RefBase;
// Set while Instantiate copies components, so that the handles copied with them can be remapped.
void RegisterClonedRef(RefBase* ref);
void UnregisterClonedRef(RefBase* ref);
extern thread_local bool cloning;
}  // namespace detail

class Object {
public:
    std::string name;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // True once Destroy was called on this object (or, for a component, on its game object).
    bool destroyed() const { return life_->destroyed; }
    const std::shared_ptr<detail::ObjectLife>& life() const { return life_; }
    // A stable number for logs and ordering; never reused within a process.
    std::uint64_t instanceId() const { return id_; }

protected:
    explicit Object(std::string objectName = {});
    void MarkDestroyed() { life_->destroyed = true; }

private:
    friend class Component;
    friend class GameObject;
    std::shared_ptr<detail::ObjectLife> life_;
    std::uint64_t id_;
};

namespace detail {
class RefBase {
public:
    RefBase() = default;
    RefBase(Object* object) : life_(object ? object->life() : nullptr) {}
    RefBase(const RefBase& other) : life_(other.life_) {
        if (cloning) RegisterClonedRef(this);
    }
    RefBase& operator=(const RefBase& other) = default;
    RefBase(RefBase&& other) noexcept = default;
    RefBase& operator=(RefBase&& other) noexcept = default;
    ~RefBase() {
        if (cloning) UnregisterClonedRef(this);
    }

    Object* object() const {
        return life_ && !life_->destroyed.load(std::memory_order_relaxed)
                   ? life_->object.load(std::memory_order_relaxed)
                   : nullptr;
    }
    // The object the handle was set to, even when destroyed (null once it is freed).
    Object* target() const { return life_ ? life_->object.load(std::memory_order_relaxed) : nullptr; }
    bool isSet() const { return life_ != nullptr; }
    // Used by the cloner: points the handle at the clone of its target.
    virtual bool Retarget(Object* replacement) = 0;

protected:
    std::shared_ptr<ObjectLife> life_;
};
}  // namespace detail

// A weak handle to a scene object or component. Empty, destroyed and freed targets all read as null.
template <class T>
class Ref : public detail::RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(ToObject(object)), ptr_(object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(other), ptr_(other.rawPointer()) {}
    Ref(const Ref& other) : RefBase(other), ptr_(other.ptr_) {}
    Ref& operator=(const Ref& other) = default;
    Ref(Ref&&) noexcept = default;
    Ref& operator=(Ref&&) noexcept = default;
    Ref& operator=(T* object) { return *this = Ref(object); }

    T* get() const { return object() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, const T*>>>
    bool operator==(U* other) const {
        return get() == other;
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    // The pointer the handle was set to, without the liveness check (for comparisons and the cloner).
    T* rawPointer() const { return target() ? ptr_ : nullptr; }

    bool Retarget(Object* replacement) override {
        T* cast = dynamic_cast<T*>(replacement);
        if (!cast) return false;
        *this = Ref(cast);
        return true;
    }

private:
    static Object* ToObject(T* object) {
        if constexpr (std::is_base_of_v<Object, T>)
            return object;
        else
            return dynamic_cast<Object*>(object);
    }
    T* ptr_ = nullptr;
};

}  // namespace engine
