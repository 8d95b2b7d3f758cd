#pragma once
// The perspective camera component: its object's transform places it; the screen is the
// application's screen size. See CameraProjection for the conventions of the conversions.
#include "engine/core/Component.h"
#include "engine/render/CameraProjection.h"
#include "engine/render/SceneFrame.h"

namespace engine {

class Camera : public Component {
public:
    enum class ClearFlags { SolidColor, Gradient };

    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Of several enabled cameras the one with the lowest depth is the main one.
    float depth = 0.0f;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    Color backgroundColor = Color(0.19f, 0.30f, 0.47f, 1.0f);
    // The sky of ClearFlags::Gradient, top and bottom of the screen.
    Color skyTop = Color(0.05f, 0.05f, 0.15f, 1.0f);
    Color skyBottom = Color(0.0f, 0.0f, 0.0f, 1.0f);

    ~Camera() override;

    // The enabled camera with the lowest depth (the first enabled of equals), or null.
    static Camera* main();

    float pixelWidth() const;
    float pixelHeight() const;
    float aspect() const { return projection().aspect(); }
    CameraProjection projection() const;
    Background background() const;

    Ray ScreenPointToRay(Vector3 screen) const { return projection().ScreenPointToRay(screen); }
    Ray ViewportPointToRay(Vector3 viewport) const { return projection().ViewportPointToRay(viewport); }
    Vector3 WorldToScreenPoint(Vector3 world) const { return projection().WorldToScreenPoint(world); }
    Vector3 WorldToViewportPoint(Vector3 world) const { return projection().WorldToViewportPoint(world); }
    Vector3 ScreenToWorldPoint(Vector3 screen) const { return projection().ScreenToWorldPoint(screen); }
    Vector3 ViewportToWorldPoint(Vector3 viewport) const { return projection().ViewportToWorldPoint(viewport); }
    Vector3 ScreenToViewportPoint(Vector3 screen) const { return projection().ScreenToViewportPoint(screen); }
    Vector3 ViewportToScreenPoint(Vector3 viewport) const { return projection().ViewportToScreenPoint(viewport); }

    void OnEnable() override;
    void OnDisable() override;
};

// A cheap glow on the camera's picture: what is brighter than the threshold spreads its light.
class BloomEffect : public Component {
public:
    float intensity = 1.0f;
    float threshold = 0.8f;
};

}  // namespace engine
