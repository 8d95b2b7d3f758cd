#pragma once
// Exact ray intersections with the three collider shapes, in world space. Each returns the
// distance along the ray to the first surface point the ray enters, or nothing when it misses.
// A ray that starts inside a shape does not hit it: touches cast from the camera never start in a
// beat, and a hit at distance 0 would hide every beat behind.
#include <optional>

#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

namespace engine::physics {

struct SurfaceHit {
    float distance;
    Vector3 normal;  // unit, pointing out of the shape
};

// A box of `size` around `center` in the local space of `localToWorld` (which may rotate and scale
// the box, also unevenly).
std::optional<SurfaceHit> RayBox(const Ray& ray, const Matrix4x4& localToWorld, Vector3 center, Vector3 size);
// The same with the inverse placement given, for a caller that keeps it between casts.
std::optional<SurfaceHit> RayBoxInLocalSpace(const Ray& ray, const Matrix4x4& worldToLocal, Vector3 center,
                                             Vector3 size);
std::optional<SurfaceHit> RaySphere(const Ray& ray, Vector3 worldCenter, float worldRadius);
// A capsule: the segment from a to b swept by a sphere of `radius`.
std::optional<SurfaceHit> RayCapsule(const Ray& ray, Vector3 a, Vector3 b, float radius);

}  // namespace engine::physics
