#pragma once
// The shop's pictures. A catalogue item names its picture by asset path; when the assets folder
// holds no such file, the picture is painted here from the item's name (each saber, trail and
// location has a look of its own), so the shop is whole without picture files.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace InGame::Shop::Art {

// The picture of a catalogue item, made once per name and shared.
std::shared_ptr<engine::Sprite> Picture(const std::string& image);

// A small upright saber in white, to be tinted with a hand's colour.
const std::shared_ptr<engine::Sprite>& SaberGlyph();
// A rounded rectangle's outline in white, sliced like shapes::RoundedRect (same corner radius).
const std::shared_ptr<engine::Sprite>& RoundedOutline();

}  // namespace InGame::Shop::Art
