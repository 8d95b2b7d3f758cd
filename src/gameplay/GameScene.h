#pragma once
// The playing scene, "Game". For now it holds the coordinator's object with the scene controller
// and its loading screen; the playing field grows here.
#include "engine/core/GameObject.h"

namespace gameplay {

inline constexpr const char* kGameSceneName = "Game";

void BuildGameScene(const engine::Scene& scene);

}  // namespace gameplay
