/*
 * Holds pictures as RGBA pixels in memory, reads them from PNG or JPEG and writes them as PNG
 * through stb. Rows are stored bottom first, while picture files and coverage blocks run from the
 * top, so Decode, WriteCoverage and EncodeToPNG each flip the rows. Decoding reports failure
 * through a null result and an optional message; LoadImage logs that message instead. Sprites at
 * the end are rectangles that share a texture.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Atomic, so textures created on different threads still get distinct ids; the first is 1.
std::uint64_t NextTextureId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// Pictures larger than this are refused rather than risk a huge allocation from a hostile file.
constexpr int kMaxSide = 16384;

}  // namespace

// Sides below 1 become 1, so there is always a pixel for GetPixel to clamp to. The pixels start
// fully transparent.
Texture::Texture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, Color32(0, 0, 0, 0)),
      id_(NextTextureId()) {}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("no picture bytes");
    // stb takes the length as an int, so a longer buffer must be refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail("picture too large");
    int w = 0, h = 0, channels = 0;
    // Reads just the header, so that the size limit applies before the pixels are decoded and
    // allocated.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
        return fail(std::string("not a PNG or JPEG picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
    // The final 4 asks for RGBA whatever the file holds; the row copy below relies on four bytes
    // per pixel.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) return fail(std::string("picture could not be decoded: ") + stbi_failure_reason());
    auto texture = std::make_shared<Texture>(w, h);
    for (int row = 0; row < h; ++row) {
        // Row 0 takes the file's last row: in a picture 100 high, row 0 reads source row 99.
        const stbi_uc* src = data + static_cast<std::size_t>(h - 1 - row) * w * 4;
        std::copy_n(reinterpret_cast<const Color32*>(src), w,
                    texture->pixels_.begin() + static_cast<std::size_t>(row) * w);
    }
    stbi_image_free(data);
    return texture;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file opens normally and is refused by Decode as having no picture bytes.
    return Decode(bytes, error);
}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    std::string error;
    auto decoded = Decode(bytes, &error);
    // Failure returns before any member changes, so the old picture stays.
    if (!decoded) {
        Log::Warning("render", "Texture: " + error);
        return false;
    }
    // Takes over the size and pixels but not the id: this remains the same texture to whoever
    // tracks it by id.
    width_ = decoded->width_;
    height_ = decoded->height_;
    pixels_ = std::move(decoded->pixels_);
    Apply();
    return true;
}

Color32 Texture::GetPixel(int x, int y) const {
    // Outside coordinates read the nearest edge pixel, whereas SetPixel ignores them.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Texture::SetPixel(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
}

bool Texture::SetPixels(std::vector<Color32> pixels) {
    // Compares the count alone: 2x8 pixels would pass for a 4x4 texture, so the caller must keep
    // to this width, bottom row first.
    if (pixels.size() != pixels_.size()) {
        Log::Warning("render", "Texture: " + std::to_string(pixels.size()) + " pixels given for a " +
                                   std::to_string(width_) + "x" + std::to_string(height_) + " texture");
        return false;
    }
    pixels_ = std::move(pixels);
    return true;
}

void Texture::Resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Clears everything, even when the size stays the same; nothing of the old picture is scaled
    // or kept.
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32(0, 0, 0, 0));
}

void Texture::WriteCoverage(int x, int yFromTop, int blockWidth, int blockHeight, int pitch,
                            const std::uint8_t* coverage) {
    for (int row = 0; row < blockHeight; ++row) {
        // Turns a row counted from the top into a stored one: at height 64, top row 0 is y = 63.
        // Rows and columns falling outside are skipped, so a block may overlap the border.
        int y = height_ - 1 - (yFromTop + row);
        if (y < 0 || y >= height_) continue;
        for (int col = 0; col < blockWidth; ++col) {
            int px = x + col;
            if (px < 0 || px >= width_) continue;
            // Replaces the pixel instead of blending, so overlapping blocks erase each other.
            // `pitch` is the number of bytes from one coverage row to the next and may exceed the
            // block's width.
            pixels_[static_cast<std::size_t>(y) * width_ + px] = Color32{255, 255, 255, coverage[row * pitch + col]};
        }
    }
}

std::vector<std::uint8_t> Texture::EncodeToPNG() const {
    std::vector<std::uint8_t> topDown(pixels_.size() * 4);
    for (int row = 0; row < height_; ++row) {
        // Undoes the bottom-first order, since PNG rows run from the top.
        const Color32* src = pixels_.data() + static_cast<std::size_t>(height_ - 1 - row) * width_;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(src), static_cast<std::size_t>(width_) * 4,
                    topDown.begin() + static_cast<std::size_t>(row) * width_ * 4);
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            auto* bytes = static_cast<const std::uint8_t*>(data);
            // Appends, so the output stays whole however many pieces the writer delivers.
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width_, height_, 4, topDown.data(), width_ * 4);
    return png;
}

bool Texture::WritePNG(const std::string& path) const {
    auto png = EncodeToPNG();
    // Written beside and renamed so that a screenshot being replaced is never half a file.
    std::string temporary = path + ".tmp";
    {
        // The inner scope closes the stream, flushing its buffer, before the rename needs the
        // finished file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
            Log::Error("render", "Texture: cannot write " + temporary);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::Error("render", "Texture: cannot rename " + temporary + " to " + path);
        // A failed rename leaves no stray temporary behind.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float x, float y, float width, float height,
                                       float pivotX, float pivotY) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->x = x;
    sprite->y = y;
    sprite->width = width;
    sprite->height = height;
    sprite->pivotX = pivotX;
    sprite->pivotY = pivotY;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    // The size is read before the pointer is moved away below; a null texture gives an empty 0x0
    // sprite.
    float w = texture ? static_cast<float>(texture->width()) : 0.0f;
    float h = texture ? static_cast<float>(texture->height()) : 0.0f;
    return Create(std::move(texture), 0, 0, w, h);
}

}  // namespace engine
