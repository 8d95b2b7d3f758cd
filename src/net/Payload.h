#pragma once
// The process-wide session state: above all the logged-in player's account record.
#include <memory>
#include <vector>

namespace KorvaneServer::Multiplayer::Accounts {
class AccountData;
}
namespace InGame::Multiplayer {
class ConnectedPlayer;
}

namespace GameNet {

class Payload {
public:
    // The logged-in player's account; null for a guest. Every screen treats a non-null account as
    // being logged in to the game server.
    static std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> Account;
    // Nothing sets or reads it.
    static std::shared_ptr<InGame::Multiplayer::ConnectedPlayer> Player;
    // Real time since start, in seconds, of the last play-time report stamp; 0 before the first.
    static float PrevInGameTimeUpdate;
    // Ids of the hit sounds loaded into the sound pool.
    static std::vector<int> HitSoundIds;

    static void ResetForTests();
};

}  // namespace GameNet
