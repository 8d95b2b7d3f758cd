#pragma once
// A picture in main memory, RGBA with 8 bits per channel, that the renderer uploads on demand.
// Rows are stored bottom-up: GetPixel(0, 0) is the lower-left pixel, matching the UI's y-up space.
// Decoding and encoding keep the files' own top-down order.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TextureFilter { Bilinear, Point };

class Texture {
public:
    // A transparent texture of the given size (at least 1 x 1).
    Texture(int width, int height);

    // Decodes PNG or JPEG bytes. Returns null and fills `error` (when given) on bytes that are not a
    // whole picture: a broken download must never turn into a garbage texture.
    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string* error = nullptr);

    // Replaces size and pixels with the decoded picture. On failure the texture is left as it was,
    // the failure is logged and false is returned.
    bool LoadImage(std::span<const std::uint8_t> bytes);

    int width() const { return width_; }
    int height() const { return height_; }

    Color32 GetPixel(int x, int y) const;        // clamped to the edges
    void SetPixel(int x, int y, Color32 color);  // ignored outside the texture
    const std::vector<Color32>& GetPixels() const { return pixels_; }
    // Needs width * height pixels, bottom row first; anything else is refused with a log line.
    bool SetPixels(std::vector<Color32> pixels);
    void Resize(int width, int height);  // contents become transparent
    // Writes white pixels whose alpha comes from a coverage block (top row first, as glyph
    // rasterisers give it) with its upper-left corner at column x, row-from-top yFromTop.
    void WriteCoverage(int x, int yFromTop, int blockWidth, int blockHeight, int pitch, const std::uint8_t* coverage);

    // Pixel changes reach the GPU only after Apply, as on the devices the game runs on.
    void Apply() { ++revision_; }
    std::uint64_t revision() const { return revision_; }
    std::uint64_t id() const { return id_; }

    TextureFilter filter = TextureFilter::Bilinear;

    // PNG bytes of the picture (top row first, as files have it).
    std::vector<std::uint8_t> EncodeToPNG() const;
    bool WritePNG(const std::string& path) const;

    // The renderer keeps its GPU object here so that it dies with the texture.
    std::shared_ptr<void> gpuHandle;

private:
    int width_ = 1, height_ = 1;
    std::vector<Color32> pixels_;
    std::uint64_t revision_ = 1;
    std::uint64_t id_;
};

// Part of a texture with a pivot: what images and buttons draw.
struct Sprite {
    std::shared_ptr<Texture> texture;
    // In texture pixels, from the lower-left corner.
    float x = 0, y = 0, width = 0, height = 0;
    // Normalised inside the rectangle; (0.5, 0.5) is the centre.
    float pivotX = 0.5f, pivotY = 0.5f;
    // Edges kept at their size when a sliced image stretches (texture pixels).
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    std::string name;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float x, float y, float width, float height,
                                          float pivotX = 0.5f, float pivotY = 0.5f);
    // The whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
};

}  // namespace engine
