#pragma once
// The lobby game's parts of the playing scene, built in code after the rest of the scene: the
// start synchronisation with its waiting cover, the live board under the score in the corner,
// and the result list in place of the map's leaderboard on the finish screen. They stay idle in a
// single-player game.
namespace InGame::Multiplayer::Game {

class GameLobbyUIManager;
class MpLeaderboardManager;

struct LobbyGameParts {
    GameLobbyUIManager* sync = nullptr;
    MpLeaderboardManager* board = nullptr;
};

// Call from the playing scene's builder, after the scene's own parts exist.
LobbyGameParts BuildLobbyGame();

}  // namespace InGame::Multiplayer::Game
