#pragma once
// The finish screen in the game's look, over the field once the map is over: the results card
// (cover, track, mapper, difficulty with its stars, score, misses, accuracy, speeds, grade, points
// and coins), the map's leaderboard panel, and restart, exit, editor and rating buttons. Portrait
// puts the leaderboard under the card, landscape beside it.
#include <memory>

#include "engine/render/Texture.h"

class GameManager;
class FinishHandler;

namespace gameplay {

void BuildFinishScreen(GameManager* gm, FinishHandler* finish);

// The cover of a map without one: the two saber colours across a dark square.
std::shared_ptr<engine::Texture> DefaultCover();

}  // namespace gameplay
