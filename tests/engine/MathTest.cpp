/*
 * Checks the math types against values worked out by hand or by a second route, such as composing
 * a rotation from its parts or undoing a matrix with its inverse. The tests share no state. Where
 * rounding is expected they compare within a tolerance, and rotations are mostly compared by their
 * effect, not by their stored numbers.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component by itself.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, ScalarHelpers) {
    // The table holds the edge cases. Equal ends give InverseLerp 0 instead of a division by zero.
    // Repeat stays positive: -1 in a length of 3 is 2. PingPong(5, 2) has a period of 4, so 5
    // counts as 1. Round takes halves to the even neighbour.
    struct Case {
        float got, want;
    } cases[] = {
        {Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f},
        {Mathf::Clamp01(-2.0f), 0.0f},
        {Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f},
        {Mathf::Lerp(2.0f, 4.0f, 7.0f), 4.0f},
        {Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f},
        {Mathf::InverseLerp(2.0f, 2.0f, 3.0f), 0.0f},
        {Mathf::MoveTowards(1.0f, 5.0f, 1.5f), 2.5f},
        {Mathf::MoveTowards(1.0f, 1.2f, 1.5f), 1.2f},
        {Mathf::MoveTowards(1.0f, -5.0f, 0.5f), 0.5f},
        {Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {Mathf::Repeat(7.5f, 3.0f), 1.5f},
        {Mathf::PingPong(3.0f, 2.0f), 1.0f},
        {Mathf::PingPong(5.0f, 2.0f), 1.0f},
        {Mathf::DeltaAngle(350.0f, 10.0f), 20.0f},
        {Mathf::Round(2.5f), 2.0f},
        {Mathf::Round(3.5f), 4.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.got, c.want);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    // The tolerance grows with the values: near 100000 neighbouring floats are already about 0.008
    // apart.
    EXPECT_TRUE(Mathf::Approximately(100000.0f, 100000.01f));
}

TEST(Math, RotationsFollowTheLeftHandedConvention) {
    // Turning right about up takes forward to right; Euler order is z, x, then y.
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
    // A positive turn about x tips forward downwards.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    Quaternion yxz = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts first.
    Quaternion composed = Quaternion::Euler(0, 40, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 50);
    EXPECT_TRUE(yxz == composed);
}

TEST(Math, EulerAnglesRoundTrip) {
    Vector3 cases[] = {{0, 0, 0}, {30, 40, 50}, {10, 200, 300}, {350, 5, 0}, {0, 90, 0}};
    for (Vector3 e : cases) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        // Compares rotations, since several angle triples describe the same one: 200 degrees is
        // also -160.
        EXPECT_TRUE(Quaternion::Euler(back) == Quaternion::Euler(e)) << e.x << " " << e.y << " " << e.z;
    }
    ExpectNear(Quaternion::Euler(30, 40, 50).eulerAngles(), {30, 40, 50}, 1e-3f);
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
    Vector3 dir = Vector3(1, 2, 3).normalized();
    Quaternion q = Quaternion::LookRotation(dir);
    ExpectNear(q * Vector3::forward(), dir);
    // The right axis stays level, so the rotation has no roll.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0.0f, 1e-5f);
    // Looking straight up still gives a valid rotation.
    ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
    ExpectNear(Quaternion::FromToRotation(Vector3::right(), Vector3::forward()) * Vector3::right(), Vector3::forward());
}

TEST(Math, MatrixTrsInverseAndPerspective) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p(0.5f, -1.0f, 2.0f);
    // Scale first, then rotation, then the offset; any other order gives another point.
    Vector3 expected = Quaternion::Euler(10, 20, 30) * Vector3::Scale(p, {2, 3, 4}) + Vector3(1, 2, 3);
    ExpectNear(m.MultiplyPoint3x4(p), expected);
    ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    Matrix4x4 id = m * m.inverse();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], Matrix4x4::identity().m[i], 1e-4f);

    Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000.0f);
    // The view looks along -z. After the perspective divide the near plane lies at -1 and the far
    // plane at 1.
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -0.3f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -1000.0f}).z, 1.0f, 1e-3f);
}

TEST(Math, ColorAndRect) {
    Color32 c32(Color(1.0f, 0.5f, 0.0f, 1.0f));
    // 0.5 x 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(c32, Color32(255, 128, 0, 255));
    EXPECT_TRUE(Color(Color32(255, 0, 51, 255)) == Color(1, 0, 0.2f, 1));
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1));
    float h, s, v;
    Color::RGBToHSV(Color::HSVToRGB(0.3f, 0.6f, 0.8f), h, s, v);
    EXPECT_NEAR(h, 0.3f, 1e-5f);
    EXPECT_NEAR(s, 0.6f, 1e-5f);
    EXPECT_NEAR(v, 0.8f, 1e-5f);

    Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.Contains({10, 20}));
    // x spans 10 up to 10 + 30 = 40 and the upper edge is outside, while the lower edge above is
    // inside.
    EXPECT_FALSE(r.Contains({40, 30}));
    EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
    // Sharing an edge is not an overlap.
    EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));
    EXPECT_TRUE(r.center() == Vector2(25, 40));
}

}  // namespace
