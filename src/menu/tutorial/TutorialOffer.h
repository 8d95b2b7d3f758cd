#pragma once
// The tutorial offer's screen, built in code into a parent the menu gives it (its canvas): a
// window over the dimmed menu with the question, the easy and hard starter-map switches (both on)
// and the yes and no buttons, and in the same window the download view with the tutorial map's
// progress, its check mark and the start button. It is built hidden; ShowOverlay shows it.
#include <memory>

#include "engine/core/Transform.h"
#include "menu/tutorial/TutorialManager.h"
#include "menu/queue/MapsDownloadQueuer.h"

namespace menu {

TutorialManager* BuildTutorialOffer(engine::Transform* parent, InGame::Menu::Maps::MapsDownloadQueuer* queue);

}  // namespace menu
