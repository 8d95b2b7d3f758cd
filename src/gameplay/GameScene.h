#pragma once
// The playing scene, "Game", built in code: the camera on its parent, the beat field with its four
// spawn points and beat templates, the two sabers, scoring and health, and the in-game texts,
// pause window, health bar and dead overlay.
#include "engine/core/GameObject.h"

namespace gameplay {

inline constexpr const char* kGameSceneName = "Game";

// Scene values of the field.
inline constexpr float kSpawnDepth = 100;
inline constexpr float kMaxDistance = 16;

void BuildGameScene(const engine::Scene& scene);

}  // namespace gameplay
