/*
 * Builds objects, tears them down, finds them by name, and turns the public Destroy calls into
 * requests to Lifecycle. Creation links the transform first and then reports to Lifecycle, which
 * decides whether callbacks run now or wait for a batch to end. The transform sits at index 0 of
 * the component list, and both teardown and cloning rely on that. Scene membership is stored on
 * the root alone, so questions about it climb to the root first.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    // Children first: they hang off this object's transform.
    if (transform_) {
        // The loop walks a copy, and each child loses its parent link before it is deleted, so a
        // child's teardown cannot reach back through that link into this half-destroyed object.
        auto children = transform_->children_;
        transform_->children_.clear();
        for (Transform* child : children) {
            child->parent_ = nullptr;
            delete child->gameObject();
        }
    }
    // Components go from the last added to the first. The transform at index 0 goes last, so other
    // components can still reach it while they are destroyed.
    destroyedComponents_.clear();
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Create(std::move(name), parent, std::make_unique<Transform>(), &CloneAs<Transform>);
}

GameObject* GameObject::Create(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                               CloneFunction cloneTransform) {
    auto* object = new GameObject(std::move(name));
    object->transform_ = transform.get();
    transform->gameObject_ = object;
    transform->clone_ = cloneTransform;
    object->components_.push_back(std::move(transform));
    // A destroyed parent counts as none: the object becomes a root of the active scene.
    if (parent && parent->destroyed()) parent = nullptr;
    object->transform_->Link(parent, -1);
    if (!parent) object->sceneHandle_ = Lifecycle::activeSceneHandle();
    object->activeInHierarchy_ = !parent || parent->gameObject()->activeInHierarchy();
    // This comes before SyncComponent because it sets awakePending_ inside a batch, and that flag
    // is what holds Awake back.
    Lifecycle::OnObjectCreated(object);
    Lifecycle::SyncComponent(object->transform_);
    if (parent)
        for (std::size_t i = 0; i < parent->gameObject()->components_.size(); ++i)
            parent->gameObject()->components_[i]->OnTransformChildrenChanged();
    return object;
}

void GameObject::Attach(std::unique_ptr<Component> component, CloneFunction clone) {
    Component* raw = component.get();
    // Owner and clone function are set and the component is stored before Lifecycle hears of it,
    // since Awake may run inside that call and look at its own object.
    raw->gameObject_ = this;
    raw->clone_ = clone;
    components_.push_back(std::move(component));
    Lifecycle::OnComponentAdded(raw);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (!destroyed()) Lifecycle::RefreshActivation(this);
}

// The name is filled in for the persistent and the active scene only; with another handle it stays
// empty.
Scene GameObject::scene() const {
    const GameObject* root = transform_->root()->gameObject();
    Scene scene;
    scene.handle = root->sceneHandle_;
    if (scene.handle == kPersistentSceneHandle)
        scene.name = "DontDestroyOnLoad";
    else if (Scene active = SceneManager::GetActiveScene(); active.handle == scene.handle)
        scene.name = active.name;
    return scene;
}

namespace {
GameObject* FindByName(GameObject* o, std::string_view name) {
    // An inactive object hides its whole subtree from the search.
    if (!o->activeInHierarchy()) return nullptr;
    if (o->name == name) return o;
    for (Transform* child : o->transform()->children())
        if (GameObject* found = FindByName(child->gameObject(), name)) return found;
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        if (path.front() == '/') path.remove_prefix(1);
        // "Canvas/Panel/Button" splits into "Canvas" and "Panel/Button"; "/Canvas" leaves the rest
        // empty and means the root itself.
        std::string_view first = path.substr(0, path.find('/'));
        std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
        for (GameObject* root : Lifecycle::roots()) {
            // Several roots may share a name, so a path that fails or ends at an inactive object
            // under one root is tried under the next.
            if (root->name != first) continue;
            Transform* t = rest.empty() ? root->transform() : root->transform()->Find(rest);
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    for (GameObject* root : Lifecycle::roots())
        if (GameObject* found = FindByName(root, nameOrPath)) return found;
    return nullptr;
}

DeferredAwake::DeferredAwake() { Lifecycle::BeginAwakeBatch(); }
DeferredAwake::~DeferredAwake() { Lifecycle::EndAwakeBatch(); }

void Destroy(Object* object) { Lifecycle::DestroyObject(object, false); }

void Destroy(Object* object, float delaySeconds) {
    if (delaySeconds <= 0.0f)
        Lifecycle::DestroyObject(object, false);
    else
        Lifecycle::DestroyAfter(object, delaySeconds);
}

void DestroyImmediate(Object* object) { Lifecycle::DestroyObject(object, true); }

void DontDestroyOnLoad(Object* object) {
    GameObject* o = dynamic_cast<GameObject*>(object);
    // A component stands for its object; other kinds of object, and null, are ignored.
    if (!o)
        if (auto* c = dynamic_cast<Component*>(object)) o = c->gameObject();
    if (!o || o->destroyed()) return;
    Lifecycle::MoveToScene(o->transform()->root()->gameObject(), kPersistentSceneHandle);
}

}  // namespace engine

namespace engine::detail {
const std::vector<Transform*>& ChildrenOf(const GameObject* object) { return object->transform()->children(); }
GameObject* ObjectOf(const Transform* transform) { return transform->gameObject(); }
const std::vector<GameObject*>& AllRoots() { return Lifecycle::roots(); }
GameObject* ParentObjectOf(const GameObject* object) {
    Transform* parent = object->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}
}  // namespace engine::detail
