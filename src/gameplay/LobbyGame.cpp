#include "gameplay/LobbyGame.h"

#include "net/HubCalls.h"

namespace InGame::Game::LobbyGame {

namespace {
std::optional<int32_t> runningLobbyId;
AliveSender aliveSender;
}  // namespace

std::optional<int32_t> RunningLobbyId() { return runningLobbyId; }

void SetRunningLobbyId(std::optional<int32_t> lobbyId) { runningLobbyId = lobbyId; }

void SendAliveChanged(int32_t lobbyId, const std::string& nick, bool isAlive) {
    if (aliveSender) {
        aliveSender(lobbyId, nick, isAlive);
        return;
    }
    GameNet::SendToHub("OnMultiplayerPlayerAliveChanged", GameNet::HubArgs::array({lobbyId, nick, isAlive}));
}

void SendLeftGame(int32_t lobbyId, const std::string& nick) {
    GameNet::SendToHub("OnMultiplayerPlayerLeft", GameNet::HubArgs::array({lobbyId, nick}));
}

void SetAliveSender(AliveSender sender) { aliveSender = std::move(sender); }

}  // namespace InGame::Game::LobbyGame
