/*
 * Checks the conversions between world, screen and viewport on a camera that needs no scene or
 * window, only its fields. Most tests take PlayingCamera, turn it if needed, convert a point one
 * way and compare with a value worked out by hand or with the way back. Screen points are in
 * pixels from the bottom left, and their z is the depth along the view axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/CameraProjection.h"

using engine::CameraProjection;
using engine::Quaternion;
using engine::Vector3;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The rotation is left at its default, which looks along +z. The field of view is the vertical
// one; the width follows from 1280 / 720.
CameraProjection PlayingCamera() {
    CameraProjection camera;
    camera.position = {0.0f, 2.0f, -5.0f};
    camera.fieldOfView = 60.0f;
    camera.nearClipPlane = 0.3f;
    camera.pixelWidth = 1280.0f;
    camera.pixelHeight = 720.0f;
    return camera;
}

TEST(CameraProjectionTest, RayThroughTheScreenCentreRunsAlongTheViewAxis) {
    CameraProjection camera = PlayingCamera();
    auto ray = camera.ScreenPointToRay({640.0f, 360.0f, 0.0f});
    ExpectNear(ray.direction, {0.0f, 0.0f, 1.0f});
    // The ray starts on the near plane, not at the camera: z = -5 + 0.3 = -4.7.
    ExpectNear(ray.origin, {0.0f, 2.0f, -4.7f});

    // Turned 90 degrees about y the camera looks along +x.
    camera.rotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    ray = camera.ScreenPointToRay({640.0f, 360.0f, 0.0f});
    ExpectNear(ray.direction, {1.0f, 0.0f, 0.0f});
}

TEST(CameraProjectionTest, RaysThroughTheCornersOpenByTheFieldOfView) {
    const CameraProjection camera = PlayingCamera();
    // At distance 1 the view reaches tan 30 = 0.577 up and down, and 0.577 x 1.778 = 1.026 to each
    // side. The corner signs below make y = 0 the bottom edge.
    const float tanHalf = std::tan(30.0f * engine::Mathf::Deg2Rad);
    const float aspect = 1280.0f / 720.0f;
    struct Corner {
        float x, y, sx, sy;
    } corners[] = {{0, 0, -1, -1}, {1280, 0, 1, -1}, {0, 720, -1, 1}, {1280, 720, 1, 1}};
    for (const Corner& c : corners) {
        auto ray = camera.ScreenPointToRay({c.x, c.y, 0.0f});
        ExpectNear(ray.direction, Vector3(c.sx * tanHalf * aspect, c.sy * tanHalf, 1.0f).normalized());
        // Every ray leaves from the near plane.
        EXPECT_NEAR(ray.origin.z, -5.0f + 0.3f, 1e-4f);
        // And comes back to its screen point.
        Vector3 screen = camera.WorldToScreenPoint(ray.GetPoint(10.0f));
        EXPECT_NEAR(screen.x, c.x, 1e-2f);
        EXPECT_NEAR(screen.y, c.y, 1e-2f);
    }
}

TEST(CameraProjectionTest, WorldScreenAndViewportConvertBothWays) {
    CameraProjection camera = PlayingCamera();
    // Turned about all three axes, so that a wrong rotation order or sign in one direction would
    // not cancel out unnoticed.
    camera.rotation = Quaternion::Euler(10.0f, -20.0f, 5.0f);
    const Vector3 world{1.5f, 0.8f, 20.0f};
    const Vector3 screen = camera.WorldToScreenPoint(world);
    // The way back works because the screen point's z kept the depth; x and y alone give only a
    // ray.
    ExpectNear(camera.ScreenToWorldPoint(screen), world, 1e-3f);
    const Vector3 viewport = camera.ScreenToViewportPoint(screen);
    EXPECT_NEAR(viewport.x, screen.x / 1280.0f, 1e-6f);
    EXPECT_NEAR(viewport.y, screen.y / 720.0f, 1e-6f);
    EXPECT_EQ(viewport.z, screen.z);
    ExpectNear(camera.ViewportToWorldPoint(viewport), world, 1e-3f);
    // The depth of a point straight ahead is its distance along the view axis.
    camera.rotation = Quaternion::identity();
    // The camera stands at z = -5, so the depth is 21 + 5 = 26.
    EXPECT_NEAR(camera.WorldToScreenPoint({0.0f, 2.0f, 21.0f}).z, 26.0f, 1e-4f);
}

TEST(CameraProjectionTest, ProjectionMatrixAgreesWithTheScreenConversion) {
    CameraProjection camera = PlayingCamera();
    camera.rotation = Quaternion::Euler(0.0f, 15.0f, 0.0f);
    const Vector3 world{-2.0f, 1.0f, 12.0f};
    engine::Vector4 clip = camera.projectionMatrix() * (camera.worldToCameraMatrix() * engine::Vector4(world, 1.0f));
    const Vector3 viewport = camera.WorldToViewportPoint(world);
    // Dividing by w gives -1 to 1 across the view; adding 1 and halving gives the viewport's 0 to
    // 1. The matrix depth is not compared here.
    EXPECT_NEAR((clip.x / clip.w + 1.0f) * 0.5f, viewport.x, 1e-4f);
    EXPECT_NEAR((clip.y / clip.w + 1.0f) * 0.5f, viewport.y, 1e-4f);
    EXPECT_GT(clip.w, 0.0f);
}

}  // namespace
