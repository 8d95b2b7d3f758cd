// Texture resizing against a reference written here from the resize's definition, in doubles.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "maps/TextureScale.h"

using Korvane::Utils::TextureScale;

namespace {

// Each channel follows its own formula: green changes with y alone and alpha with x alone, so
// swapped axes or mixed-up channels show in the comparison. The casts wrap at 256, so red at (5,
// 0) is 265 and is stored as 9, giving the blend a sharp jump to cope with.
engine::Texture Picture(int w, int h) {
    engine::Texture t(w, h);
    std::vector<engine::Color32> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.emplace_back(static_cast<uint8_t>(x * 53 + y * 7), static_cast<uint8_t>(y * 41 + 11),
                                static_cast<uint8_t>((x * y * 13) & 255), static_cast<uint8_t>(255 - x * 9));
    t.SetPixels(pixels);
    return t;
}

// The value of channel `c` at (x, y) of the resized picture: x and y step through the source by
// (side - 1) / new side, blending the two neighbours on each axis (a side of one pixel has no
// neighbour and stays on its pixel).
double Reference(const engine::Texture& src, int newW, int newH, int x, int y, int c) {
    auto channel = [&](int px, int py) {
        // The neighbour at x0 + 1 falls outside the source just when that side is one pixel long.
        // Longer sides keep fx below side - 1, so x0 + 1 is still a real pixel.
        px = std::min(px, src.width() - 1);
        py = std::min(py, src.height() - 1);
        engine::Color32 p = src.GetPixels()[py * src.width() + px];
        uint8_t v[] = {p.r, p.g, p.b, p.a};
        return v[c] / 255.0;
    };
    // From width 5 to 9 the last column gives 8 * 4 / 9 = 3.56, a blend of source columns 3 and 4.
    // The far edge is therefore approached but not reached, and even 4x4 to 4x4 is no plain copy:
    // x = 3 reads from 2.25.
    double fx = src.width() > 1 ? x * double(src.width() - 1) / newW : 0;
    double fy = src.height() > 1 ? y * double(src.height() - 1) / newH : 0;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = fx - x0, ty = fy - y0;
    double top = channel(x0, y0) * (1 - tx) + channel(x0 + 1, y0) * tx;
    double bottom = channel(x0, y0 + 1) * (1 - tx) + channel(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

TEST(TextureScaleTest, BilinearMatchesTheReferenceOverATableOfSizes) {
    struct Size {
        int w, h, newW, newH;
    };
    for (Size s : {Size{5, 4, 9, 7}, Size{8, 8, 3, 3}, Size{1, 1, 4, 3}, Size{1, 6, 3, 2}, Size{6, 1, 2, 5},
                   Size{7, 5, 1, 1}, Size{4, 4, 4, 4}, Size{3, 40, 3, 300}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " -> " + std::to_string(s.newW) + "x" +
                     std::to_string(s.newH));
        engine::Texture source = Picture(s.w, s.h);
        // Bilinear changes its texture in place, so the reference needs an untouched twin.
        engine::Texture scaled = Picture(s.w, s.h);
        TextureScale::Bilinear(scaled, s.newW, s.newH);
        ASSERT_EQ(scaled.width(), s.newW);
        ASSERT_EQ(scaled.height(), s.newH);
        for (int y = 0; y < s.newH; ++y)
            for (int x = 0; x < s.newW; ++x) {
                engine::Color32 p = scaled.GetPixels()[y * s.newW + x];
                uint8_t got[] = {p.r, p.g, p.b, p.a};
                // One step of tolerance accepts a result that was either truncated or rounded to a
                // byte.
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], Reference(source, s.newW, s.newH, x, y, c) * 255, 1.0);
            }
    }
}

TEST(TextureScaleTest, PointTakesTheNearestSourcePixel) {
    engine::Texture source = Picture(4, 3);
    engine::Texture scaled = Picture(4, 3);
    TextureScale::Point(scaled, 8, 2);
    // Both divisions are integer ones. Each source column appears twice, and the two target rows
    // take source rows 0 and 1 (1 * 3 / 2 = 1), leaving row 2 unused.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(scaled.GetPixels()[y * 8 + x], source.GetPixels()[(y * 3 / 2) * 4 + x / 2]) << x << "," << y;
}

TEST(TextureScaleTest, ATargetBelowOnePixelLeavesTheTextureAsItWas) {
    testing_support::LogCapture log;
    engine::Texture t = Picture(3, 3);
    auto before = t.GetPixels();
    TextureScale::Bilinear(t, 0, 5);
    TextureScale::Point(t, 4, -1);
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.GetPixels(), before);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "maps", "Cannot resize a texture to 0 x 5"));
}

TEST(TextureScaleTest, RowsAreSplitIntoOneSlicePerCoreUpToTheRowCount) {
    EXPECT_EQ(TextureScale::SliceCount(4, 300), 4);
    EXPECT_EQ(300 / TextureScale::SliceCount(4, 300), 75);
    EXPECT_EQ(TextureScale::SliceCount(1, 300), 1);
    EXPECT_EQ(TextureScale::SliceCount(16, 3), 3);
    // Even a core count of 0 gives one slice, so dividing the rows by the result stays defined.
    EXPECT_EQ(TextureScale::SliceCount(0, 3), 1);
}

}  // namespace
