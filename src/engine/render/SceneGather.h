#pragma once
// Gathers what a camera sees into a SceneFrame: every enabled mesh renderer, line, trail and
// particle system of the running scenes. Headless runs can call it to see what would be drawn.
#include "engine/render/SceneFrame.h"

namespace engine {

class Camera;

SceneFrame GatherScene(const Camera& camera);

}  // namespace engine
