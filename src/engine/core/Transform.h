#pragma once
// Placement of an object (local position, rotation and scale relative to its parent) and its place
// in the hierarchy (parent, ordered children). World values are computed from the parent chain on
// demand. The UI's RectTransform derives from this class and is given at object creation
// (GameObject::CreateWith<RectTransform>); it hears hierarchy changes through the virtual hooks.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
public:
    Transform() = default;
    // Copies the local placement only; the cloner rebuilds the hierarchy.
    Transform(const Transform& other);
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Keeps the world placement by default, as moving an object under another one usually wants.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // A child by name, or a path of names below this transform ("Panel/Title"); inactive included.
    Transform* Find(std::string_view nameOrPath) const;
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(Vector3 v);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 v);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 world, Quaternion rotation);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    enum class Space { Self, World };
    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    // Turns the forward axis towards the target point, keeping up as close to `worldUp` as it can.
    void LookAt(Vector3 target, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up()) { LookAt(target->position(), worldUp); }

protected:
    // Called after the local placement changed (RectTransform redoes its layout).
    virtual void OnLocalPlacementChanged() {}

private:
    friend class GameObject;
    friend class Lifecycle;
    friend class Cloner;
    void Unlink();
    void Link(Transform* parent, int index);

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
};

}  // namespace engine
