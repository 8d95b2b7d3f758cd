/*
 * Supplies the arithmetic for placing and drawing things as small value types that share no state.
 * The helpers in Mathf do the clamping and angle wrapping that the types reuse. Rotations are
 * built as quaternions, combined by multiplication and turned into matrices by Rotate or TRS,
 * which then move points and directions. Products of quaternions and of matrices apply their
 * right-hand factor first. Comparisons of the float types allow a small tolerance, while Color32
 * compares exactly. Normalising a near-zero vector gives zero, and a near-zero quaternion gives
 * identity, rather than NaN.
 */
#pragma once
// Value types for positions, rotations, colours and rectangles, and the small scalar helpers the
// game uses everywhere. Conventions: left-handed space (x right, y up, z forward), angles in
// degrees at the API, Euler angles applied z first, then x, then y. Matrices are column-major
// (m[column * 4 + row]) and act on column vectors, the form OpenGL takes without a transpose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal float, about 1.2e-38, not the gap between 1 and the next float. It serves as
// a guard against zero; as a tolerance for ordinary values it is far too small.
inline constexpr float Epsilon = std::numeric_limits<float>::min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works when a is greater than b: InverseLerp(20, 10, 15) is -5 / -10 = 0.5. An empty range
// gives 0 instead of dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Lands exactly on the target once it is within maxDelta, so repeated calls do not oscillate
// around it. A negative maxDelta moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Equal within a few float steps of the larger magnitude, so it also works for large values.
inline bool Approximately(float a, float b) {
    // For 1000 and 1000.0005 the tolerance is 0.001, so they are equal. Near zero it shrinks with
    // the values: 0 and 1e-7 differ, since the tolerance there is only 1e-13. The Epsilon term
    // makes 0 equal to 0, which the strict comparison would otherwise reject.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
// t wrapped into [0, length): Repeat(-1, 3) == 2.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// t bounced between 0 and length.
inline float PingPong(float t, float length) {
    // One full bounce is 2 * length long. PingPong(4, 3) wraps 4 into [0, 6], then gives 3 - |4 -
    // 3| = 2, on the way back down.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline float Abs(float v) { return std::fabs(v); }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float Pow(float v, float p) { return std::pow(v, p); }
inline float Sin(float v) { return std::sin(v); }
inline float Cos(float v) { return std::cos(v); }
inline float Floor(float v) { return std::floor(v); }
inline float Ceil(float v) { return std::ceil(v); }
// Halves round to the even neighbour, as the game's rounding does.
inline float Round(float v) { return std::nearbyint(v); }
// With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value must fit an int, as in the
// two conversions below.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// The floor comes before the cast because a cast alone cuts towards zero: -1.5 gives -2 here, not
// -1.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t^2 - 2t^3 has zero slope at both ends, so the motion starts and stops gently.
    // From 0 to 10 at t = 0.25 it gives 0.15625 * 10 = 1.5625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
// Shortest difference between two angles in degrees, in [-180, 180].
inline float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference -340 wraps to 20. From 10 to 350 it is 340, which the next
    // line turns into -20. Exactly 180 stays positive.
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}
// Takes the short way round but does not wrap the result: halfway from 350 to 10 comes out as 360,
// not 0.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        // Below this length the direction is mostly rounding noise, so the result is the zero
        // vector. Callers that need a unit vector must allow for that.
        return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
        Vector2 d(target.x - current.x, target.y - current.y);
        float m = d.magnitude();
        // The test for zero matters when maxDelta is negative: equal points would pass the first
        // test and then divide by zero.
        if (m <= maxDelta || m == 0.0f) return target;
        // d / m is the unit direction. From (0, 0) towards (3, 4) with maxDelta 1, the step is
        // (0.6, 0.8).
        return {current.x + d.x / m * maxDelta, current.y + d.y / m * maxDelta};
    }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    // Equal when closer than 1e-5, like the game's comparisons of positions.
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector2 o) const { return !(*this == o); }
    // There is no range check: an index other than 0 means y. The larger types treat high indices
    // as their last component in the same way.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vector2 can be passed wherever a Vector3 is expected and lands on z = 0. The
    // way back is explicit because it drops z.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr explicit operator Vector2() const { return {x, y}; }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Vector3();
    }
    void Normalize() { *this = normalized(); }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: right x up gives forward, and up x right gives
    // back.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t outside [0, 1] extrapolates along the line; Lerp clamps t and then calls this.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d(target.x - current.x, target.y - current.y, target.z - current.z);
        float m = d.magnitude();
        if (m <= maxDelta || m == 0.0f) return target;
        return {current.x + d.x / m * maxDelta, current.y + d.y / m * maxDelta, current.z + d.z / m * maxDelta};
    }
    // onNormal need not be unit length, because the dot product is divided by its squared length.
    // An onNormal of zero gives the zero vector.
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float sq = onNormal.sqrMagnitude();
        if (sq < Mathf::Epsilon) return {};
        float d = Dot(v, onNormal) / sq;
        return {onNormal.x * d, onNormal.y * d, onNormal.z * d};
    }
    // Removes the part of v along the normal. With a zero normal there is nothing to remove and v
    // comes back unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    // Unsigned angle in degrees.
    static float Angle(Vector3 from, Vector3 to) {
        // One square root of the product replaces two separate lengths. If either vector is nearly
        // zero there is no angle to measure, and the result is 0.
        float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denominator < 1e-15f) return 0.0f;
        // Rounding can push the cosine of parallel vectors just past 1, where acos would return
        // NaN; the clamp prevents that.
        return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Comparing squares spares the square root for vectors that are already short enough.
        // Limiting (3, 4, 0) to 2.5 gives (1.5, 2, 0).
        if (sq <= maxLength * maxLength) return v;
        float m = std::sqrt(sq);
        return {v.x / m * maxLength, v.y / m * maxLength, v.z / m * maxLength};
    }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Equal when the distance is below 1e-5, whatever the size of the values. Such equality is not
    // transitive, so it does not suit hashed or sorted keys.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w defaults to 0, which makes a direction that a matrix does not translate. A point needs w =
    // 1, as MultiplyPoint passes.
    constexpr Vector4(Vector3 v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr explicit operator Vector3() const { return {x, y, z}; }

    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 one() { return {1, 1, 1, 1}; }
    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
    static Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    bool operator==(Vector4 o) const {
        Vector4 d = *this - o;
        return Dot(d, d) < 1e-10f;
    }
    bool operator!=(Vector4 o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};
constexpr Vector4 operator*(float s, Vector4 v) { return v * s; }

// A rotation with the vector part in x, y, z and the scalar part in w. The default value is
// identity, not all zeros. Rotating vectors and converting to a matrix assume unit length.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // The axis may have any length above the limit of normalized(). Half the angle is used because
    // the quaternion acts twice on a vector: 90 degrees about y gives about (0, 0.7071, 0,
    // 0.7071).
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 n = axis.normalized();
        float half = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    // Rotation about z, then x, then y (so the result is Y * X * Z).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first on a vector, which yields the order z, x, y.
        return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) * AngleAxis(zDeg, Vector3::forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

    // Rotation whose forward (z) axis points along `forward` and whose up is as close to `up` as it can be.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up()) {
        Vector3 f = forward.normalized();
        // normalized() returns either a unit vector or zero, so this catches a forward too short
        // to give a direction.
        if (f.sqrMagnitude() < 1e-10f) return identity();
        // In this left-handed space up x forward points right; swapping the arguments would mirror
        // the basis.
        Vector3 r = Vector3::Cross(up, f);
        if (r.sqrMagnitude() < 1e-10f) {
            // Up is parallel to forward: pick any perpendicular right axis.
            r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::right(), f);
        }
        r = r.normalized();
        // f and r are unit vectors at right angles, so u needs no normalising. It replaces the
        // given up, which may have leaned towards forward.
        Vector3 u = Vector3::Cross(f, r);
        return FromAxes(r, u, f);
    }

    // From an orthonormal basis (the columns of a rotation matrix).
    static Quaternion FromAxes(Vector3 r, Vector3 u, Vector3 f) {
        float m00 = r.x, m01 = u.x, m02 = f.x;
        float m10 = r.y, m11 = u.y, m12 = f.y;
        float m20 = r.z, m21 = u.z, m22 = f.z;
        float trace = m00 + m11 + m22;
        Quaternion q;
        // Each branch solves for a component that is well away from zero and divides by four times
        // its size, which keeps the divisions stable. Here trace + 1 equals 4w^2, so s is 4w, and
        // m21 - m12 equals 4wx.
        if (trace > 0) {
            float s = std::sqrt(trace + 1.0f) * 2.0f;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            // With w small, the largest diagonal entry tells which of x, y and z is largest. A
            // half turn about y has the diagonal (-1, 1, -1), takes the next branch with s = 4 and
            // gets y = 1.
            float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        // Removes the rounding error of the steps above and of a basis that is slightly off.
        return q.normalized();
    }

    static Quaternion FromToRotation(Vector3 from, Vector3 to) {
        Vector3 a = from.normalized(), b = to.normalized();
        float d = Vector3::Dot(a, b);
        // Nearly equal directions need no turn. A zero vector does not stop here: its dot and
        // cross products are 0, and the last line then gives identity.
        if (d >= 1.0f - 1e-6f) return identity();
        // For opposite directions the cross product and 1 + d both vanish, so the formula below
        // has no axis left. Any axis perpendicular to a gives a valid half turn.
        if (d <= -1.0f + 1e-6f) {
            Vector3 axis = Vector3::Cross(Vector3::right(), a);
            // Crossing with right fails when a itself lies along x; up is then perpendicular to
            // it.
            if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
            return AngleAxis(180.0f, axis);
        }
        Vector3 c = Vector3::Cross(a, b);
        // The cross product carries sin(angle) and 1 + d is 1 + cos(angle), which after
        // normalising are the sine and cosine of the half angle. Right to up gives (0, 0, 1, 1)
        // before normalising, a quarter turn about z.
        return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
    }

    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    Quaternion normalized() const {
        float m = std::sqrt(Dot(*this, *this));
        return m > 1e-10f ? Quaternion(x / m, y / m, z / m, w / m) : identity();
    }
    // Equals the inverse for a unit quaternion and costs no division; Inverse also handles other
    // lengths.
    constexpr Quaternion conjugate() const { return {-x, -y, -z, w}; }
    static Quaternion Inverse(Quaternion q) {
        float n = Dot(q, q);
        // Dividing by the squared length makes q * Inverse(q) identity even when q is not unit
        // length.
        return n > 1e-20f ? Quaternion(-q.x / n, -q.y / n, -q.z / n, q.w / n) : identity();
    }
    static float Angle(Quaternion a, Quaternion b) {
        // q and -q are the same rotation, so the sign of the dot product is dropped. It is the
        // cosine of half the angle, hence the doubling below. Rotations closer than about 0.16
        // degrees report exactly 0.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
        float d = Dot(a, b);
        // Negating b keeps its rotation but puts it on the nearer side, so the blend takes the
        // shorter arc.
        if (d < 0) {
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        // For a small theta, sin(theta) nears zero and the divisions below lose precision. Over so
        // short an arc the straight blend is almost the same.
        if (d > 0.9995f) return Lerp(a, b, t);
        float theta = std::acos(d);
        float sa = std::sin((1 - t) * theta) / std::sin(theta);
        float sb = std::sin(t * theta) / std::sin(theta);
        return Quaternion(a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb)
            .normalized();
    }
    // Unlike the Lerp of the vectors, this does not clamp t, which SlerpUnclamped relies on. The
    // speed of turning is not quite constant over a wide arc.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) {
        if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
        return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
            .normalized();
    }
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
        float angle = Angle(from, to);
        // Avoids dividing by zero below and finishes exactly on the target.
        if (angle == 0.0f) return to;
        // The cap at 1 prevents overshoot. With 90 degrees to go and maxDegrees 30, t is 1/3.
        return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
    }

    // Euler angles in degrees in [0, 360), the inverse of Euler().
    Vector3 eulerAngles() const {
        // Rotation matrix elements needed for the Y * X * Z decomposition.
        float m12 = 2 * (y * z - w * x);  // row 1, column 2
        // For this order of rotations m12 is -sin(x). Rounding can carry it just outside [-1, 1],
        // where asin returns NaN.
        float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
        float ex, ey, ez;
        ex = std::asin(sx);
        // Away from the poles cos(x) is positive and scales both arguments of each atan2, so it
        // cancels. As asin stays within 90 degrees of zero, other inputs come back in an
        // equivalent form: Euler(120, 0, 0) reads as about (60, 180, 180).
        if (std::fabs(sx) < 0.9999f) {
            float m02 = 2 * (x * z + w * y);
            float m22 = 1 - 2 * (x * x + y * y);
            float m10 = 2 * (x * y + w * z);
            float m11 = 1 - 2 * (x * x + z * z);
            ey = std::atan2(m02, m22);
            ez = std::atan2(m10, m11);
        } else {
            // Gimbal lock: put the whole turn into y.
            float m20 = 2 * (x * z - w * y);
            float m00 = 1 - 2 * (y * y + z * z);
            // At x = 90 the y and z turns share one axis and only their difference remains:
            // Euler(90, 30, 10) reads back as about (90, 20, 0).
            ey = std::atan2(-m20, m00);
            ez = 0;
        }
        // Angles from asin and atan2 may be negative: -30 becomes 330.
        auto wrap = [](float rad) { return Mathf::Repeat(rad * Mathf::Rad2Deg, 360.0f); };
        Vector3 e(wrap(ex), wrap(ey), wrap(ez));
        // A tiny negative angle wraps to just under 360. Setting it to 0 keeps the result below
        // 360 and stops a still object from reading 359.99997.
        for (int i = 0; i < 3; ++i)
            if (e[i] >= 360.0f - 1e-4f) e[i] = 0.0f;
        return e;
    }

    // (a * b) * v equals a * (b * v), so b turns the vector first. The product does not commute
    // and is not normalised, so long chains of products slowly drift from unit length.
    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Vector3 operator*(Vector3 v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q(x, y, z);
        // Holds 2(q x v), which both remaining terms need. The formula is valid for unit
        // quaternions only; another length would also distort the vector.
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    // The sign counts here: q and -q compare unequal although they turn vectors alike. Angle gives
    // 0 for such a pair.
    bool operator==(Quaternion o) const { return Dot(*this, o) > 1.0f - 1e-6f; }
    bool operator!=(Quaternion o) const { return !(*this == o); }
};

// Color and Color32 convert to each other, so one has to be declared first. The constructor that
// reads the bytes is defined further down, where Color32 is complete.
struct Color32;

// Channels are plain floats and are not clamped, so sums and products may leave [0, 1]; converting
// to Color32 clamps them. Alpha defaults to opaque.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    inline constexpr Color(Color32 c);

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Not the pure (1, 1, 0), so comparing it with Color(1, 1, 0) gives false.
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }

    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Hue, saturation and value in [0, 1].
    static Color HSVToRGB(float h, float s, float v) {
        // The hue wraps, so 1.25 equals 0.25, and is stretched over six sectors. The remainder
        // below covers a wrapped value that lands on 6 exactly.
        h = Mathf::Repeat(h, 1.0f) * 6.0f;
        int i = static_cast<int>(std::floor(h)) % 6;
        float f = h - std::floor(h);
        // p is the lowest channel, q falls and t rises across the sector. With h = 0.25 and s = v
        // = 1, the sector is 1 and f is 0.5, which gives q = 0.5 and the colour (0.5, 1, 0).
        float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
            case 0:
                return {v, t, p};
            case 1:
                return {q, v, p};
            case 2:
                return {p, v, t};
            case 3:
                return {p, q, v};
            case 4:
                return {t, p, v};
            default:
                return {v, p, q};
        }
    }
    // The inverse of HSVToRGB for channels in [0, 1]; alpha is ignored. Black gets saturation 0
    // instead of a division by zero.
    static void RGBToHSV(Color c, float& h, float& s, float& v) {
        float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        float d = mx - mn;
        v = mx;
        s = mx > 0 ? d / mx : 0;
        // A grey has no hue; 0 is returned, and the divisions by d below are avoided.
        if (d <= 0) {
            h = 0;
            return;
        }
        // The largest channel selects a third of the colour circle, and the other two give the
        // offset in it. Reds that lean to blue get 6 added so the hue is not negative. For (0.5,
        // 1, 0) this is -0.5 + 2 = 1.5, and a sixth of that is 0.25.
        if (mx == c.r)
            h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.0f;
        else
            h = (c.r - c.g) / d + 4.0f;
        h /= 6.0f;
    }

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    // Each channel is compared on its own, alpha included, so two fully transparent colours with
    // different red are unequal.
    bool operator==(Color o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
               std::fabs(a - o.a) < 1e-5f;
    }
    bool operator!=(Color o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
};
constexpr Color operator*(float s, Color c) { return c * s; }

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Implicit in both directions. Going from bytes to floats and back restores the same bytes;
    // going from floats to bytes rounds to steps of 1/255.
    constexpr Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    constexpr bool operator==(const Color32&) const = default;

private:
    static constexpr std::uint8_t ToByte(float v) {
        float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        // The cast cuts off the fraction, so adding 0.5 rounds to the nearest: 0.5 becomes 127.5 +
        // 0.5 = 128. Without the clamp above, values outside [0, 1] would not fit a byte.
        return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
    }
};

constexpr Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

// An axis-aligned rectangle given by its minimum corner and size (y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    // The corners are not sorted: an xmax below xmin gives a negative width, which xMin() and
    // xMax() still read correctly.
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    // Width and height may be negative, so each edge is the smaller or larger of the two ends: x =
    // 10 with width -4 spans 6 to 10. position() returns the stored corner, which is then not the
    // minimum one.
    constexpr float xMin() const { return std::min(x, x + width); }
    constexpr float xMax() const { return std::max(x, x + width); }
    constexpr float yMin() const { return std::min(y, y + height); }
    constexpr float yMax() const { return std::max(y, y + height); }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 min() const { return {xMin(), yMin()}; }
    constexpr Vector2 max() const { return {xMax(), yMax()}; }

    // Inclusive of the minimum edges, exclusive of the maximum ones, so neighbours never both claim a point.
    constexpr bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    constexpr bool Overlaps(const Rect& o) const {
        // Strict comparisons, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
        // do not overlap.
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    // Compares the stored fields, so the same area written with a negative width is a different
    // rectangle.
    bool operator==(const Rect& o) const {
        return std::fabs(x - o.x) < 1e-5f && std::fabs(y - o.y) < 1e-5f && std::fabs(width - o.width) < 1e-5f &&
               std::fabs(height - o.height) < 1e-5f;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct Matrix4x4 {
    // A default matrix is all zeros, not identity; code that fills in only some entries relies on
    // this.
    float m[16] = {0};  // column-major: m[column * 4 + row]

    // Takes the row first although columns are contiguous in memory: at(0, 3) is m[12]. Both
    // indices must be 0 to 3, as nothing checks them.
    constexpr float& at(int row, int column) { return m[column * 4 + row]; }
    constexpr float at(int row, int column) const { return m[column * 4 + row]; }

    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
    static constexpr Matrix4x4 zero() { return {}; }

    static Matrix4x4 Translate(Vector3 t) {
        Matrix4x4 r = identity();
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Matrix4x4 Scale(Vector3 s) {
        Matrix4x4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        r.at(3, 3) = 1.0f;
        return r;
    }
    // q must be unit length. The columns are the images of right, up and forward, the same layout
    // FromAxes reads back.
    static Matrix4x4 Rotate(Quaternion q) {
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Matrix4x4 r = identity();
        r.at(0, 0) = 1 - 2 * (yy + zz);
        r.at(0, 1) = 2 * (xy - wz);
        r.at(0, 2) = 2 * (xz + wy);
        r.at(1, 0) = 2 * (xy + wz);
        r.at(1, 1) = 1 - 2 * (xx + zz);
        r.at(1, 2) = 2 * (yz - wx);
        r.at(2, 0) = 2 * (xz - wy);
        r.at(2, 1) = 2 * (yz + wx);
        r.at(2, 2) = 1 - 2 * (xx + yy);
        return r;
    }
    // Scale first, then rotate, then translate.
    static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        Matrix4x4 r = Rotate(q);
        // Scaling the columns of the rotation equals Rotate * Scale, so the full product is
        // reached without multiplying matrices. With scale 2, a quarter turn about y and
        // translation (0, 0, 5), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (0,
        // 0, 3).
        for (int row = 0; row < 3; ++row) {
            r.at(row, 0) *= s.x;
            r.at(row, 1) *= s.y;
            r.at(row, 2) *= s.z;
        }
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    // OpenGL clip space (z in [-1, 1]) for a camera looking down -z in view space; `fovY` in degrees.
    static Matrix4x4 Perspective(float fovY, float aspect, float zNear, float zFar) {
        // The cotangent of half the field of view; 90 degrees gives 1. The aspect is width over
        // height and must not be zero, and zNear and zFar must be positive and different.
        float f = 1.0f / std::tan(fovY * Mathf::Deg2Rad * 0.5f);
        Matrix4x4 r;
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        // These two entries send z = -zNear to -1 and z = -zFar to 1 after the division by w.
        r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
        r.at(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
        // Makes w equal to -z, the distance in front of the camera, so the later division shrinks
        // far things. at(3, 3) has to stay 0 for this.
        r.at(3, 2) = -1.0f;
        return r;
    }
    // Maps the box linearly onto [-1, 1] on each axis, with w left at 1. With left 0 and right
    // 800, x = 0 gives -1 and x = 800 gives 1. Opposite sides must differ, or the divisions fail.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4x4 r = identity();
        r.at(0, 0) = 2.0f / (right - left);
        r.at(1, 1) = 2.0f / (top - bottom);
        r.at(2, 2) = -2.0f / (zFar - zNear);
        r.at(0, 3) = -(right + left) / (right - left);
        r.at(1, 3) = -(top + bottom) / (top - bottom);
        r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }

    // The matrix on the right acts first: (a * b) * v equals a * (b * v). The sums go into a
    // separate matrix, so m = m * o works.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, c);
                r.at(row, c) = sum;
            }
        return r;
    }
    Vector4 operator*(Vector4 v) const {
        Vector4 r;
        for (int row = 0; row < 4; ++row)
            r[row] = at(row, 0) * v.x + at(row, 1) * v.y + at(row, 2) * v.z + at(row, 3) * v.w;
        return r;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        Vector4 r = *this * Vector4(p, 1.0f);
        // Divides by w for projection matrices. The division is skipped when w is 1, the case of
        // plain transforms, and when w is 0, where there is no finite point.
        return r.w != 0.0f && r.w != 1.0f ? Vector3(r.x / r.w, r.y / r.w, r.z / r.w) : Vector3(r.x, r.y, r.z);
    }
    // Ignores the bottom row, which saves the division. It equals MultiplyPoint only when that row
    // is (0, 0, 0, 1), as TRS produces; do not use it with Perspective.
    Vector3 MultiplyPoint3x4(Vector3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    // Leaves translation out, for directions and offsets; scale still changes their length.
    // Surface normals under uneven scale need the inverse transpose instead.
    Vector3 MultiplyVector(Vector3 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }
    // For a pure rotation this is also the inverse, and much cheaper than the general one.
    Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c) r.at(c, row) = at(row, c);
        return r;
    }
    // General inverse by cofactors; a singular matrix gives the zero matrix.
    Matrix4x4 inverse() const {
        const float* a = m;
        float inv[16];
        // inv collects the signed 3x3 minors already in transposed order, so only the division by
        // the determinant remains. The same formulas serve row-major and column-major storage,
        // since transposing and inverting can be done in either order.
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // Expands along the first column, reusing its four cofactors. For Scale(2, 2, 2), inv[0]
        // is 4 and the determinant 8, so the first entry of the inverse is 0.5.
        float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        Matrix4x4 r;
        // r is still all zeros here. The limit is absolute, and the determinant falls with the
        // cube of a uniform scale: 0.001 gives 1e-9 and still inverts.
        if (std::fabs(det) < 1e-30f) return r;
        float invDet = 1.0f / det;
        for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
        return r;
    }
    // Reads the translation column, which for a matrix made by TRS is where the local origin ends
    // up.
    Vector3 GetPosition() const { return {at(0, 3), at(1, 3), at(2, 3)}; }
};

}  // namespace engine
