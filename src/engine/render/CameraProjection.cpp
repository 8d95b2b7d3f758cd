/*
 * Converts points and rays between world, viewport and screen by way of camera space, where z is
 * the depth. Each screen conversion goes through its viewport counterpart and passes z on
 * unchanged.
 */
#include "engine/render/CameraProjection.h"

#include <cmath>

namespace engine {
namespace {

// Camera-space direction (z = 1) through a viewport point.
Vector3 ViewDirection(const CameraProjection& camera, Vector3 viewport) {
    // Half the view's height at depth 1. At 60 degrees it is about 0.577, so with aspect 2 the
    // middle of the right edge gives (1.155, 0, 1).
    const float tanHalf = std::tan(camera.fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {(viewport.x * 2.0f - 1.0f) * tanHalf * camera.aspect(), (viewport.y * 2.0f - 1.0f) * tanHalf, 1.0f};
}

}  // namespace

Matrix4x4 CameraProjection::worldToCameraMatrix() const {
    const Matrix4x4 cameraToWorld = Matrix4x4::TRS(position, rotation, Vector3::one());
    // The flip comes after the move into camera space: a point 5 in front goes from z = 5 to z =
    // -5.
    return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * cameraToWorld.inverse();
}

Matrix4x4 CameraProjection::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Ray CameraProjection::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Ray CameraProjection::ViewportPointToRay(Vector3 viewport) const {
    const Vector3 local = ViewDirection(*this, viewport);
    const Vector3 direction = rotation * local;
    // `direction` has depth 1 here, not length 1, so the start lies on the near plane at the
    // screen's corners too.
    return Ray(position + direction * nearClipPlane, direction);
}

Vector3 CameraProjection::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = Quaternion::Inverse(rotation) * (world - position);
    const float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // A point in the camera's own plane has no projection; it gets the screen's centre at depth 0.
    // Points behind go on with a negative z, their x and y mirrored.
    if (std::fabs(local.z) < 1e-12f) return {0.5f, 0.5f, 0.0f};
    const float nx = local.x / (local.z * tanHalf * aspect());
    const float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 CameraProjection::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 CameraProjection::ViewportToWorldPoint(Vector3 viewport) const {
    // Scaling a direction of depth 1 by z gives a point at depth z, which undoes
    // WorldToViewportPoint.
    return position + rotation * (ViewDirection(*this, viewport) * viewport.z);
}

Vector3 CameraProjection::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 CameraProjection::ScreenToViewportPoint(Vector3 screen) const {
    return {screen.x / pixelWidth, screen.y / pixelHeight, screen.z};
}

Vector3 CameraProjection::ViewportToScreenPoint(Vector3 viewport) const {
    return {viewport.x * pixelWidth, viewport.y * pixelHeight, viewport.z};
}

}  // namespace engine
