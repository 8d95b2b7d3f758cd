#pragma once
// Soft-edged shapes drawn into textures once, for screens built in code without picture files:
// a rounded rectangle to use as a sliced sprite (any corner radius through the image's pixels-per-
// unit multiplier), a disc, and a radial glow. Each is made on first use and shared.
#include <memory>

#include "engine/render/Texture.h"

namespace engine::shapes {

// The corner radius, in texture pixels, of RoundedRect's sprite: an image that wants radius r sets
// pixelsPerUnitMultiplier = kRoundedRadius / r.
inline constexpr int kRoundedRadius = 64;

// White with anti-aliased rounded corners; its borders are the corner radius.
const std::shared_ptr<Sprite>& RoundedRect();
// A white disc with an anti-aliased edge.
const std::shared_ptr<Sprite>& Disc();
// White light falling off from the centre to nothing at the edge (a halo behind a bright thing).
const std::shared_ptr<Sprite>& Glow();

}  // namespace engine::shapes
