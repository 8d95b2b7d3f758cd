#pragma once
// Builders of the menu music and its displays, so that a menu layout can place them: the theme
// song on the menu's music source with its title and the line spectrum, and the two bar displays
// that other layouts show.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "menu/audio/MenuAudioManager.h"
#include "menu/audio/SpectrumVisualizers.h"

namespace menu {

// Height of the music's strip along the bottom of the menu, in canvas units.
inline constexpr float kMenuMusicHeight = 300;

struct MenuMusicParts {
    MenuAudioManager* audio = nullptr;
    InGame::Menu::LineSpectrumVisualizer* line = nullptr;
    engine::ui::Text* title = nullptr;
};

// The theme song that set-up installs (free music from Debian's frozen-bubble-data), or "" with a
// warning when it is not there.
std::string MenuThemePath();

// The menu music on `music` and, along the bottom of `canvas`, its title over the line spectrum.
// A source without a song of its own gets the theme, which decodes in the background once per
// process and starts as soon as it is there.
MenuMusicParts AddMenuMusic(engine::Transform* canvas, engine::AudioSource* music);

// A row of 64 bars over `parent` reading `source`, tinting `background`; idle until Init.
SpectrumVisualizer* AddSpectrumBars(engine::Transform* parent, engine::AudioSource* source,
                                    engine::ui::Graphic* background);

// 126 mirrored bars over `parent`, growing up and down from its middle, over the music of their
// own source (the theme), with `background` pulsing with the bass.
MenuSpectrum* AddMenuSpectrum(engine::Transform* parent, engine::Transform* background);

}  // namespace menu
