/*
 * Drives objects and components through waking, enabling, starting, per-frame calls and
 * destruction, with all its bookkeeping in one State. SyncComponent compares what a component
 * should be with the callbacks it has had and runs the missing ones; enabling queues Start, and
 * RunStarts then enters the component in the list that the update phases walk. Destruction has two
 * steps: DestroyObject marks, detaches and queues, and FreeDestroyed later runs the last callbacks
 * and frees the memory. Callbacks may create or destroy objects at nearly any point, so loops use
 * indexes, fixed counts or lists moved aside, and queued pointers travel with a life record that
 * is checked before use.
 */
#include "engine/core/Lifecycle.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

using Life = std::shared_ptr<detail::ObjectLife>;

// Queued raw pointers are paired with the object's shared life record, which outlives it: a null
// life->object means the pointer must not be touched.
struct State {
    std::vector<GameObject*> roots;
    int activeScene = 1;
    std::vector<std::pair<Component*, Life>> startQueue;
    // Components with per-frame work, in start order. Freed ones leave a hole until compaction.
    std::vector<Component*> perFrame;
    // The number of null slots in perFrame; whoever empties a slot must raise it, as Compact
    // relies on it.
    std::size_t holes = 0;
    std::vector<std::pair<Object*, Life>> destroyQueue;
    bool freeing = false;
    struct Delayed {
        Object* object;
        Life life;
        double dueTime;
    };
    std::vector<Delayed> delayed;
    // The number of open batches; objects wait while it is above zero.
    int batchDepth = 0;
    std::vector<std::pair<GameObject*, Life>> batch;
};

State& S() {
    static State state;
    return state;
}

std::string TypeName(const Component* c) {
    const char* mangled = typeid(*c).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails. The buffer comes from malloc, hence
    // free, which accepts null.
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

// Runs one callback and logs what it throws, so a failing component does not stop the others or
// leave the caller's work half done. The component must still exist afterwards, as the message
// reads its object's name.
template <class F>
void Call(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("engine", std::string("Exception in ") + TypeName(c) + "." + what + " on \"" +
                                 c->gameObject()->name + "\": " + e.what());
    } catch (...) {
        Log::Error("engine",
                   std::string("Exception in ") + TypeName(c) + "." + what + " on \"" + c->gameObject()->name + "\"");
    }
}

// Lists parents before their children and siblings in order; the callbacks of FreeObject follow
// this order.
void CollectSubtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (Transform* child : o->transform()->children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

// --- creation and activation -------------------------------------------------------------------

void Lifecycle::OnObjectCreated(GameObject* object) {
    State& s = S();
    if (s.batchDepth > 0) {
        object->awakePending_ = true;
        s.batch.emplace_back(object, object->life());
    }
}

void Lifecycle::OnComponentAdded(Component* component) {
    GameObject* o = component->gameObject_;
    if (o->destroyed()) {
        // The component is stored but never wakes: destroyQueued_ makes SyncComponent return at
        // once.
        component->MarkDestroyed();
        component->destroyQueued_ = true;
        return;
    }
    SyncComponent(component);
}

// Safe to repeat, as the flags record what has run. On first activation a component gets Awake, a
// queued Start and OnEnable; deactivated, OnDisable; activated again after Start, only OnEnable.
// Awake depends on the object alone, so a disabled component still gets it.
void Lifecycle::SyncComponent(Component* c) {
    GameObject* o = c->gameObject_;
    if (c->destroyQueued_ || o->awakePending_) return;
    if (o->activeInHierarchy_ && !c->awoken_) {
        // Each flag is set before its callback, so a callback that leads back here does not run
        // twice.
        c->awoken_ = true;
        Call(c, "Awake", [c] { c->Awake(); });
    }
    // Worked out after Awake, which may have disabled or destroyed the component or deactivated
    // its object.
    bool wanted = o->activeInHierarchy_ && c->enabled_ && !c->destroyQueued_;
    if (wanted && !c->enableCalled_) {
        c->enableCalled_ = true;
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            S().startQueue.emplace_back(c, c->life());
        }
        Call(c, "OnEnable", [c] { c->OnEnable(); });
    } else if (!wanted && c->enableCalled_) {
        c->enableCalled_ = false;
        Call(c, "OnDisable", [c] { c->OnDisable(); });
    }
}

void Lifecycle::RefreshActivation(GameObject* object) {
    Transform* parent = object->transform_->parent_;
    bool parentActive = parent ? parent->gameObject()->activeInHierarchy_ : true;
    // Flags are settled for the whole affected part before the first callback, so callbacks see
    // the final state of the hierarchy.
    std::vector<GameObject*> changed;
    // Only objects whose effective flag flips are touched; below an unchanged one nothing changes.
    auto collect = [&changed](auto& self, GameObject* o, bool parentOn) -> void {
        bool on = parentOn && o->activeSelf_;
        if (on == o->activeInHierarchy_) return;
        o->activeInHierarchy_ = on;
        changed.push_back(o);
        for (Transform* child : o->transform_->children_) self(self, child->gameObject(), on);
    };
    collect(collect, object, parentActive);
    for (GameObject* o : changed) {
        if (o->destroyed()) continue;
        // Deactivation ends routines before OnDisable runs, even on objects still waiting to wake.
        if (!o->activeInHierarchy_)
            for (auto& c : o->components_)
                if (c->hasRoutines_) Routines::StopAllOwnedBy(c.get());
        if (o->awakePending_) continue;
        // Index loop: callbacks may add components to this very object.
        for (std::size_t i = 0; i < o->components_.size(); ++i) SyncComponent(o->components_[i].get());
    }
}

void Lifecycle::BeginAwakeBatch() { ++S().batchDepth; }

void Lifecycle::EndAwakeBatch() {
    State& s = S();
    if (--s.batchDepth > 0) return;
    // Moved aside so that a batch opened by a callback below collects into a fresh list.
    auto batch = std::move(s.batch);
    s.batch.clear();
    // All flags are cleared before anything wakes; otherwise an Awake that activates another
    // object of the batch would find it still held back.
    for (auto& [o, life] : batch)
        if (life->object) o->awakePending_ = false;
    for (auto& [o, life] : batch) {
        // Inactive objects are passed over and wake when they are first activated. Objects already
        // woken by an earlier callback pass through SyncComponent without effect.
        if (!life->object || life->destroyed || !o->activeInHierarchy_) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) SyncComponent(o->components_[i].get());
    }
}

// --- frame phases ------------------------------------------------------------------------------

void Lifecycle::AddPerFrame(Component* c) {
    // frameIndex_ is the component's slot, or -1 when it has none, which prevents double entries
    // and lets ForgetComponent empty the slot without a search.
    if (c->frameIndex_ >= 0) return;
    State& s = S();
    c->frameIndex_ = static_cast<int>(s.perFrame.size());
    s.perFrame.push_back(c);
}

void Lifecycle::Compact() {
    State& s = S();
    // Waits until a quarter of the slots are holes: with 40 slots, 9 holes return here and 10 are
    // compacted.
    if (s.holes == 0 || s.holes * 4 < s.perFrame.size()) return;
    std::size_t out = 0;
    for (Component* c : s.perFrame) {
        if (!c) continue;
        // Order is kept, but slots move, so each stored index must follow.
        c->frameIndex_ = static_cast<int>(out);
        s.perFrame[out++] = c;
    }
    s.perFrame.resize(out);
    s.holes = 0;
}

void Lifecycle::RunStarts() {
    State& s = S();
    // Moved aside, so a component enabled by a Start below waits for the next RunStarts.
    auto queue = std::move(s.startQueue);
    s.startQueue.clear();
    for (auto& entry : queue) {
        Component* c = entry.first;
        if (!entry.second->object) continue;
        // Cleared before the checks, so a component disabled before its Start can be queued again
        // when it is next enabled.
        c->startQueued_ = false;
        if (c->started_ || !c->enableCalled_ || c->destroyQueued_) continue;
        c->started_ = true;
        AddPerFrame(c);
        Call(c, "Start", [c = c] { c->Start(); });
    }
}

void Lifecycle::RunUpdates() {
    State& s = S();
    // The count is fixed first: components appended during the pass wait for the next one. Access
    // goes by index because an append may move the vector's storage.
    const std::size_t count = s.perFrame.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = s.perFrame[i];
        if (!c) continue;
        if (c->wantsUpdate_) {
            if (c->enableCalled_ && !c->destroyQueued_) {
                try {
                    c->Update();
                } catch (...) {
                    // Rethrows the exception in flight inside Call, which does the logging.
                    Call(c, "Update", [] { throw; });
                }
            }
        } else if (!c->wantsLateUpdate_) {
            // A component that wants neither update gives up its slot. The slot is nulled rather
            // than erased, so the others keep their indexes during the walk.
            s.perFrame[i] = nullptr;
            c->frameIndex_ = -1;
            ++s.holes;
        }
    }
}

void Lifecycle::RunLateUpdates() {
    State& s = S();
    const std::size_t count = s.perFrame.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = s.perFrame[i];
        if (!c || !c->wantsLateUpdate_ || !c->enableCalled_ || c->destroyQueued_) continue;
        try {
            c->LateUpdate();
        } catch (...) {
            Call(c, "LateUpdate", [] { throw; });
        }
    }
    // Compacting moves slots, so it must wait until the walk is over.
    Compact();
}

// The per-frame list holds bare pointers without life records, so a component's slot must be
// emptied before its memory goes.
void Lifecycle::ForgetComponent(Component* c) {
    if (c->frameIndex_ < 0) return;
    State& s = S();
    s.perFrame[static_cast<std::size_t>(c->frameIndex_)] = nullptr;
    c->frameIndex_ = -1;
    ++s.holes;
}

// --- destruction -------------------------------------------------------------------------------

void Lifecycle::MarkComponentDestroyed(Component* c) {
    c->MarkDestroyed();
    // This flag keeps the component out of starts, updates and activation from now on, while its
    // memory stays valid until it is freed.
    c->destroyQueued_ = true;
    if (c->hasRoutines_) Routines::StopAllOwnedBy(c);
}

void Lifecycle::FreeObject(GameObject* root) {
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    // Taken before the callbacks with life records, since a callback may change the component
    // lists being read.
    std::vector<std::pair<Component*, Life>> components;
    for (GameObject* o : subtree)
        for (auto& c : o->components()) components.emplace_back(c.get(), c->life());
    // OnDisable runs across the whole subtree before the first OnDestroy. Only components that had
    // OnEnable get it.
    for (auto& [c, life] : components) {
        if (!life->object || !c->enableCalled_) continue;
        c->enableCalled_ = false;
        Call(c, "OnDisable", [c = c] { c->OnDisable(); });
    }
    // A component that never woke gets no OnDestroy.
    for (auto& [c, life] : components)
        if (life->object && c->awoken_) Call(c, "OnDestroy", [c = c] { c->OnDestroy(); });
    // The destructor deletes the children too, so only the top object is deleted here.
    delete root;
}

void Lifecycle::FreeComponent(Component* c) {
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        Call(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken_) Call(c, "OnDestroy", [c] { c->OnDestroy(); });
    GameObject* o = c->gameObject();
    auto& list = o->destroyedComponents_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    // The owner's list holds the unique_ptr, so this erase is what frees the component.
    if (it != list.end()) list.erase(it);
}

// A second call on something already destroyed queues nothing, though an immediate one still frees
// what is waiting.
void Lifecycle::DestroyObject(Object* object, bool immediate) {
    if (!object) return;
    State& s = S();
    if (auto* o = dynamic_cast<GameObject*>(object)) {
        if (!o->destroyed()) {
            std::vector<GameObject*> subtree;
            CollectSubtree(o, subtree);
            // The subtree is marked before the unlink and its callbacks, so these already see
            // every object in it as destroyed.
            for (GameObject* each : subtree) {
                each->MarkDestroyed();
                for (auto& c : each->components_) MarkComponentDestroyed(c.get());
            }
            // Read before Unlink, as it is needed afterwards to notify the old parent.
            Transform* parent = o->transform_->parent_;
            o->transform_->Unlink();
            if (parent)
                for (std::size_t i = 0; i < parent->gameObject()->components_.size(); ++i) {
                    Component* c = parent->gameObject()->components_[i].get();
                    Call(c, "OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
                }
            // Only the top object is queued; its children are freed with it.
            s.destroyQueue.emplace_back(o, o->life());
        }
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("engine", "A Transform cannot be destroyed on its own; destroy its object \"" +
                                     c->gameObject()->name + "\"");
            return;
        }
        if (!c->destroyed()) {
            MarkComponentDestroyed(c);
            GameObject* owner = c->gameObject_;
            auto it = std::find_if(owner->components_.begin(), owner->components_.end(),
                                   [c](const auto& p) { return p.get() == c; });
            if (it != owner->components_.end()) {
                // Moving the component to this list hides it from GetComponent at once but keeps
                // it alive for its last callbacks.
                owner->destroyedComponents_.push_back(std::move(*it));
                owner->components_.erase(it);
                s.destroyQueue.emplace_back(c, c->life());
            }
        }
    }
    // Frees everything queued so far, not just this object.
    if (immediate) FreeDestroyed();
}

void Lifecycle::DestroyAfter(Object* object, float delaySeconds) {
    if (!object) return;
    // Holding the life record lets an object that is freed earlier be noticed when the time comes.
    S().delayed.push_back({object, object->life(), Time::timeAsDouble() + delaySeconds});
}

void Lifecycle::RunDelayedDestroys() {
    State& s = S();
    if (s.delayed.empty()) return;
    double now = Time::timeAsDouble();
    // Entries still waiting move to the front; due ones and those whose object is gone move to the
    // back. At time 5.0 a due time of 5.0 counts as due. The stable form keeps the order of the
    // requests.
    auto due = std::stable_partition(s.delayed.begin(), s.delayed.end(),
                                     [now](const State::Delayed& d) { return d.life->object && d.dueTime > now; });
    // Taken out before any destruction, because callbacks may add delayed requests to s.delayed.
    std::vector<State::Delayed> ready(std::make_move_iterator(due), std::make_move_iterator(s.delayed.end()));
    s.delayed.erase(due, s.delayed.end());
    for (auto& d : ready)
        if (d.life->object) DestroyObject(d.object, false);
}

void Lifecycle::FreeDestroyed() {
    State& s = S();
    // Callbacks below may destroy more; they join the queue and are freed in this same pass. A
    // DestroyImmediate inside such a callback therefore frees with this pass, not in the middle of it.
    if (s.freeing) return;
    s.freeing = true;
    for (std::size_t i = 0; i < s.destroyQueue.size(); ++i) {
        // A copy, not a reference: callbacks may grow the queue and move its storage.
        auto [object, life] = s.destroyQueue[i];
        if (!life->object) continue;
        if (auto* o = dynamic_cast<GameObject*>(object))
            FreeObject(o);
        else
            FreeComponent(static_cast<Component*>(object));
    }
    s.destroyQueue.clear();
    s.freeing = false;
}

// --- roots and scenes --------------------------------------------------------------------------

void Lifecycle::AddRoot(GameObject* root, int index) {
    auto& roots = S().roots;
    // A negative or too large index appends: with 3 roots, 7 becomes 3.
    if (index < 0 || index > static_cast<int>(roots.size())) index = static_cast<int>(roots.size());
    roots.insert(roots.begin() + index, root);
}

void Lifecycle::RemoveRoot(GameObject* root) {
    auto& roots = S().roots;
    auto it = std::find(roots.begin(), roots.end(), root);
    if (it != roots.end()) roots.erase(it);
}

int Lifecycle::RootIndex(const GameObject* root) {
    auto& roots = S().roots;
    auto it = std::find(roots.begin(), roots.end(), root);
    return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

void Lifecycle::SetRootIndex(GameObject* root, int index) {
    // The index counts after the removal: moving A to 2 in A, B, C gives B, C, A.
    RemoveRoot(root);
    AddRoot(root, index);
}

const std::vector<GameObject*>& Lifecycle::roots() { return S().roots; }

// Returns a list of its own, so callers may destroy the roots while walking it.
std::vector<GameObject*> Lifecycle::RootsOf(int handle) {
    std::vector<GameObject*> found;
    for (GameObject* r : S().roots)
        if (r->sceneHandle_ == handle) found.push_back(r);
    return found;
}

// One handle is enough, as descendants read their scene from the root.
void Lifecycle::MoveToScene(GameObject* root, int handle) { root->sceneHandle_ = handle; }

int Lifecycle::activeSceneHandle() { return S().activeScene; }
void Lifecycle::SetActiveSceneHandle(int handle) { S().activeScene = handle; }

void Lifecycle::UnloadScene(int handle) {
    // Roots with another handle, such as the persistent one, are untouched, but FreeDestroyed also
    // frees whatever else was queued.
    for (GameObject* root : RootsOf(handle)) DestroyObject(root, false);
    FreeDestroyed();
}

// Counts what can be reached from the roots, inactive objects included.
std::size_t Lifecycle::liveObjectCount() {
    std::size_t n = 0;
    auto count = [&n](auto& self, GameObject* o) -> void {
        ++n;
        for (Transform* child : o->transform()->children()) self(self, child->gameObject());
    };
    for (GameObject* r : S().roots) count(count, r);
    return n;
}

void Lifecycle::ResetForTests() {
    State& s = S();
    // A copy, since destroying roots changes the list.
    auto roots = s.roots;
    for (GameObject* r : roots) DestroyObject(r, false);
    FreeDestroyed();
    s.startQueue.clear();
    // Components that outlive the reset must not keep an index into the emptied list.
    for (Component* c : s.perFrame)
        if (c) c->frameIndex_ = -1;
    s.perFrame.clear();
    s.holes = 0;
    s.delayed.clear();
    s.batchDepth = 0;
    s.batch.clear();
    s.activeScene = 1;
    Routines::ResetForTests();
}

}  // namespace engine
