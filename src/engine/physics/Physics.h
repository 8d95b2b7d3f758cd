#pragma once
// Ray casts against the colliders of the scene.
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Ray.h"

namespace engine {

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;

    Transform* transform() const { return collider ? collider->transform() : nullptr; }
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

class Physics {
public:
    // Every collider the ray enters within `maxDistance`, nearest first; at most one hit per
    // collider.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity);
    // The nearest hit, if any.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity);

    // The colliders taking part now (enabled, on active objects).
    static const std::vector<Collider*>& colliders();

private:
    friend class Collider;
    static void Register(Collider* collider);
    static void Unregister(Collider* collider);
};

}  // namespace engine
