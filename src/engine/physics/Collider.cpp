/*
 * Keeps each collider known to the ray casts while it is enabled and gives the casts its shape.
 * Enabling enters it in the physics registry; disabling or destroying takes it out. A cast calls
 * Intersect, which reads the transform at that moment, combines it with the collider's own fields
 * and hands the result to the geometry functions.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

namespace engine {
namespace {

float MaxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

}  // namespace

// Also covers a collider destroyed without being disabled first; unregistering one that is already
// out changes nothing.
Collider::~Collider() { Physics::Unregister(this); }

void Collider::OnEnable() { Physics::Register(this); }

void Collider::OnDisable() { Physics::Unregister(this); }

std::optional<physics::SurfaceHit> BoxCollider::Intersect(const Ray& ray) const {
    const Matrix4x4 localToWorld = transform()->localToWorldMatrix();
    // Compared bit for bit: a placement that merely reads differently (-0, NaN) is worked out anew.
    if (!cacheValid_ || std::memcmp(localToWorld.m, cachedLocalToWorld_.m, sizeof localToWorld.m) != 0) {
        cachedLocalToWorld_ = localToWorld;
        cachedWorldToLocal_ = localToWorld.inverse();
        cacheValid_ = true;
    }
    return physics::RayBoxInLocalSpace(ray, cachedWorldToLocal_, center, size);
}

float SphereCollider::worldRadius() const { return std::fabs(radius) * MaxAbs(transform()->lossyScale()); }

std::optional<physics::SurfaceHit> SphereCollider::Intersect(const Ray& ray) const {
    return physics::RaySphere(ray, transform()->TransformPoint(center), worldRadius());
}

void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const {
    const Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    const int axis = static_cast<int>(direction);
    Vector3 along;
    along[axis] = 1.0f;
    // The scale along the axis lengthens the capsule; the larger of the other two widens it.
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, std::fabs(scale[i]));
    worldRadius = std::fabs(radius) * across;
    // Cap centre distance from the middle: height 2, radius 0.5 and scale 1 give 1 - 0.5 = 0.5. A
    // capsule no longer than its diameter gives 0, and RayCapsule then treats it as a sphere.
    const float half = std::max(std::fabs(height * scale[axis]) * 0.5f - worldRadius, 0.0f);
    const Vector3 c = t->TransformPoint(center);
    const Vector3 axisWorld = (t->rotation() * along).normalized();
    a = c - axisWorld * half;
    b = c + axisWorld * half;
}

std::optional<physics::SurfaceHit> CapsuleCollider::Intersect(const Ray& ray) const {
    Vector3 a, b;
    float r = 0.0f;
    WorldSegment(a, b, r);
    return physics::RayCapsule(ray, a, b, r);
}

}  // namespace engine
