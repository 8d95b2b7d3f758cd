/*
 * Builds the stages' geometry and sky images from formulas and small tables. Meshes are put
 * together from boxes and quads in a MeshBuilder; both frames go through one bar routine, while
 * the beam ray and the sky quad are built on the first call and handed out again afterwards. A sky
 * is computed pixel by pixel: a vertical gradient, then layered noise as haze, then the nebula or
 * the sun. The stars come last, because they add to finished pixels. Noise and stars use fixed
 * seeds, so a given sky comes out the same each time.
 */
#include "gameplay/stages/StageMeshes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/MeshBuilder.h"

using namespace engine;

namespace InGame::Game::Stages::StageMeshes {
namespace {

// A bar from a to b in the xy plane, `inward` pointing to the inside of its frame: the body lies
// inside the edge, the inner lip along its inner side and the outer lip on the edge itself.
void FrameBar(MeshBuilder& b, Vector2 from, Vector2 to, Vector2 inward, float bar) {
    // Box takes half extents, so the body centred at bar / 2 reaches from the edge to `bar` inside
    // it. The lips are 1.3 times as deep and stand out on both faces: with bar 0.06 the body goes
    // 0.048 either way, the lips 0.0624.
    const float depth = bar * 0.8f, lip = bar * 0.2f;
    const Vector2 d(to.x - from.x, to.y - from.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const Quaternion turn = Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * Mathf::Rad2Deg);
    auto at = [&](float in) {
        return Vector3((from.x + to.x) * 0.5f + inward.x * in, (from.y + to.y) * 0.5f + inward.y * in, 0);
    };
    b.Box(0, at(bar * 0.5f), Vector3(length * 0.5f, bar * 0.5f, depth), turn);
    // Shortened by `bar` at both ends to stop at the inner corners of a square frame: a side of
    // length 2 with bar 0.06 gives a half length of 0.94.
    b.Box(1, at(bar), Vector3(length * 0.5f - bar, lip, depth * 1.3f), turn);
    b.Box(2, at(0), Vector3(length * 0.5f, lip, depth * 1.3f), turn);
}

// Value noise on a lattice, smooth between its points.
float Hash(int x, int y, int seed) {
    // The casts come before the products because unsigned arithmetic wraps, where signed overflow
    // would be undefined; negative lattice points work too. The low 16 bits over 65535 give a
    // value from 0 to 1, both included.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float Noise(float x, float y, int seed) {
    // floor, not a plain cast, keeps the fraction from 0 to 1 for negative coordinates: -0.25
    // gives cell -1 and fraction 0.75.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // These weights have zero slope at 0 and 1, so neighbouring cells join without a crease: a
    // fraction of 0.25 becomes 0.15625, while 0.5 stays 0.5.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
                d = Hash(ix + 1, iy + 1, seed);
    return Mathf::LerpUnclamped(Mathf::LerpUnclamped(a, b, sx), Mathf::LerpUnclamped(c, d, sx), sy);
}

// Five layers of Noise, each about twice as fine and half as strong as the one before, with a seed
// of its own. The amplitudes add up to 0.96875, so the result stays below 1; the cloud levels in
// SkyPicture are cut from that range.
float Clouds(float x, float y, int seed) {
    float sum = 0, amplitude = 0.5f;
    for (int octave = 0; octave < 5; ++octave) {
        sum += Noise(x, y, seed + octave) * amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum;
}

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

Color Add(Color a, Color b) { return Color(a.r + b.r, a.g + b.g, a.b + b.b, 1); }

// The sky above and below the horizon (v = 0.5 is the camera's height).
Color Gradient(float v, Color below, Color horizon, Color top, float haze) {
    // Just under the horizon the colour starts at 60 % of the horizon's, which leaves a visible
    // line at v = 0.5, and it reaches `below` a sixth of the height further down, at v = 0.333.
    if (v < 0.5f) return Mix(horizon * 0.6f, below, std::min(1.0f, (0.5f - v) * 6));
    const float up = (v - 0.5f) * 2;
    // A larger haze reaches the top colour sooner: at v = 0.75 the mix is about 0.66 for haze 0
    // and 0.91 for haze 0.7. The min keeps it from passing 1.
    return Mix(horizon, top, std::pow(std::min(up * (1 + haze), 1.0f), 0.6f));
}

}  // namespace

MeshPtr SquareFrame(Quaternion turn, float bar) {
    MeshBuilder b("SquareFrame", 3);
    FrameBar(b, {-1, 1}, {1, 1}, {0, -1}, bar);
    FrameBar(b, {1, -1}, {-1, -1}, {0, 1}, bar);
    FrameBar(b, {-1, -1}, {-1, 1}, {1, 0}, bar);
    FrameBar(b, {1, 1}, {1, -1}, {-1, 0}, bar);
    return b.TurnAll(turn).Finish();
}

MeshPtr TriangleFrame(Quaternion turn, float bar) {
    MeshBuilder b("TriangleFrame", 3);
    Vector2 p[3];
    for (int i = 0; i < 3; ++i) {
        const float a = (90.0f + 120.0f * static_cast<float>(i)) * Mathf::Deg2Rad;
        p[i] = Vector2(std::cos(a), std::sin(a));
    }
    for (int i = 0; i < 3; ++i) {
        const Vector2 from = p[i], to = p[(i + 1) % 3];
        // The triangle is centred on the origin, so the way from a side's midpoint to the origin
        // is its inward normal. The midpoints lie 0.5 from the origin, so n is never zero.
        const Vector2 mid((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
        const float n = std::sqrt(mid.x * mid.x + mid.y * mid.y);
        FrameBar(b, from, to, Vector2(-mid.x / n, -mid.y / n), bar);
    }
    return b.TurnAll(turn).Finish();
}

MeshPtr BeamRay() {
    static const MeshPtr mesh = [] {
        MeshBuilder b("BeamRay", 1);
        const Color foot(1, 1, 1, 1), tip(1, 1, 1, 0);
        const float f = 0.04f, t = 0.5f;
        b.Quad(0, {-f, 0, 0}, {-t, 1, 0}, {t, 1, 0}, {f, 0, 0}, foot, tip, tip, foot);
        b.Quad(0, {0, 0, -f}, {0, 1, -t}, {0, 1, t}, {0, 0, f}, foot, tip, tip, foot);
        return b.Finish();
    }();
    return mesh;
}

MeshPtr SkyPlane() {
    static const MeshPtr mesh = [] {
        MeshBuilder b("SkyPlane", 1);
        b.Quad(0, {-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {5, -5, 0});
        return b.Finish();
    }();
    return mesh;
}

MeshPtr GradientBar(float width) {
    MeshBuilder b("GradientBar", 1);
    b.GradientBox(0, Vector3::zero(), Vector3(width * 0.5f, 0.5f, width * 0.5f), Color(0.1f, 0.1f, 0.1f, 1),
                  Color::white());
    return b.Finish();
}

MeshPtr FloorGrid(int columns, int rows, float spacing, float width) {
    MeshBuilder b("FloorGrid", 1);
    const float half = width * 0.5f;
    const float left = -spacing * static_cast<float>(columns - 1) * 0.5f;
    // With a single row the columns still get one spacing of length instead of shrinking to
    // nothing; 40 rows at 5.5 give 214.5.
    const float length = spacing * static_cast<float>(std::max(rows - 1, 1));
    for (int c = 0; c < columns; ++c) {
        const float x = left + spacing * static_cast<float>(c);
        b.Quad(0, {x - half, 0, 0}, {x - half, 0, length}, {x + half, 0, length}, {x + half, 0, 0});
    }
    for (int r = 0; r < rows; ++r) {
        const float z = spacing * static_cast<float>(r);
        b.Quad(0, {left, 0, z - half}, {left, 0, z + half}, {-left, 0, z + half}, {-left, 0, z - half});
    }
    return b.Finish();
}

std::shared_ptr<Texture> SkyPicture(Sky sky) {
    constexpr int kSize = 512;
    // Each sky's gradient (below the horizon, at it, at the top, how fast it turns) and the haze of
    // clouds over it (colour, lattice scale across and up, seed, the cloud level below which nothing
    // shows, the lowest height it shows at), in the order of Sky.
    struct Sweep {
        Color below, horizon, top;
        float haze;
    };
    struct Haze {
        Color colour;
        float scaleU, scaleV;
        int seed;
        float level, lowest;
    };
    static const Sweep sweeps[] = {
        {{0.02f, 0.0f, 0.04f}, {0.32f, 0.06f, 0.30f}, {0.02f, 0.01f, 0.07f}, 0.4f},
        {{0.0f, 0.0f, 0.02f}, {0.05f, 0.04f, 0.14f}, {0.0f, 0.0f, 0.03f}, 0.0f},
        {{0.04f, 0.0f, 0.08f}, {0.55f, 0.12f, 0.38f}, {0.03f, 0.02f, 0.14f}, 0.7f},
        {{0.03f, 0.0f, 0.01f}, {0.40f, 0.05f, 0.06f}, {0.01f, 0.02f, 0.10f}, 0.25f},
        {{0.0f, 0.02f, 0.03f}, {0.05f, 0.3f, 0.36f}, {0.0f, 0.02f, 0.07f}, 0.5f},
    };
    // A lowest height of 1 turns the haze off, as in the second and third rows: the topmost pixel
    // centre lies at 511.5 / 512, just short of 1.
    static const Haze hazes[] = {
        {{0.12f, 0.02f, 0.10f}, 6, 18, 3, 0.45f, 0.5f},
        {{}, 1, 1, 0, 1, 1},
        {{}, 1, 1, 0, 1, 1},
        {{0.06f, 0.12f, 0.40f}, 5, 8, 41, 0.42f, 0.55f},
        {{0.02f, 0.08f, 0.10f}, 4, 10, 57, 0.4f, 0.0f},
    };
    // The enum value is the row number, so a new Sky needs a row at the same position in both
    // tables.
    const Sweep& sweep = sweeps[static_cast<int>(sky)];
    const Haze& haze = hazes[static_cast<int>(sky)];
    std::vector<Color32> pixels(static_cast<std::size_t>(kSize * kSize));
    RandomSource stars(static_cast<std::uint32_t>(sky) * 7919u + 17u);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize, v = (static_cast<float>(y) + 0.5f) / kSize;
            Color c = Gradient(v, sweep.below, sweep.horizon, sweep.top, sweep.haze);
            if (v > haze.lowest) {
                const float cloud = Clouds(u * haze.scaleU, v * haze.scaleV, haze.seed);
                c = Add(c, haze.colour * std::max(0.0f, cloud - haze.level));
            }
            if (sky == Sky::Nebula) {
                const float cloud = std::max(0.0f, Clouds(u * 3.5f, v * 3.5f, 11) - 0.38f) * 1.6f;
                const float tint = Clouds(u * 2 + 5, v * 2, 23);
                c = Add(c, Mix(Color(0.35f, 0.05f, 0.45f), Color(0.05f, 0.25f, 0.55f), tint) * cloud);
            } else if (sky == Sky::Sunset) {
                // The sun: a disc above the horizon, banded in its lower half, kept below the glow
                // threshold so that the beats flying past it stay the brightest things.
                const float dx = u - 0.5f, dy = v - 0.62f, r = std::sqrt(dx * dx + dy * dy);
                if (r < 0.17f && v > 0.5f) {
                    const float t = Mathf::Clamp01((v - 0.45f) / 0.34f);
                    // The bands repeat every 3 / 90 = 0.033 of the height below the centre. The
                    // gap takes 0.9 of each 3 at the centre and widens downwards until, at about v
                    // = 0.5325 and below, it fills the band and no sun is drawn.
                    const bool gap = v < 0.62f && std::fmod((0.62f - v) * 90.0f, 3.0f) < 0.9f + (0.62f - v) * 24;
                    if (!gap) c = Mix(Color(0.55f, 0.06f, 0.32f), Color(0.62f, 0.38f, 0.16f), t);
                }
            }
            pixels[static_cast<std::size_t>(y * kSize + x)] = Color32(c);
        }
    // Stars above the horizon, fewer near it; the nebula has many.
    const int count = sky == Sky::Nebula ? 900 : sky == Sky::Sunset ? 0 : 260;
    for (int i = 0; i < count; ++i) {
        const int x = stars.Range(0, kSize), y = stars.Range(kSize / 2 + 8, kSize);
        // The fade is 0 up to a height of 0.52, so stars in the lowest rows of the range add
        // nothing, and it reaches 1 at 0.77.
        const float fade = Mathf::Clamp01((static_cast<float>(y) / kSize - 0.52f) * 4);
        const float bright = stars.Range(0.25f, 1.0f) * fade;
        Color32& p = pixels[static_cast<std::size_t>(y * kSize + x)];
        const Color star = Add(Color(p), Color(bright, bright, bright * 1.1f));
        p = Color32(star);
    }
    auto texture = std::make_shared<Texture>(kSize, kSize);
    texture->SetPixels(std::move(pixels));
    texture->Apply();
    return texture;
}

}  // namespace InGame::Game::Stages::StageMeshes
