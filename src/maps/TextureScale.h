#pragma once
// Resizes a texture in place, the rows of the new picture split over worker threads; the calling
// thread scales the last slice itself and then waits for the others.
#include "engine/render/Texture.h"

namespace Korvane::Utils {

class TextureScale {
public:
    // Blends the four nearest source pixels. A source one pixel wide or high blends with itself
    // along that side. A target size below 1 leaves the texture as it was, with an error line.
    static void Bilinear(engine::Texture& texture, int newWidth, int newHeight);
    // Takes the nearest source pixel.
    static void Point(engine::Texture& texture, int newWidth, int newHeight);

    // Worker count for a resize to `newHeight` rows on `cores` processors: the smaller of the two.
    static int SliceCount(int cores, int newHeight);
};

}  // namespace Korvane::Utils
