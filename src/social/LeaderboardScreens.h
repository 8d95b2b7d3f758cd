#pragma once
// The two leaderboards built in the game's look: the compact board that fills the finish screen's
// leaderboard panel, and the global page that the menu places on one of its pages.
#include "engine/core/Transform.h"
#include "social/Leaderboards.h"

namespace InGame::Leaderboard {

// Column captions, the row list with its hidden template and the status text, filling `panel`.
CompactLeaderboard* BuildCompactLeaderboard(engine::Transform* panel);

// The whole page, stretched over `parent`: title, show button, column captions, rows and status.
PlayerLeaderboardUI* BuildGlobalLeaderboard(engine::Transform* parent);

}  // namespace InGame::Leaderboard
