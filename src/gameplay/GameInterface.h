#pragma once
// The playing scene's interface in the game's look: score, misses and accuracy on one side, combo
// and grade on the other, track and time with the modifier pills between them, health, the skill,
// the skip button, the miss text, and the pause, game-over and time-travel overlays.
#include <functional>

#include "engine/core/GameObject.h"

class GameManager;
namespace InGame::Game::HP {
class HPManager;
}

namespace gameplay {

void BuildInterface(GameManager* gm, InGame::Game::HP::HPManager* hp);

// A round rating button with a thumb (the like button is named "LikeBtn"); `click` gets the button.
engine::GameObject* RateButton(const char* name, engine::Transform* parent, char32_t icon,
                               std::function<void(engine::GameObject*)> click);

}  // namespace gameplay
