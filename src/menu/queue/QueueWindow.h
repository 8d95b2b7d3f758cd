#pragma once
// The download window built in code: a drawer along the bottom edge whose first row always shows
// and whose other rows slide up into view when it is expanded.
#include "engine/core/Transform.h"
#include "menu/queue/MapsDownloadQueuer.h"

namespace menu {

InGame::Menu::Maps::MapsDownloadQueuer* BuildQueueWindow(engine::Transform* canvas, TrackListUI* list);

}  // namespace menu
