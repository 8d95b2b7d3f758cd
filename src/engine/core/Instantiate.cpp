// Instantiate: deep clone of a subtree with the handles inside it remapped to the clone.
#include <unordered_map>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Bookkeeping for one Clone call. The map leads from each template object and component to its
// copy, refs gathers the handles copied on the way, and components lists the copies with their
// sources in creation order for OnCloned.
struct CloneRun {
    std::unordered_map<const Object*, Object*> map;
    std::unordered_set<detail::RefBase*> refs;
    std::vector<std::pair<Component*, const Component*>> components;
};

// Copies one component while collecting the handles its copy constructor copies.
Component* CopyComponent(const Component& original, Component* (*clone)(const Component&), CloneRun& run) {
    // A null result means "cannot be copied", whether the function is missing or the type is not
    // cloneable.
    if (!clone) return nullptr;
    detail::SetClonedRefSink(&run.refs);
    detail::cloning = true;
    Component* copy = nullptr;
    try {
        copy = clone(original);
    } catch (...) {
        // The sink points into this run's set, so it is removed on the throwing path too;
        // otherwise later copies could write into a set that is gone.
        detail::cloning = false;
        detail::SetClonedRefSink(nullptr);
        throw;
    }
    detail::cloning = false;
    detail::SetClonedRefSink(nullptr);
    return copy;
}

}  // namespace

GameObject* Cloner::Clone(const GameObject* original, Transform* parent, const Component* find, Component** found) {
    if (!original) return nullptr;
    CloneRun run;
    std::size_t parts = 0;
    auto count = [&parts](auto& self, const GameObject* o) -> void {
        // One map entry for the object and one for each component: a transform plus two others
        // makes 3 + 1 = 4.
        parts += o->components_.size() + 1;
        for (const Transform* child : o->transform_->children_) self(self, child->gameObject());
    };
    count(count, original);
    run.map.reserve(parts);
    run.refs.reserve(parts);
    run.components.reserve(parts);
    // Nothing in the clone may wake before its handles are remapped, so the batch spans the whole
    // build.
    Lifecycle::BeginAwakeBatch();
    GameObject* root = nullptr;
    try {
        auto cloneTree = [&run](auto& self, const GameObject* source, Transform* under) -> GameObject* {
            const Transform* sourceTransform = source->transform_;
            Component* copiedTransform = CopyComponent(*sourceTransform, sourceTransform->clone_, run);
            auto transform = std::unique_ptr<Transform>(static_cast<Transform*>(copiedTransform));
            // A transform that cannot be copied is replaced by a plain one with the same base
            // values, as an object cannot exist without one.
            if (!transform) {
                transform = std::make_unique<Transform>(*sourceTransform);
                transform->clone_ = sourceTransform->clone_;
            }
            // Read before the call, because the move leaves `transform` empty.
            auto cloneFn = transform->clone_;
            GameObject* copy = GameObject::Create(source->name, under, std::move(transform), cloneFn);
            copy->activeSelf_ = source->activeSelf_;
            // Settled here, object by object: the pass over the clone below stops at every object
            // whose effective flag does not change, so it would never reach a hidden child of a
            // shown row.
            copy->activeInHierarchy_ = copy->activeSelf_ && (!under || under->gameObject()->activeInHierarchy_);
            run.map[source] = copy;
            run.map[sourceTransform] = copy->transform_;
            run.components.emplace_back(copy->transform_, sourceTransform);
            // Index 0 is the transform, which was copied above.
            for (std::size_t i = 1; i < source->components_.size(); ++i) {
                const Component* c = source->components_[i].get();
                Component* cc = CopyComponent(*c, c->clone_, run);
                if (!cc) {
                    Log::Warning("engine", "Instantiate: a component of \"" + source->name +
                                               "\" cannot be copied and is left out");
                    // With no map entry, handles to this component keep pointing at the
                    // template's.
                    continue;
                }
                cc->gameObject_ = copy;
                cc->clone_ = c->clone_;
                copy->components_.emplace_back(cc);
                run.map[c] = cc;
                run.components.emplace_back(cc, c);
            }
            for (const Transform* child : sourceTransform->children_) self(self, child->gameObject(), copy->transform_);
            return copy;
        };
        root = cloneTree(cloneTree, original, parent);
        root->name = original->name + "(Clone)";
        // Remapping waits for the full tree, since a handle may point to an object cloned later.
        // Targets outside the template are not in the map and stay shared.
        for (detail::RefBase* ref : run.refs) {
            auto it = run.map.find(ref->target());
            if (it != run.map.end()) ref->Retarget(it->second);
        }
        // Runs after remapping, so OnCloned sees the clone's own handles.
        for (auto& [copy, source] : run.components) copy->OnCloned(*source);
        // Active flags were copied while the objects waited in the batch; settle the effective ones.
        Lifecycle::RefreshActivation(root);
        if (find && found) {
            auto it = run.map.find(find);
            *found = it != run.map.end() ? static_cast<Component*>(it->second) : nullptr;
        }
    } catch (...) {
        // Without this the batch depth would stay above zero and objects made later would never
        // wake.
        Lifecycle::EndAwakeBatch();
        throw;
    }
    // The clone wakes here, unless an outer batch is still open; then it waits for that one.
    Lifecycle::EndAwakeBatch();
    return root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return Cloner::Clone(original, parent, nullptr, nullptr);
}

namespace detail {
// Null also comes back when the requested component was left out of the clone.
Component* CloneAndMap(const Component* original, Transform* parent) {
    if (!original) return nullptr;
    Component* found = nullptr;
    Cloner::Clone(original->gameObject(), parent, original, &found);
    return found;
}
}  // namespace detail

}  // namespace engine
