/*
 * Holds the session state as static members and registers a reset that returns them to their
 * start-up values.
 */
#include "net/Payload.h"

#include "engine/core/StaticServices.h"

namespace GameNet {

std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> Payload::Account;
std::shared_ptr<InGame::Multiplayer::ConnectedPlayer> Payload::Player;
float Payload::PrevInGameTimeUpdate = 0.0f;
std::vector<int> Payload::HitSoundIds;

void Payload::ResetForTests() {
    Account.reset();
    Player.reset();
    // Zero means "no stamp yet": ServerActions::UpdateInGameTime then starts counting from the
    // current time.
    PrevInGameTimeUpdate = 0.0f;
    HitSoundIds.clear();
}

namespace {
const engine::StaticServices::Registration registration("session state", engine::StaticServices::Stage::Game,
                                                        &Payload::ResetForTests);
}  // namespace

}  // namespace GameNet
