#pragma once
// The game's scenes, registered with the scene manager by name. The menu is the first scene.
namespace app {

inline constexpr const char* kFirstScene = "Menu";

// Registers the builders of "Menu" and "Game" that are part of this build, and the screens one
// scene lends another (the finish screen's leaderboard).
void RegisterScenes();

}  // namespace app
