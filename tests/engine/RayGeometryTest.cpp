#include <gtest/gtest.h>

#include <optional>

#include "engine/physics/RayGeometry.h"

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Ray;
using engine::Vector3;
using namespace engine::physics;

namespace {

TEST(RayGeometryTest, BoxFacesDistancesAndNormals) {
    const Matrix4x4 place = Matrix4x4::TRS({0, 0, 10}, Quaternion::identity(), Vector3::one());
    auto hit = RayBox(Ray({0, 0, 0}, {0, 0, 1}), place, Vector3::zero(), {2, 2, 2});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.0f, 1e-5f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-5f);
    // Beside it, behind the ray, and from inside: no hit.
    EXPECT_FALSE(RayBox(Ray({1.5f, 0, 0}, {0, 0, 1}), place, Vector3::zero(), {2, 2, 2}));
    EXPECT_FALSE(RayBox(Ray({0, 0, 20}, {0, 0, 1}), place, Vector3::zero(), {2, 2, 2}));
    EXPECT_FALSE(RayBox(Ray({0, 0, 10}, {0, 0, 1}), place, Vector3::zero(), {2, 2, 2}));
}

TEST(RayGeometryTest, BoxFollowsRotationScaleAndCentre) {
    // Turned 45 degrees about y, the cube shows an edge: the nearest point is sqrt(2) closer.
    const Matrix4x4 turned = Matrix4x4::TRS({0, 0, 10}, Quaternion::Euler(0, 45, 0), Vector3::one());
    auto hit = RayBox(Ray({0, 0, 0}, {0, 0, 1}), turned, Vector3::zero(), {2, 2, 2});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10.0f - std::sqrt(2.0f), 1e-4f);
    // Scaled 3 times along z and its centre moved by 1 local unit: faces at 10 + 3 - 1.5 x 3.
    const Matrix4x4 stretched = Matrix4x4::TRS({0, 0, 10}, Quaternion::identity(), {1, 1, 3});
    hit = RayBox(Ray({0, 0, 0}, {0, 0, 1}), stretched, {0, 0, 1}, {1, 1, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 11.5f, 1e-4f);
}

TEST(RayGeometryTest, SphereHitsMissesAndGrazes) {
    auto hit = RaySphere(Ray({0, 0, 0}, {0, 0, 1}), {0, 0, 5}, 1.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
    EXPECT_FALSE(RaySphere(Ray({0, 1.01f, 0}, {0, 0, 1}), {0, 0, 5}, 1.0f));
    EXPECT_FALSE(RaySphere(Ray({0, 0, 6.5f}, {0, 0, 1}), {0, 0, 5}, 1.0f));
    hit = RaySphere(Ray({0, 0.6f, 0}, {0, 0, 1}), {0, 0, 5}, 1.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f - 0.8f, 1e-5f);
}

TEST(RayGeometryTest, CapsuleSideAndCaps) {
    // A hold line along z from 10 to 20 with radius 0.5.
    const Vector3 a{0, 0, 10}, b{0, 0, 20};
    // From above onto its side.
    auto side = RayCapsule(Ray({0, 5, 15}, {0, -1, 0}), a, b, 0.5f);
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->distance, 4.5f, 1e-5f);
    EXPECT_NEAR(side->normal.y, 1.0f, 1e-5f);
    // Along its axis onto the near cap.
    auto cap = RayCapsule(Ray({0, 0, 0}, {0, 0, 1}), a, b, 0.5f);
    ASSERT_TRUE(cap);
    EXPECT_NEAR(cap->distance, 9.5f, 1e-5f);
    // Past the rounded end, beside the side, and from inside.
    EXPECT_FALSE(RayCapsule(Ray({0, 5, 20.6f}, {0, -1, 0}), a, b, 0.5f));
    EXPECT_TRUE(RayCapsule(Ray({0, 5, 20.4f}, {0, -1, 0}), a, b, 0.5f));
    EXPECT_FALSE(RayCapsule(Ray({0.6f, 5, 15}, {0, -1, 0}), a, b, 0.5f));
    EXPECT_FALSE(RayCapsule(Ray({0, 0, 15}, {0, 0, 1}), a, b, 0.5f));
}

}  // namespace
