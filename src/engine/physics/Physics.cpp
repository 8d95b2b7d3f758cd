/*
 * Holds one list of the colliders that registered themselves and runs ray casts over it.
 * RaycastAll asks each active collider for its hit, drops those too far away and sorts the rest;
 * Raycast does that whole cast and takes the first.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<Collider*>& Registry() {
    static std::vector<Collider*> colliders;
    return colliders;
}

}  // namespace

void Physics::Register(Collider* collider) {
    auto& all = Registry();
    if (std::find(all.begin(), all.end(), collider) == all.end()) all.push_back(collider);
}

void Physics::Unregister(Collider* collider) { std::erase(Registry(), collider); }

const std::vector<Collider*>& Physics::colliders() { return Registry(); }

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> hits;
    for (Collider* collider : Registry()) {
        if (!collider->isActiveAndEnabled()) continue;
        auto hit = collider->Intersect(ray);
        if (hit && hit->distance <= maxDistance)
            hits.push_back({ray.GetPoint(hit->distance), hit->normal, hit->distance, collider});
    }
    // Stable, so hits at equal distances keep the order in which their colliders registered.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    auto hits = RaycastAll(ray, maxDistance);
    // On a miss `hit` is left as the caller had it.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

}  // namespace engine
