/*
 * Keeps the object tree and converts between local and world placement. Only local values are
 * stored; each world value is worked out by recursion up the parent chain, so moving a parent
 * needs no update of its children. The world setters convert to local values and go through the
 * local setters, which call OnLocalPlacementChanged. An object without a parent is held in
 * Lifecycle's root list instead, and Unlink and Link move it between the two.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"

namespace engine {

Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() = default;

// A null parent_ means the object is in the root list, so exactly one of the two places is undone.
// Afterwards it is in neither, and Link has to follow if it is to stay in the hierarchy.
void Transform::Unlink() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    } else {
        Lifecycle::RemoveRoot(gameObject());
    }
}

void Transform::Link(Transform* parent, int index) {
    if (parent) {
        auto& siblings = parent->children_;
        // An index out of range appends: with three siblings, both -1 and 4 become 3.
        if (index < 0 || index > static_cast<int>(siblings.size())) index = static_cast<int>(siblings.size());
        siblings.insert(siblings.begin() + index, this);
        parent_ = parent;
    } else {
        Lifecycle::AddRoot(gameObject(), index);
    }
}

namespace {
void NotifyParentChanged(Transform* t) {
    GameObject* o = t->gameObject();
    // The count is read again each round, so a hook that adds a component does not invalidate the
    // loop.
    for (std::size_t i = 0; i < o->components().size(); ++i) o->components()[i]->OnTransformParentChanged();
    for (Transform* child : t->children()) NotifyParentChanged(child);
}
void NotifyChildrenChanged(Transform* t) {
    // SetParent passes the old and the new parent, and either is null when the object was or
    // becomes a root.
    if (!t) return;
    GameObject* o = t->gameObject();
    for (std::size_t i = 0; i < o->components().size(); ++i) o->components()[i]->OnTransformChildrenChanged();
}
// Divides per axis and leaves the value as it is where the divisor is zero: 6 by 2 gives 3, 6 by 0
// gives 6. This keeps infinities out of the local scale under a flattened parent.
Vector3 SafeDivide(Vector3 a, Vector3 b) {
    auto d = [](float x, float y) { return y != 0.0f ? x / y : x; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || destroyed()) return;
    if (parent && parent->destroyed()) {
        Log::Error("engine", "Cannot move \"" + gameObject()->name + "\" under a destroyed object");
        return;
    }
    // A cycle would make the walks up the parent chain endless. IsChildOf counts the transform
    // itself, so this also refuses an object as its own parent.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("engine", "Cannot move \"" + gameObject()->name + "\" under its own descendant \"" +
                                 parent->gameObject()->name + "\"");
        return;
    }
    // World values come from the parent chain, so they must be read before Unlink cuts it.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();
    int sceneHandle = gameObject()->scene().handle;
    Transform* oldParent = parent_;
    Unlink();
    Link(parent, -1);
    // Carries the scene over, so that an object which becomes a root stays in the scene it was in.
    if (!parent) Lifecycle::MoveToScene(gameObject(), sceneHandle);
    if (worldPositionStays) {
        // World rotation is parent times local, so the inverse of the new parent's rotation goes
        // on the left.
        localRotation_ = parent ? Quaternion::Inverse(parent->rotation()) * worldRotation : worldRotation;
        localPosition_ = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
        localScale_ = parent ? SafeDivide(worldScale, parent->lossyScale()) : worldScale;
        OnLocalPlacementChanged();
    }
    // Hooks run once links and placement are final: first the moved subtree, then the old parent,
    // then the new one. Activation is refreshed after them.
    NotifyParentChanged(this);
    NotifyChildrenChanged(oldParent);
    NotifyChildrenChanged(parent);
    Lifecycle::RefreshActivation(gameObject());
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return Lifecycle::RootIndex(gameObject());
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (destroyed()) return;
    if (!parent_) {
        Lifecycle::SetRootIndex(gameObject(), std::max(index, 0));
        return;
    }
    auto& siblings = parent_->children_;
    // Taken out first, so the index counts the other siblings only: in A, B, C, moving A to 1
    // gives B, A, C, and any index from 2 up gives B, C, A.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    NotifyChildrenChanged(parent_);
}

// The child count is one too high once this child is taken out, and SetSiblingIndex clamps it to
// the end. Roots bypass SetSiblingIndex because it would turn -1 into 0.
void Transform::SetAsLastSibling() {
    if (parent_)
        SetSiblingIndex(parent_->childCount());
    else
        Lifecycle::SetRootIndex(gameObject(), -1);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Goes down one name at a time: "Panel/Title" looks for "Panel" among the children, then "Title"
// among that child's children. The first child with a matching name is taken and later namesakes
// are not tried. An empty path gives null, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        current = next;
    }
    return const_cast<Transform*>(current == this ? nullptr : current);
}

void Transform::DetachChildren() {
    // A copy, because each SetParent call removes the child from children_ during the loop.
    auto children = children_;
    for (Transform* child : children) child->SetParent(nullptr);
}

void Transform::SetLocalPosition(Vector3 v) {
    localPosition_ = v;
    OnLocalPlacementChanged();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Normalised here so that rounding errors do not build up over repeated Rotate calls.
    localRotation_ = q.normalized();
    OnLocalPlacementChanged();
}

void Transform::SetLocalScale(Vector3 v) {
    localScale_ = v;
    OnLocalPlacementChanged();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // The local matrix is on the right and so applies first: with scale 2 and position (3, 0, 0),
    // the point (1, 0, 0) becomes (5, 0, 0) in the parent's space before the parent's matrix acts
    // on it.
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// A product per axis up the chain. It leaves out the skew that a rotated child gets under an
// unevenly scaled parent, which only the matrix carries.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world);
}

// Goes through both setters, so OnLocalPlacementChanged runs twice.
void Transform::SetPositionAndRotation(Vector3 world, Quaternion rotation) {
    SetPosition(world);
    SetRotation(rotation);
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    // In Self space the delta is turned by the rotation but not scaled, so its length is in world
    // units.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    // Multiplying the turn on the right rotates about the object's own axes, on the left about the
    // world axes.
    Quaternion turn = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion turn = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 direction = target - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays.
    if (direction.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

}  // namespace engine
