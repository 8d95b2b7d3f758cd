/*
 * Blurs by running three box passes in each direction over a copy of the pixels, then stores the
 * result in the texture. BoxesForGauss picks the widths, BoxPass does the averaging, and Blur
 * wraps both with decoding, timing and PNG output.
 */
#include "menu/devtools/Blurer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Blurer {
namespace {

using engine::Color32;

// One pass of a box of half-width `r` along rows (horizontal) or columns, edges repeated. A running
// sum keeps it at one addition and one subtraction per pixel and channel, whatever the radius.
void BoxPass(const std::vector<Color32>& from, std::vector<Color32>& to, int width, int height, int r,
             bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    auto at = [&](int line, int i) -> std::size_t {
        // Positions outside the line read its edge pixel, so each window holds 2r + 1 values and
        // one scale fits all.
        i = std::clamp(i, 0, length - 1);
        return horizontal ? static_cast<std::size_t>(line) * width + i : static_cast<std::size_t>(i) * width + line;
    };
    for (int line = 0; line < lines; ++line) {
        float sum[4] = {0, 0, 0, 0};
        // Fills the window centred on pixel 0; the loop below then slides it. With r = 1, the row
        // 0, 0, 90 becomes 0, 30, 60.
        for (int i = -r; i <= r; ++i) {
            const Color32& c = from[at(line, i)];
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            sum[3] += c.a;
        }
        for (int i = 0; i < length; ++i) {
            Color32& out = to[at(line, i)];
            auto channel = [&](float s) {
                return static_cast<std::uint8_t>(std::clamp(std::lround(s * scale), 0L, 255L));
            };
            out = Color32{channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3])};
            const Color32& add = from[at(line, i + r + 1)];
            // This pixel lies behind the one just written, so `from` and `to` must be different
            // buffers. The sums hold whole numbers, which a float keeps exactly up to 2^24, so
            // they don't drift along a line.
            const Color32& remove = from[at(line, i - r)];
            sum[0] += static_cast<float>(add.r) - remove.r;
            sum[1] += static_cast<float>(add.g) - remove.g;
            sum[2] += static_cast<float>(add.b) - remove.b;
            sum[3] += static_cast<float>(add.a) - remove.a;
        }
    }
}

}  // namespace

std::vector<int> Blurer::BoxesForGauss(double sigma, int count) {
    // A box of width w has variance (w * w - 1) / 12 and variances add up, which gives the ideal
    // common width. For sigma 25 and three boxes it is about 50.01.
    double ideal = std::sqrt(12 * sigma * sigma / count + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // An odd width has a centre pixel, so the picture does not shift. Here 50 becomes 49, and the
    // upper width is 51.
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double lowerCount =
        (12 * sigma * sigma - count * lower * lower - 4.0 * count * lower - 3.0 * count) / (-4.0 * lower - 4);
    // The mix of both widths comes closest to the wanted variance: 1.5 rounds to 2, giving 49, 49,
    // 51.
    int m = static_cast<int>(std::lround(lowerCount));
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back(i < m ? lower : upper);
    return sizes;
}

void Blurer::GaussBlur(engine::Texture& picture, int radius) {
    if (radius < 1) return;
    const int width = picture.width(), height = picture.height();
    std::vector<Color32> pixels = picture.GetPixels();
    std::vector<Color32> scratch(pixels.size());
    for (int box : BoxesForGauss(radius, 3)) {
        int r = (box - 1) / 2;
        BoxPass(pixels, scratch, width, height, r, true);
        // The second pass writes back into `pixels`, where the next box and SetPixels expect the
        // result.
        BoxPass(scratch, pixels, width, height, r, false);
    }
    picture.SetPixels(std::move(pixels));
}

double Blurer::Blur(std::span<const std::uint8_t> bytes, const std::string& filePath, int radius) {
    std::string error;
    auto picture = engine::Texture::Decode(bytes, &error);
    if (!picture) throw std::runtime_error("the picture to blur cannot be decoded: " + error);
    // The clock starts after decoding and stops before the PNG is written, so file work doesn't
    // count.
    auto start = std::chrono::steady_clock::now();
    GaussBlur(*picture, radius);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!picture->WritePNG(filePath)) throw std::runtime_error("the blurred picture cannot be written to " + filePath);
    return ms;
}

}  // namespace Blurer
