#pragma once
// Colliders: shapes on game objects that ray casts can hit. They follow their object's transform
// (position, rotation and scale) at the moment of the cast; there is no simulation. Only enabled
// colliders on active objects take part.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/RayGeometry.h"

namespace engine {

class Collider : public Component {
public:
    ~Collider() override;

    // Where the ray first enters the shape, in world space.
    virtual std::optional<physics::SurfaceHit> Intersect(const Ray& ray) const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    Collider(const Collider& other) = default;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size = Vector3::one();
    std::optional<physics::SurfaceHit> Intersect(const Ray& ray) const override;

private:
    // A saber casts several rays a frame at every box; the box's inverse placement is worked out
    // once for as long as its placement stays the same.
    mutable Matrix4x4 cachedLocalToWorld_;
    mutable Matrix4x4 cachedWorldToLocal_;
    mutable bool cacheValid_ = false;
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    // The radius grows with the largest scale of the object.
    float worldRadius() const;
    std::optional<physics::SurfaceHit> Intersect(const Ray& ray) const override;
};

class CapsuleCollider : public Collider {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };
    Vector3 center;
    float radius = 0.5f;
    // End to end, the rounded caps included.
    float height = 2.0f;
    Axis direction = Axis::Y;
    // The two centres of the end spheres and the radius, in world space.
    void WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const;
    std::optional<physics::SurfaceHit> Intersect(const Ray& ray) const override;
};

}  // namespace engine
