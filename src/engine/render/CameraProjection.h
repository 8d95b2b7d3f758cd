#pragma once
// The perspective camera's conversions between world, viewport and screen. Screen positions are
// pixels from the lower-left corner (as touches are); viewport positions run 0..1 over the screen;
// the z of a screen or viewport point is the distance in front of the camera along its view axis.
// The camera looks along its rotation's forward (+z).
#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

namespace engine {

struct CameraProjection {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float pixelWidth = 1.0f;
    float pixelHeight = 1.0f;

    float aspect() const { return pixelHeight > 0.0f ? pixelWidth / pixelHeight : 1.0f; }

    // World to the camera's view space as OpenGL expects it (looking down -z).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // From the near plane through the screen point, into the scene.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
};

}  // namespace engine
