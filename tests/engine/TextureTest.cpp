/*
 * Exercises textures and sprites through encoding round trips, damaged input and file access. A
 * small asymmetric picture feeds the tests that need known pixels, so a flipped or shifted result
 * shows up at once. Decoding reports failure by returning nothing and filling an error string,
 * while LoadImage changes a texture in place and must leave it alone when the bytes are bad.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "TestSupport.h"
#include "engine/render/Texture.h"

using engine::Color32;
using engine::Texture;

namespace {

// With y counted from the bottom, a vertical flip would move the red pixel from (0, 0) to (0, 1).
// Pixel (1, 0) is left unset and is expected to read back as four zeros.
std::shared_ptr<Texture> Checker() {
    auto texture = std::make_shared<Texture>(3, 2);
    texture->SetPixel(0, 0, Color32(255, 0, 0, 255));  // lower-left
    texture->SetPixel(2, 1, Color32(0, 0, 255, 128));  // upper-right
    texture->SetPixel(1, 1, Color32(10, 20, 30, 40));
    return texture;
}

class TextureTest : public testing_support::EngineTest {};

}  // namespace

TEST_F(TextureTest, PngRoundTripKeepsPixelsAndOrientation) {
    auto png = Checker()->EncodeToPNG();
    // The PNG signature is 8 bytes long with 'P' second; the size check also guards the index
    // below.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    std::string error;
    auto decoded = Texture::Decode(png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width(), 3);
    EXPECT_EQ(decoded->height(), 2);
    EXPECT_EQ(decoded->GetPixel(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(decoded->GetPixel(2, 1), Color32(0, 0, 255, 128));
    EXPECT_EQ(decoded->GetPixel(1, 1), Color32(10, 20, 30, 40));
    EXPECT_EQ(decoded->GetPixel(1, 0), Color32(0, 0, 0, 0));
}

TEST_F(TextureTest, DecodesJpeg) {
    // An 8x8 grey block: JPEG keeps it within a level or two.
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
    std::vector<std::uint8_t> jpeg;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &jpeg, 8, 8, 3, rgb.data(), 95);
    auto decoded = Texture::Decode(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 8);
    EXPECT_NEAR(decoded->GetPixel(4, 4).r, 200, 3);
    // JPEG stores no alpha, so decoding has to fill in full opacity.
    EXPECT_EQ(decoded->GetPixel(4, 4).a, 255);
}

TEST_F(TextureTest, BrokenBytesAreReportedNotTurnedIntoATexture) {
    auto png = Checker()->EncodeToPNG();
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    for (const auto& bytes : {truncated, garbage, std::vector<std::uint8_t>{}}) {
        std::string error;
        EXPECT_FALSE(Texture::Decode(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    // LoadImage keeps the old picture on failure.
    auto texture = Checker();
    auto revision = texture->revision();
    EXPECT_FALSE(texture->LoadImage(garbage));
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->GetPixel(0, 0), Color32(255, 0, 0, 255));
    // An unchanged revision means the failed load did not count as an edit.
    EXPECT_EQ(texture->revision(), revision);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Texture"));
}

TEST_F(TextureTest, PixelsAndFileWrite) {
    auto texture = std::make_shared<Texture>(2, 2);
    // A 2 x 2 texture takes 4 colours; 3 are refused.
    EXPECT_FALSE(texture->SetPixels(std::vector<Color32>(3)));
    EXPECT_TRUE(texture->SetPixels(std::vector<Color32>(4, Color32(1, 2, 3, 4))));
    texture->SetPixel(5, 5, Color32(9, 9, 9, 9));  // outside: ignored
    // Reading outside still gives a pixel's colour rather than zeros.
    EXPECT_EQ(texture->GetPixel(-3, 7), Color32(1, 2, 3, 4));
    std::string path = dataPath() + "/shot.png";
    ASSERT_TRUE(texture->WritePNG(path));
    std::string error;
    auto loaded = Texture::LoadFile(path, &error);
    ASSERT_TRUE(loaded) << error;
    // (1, 1) is the pixel nearest to the ignored write at (5, 5), so this also shows that the
    // write was not clamped onto it.
    EXPECT_EQ(loaded->GetPixel(1, 1), Color32(1, 2, 3, 4));
    EXPECT_FALSE(Texture::LoadFile(dataPath() + "/missing.png", &error));
}

TEST_F(TextureTest, SpriteCoversTheWholeTextureByDefault) {
    auto sprite = engine::Sprite::Create(Checker());
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_FLOAT_EQ(sprite->pivotX, 0.5f);
}
