#pragma once
// The running lobby game as the playing scene sees it. The multiplayer session fills it once it is
// part of the game; until then every play is a single-player one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/records/ReplayRecords.h"

namespace InGame::Game::LobbyGame {

// The id of the lobby whose game is running; empty in a single-player game.
std::optional<int32_t> RunningLobbyId();
void SetRunningLobbyId(std::optional<int32_t> lobbyId);

// Tells the lobby that the own player died or came back ("OnMultiplayerPlayerAliveChanged").
void SendAliveChanged(int32_t lobbyId, const std::string& nick, bool isAlive);

// Tells the lobby that the own player left its game ("OnMultiplayerPlayerLeft").
void SendLeftGame(int32_t lobbyId, const std::string& nick);

// Replaces the hub call above (tests listen to it this way); an empty sender restores the hub.
using AliveSender = std::function<void(int32_t lobbyId, const std::string& nick, bool isAlive)>;
void SetAliveSender(AliveSender sender);

// Tells the lobby that the own player finished the map with this play
// ("OnMultiplayerPlayerFinished"), after the server has graded it.
void SendFinished(int32_t lobbyId, const std::string& nick, const KorvaneServer::Dtos::Mapping::ReplayData& replay);

// Replaces the hub call above (the lobby game or a test); an empty sender restores the hub.
using FinishedSender = std::function<void(int32_t lobbyId, const std::string& nick,
                                          const KorvaneServer::Dtos::Mapping::ReplayData& replay)>;
void SetFinishedSender(FinishedSender sender);

}  // namespace InGame::Game::LobbyGame
