#pragma once
// Calls the playing scene makes into folders above it (the legacy account pages live with the
// menu's social screens). Those folders fill the hooks when they are part of the game; an empty
// hook does nothing, as the legacy pages do while nobody is logged in to them.
#include <functional>
#include <string>

namespace InGame::Game::PlayHooks {

// The legacy account's play-time report (`AccountManager.UpdateSessionTime`).
inline std::function<void()> reportLegacyPlayTime;

inline void ReportLegacyPlayTime() {
    if (reportLegacyPlayTime) reportLegacyPlayTime();
}

// A statistic of the maps database (a rating's "Like" or "Dislike"): the map's track name
// (author "-" name), its mapper's nick, the difficulty's id and the key.
inline std::function<void(const std::string& trackname, const std::string& nick, int difficultyId,
                          const std::string& key)>
    sendStatistic;

inline void SendStatistic(const std::string& trackname, const std::string& nick, int difficultyId,
                          const std::string& key) {
    if (sendStatistic) sendStatistic(trackname, nick, difficultyId, key);
}

}  // namespace InGame::Game::PlayHooks
