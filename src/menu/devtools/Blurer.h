#pragma once
// A Gaussian blur for the developers' blur timing test: three box blurs in a row, whose widths are
// chosen so that together they spread a picture as a Gaussian of the given radius (its standard
// deviation) would.
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/Texture.h"

namespace Blurer {

class Blurer {
public:
    // Decodes the picture, blurs it, writes it to `filePath` as a PNG and returns the milliseconds
    // the blur itself took. Throws std::runtime_error when the bytes are no picture or the file
    // cannot be written.
    static double Blur(std::span<const std::uint8_t> bytes, const std::string& filePath, int radius);

    // Blurs the texture in place (a radius below 1 leaves it as it is).
    static void GaussBlur(engine::Texture& picture, int radius);
    // The widths (odd) of `count` box blurs that approximate a Gaussian of deviation `sigma`.
    static std::vector<int> BoxesForGauss(double sigma, int count);
};

}  // namespace Blurer
