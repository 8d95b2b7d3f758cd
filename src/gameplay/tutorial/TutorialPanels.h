#pragma once
// The tutorial's panels in the playing scene, built in code on a canvas of their own beneath the
// playing interface (so the pause and game-over windows stay on top): the video view with its
// instruction video, hint, skip, again and continue buttons, and the finish panel with the run's
// result, the coins notice for guests and the buttons back to the menu and for another run.
namespace InGame::Game::Tutorial {
class MapTutorial;
}

namespace gameplay {

// Builds the panels hidden and fills the director's references to them.
void BuildTutorialPanels(InGame::Game::Tutorial::MapTutorial* tutorial);

}  // namespace gameplay
