#pragma once
// The menu scene, "Menu": the scene the game starts in and comes back to. For now it holds the
// menu controller's object with the scene controller and its loading screen; the menu's screens
// grow here.
#include "engine/core/GameObject.h"

namespace menu {

inline constexpr const char* kMenuSceneName = "Menu";

void BuildMenuScene(const engine::Scene& scene);

}  // namespace menu
