/*
 * Solves for the smallest ray parameter at which a ray enters a box, a sphere or a capsule, and
 * derives the outward normal from the part that was hit. Boxes are solved in their own local space
 * and the normal is brought back; spheres and capsules are solved in world space, the capsule
 * using the sphere test for its ends. The functions share no state.
 */
#include "engine/physics/RayGeometry.h"

#include <cmath>
#include <limits>

namespace engine::physics {

std::optional<SurfaceHit> RayBox(const Ray& ray, const Matrix4x4& localToWorld, Vector3 center, Vector3 size) {
    return RayBoxInLocalSpace(ray, localToWorld.inverse(), center, size);
}

std::optional<SurfaceHit> RayBoxInLocalSpace(const Ray& ray, const Matrix4x4& worldToLocal, Vector3 center,
                                             Vector3 size) {
    // The direction is carried over without normalising, so the ray parameter stays the world
    // distance whatever the box's scale.
    const Vector3 o = worldToLocal.MultiplyPoint3x4(ray.origin) - center;
    const Vector3 d = worldToLocal.MultiplyVector(ray.direction);
    const Vector3 half = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    int nearAxis = -1;
    float nearSign = 0.0f;
    // Each axis gives the stretch of the ray between two opposite faces; the box is where the
    // three stretches overlap. A ray from z = -5 along +z at a unit box gets t1 = 4.5 and t2 =
    // 5.5, so it enters at 4.5 through the -z face.
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to these faces: dividing by d would fail, and the ray is either between them
        // all the way or misses.
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < -half[axis] || o[axis] > half[axis]) return std::nullopt;
            continue;
        }
        float t1 = (-half[axis] - o[axis]) / d[axis];
        float t2 = (half[axis] - o[axis]) / d[axis];
        float sign = -1.0f;  // entering through the face on the negative side
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = axis;
            nearSign = sign;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return std::nullopt;
    }
    // No near axis means a direction of zero length; a negative tNear means the ray starts inside
    // or the box lies behind.
    if (nearAxis < 0 || tNear < 0.0f) return std::nullopt;
    Vector3 localNormal;
    localNormal[nearAxis] = nearSign;
    // Normals go back to world space through the inverse transpose.
    const Matrix4x4 normalMatrix = worldToLocal.transpose();
    return SurfaceHit{tNear, normalMatrix.MultiplyVector(localNormal).normalized()};
}

// The quadratic is solved without its leading coefficient, so the ray's direction has to be of
// unit length. From z = -5 along +z at radius 0.5 around the origin: b = -5, c = 24.75, h = 0.25,
// t = 5 - 0.5 = 4.5.
std::optional<SurfaceHit> RaySphere(const Ray& ray, Vector3 worldCenter, float worldRadius) {
    const Vector3 oc = ray.origin - worldCenter;
    const float b = Vector3::Dot(oc, ray.direction);
    const float c = oc.sqrMagnitude() - worldRadius * worldRadius;
    if (c <= 0.0f) return std::nullopt;  // starts inside
    const float h = b * b - c;
    if (h < 0.0f) return std::nullopt;
    const float t = -b - std::sqrt(h);
    if (t < 0.0f) return std::nullopt;
    return SurfaceHit{t, (ray.GetPoint(t) - worldCenter).normalized()};
}

std::optional<SurfaceHit> RayCapsule(const Ray& ray, Vector3 a, Vector3 b, float radius) {
    const Vector3 ba = b - a;
    const Vector3 oa = ray.origin - a;
    const float baba = Vector3::Dot(ba, ba);
    if (baba < 1e-12f) return RaySphere(ray, a, radius);
    // Inside test: distance from the origin to the segment.
    const float along = Mathf::Clamp(Vector3::Dot(oa, ba) / baba, 0.0f, 1.0f);
    if ((oa - ba * along).sqrMagnitude() <= radius * radius) return std::nullopt;

    const float bard = Vector3::Dot(ba, ray.direction);
    const float baoa = Vector3::Dot(ba, oa);
    const float rdoa = Vector3::Dot(ray.direction, oa);
    const float oaoa = Vector3::Dot(oa, oa);
    // With a unit direction this is near 0 when the ray runs along the axis; such a ray can enter
    // through an end sphere alone.
    const float qa = baba - bard * bard;
    float best = std::numeric_limits<float>::infinity();
    // The side: the infinite cylinder, kept where it lies between the two caps.
    if (qa > 1e-12f) {
        const float qb = baba * rdoa - baoa * bard;
        const float qc = baba * oaoa - baoa * baoa - radius * radius * baba;
        const float h = qb * qb - qa * qc;
        if (h >= 0.0f) {
            const float t = (-qb - std::sqrt(h)) / qa;
            // Position along the axis, scaled by the squared length: 0 is at a, baba at b. Outside
            // that span the cylinder does not belong to the capsule.
            const float y = baoa + t * bard;
            if (t >= 0.0f && y > 0.0f && y < baba) best = t;
        }
    }
    // The caps: the two end spheres.
    for (Vector3 end : {a, b}) {
        if (auto hit = RaySphere(ray, end, radius)) best = std::min(best, hit->distance);
    }
    if (!std::isfinite(best)) return std::nullopt;
    // The nearest point of the segment gives the normal for side and caps alike.
    const Vector3 p = ray.GetPoint(best);
    const float s = Mathf::Clamp(Vector3::Dot(p - a, ba) / baba, 0.0f, 1.0f);
    return SurfaceHit{best, (p - (a + ba * s)).normalized()};
}

}  // namespace engine::physics
