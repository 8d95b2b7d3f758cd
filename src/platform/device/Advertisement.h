#pragma once
// The advertisement service. The desktop has none: this stand-in can be initialised with a game id,
// never has an advert ready and logs every request, so the game's advert rules can be watched.
#include <string>
#include <string_view>
#include <vector>

namespace platform::device {

class Advertisement {
public:
    // The game's advertising id: the setting ADVERTISING_GAME_ID (see platform/config/Secrets.h).
    static std::string GameId();

    static bool isInitialized();
    static void Initialize(const std::string& gameId, bool testMode);
    static bool IsReady(std::string_view placementId);
    static void Show(std::string_view placementId);

    // What was asked of the service since the last reset, one line per request.
    static const std::vector<std::string>& requests();
    static void ResetForTests();
};

}  // namespace platform::device
