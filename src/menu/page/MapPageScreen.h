#pragma once
// The map page and its practice window built in code over the menu: the group's cover and title,
// the list of its maps (one per mapper) and the chosen map's difficulties, with the download,
// progress and play controls at the bottom. Landscape puts the maps beside the difficulties,
// portrait puts them above.
#include "engine/core/Transform.h"

class BeatmapUI;
class MenuScript_v2;
namespace InGame::Menu::Maps {
class MapsDownloadQueuer;
}

namespace menu {

// Builds the page (closed) and its practice window under a screen canvas.
// The modifiers screen it opens is the page's modsUI, set by the menu.
BeatmapUI* BuildMapPage(engine::Transform* canvas, MenuScript_v2* menuScript,
                        InGame::Menu::Maps::MapsDownloadQueuer* queue);

}  // namespace menu
