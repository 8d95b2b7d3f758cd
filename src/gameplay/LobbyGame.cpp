/*
 * Keeps the id of the running lobby game and passes the player's events on to the lobby. Reports
 * of life changes and of the finish go to a replacement sender if one is set, otherwise to the
 * network; leaving goes to the hub in either case.
 */
#include "gameplay/LobbyGame.h"

#include "engine/core/StaticServices.h"
#include "net/HubCalls.h"
#include "net/ServerActions.h"

namespace InGame::Game::LobbyGame {

namespace {
std::optional<int32_t> runningLobbyId;
AliveSender aliveSender;
FinishedSender finishedSender;
// Empties all three variables when the static services run this callback, so no lobby id or sender
// is carried over.
const engine::StaticServices::Registration registration("lobby game hooks", engine::StaticServices::Stage::Game, [] {
    runningLobbyId.reset();
    aliveSender = nullptr;
    finishedSender = nullptr;
});
}  // namespace

std::optional<int32_t> RunningLobbyId() { return runningLobbyId; }

void SetRunningLobbyId(std::optional<int32_t> lobbyId) { runningLobbyId = lobbyId; }

void SendAliveChanged(int32_t lobbyId, const std::string& nick, bool isAlive) {
    if (aliveSender) {
        aliveSender(lobbyId, nick, isAlive);
        // The sender replaces the hub call; the event never goes out both ways.
        return;
    }
    GameNet::SendToHub("OnMultiplayerPlayerAliveChanged", GameNet::HubArgs::array({lobbyId, nick, isAlive}));
}

void SendLeftGame(int32_t lobbyId, const std::string& nick) {
    GameNet::SendToHub("OnMultiplayerPlayerLeft", GameNet::HubArgs::array({lobbyId, nick}));
}

void SetAliveSender(AliveSender sender) { aliveSender = std::move(sender); }

void SendFinished(int32_t lobbyId, const std::string& nick, const KorvaneServer::Dtos::Mapping::ReplayData& replay) {
    if (finishedSender) {
        finishedSender(lobbyId, nick, replay);
        return;
    }
    // The fallback is a server action and not a direct hub message, as it carries the whole
    // replay.
    GameNet::NetCore::ServerActions::Multiplayer::OnFinished(lobbyId, nick, replay);
}

void SetFinishedSender(FinishedSender sender) { finishedSender = std::move(sender); }

}  // namespace InGame::Game::LobbyGame
