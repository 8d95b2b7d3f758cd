#pragma once
// The modifier flag set that plays, lobbies and the hub carry. Its home is the shop catalogue in
// maps/; until that lands here it is declared on its own with the same values and type.
#include <cstdint>

namespace InGame::Game::Scoring::Mods {

enum class ModEnum : int32_t {
    None = 0,
    NoFail = 1,
    Easy = 2,
    Hard = 4,
    DoubleTime = 8,
    OneTry = 16,
    NightCore = 32,
    NoBombs = 64,
    NoArrows = 128,
};

}  // namespace InGame::Game::Scoring::Mods
