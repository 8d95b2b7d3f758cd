#pragma once
// Calls the playing scene makes into folders above it (the legacy account pages live with the
// menu's social screens). Those folders fill the hooks when they are part of the game; an empty
// hook does nothing, as the legacy pages do while nobody is logged in to them.
#include <functional>

namespace InGame::Game::PlayHooks {

// The legacy account's play-time report (`AccountManager.UpdateSessionTime`).
inline std::function<void()> reportLegacyPlayTime;

inline void ReportLegacyPlayTime() {
    if (reportLegacyPlayTime) reportLegacyPlayTime();
}

}  // namespace InGame::Game::PlayHooks
