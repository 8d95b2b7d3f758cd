/*
 * Keeps a camera in a registry while it is enabled, which is where main() looks, and packs its
 * fields, its transform and the screen size into plain values for conversion and clearing. These
 * values are snapshots: one kept over a move or a screen change goes stale.
 */
#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/render/Registry.h"

namespace engine {

Camera::~Camera() { Registry<Camera>::Remove(this); }

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : Registry<Camera>::all())
        if (c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

// At least 1, since screen positions are divided by it.
float Camera::pixelWidth() const { return static_cast<float>(std::max(Application::screenWidth(), 1)); }

float Camera::pixelHeight() const { return static_cast<float>(std::max(Application::screenHeight(), 1)); }

CameraProjection Camera::projection() const {
    CameraProjection p;
    p.position = transform()->position();
    p.rotation = transform()->rotation();
    p.fieldOfView = fieldOfView;
    p.nearClipPlane = nearClipPlane;
    p.farClipPlane = farClipPlane;
    p.pixelWidth = pixelWidth();
    p.pixelHeight = pixelHeight();
    return p;
}

Background Camera::background() const {
    Background b;
    b.kind = clearFlags == ClearFlags::Gradient ? Background::Kind::Gradient : Background::Kind::SolidColor;
    b.color = backgroundColor;
    b.top = skyTop;
    b.bottom = skyBottom;
    return b;
}

void Camera::OnEnable() { Registry<Camera>::Add(this); }

void Camera::OnDisable() { Registry<Camera>::Remove(this); }

}  // namespace engine
