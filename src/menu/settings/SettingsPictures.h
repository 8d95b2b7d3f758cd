#pragma once
// The hint pictures of the settings screen, drawn in code: a glimpse of the playing field with the
// score texts over the flying cubes ("OverlayOn") or behind them ("OverlayOff").
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace InGame::Menu::Settings {

// The picture for a media name, made on first use and shared; null for an unknown name.
std::shared_ptr<engine::Sprite> SettingsPicture(const std::string& name);

}  // namespace InGame::Menu::Settings
