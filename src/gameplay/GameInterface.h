#pragma once
// The playing scene's interface in the game's look: score, misses and accuracy on one side, combo
// and grade on the other, track and time with the modifier pills between them, health, the skill,
// the skip button, the miss text, and the pause, game-over and time-travel overlays.
class GameManager;
namespace InGame::Game::HP {
class HPManager;
}

namespace gameplay {

void BuildInterface(GameManager* gm, InGame::Game::HP::HPManager* hp);

}  // namespace gameplay
