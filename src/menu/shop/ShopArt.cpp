/*
 * Supplies the shop's sprites, either read from the assets folder or painted pixel by pixel.
 * Picture checks a mutex-guarded cache, tries the file, then picks a painter from the folder in
 * the name and a look from the lower-cased file stem. A painter walks a Canvas, measures the
 * distance from a pixel's centre to its shapes, turns that into soft coverage with Smooth, and
 * lays down paint with Over and light with Add. The order of those calls is the layering, so later
 * paint covers earlier paint. ToSprite ends the work by converting the canvas to a texture.
 */
#include "menu/shop/ShopArt.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/render/ShapeSprites.h"

using engine::Color;
using engine::Color32;
using engine::Sprite;
using engine::Texture;

namespace InGame::Shop::Art {

namespace {

constexpr float kPi = 3.14159265f;

float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// Floor, not truncation, keeps the result in [0, 1) for negative input as well: -0.25 gives 0.75,
// so patterns run on unbroken across zero.
float Fract(float x) { return x - std::floor(x); }
// A steady pseudo-random number in [0, 1) for a lattice point.
float Hash(int x, int y) {
    // The arithmetic is unsigned because the products overflow on purpose: unsigned values wrap,
    // while signed overflow would be undefined.
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits, as many as a float holds exactly, so the largest value stays just below 1
    // instead of rounding up to it.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000);
}
// t is not clamped, so a value outside 0 to 1 runs past the end colours; callers that need a hard
// stop clamp it first.
Color Mix(Color a, Color b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
Color Rgb(unsigned hex) {
    return Color(((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f);
}

// A canvas of premultiplied colour, y up.
class Canvas {
public:
    // The canvas starts fully transparent. The width is widened to size_t before the
    // multiplication, so the product is not computed in int.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, Color(0, 0, 0, 0)) {}
    int w() const { return w_; }
    int h() const { return h_; }

    // Paints `c` with coverage `alpha` over what is there.
    void Over(int x, int y, Color c, float alpha) {
        // The colour comes in straight, not premultiplied, and its own alpha scales the coverage.
        alpha = std::clamp(alpha * c.a, 0.0f, 1.0f);
        if (alpha <= 0) return;
        Color& d = px_[Index(x, y)];
        // White at coverage 0.5 on an empty pixel stores 0.5 in all four channels; ToSprite later
        // divides by the alpha and gets pure white at half opacity back.
        d = Color(c.r * alpha + d.r * (1 - alpha), c.g * alpha + d.g * (1 - alpha), c.b * alpha + d.b * (1 - alpha),
                  alpha + d.a * (1 - alpha));
    }
    // Light added on top (glows).
    void Add(int x, int y, Color c, float amount) {
        // Callers may pass a falloff that goes below zero, as the trail's sparkles do; without
        // this test it would darken the pixel.
        if (amount <= 0) return;
        Color& d = px_[Index(x, y)];
        d.r = std::min(1.0f, d.r + c.r * amount);
        d.g = std::min(1.0f, d.g + c.g * amount);
        d.b = std::min(1.0f, d.b + c.b * amount);
        // Light also raises the alpha, or a glow on an empty pixel would stay invisible. It rises
        // by 0.85 of the amount, so colour can exceed alpha: white at 0.5 stores 0.5 over 0.425, a
        // ratio of about 1.18 that ToSprite caps at 1.
        d.a = std::min(1.0f, std::max({d.a, d.a + amount * 0.85f}));
    }
    // Hands the callback the integer pixel for writing and its centre, half a pixel further on,
    // for measuring, so that shapes are sampled symmetrically.
    void Each(const std::function<void(int, int, float, float)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) f(x, y, x + 0.5f, y + 0.5f);
    }

    // Undoes the premultiplication before storing 8-bit colour. The canvas is left unchanged.
    std::shared_ptr<Sprite> ToSprite(const std::string& name) const {
        auto texture = std::make_shared<Texture>(w_, h_);
        std::vector<Color32> pixels(px_.size());
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Color& p = px_[i];
            float a = std::clamp(p.a, 0.0f, 1.0f);
            // An untouched pixel has alpha 0 and must skip the division, which would give NaN.
            Color straight = a > 0 ? Color(p.r / a, p.g / a, p.b / a, a) : Color(0, 0, 0, 0);
            pixels[i] =
                Color32(Color(std::min(straight.r, 1.0f), std::min(straight.g, 1.0f), std::min(straight.b, 1.0f), a));
        }
        texture->SetPixels(std::move(pixels));
        texture->Apply();
        auto sprite = Sprite::Create(texture);
        sprite->name = name;
        return sprite;
    }

private:
    // There is no bounds check: x and y must lie on the canvas, as the ones handed out by Each do.
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }
    int w_, h_;
    std::vector<Color> px_;
};

// Distance from p to the segment a-b, and how far along it (0 at a, 1 at b) p lies.
float Segment(float px, float py, float ax, float ay, float bx, float by, float* along) {
    // The two ends must differ, because the squared length is the divisor below.
    float dx = bx - ax, dy = by - ay;
    // Clamping the projection to the segment measures points beyond an end from that end, which
    // gives blades and hilts their round caps.
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    // Callers that need the distance alone pass null.
    if (along) *along = t;
    return std::hypot(px - (ax + dx * t), py - (ay + dy * t));
}

// --- sabers

struct SaberLook {
    std::function<Color(float t)> blade;  // colour along the blade, 0 at the hilt
    // These defaults are the plain look; a branch of LookOfSaber overrides just what differs. The
    // blade function has no default, so each branch must set it: calling an empty std::function
    // throws.
    Color hilt = Rgb(0x8A93B0);
    Color ring = Rgb(0x3DA5FF);
    float width = 1;  // blade thickness factor
    // Scales the radius of the glow, not its brightness.
    float glow = 1;
    bool darkCore = false;
    // Number of light and dark pairs along the blade; 0 leaves it smooth.
    int facets = 0;
};

// Keys are compared in lower case, which KeyOf provides. An unknown key gets the plain blue saber
// instead of an error.
SaberLook LookOfSaber(const std::string& key) {
    SaberLook look;
    // The inner lambda captures the colour by value, since the parameter is gone by the time the
    // blade is painted.
    auto flat = [](Color c) { return [c](float) { return c; }; };
    if (key == "neon") {
        look.blade = flat(Rgb(0xFF3DD8));
        look.hilt = Rgb(0x2A2E3F);
        look.ring = Rgb(0xFF3DD8);
        look.width = 0.7f;
        look.glow = 1.3f;
    } else if (key == "crystal") {
        look.blade = [](float t) { return Mix(Rgb(0x9FE7FF), Rgb(0xE8F8FF), t); };
        look.hilt = Rgb(0xC9D2E8);
        look.ring = Rgb(0x9FE7FF);
        look.width = 1.25f;
        look.facets = 7;
    } else if (key == "ember") {
        look.blade = [](float t) { return Mix(Rgb(0xFF3B1F), Rgb(0xFFC53D), t); };
        look.hilt = Rgb(0x9C6B3F);
        look.ring = Rgb(0xFF7A2F);
        look.glow = 1.3f;
    } else if (key == "frost") {
        look.blade = [](float t) { return Mix(Rgb(0x5FD4FF), Rgb(0xFFFFFF), t * 0.7f); };
        look.hilt = Rgb(0xE3EAF7);
        look.ring = Rgb(0x5FD4FF);
        look.width = 1.1f;
    } else if (key == "void") {
        look.blade = flat(Rgb(0x9B5CFF));
        look.hilt = Rgb(0x1C1830);
        look.ring = Rgb(0x9B5CFF);
        look.darkCore = true;
        look.glow = 1.25f;
    } else if (key == "aurora") {
        look.blade = [](float t) {
            // Two blends joined at the middle: t = 0.25 is halfway through the first, and at t =
            // 0.5 the second starts on the colour where the first ends, so no seam shows.
            return t < 0.5f ? Mix(Rgb(0x41E08A), Rgb(0x3DE0FF), t * 2) : Mix(Rgb(0x3DE0FF), Rgb(0xB65CFF), t * 2 - 1);
        };
        look.hilt = Rgb(0x6E7896);
        look.ring = Rgb(0x41E08A);
        look.glow = 1.2f;
    } else {
        look.blade = flat(Rgb(0x3DA5FF));
    }
    return look;
}

// Layers run from back to front: glow, blade body, bright or dark core, then the hilt, which hides
// the blade's rounded start because both meet at (88, 88).
std::shared_ptr<Sprite> PaintSaber(const std::string& key, const std::string& name) {
    constexpr int kSize = 256;
    Canvas canvas(kSize, kSize);
    SaberLook look = LookOfSaber(key);
    // Hilt at the lower left, blade to the upper right.
    const float hx0 = 50, hy0 = 50, bx0 = 88, by0 = 88, bx1 = 196, by1 = 196;
    // Radii in pixels: a width factor of 1.25 makes the blade radius 11.25, while the hilt stays
    // at 12.
    const float bladeR = 9 * look.width, hiltR = 12;
    canvas.Each([&](int x, int y, float px, float py) {
        float t = 0;
        float d = Segment(px, py, bx0, by0, bx1, by1, &t);
        Color blade = look.blade(t);
        // The glow around the blade.
        float glowR = 26 * look.glow;
        // A Gaussian falloff: 0.55 on the blade's axis and about 0.2 at a distance of glowR.
        canvas.Add(x, y, blade, 0.55f * std::exp(-(d * d) / (glowR * glowR)));
        float body = Smooth(bladeR + 1.2f, bladeR - 1.2f, d);
        if (body > 0) {
            Color c = blade;
            // The comparison acts as 0 or 1, so a band is either lightened by 0.35 or left alone.
            // With 7 facets on the axis, t = 0.05 gives 0.35 and is lightened, t = 0.1 gives 0.7
            // and is not. The px - py term slants the bands.
            if (look.facets) c = Mix(c, Color::white(), 0.35f * (Fract(t * look.facets + (px - py) / 40) < 0.5f));
            canvas.Over(x, y, c, body);
            float coreR = bladeR * 0.45f;
            float core = Smooth(coreR + 1, coreR - 1, d);
            canvas.Over(x, y, look.darkCore ? Rgb(0x120A24) : Color::white(), core * (look.darkCore ? 0.9f : 0.85f));
        }
        // The hilt: a shaded cylinder with two rings and an emitter at the blade's end.
        float ht = 0;
        float hd = Segment(px, py, hx0, hy0, bx0, by0, &ht);
        float hilt = Smooth(hiltR + 1, hiltR - 1, hd);
        if (hilt > 0) {
            // Across the hilt: -1 to 1, lit from the upper left.
            float across = ((px - hx0) * -0.7071f + (py - hy0) * 0.7071f) / hiltR;
            // The shade peaks at 1 where across is 0.35 and drops to about 0.32 at -1 and 0.79 at
            // 1, which makes the flat strip look round.
            float shade = 0.55f + 0.45f * std::cos((across - 0.35f) * kPi * 0.5f);
            Color c = Color(look.hilt.r * shade, look.hilt.g * shade, look.hilt.b * shade);
            // ht runs from 0 at the pommel to 1 at the blade. Each ring covers 0.12 of the hilt's
            // length of about 54 pixels, roughly 6 pixels.
            bool ring = std::abs(ht - 0.3f) < 0.06f || std::abs(ht - 0.62f) < 0.06f;
            if (ring) c = Mix(c, look.ring, 0.85f);
            if (ht > 0.9f) c = Mix(c, Rgb(0x20263A), 0.8f);
            canvas.Over(x, y, c, hilt);
        }
    });
    return canvas.ToSprite(name);
}

// --- trails

std::shared_ptr<Sprite> PaintTrail(const std::string& key, const std::string& name) {
    // Paints the streak first, then sparkles, then the head, so the disc covers the blunt end of
    // the streak.
    constexpr int kW = 320, kH = 200;
    Canvas canvas(kW, kH);
    // An arc swept from the left towards its head at the upper right.
    const float cx = 150, cy = -40, radius = 200;
    // The sweep runs clockwise, from the larger angle to the smaller. The progress s still rises
    // from 0 to 1 because both differences are negative: at 1.675 it is -0.875 / -1.75 = 0.5.
    const float a0 = 2.55f, a1 = 0.8f;
    Color inner = Rgb(0xE8F4FF), outer = Rgb(0x3DA5FF);
    // Any key other than these two keeps the blue colours.
    if (key == "comet") outer = Rgb(0xB65CFF), inner = Rgb(0xFFE9FF);
    if (key == "spark") outer = Rgb(0xFF8A2F), inner = Rgb(0xFFE08A);
    const float headX = cx + radius * std::cos(a1), headY = cy + radius * std::sin(a1);
    canvas.Each([&](int x, int y, float px, float py) {
        // The arc's centre lies below the canvas, so py - cy stays positive and the angle stays
        // between 0 and pi, away from the jump of atan2.
        float angle = std::atan2(py - cy, px - cx);
        float s = (angle - a0) / (a1 - a0);
        float r = std::hypot(px - cx, py - cy);
        // Past either end the distance is to that end, so the glow closes round it.
        float sc = std::clamp(s, 0.0f, 1.0f);
        float ea = a0 + (a1 - a0) * sc;
        // Exact comparison is right here: clamp returns s unchanged when it is within range, so
        // inequality means the pixel lies past an end.
        float d = s == sc ? std::abs(r - radius)
                          : std::hypot(px - (cx + radius * std::cos(ea)), py - (cy + radius * std::sin(ea)));
        {
            // Width grows from 4 to 34 pixels towards the head. The constant 4 also keeps the
            // divisor in the glow below above zero at the tail.
            float width = 4 + 30 * std::pow(sc, 1.3f);
            float fade = std::pow(sc, 1.6f);
            if (key == "spark") {
                // Sixteen dashes along the sweep; each fades in over its first tenth, is full up
                // to 0.55 and is gone by 0.7.
                float dash = Fract(sc * 16);
                fade *= Smooth(0.0f, 0.1f, dash) * Smooth(0.7f, 0.55f, dash);
                width *= 0.6f;
            }
            float body = Smooth(width, width * 0.4f, d) * fade;
            canvas.Add(x, y, outer, 0.5f * fade * std::exp(-(d * d) / (width * width * 2.5f)));
            canvas.Over(x, y, Mix(outer, inner, Smooth(width * 0.6f, 0, d)), body);
        }
        // Sparkles scattered along the sweep.
        if (key != "classic") {
            int gx = x / 10, gy = y / 10;
            // Pixels of one 10 by 10 cell share this number and so agree on whether the cell has a
            // sparkle; about one cell in seven does.
            float h = Hash(gx, gy);
            if (h > 0.86f) {
                // The centre moves at most 3 pixels from the cell's middle, so the bright core
                // with its 1.6 pixel radius stays inside the cell. Swapped or shifted hash
                // arguments give the two axes numbers of their own.
                float sx = gx * 10 + 5 + (Hash(gy, gx) - 0.5f) * 6, sy = gy * 10 + 5 + (Hash(gx + 7, gy) - 0.5f) * 6;
                float near = std::abs(std::hypot(sx - cx, sy - cy) - radius);
                float sa = (std::atan2(sy - cy, sx - cx) - a0) / (a1 - a0);
                // Keeps sparkles close to the arc and off the thin tail; their light also grows
                // with sa towards the head.
                if (near < 34 && sa > 0.15f && sa < 1.02f) {
                    float dd = std::hypot(px - sx, py - sy);
                    canvas.Add(x, y, inner, (1.6f - dd) * 0.8f * sa);
                    canvas.Add(x, y, outer, 0.35f * std::exp(-dd * dd / 6) * sa);
                }
            }
        }
        // The head: a bright disc with a halo.
        float hd = std::hypot(px - headX, py - headY);
        float headR = key == "comet" ? 15.0f : 10.0f;
        canvas.Add(x, y, outer, 0.8f * std::exp(-(hd * hd) / (headR * headR * 4)));
        canvas.Over(x, y, inner, Smooth(headR, headR - 2, hd));
    });
    return canvas.ToSprite(name);
}

// --- locations

std::shared_ptr<Sprite> PaintLocation(const std::string& key, const std::string& name) {
    // Each branch first covers the pixel with an opaque backdrop, then adds its shapes. A key that
    // matches no branch gets the corridor.
    constexpr int kW = 384, kH = 216;
    Canvas canvas(kW, kH);
    const float vx = kW / 2.0f, horizon = kH * 0.46f;
    canvas.Each([&](int x, int y, float px, float py) {
        float v = py / kH;
        if (key == "linesroad") {
            Color sky = Mix(Rgb(0x2A0F3F), Rgb(0x0B0E1A), Smooth(0.46f, 1.0f, v));
            canvas.Over(x, y, sky, 1);
            // A striped sun on the horizon.
            float sd = std::hypot(px - vx, py - horizon - 8);
            if (py > horizon && sd < 52) {
                // Stripes repeat every 9 pixels and lose their lowest 30 percent in the lower part
                // of the sun: 10 pixels above the horizon the band is 0.11 and the sky shows, at
                // 14 it is 0.56 and the sun does.
                float band = Fract((py - horizon) / 9);
                bool cut = (py - horizon) < 26 && band < 0.3f;
                canvas.Over(x, y, Mix(Rgb(0xFF3D6E), Rgb(0xFFC53D), (py - horizon) / 52),
                            cut ? 0.0f : Smooth(52, 50, sd));
            }
            canvas.Add(x, y, Rgb(0xFF3D6E), 0.35f * std::exp(-std::pow((py - horizon) / 14, 2.0f)));
            if (py < horizon) {
                // Pixels below the horizon. The strict test above keeps this positive, which the
                // divisions below depend on.
                float depth = horizon - py;
                canvas.Over(x, y, Rgb(0x0E0A1C), 1);
                // Dividing by depth makes the lengthwise lines meet at the vanishing point. They
                // stand depth / 2 pixels apart, so 30 pixels at depth 60; lineX is the distance to
                // the nearest one, back in pixels.
                float lx = (px - vx) / depth * 12;
                float lineX = std::abs(Fract(lx / 6 + 0.5f) - 0.5f) * 6 * depth / 12;
                // A cross line falls where 60 / depth is whole, at depths 60, 30, 20, 15 and so
                // on. They crowd together near the horizon, so the glow below fades them out
                // there.
                float lineZ = std::abs(Fract(60 / depth + 0.0f) - 0.5f);
                float glow = Smooth(1.6f, 0.0f, lineX) + Smooth(0.06f, 0.0f, 0.5f - lineZ) * Smooth(2, 10, depth);
                canvas.Add(x, y, Mix(Rgb(0x3DE0FF), Rgb(0xFF3DD8), Smooth(0, horizon, depth)), glow * 0.9f);
            }
        } else if (key == "spaceroad") {
            canvas.Over(x, y, Mix(Rgb(0x101A3C), Rgb(0x05070E), v), 1);
            // Integer division gives a 3 by 3 block one number, so a star is a small square rather
            // than a single pixel.
            float star = Hash(x / 3, y / 3);
            if (star > 0.985f) canvas.Add(x, y, Color::white(), (star - 0.985f) * 50);
            float pd = std::hypot(px - kW * 0.76f, py - kH * 0.72f);
            if (pd < 38) {
                // The light is centred 14 pixels left of and above the planet's middle and falls
                // off with distance; the floor of 0.1 keeps the dark side visible.
                float lit = std::clamp(1 - std::hypot(px - kW * 0.76f + 14, py - kH * 0.72f - 14) / 62, 0.1f, 1.0f);
                canvas.Over(x, y, Mix(Rgb(0x3D2A7A), Rgb(0x9B7BFF), lit), Smooth(38, 36.5f, pd));
            }
            canvas.Add(x, y, Rgb(0x6E5CFF), 0.25f * std::exp(-std::pow((pd - 40) / 8, 2.0f)));
            if (py < horizon) {
                // Here depth is a fraction, 0 at the horizon and 1 at the bottom edge, so the
                // road's half width grows from 10 to 180 pixels.
                float depth = (horizon - py) / horizon;
                float half = 10 + depth * 170;
                float edge = std::abs(std::abs(px - vx) - half);
                canvas.Over(x, y, Rgb(0x0A0F22), Smooth(half + 1, half - 1, std::abs(px - vx)) * 0.9f);
                canvas.Add(x, y, Rgb(0x3DA5FF), Smooth(2.5f, 0, edge) * 0.9f);
                // The reciprocal packs the dashes closer with distance. The added 0.08 keeps it
                // finite at the horizon, where the value tops out at 18.75.
                float dash = Fract(1 / (depth + 0.08f) * 1.5f);
                if (std::abs(px - vx) < 1.5f + depth * 3 && dash < 0.5f) canvas.Add(x, y, Rgb(0xE8F4FF), 0.8f);
            }
        } else if (key == "squaredcircle" || key == "triangle") {
            canvas.Over(x, y, Mix(Rgb(0x161B2E), Rgb(0x05070E), std::hypot(px - vx, py - kH / 2.0f) / kW * 2), 1);
            float dx = px - vx, dy = py - kH / 2.0f;
            float shape;
            if (key == "squaredcircle") {
                // Distance from the centre measured square to the sides of a square standing on
                // its corner: (30, 10) gives 40 * 0.7071 = 28.3, as does any point on the same
                // outline.
                shape = std::max(std::abs(dx + dy), std::abs(dx - dy)) * 0.7071f;
            } else {
                // Folds the angle into one 120 degree sector around the nearest side. Adding ten
                // sectors keeps fmod's input positive. Straight up at distance 50 and straight
                // down at distance 100 both give 100, so the outline is a triangle pointing down.
                float a = std::atan2(dy, dx) + kPi / 2;
                float sector = 2 * kPi / 3;
                float local = std::fmod(a + 10 * sector, sector) - sector / 2;
                shape = std::hypot(dx, dy) * std::cos(local) * 2;
            }
            // Rings that shrink towards the middle, each a little dimmer: a tunnel.
            float ring = std::log(std::max(shape, 1.0f)) * 5;
            float band = std::abs(Fract(ring) - 0.5f);
            float depth = Smooth(std::log(4.0f) * 5, std::log(200.0f) * 5, ring);
            // The halved whole part has a fraction of 0 or 0.5, so the colours alternate: 6.3 is
            // blue, 7.3 is red.
            Color neon = Fract(std::floor(ring) * 0.5f) < 0.25f ? Rgb(0x3DA5FF) : Rgb(0xFF3D6E);
            canvas.Add(x, y, neon, Smooth(0.12f, 0.0f, 0.5f - band) * depth);
            if (key == "squaredcircle") {
                float cd = std::abs(std::hypot(dx, dy) - 64);
                canvas.Add(x, y, Rgb(0xFFC53D), Smooth(2.5f, 0, cd) + 0.3f * std::exp(-cd * cd / 40));
            }
        } else {  // the wall map: a corridor of lit panels
            canvas.Over(x, y, Rgb(0x0B0E1A), 1);
            float dx = (px - vx) / (kW / 2.0f), dy = (py - kH / 2.0f) / (kH / 2.0f);
            float side = std::abs(dx), vertical = std::abs(dy);
            bool wall = side > vertical * 1.3f;
            // Perspective of a corridor: a wall at the picture's edge has depth 1, halfway in it
            // has 2. The floor of 0.05 caps depth at 20 in the middle, where the divisor would
            // reach zero.
            float depth = wall ? 1 / std::max(side, 0.05f) : 1 / std::max(vertical * 1.3f, 0.05f);
            float u = wall ? dy * depth : dx * depth * 1.3f;
            float cell = std::abs(Fract(depth * 1.2f) - 0.5f) + 0.0f;
            float across = std::abs(Fract(u * 1.5f) - 0.5f);
            float fog = Smooth(9.0f, 1.0f, depth);
            Color panel = wall ? Rgb(0x20273F) : Rgb(0x161B2E);
            canvas.Over(x, y, Mix(Rgb(0x0B0E1A), panel, fog), 1);
            // Seams light up where either coordinate nears a whole panel, that is where the
            // distance from the panel's middle nears 0.5; fog then dims them with depth.
            float seam = std::max(Smooth(0.47f, 0.5f, cell), Smooth(0.46f, 0.5f, across));
            canvas.Add(x, y, wall ? Rgb(0x41E08A) : Rgb(0x3DA5FF), seam * fog * 0.9f);
            canvas.Add(x, y, Rgb(0x41E08A), 0.25f * std::exp(-(dx * dx + dy * dy) * 18));
        }
    });
    return canvas.ToSprite(name);
}

// "sabers/Neon.png" becomes "neon". The lambda takes unsigned char because tolower is undefined
// for negative values.
std::string KeyOf(const std::string& image) {
    std::string stem = std::filesystem::path(image).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    return stem;
}

}  // namespace

std::shared_ptr<Sprite> Picture(const std::string& image) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Sprite>> made;
    // Held through loading and painting, so two threads asking for one name cannot both make it; a
    // caller for another picture waits as well.
    std::lock_guard lock(mutex);
    // The cache key is the name exactly as given, so a spelling with other capitals gets an entry
    // of its own.
    if (auto it = made.find(image); it != made.end()) return it->second;
    std::shared_ptr<Sprite> sprite;
    std::string file = engine::Application::assetsPath() + "/" + image;
    if (!image.empty() && std::filesystem::is_regular_file(file)) {
        std::string error;
        if (auto texture = Texture::LoadFile(file, &error)) {
            sprite = Sprite::Create(texture);
            sprite->name = image;
        } else {
            engine::Log::Warning("menu", "The shop picture " + image + " cannot be read: " + error);
        }
    }
    if (!sprite) {
        std::string key = KeyOf(image);
        // The folder part of the name selects the painter; a name with neither folder is painted
        // as a location.
        if (image.find("sabers/") != std::string::npos)
            sprite = PaintSaber(key, image);
        else if (image.find("tails/") != std::string::npos)
            sprite = PaintTrail(key, image);
        else
            sprite = PaintLocation(key, image);
    }
    made[image] = sprite;
    return sprite;
}

const std::shared_ptr<Sprite>& SaberGlyph() {
    // A function static is initialised once, even with several threads calling, and the returned
    // reference stays valid until the program ends.
    static const std::shared_ptr<Sprite> sprite = [] {
        constexpr int kW = 48, kH = 128;
        Canvas canvas(kW, kH);
        canvas.Each([&](int x, int y, float px, float py) {
            float blade = Segment(px, py, kW / 2.0f, 40, kW / 2.0f, kH - 10, nullptr);
            canvas.Add(x, y, Color::white(), 0.35f * std::exp(-blade * blade / 60));
            canvas.Over(x, y, Color::white(), Smooth(6, 4.5f, blade));
            float hilt = Segment(px, py, kW / 2.0f, 8, kW / 2.0f, 36, nullptr);
            // The hilt is light grey, so after tinting it stays darker than the blade. Its cap
            // reaches y = 44 and hides the blade's rounded lower end.
            canvas.Over(x, y, Color(0.78f, 0.78f, 0.78f, 1), Smooth(8, 6.5f, hilt));
        });
        return canvas.ToSprite("SaberGlyph");
    }();
    return sprite;
}

const std::shared_ptr<Sprite>& RoundedOutline() {
    static const std::shared_ptr<Sprite> sprite = [] {
        constexpr int r = engine::shapes::kRoundedRadius;
        // Two corners plus 2 pixels in the middle, which are what stretches when the sprite is
        // sliced.
        constexpr int size = r * 2 + 2;
        constexpr float kLine = 5;
        Canvas canvas(size, size);
        canvas.Each([&](int x, int y, float px, float py) {
            // Clamping to the small inner square makes the distance below that of a rounded
            // rectangle: corners curve and sides stay straight.
            float cx = std::clamp(px, float(r), float(size - r));
            float cy = std::clamp(py, float(r), float(size - r));
            // Signed distance from the line's middle, which lies 3.5 pixels inside the sprite's
            // edge, so the 5 pixel stroke keeps a 1 pixel margin for its soft edge.
            float d = std::hypot(px - cx, py - cy) - (r - kLine / 2 - 1);
            canvas.Over(x, y, Color::white(), Smooth(kLine / 2 + 0.8f, kLine / 2 - 0.8f, std::abs(d)));
        });
        auto s = canvas.ToSprite("RoundedOutline");
        // The borders must equal the corner radius, or slicing would stretch the curves.
        s->borderLeft = s->borderRight = s->borderBottom = s->borderTop = r;
        return s;
    }();
    return sprite;
}

}  // namespace InGame::Shop::Art
