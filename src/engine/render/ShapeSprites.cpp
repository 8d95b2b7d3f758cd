/*
 * Paints white shapes whose form lives in the alpha channel alone, so a tint can give them any
 * colour. Each public function builds its sprite in a static initializer, which runs once even
 * with several threads, and then returns that same object; changing it changes it for every user.
 */
#include "engine/render/ShapeSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::shapes {
namespace {

// Coverage of a pixel by a shape given as a signed distance (negative inside), over one pixel.
std::uint8_t Coverage(float distance) {
    // The edge blends over one pixel: distance -0.5 gives 255, 0 gives 127 and 0.5 gives 0.
    return static_cast<std::uint8_t>(std::clamp(0.5f - distance, 0.0f, 1.0f) * 255);
}

std::shared_ptr<Texture> Paint(int size, const std::function<std::uint8_t(float x, float y)>& alpha) {
    auto texture = std::make_shared<Texture>(size, size);
    std::vector<Color32> pixels(static_cast<std::size_t>(size) * size);
    // Shapes are sampled at pixel centres, hence the added 0.5.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * size + x] = Color32(255, 255, 255, alpha(x + 0.5f, y + 0.5f));
    texture->SetPixels(std::move(pixels));
    texture->Apply();
    return texture;
}

}  // namespace

const std::shared_ptr<Sprite>& RoundedRect() {
    static const std::shared_ptr<Sprite> sprite = [] {
        constexpr int r = kRoundedRadius;
        // Two middle pixels between the corners: the part a sliced image stretches.
        constexpr int size = 2 * r + 2;
        auto texture = Paint(size, [](float x, float y) {
            // The nearest point of the inner square from 64 to 66; the distance to it less the
            // radius is the signed distance to the rounded outline. The corner pixel at (0.5, 0.5)
            // is 89.8 away, so 25.8 outside and clear.
            float cx = std::clamp(x, float(r), float(size - r));
            float cy = std::clamp(y, float(r), float(size - r));
            return Coverage(std::hypot(x - cx, y - cy) - r);
        });
        auto s = Sprite::Create(texture);
        s->borderLeft = s->borderRight = s->borderBottom = s->borderTop = r;
        s->name = "RoundedRect";
        return s;
    }();
    return sprite;
}

const std::shared_ptr<Sprite>& Disc() {
    static const std::shared_ptr<Sprite> sprite = [] {
        constexpr int size = 128;
        auto s = Sprite::Create(Paint(size, [](float x, float y) {
            // The added 1 shrinks the radius to 63, leaving room for the soft edge inside the
            // texture.
            return Coverage(std::hypot(x - size / 2.0f, y - size / 2.0f) - size / 2.0f + 1);
        }));
        s->name = "Disc";
        return s;
    }();
    return sprite;
}

const std::shared_ptr<Sprite>& Glow() {
    static const std::shared_ptr<Sprite> sprite = [] {
        constexpr int size = 128;
        auto s = Sprite::Create(Paint(size, [](float x, float y) {
            // Capped at 1, or the squared falloff would rise again in the corners, where the
            // distance reaches about 1.4.
            float d = std::min(1.0f, std::hypot(x - size / 2.0f, y - size / 2.0f) / (size / 2.0f));
            // Squared for a soft tail: halfway out, the alpha is 63, not 127.
            float falloff = (1 - d) * (1 - d);
            return static_cast<std::uint8_t>(falloff * 255);
        }));
        s->name = "Glow";
        return s;
    }();
    return sprite;
}

}  // namespace engine::shapes
