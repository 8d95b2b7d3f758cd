#pragma once
// The game's multiplayer state for the life of the process: the lobby the player is in with the
// own member record in it, the last lobby list, the modifiers taken into the lobby game and the
// host's map choice; every lobby call that changes it; what the lobby's server events change in
// it; and the start of the lobby's game.
//
// The state is read and written on the main thread only. Every operation may be started from any
// thread and goes on on the main thread; an awaited one writes the state there before its task
// completes, so a screen that queues its refresh once the task is done refreshes from the new
// state, and no worker thread ever races a screen.
//
// Nothing held is logged with its password.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "maps/ShopDatabase.h"
#include "net/records/LobbyRecords.h"
#include "net/records/MapRecords.h"
#include "net/records/ModEnum.h"

namespace InGame::Multiplayer::Lobby {

class LobbyManager {
public:
    using ReadyState = LobbyPlayer::ReadyState;
    using ModSO = InGame::Menu::Mods::ModSO;
    using ModEnum = InGame::Game::Scoring::Mods::ModEnum;
    using BasicMapData = InGame::Models::BasicMapData;
    using DifficultyInfo = ProjectManagement::DifficultyInfo;
    using LobbyPtr = std::shared_ptr<Lobby>;
    using PlayerPtr = std::shared_ptr<LobbyPlayer>;

    // Members per lobby: the lobby list shows the count out of this, the lobby page has as many
    // slots.
    static constexpr int MAX_LOBBY_PLAYERS = 10;

    // The lobby the player is in, and the own member: the very element of `lobby->Players` with
    // the logged-in player's nick. Both set or both null.
    static inline LobbyPtr lobby;
    static inline PlayerPtr lobbyPlayer;
    // The last list fetched; none before the first fetch.
    static inline std::optional<std::vector<LobbyPtr>> lobbies;
    // The modifiers the player takes into the lobby game; joining or leaving keeps them.
    static inline std::vector<ModSO> selectedMods;
    // The host has opened the map pages to choose the lobby's map.
    static inline bool isPickingMap = false;

    // --- awaited: each task completes once the server has answered and the state is written; a
    // failed call faults it and leaves the state as it was before the call (except where said).

    // `lobbies` = the answer, which the task gives too.
    static engine::Task<std::vector<LobbyPtr>> GetLobbies();
    // "CreateLobby", then "JoinLobby" into it. True when the player is then in a lobby.
    static engine::Task<bool> CreateAndJoinLobby();
    // "JoinLobby", with the password the player typed for a lobby that has one (the server
    // checks it). An answer that is null or does not list the own nick is a refusal: no lobby is
    // held then. True when the player is in a lobby.
    static engine::Task<bool> JoinLobby(LobbyPtr lobbyToJoin, std::string password = {});
    // "LeaveLobby". The lobby is left once the call has ended, answered or failed: a server that
    // cannot be reached drops the player on its own when the connection goes.
    static engine::Task<void> LeaveLobby();
    static engine::Task<void> RenameLobby(std::string lobbyName);
    static engine::Task<void> ChangePassword(std::string password);
    // The held lobby takes the map and difficulty before the call, and keeps them when it fails.
    static engine::Task<void> ChangeMap(std::shared_ptr<BasicMapData> map, DifficultyInfo difficulty);
    // The held lobby fetched afresh ("GetLobby") and merged in, its member objects kept. A lobby
    // that is gone or no longer lists the player is left.
    static engine::Task<void> RefreshLobby();

    // --- sent without waiting; nothing while no lobby is held
    // The own state changes at once and stays when the call fails.
    static void ChangeReadyState(ReadyState state);
    // `selectedMods` = the list; the server gets the flags of exactly these modifiers.
    static void ChangeMods(std::vector<ModSO> modSOs);
    static void PingStartDownloading();  // own state Downloading first
    static void PingDownloadProgress(int percent);
    static void PingDownloadCompleted();  // own state NotReady first
    static void GiveHostRights(const std::string& targetNick);
    static void StartMapPicking();
    static void CancelMapPicking();
    static void Kick(const std::string& nick);

    // --- local
    // Every member's host flag from `newHostNick` (none is host for a nick not in the lobby); the
    // map choice under way ends.
    static void RemoteHostChanged(const std::string& newHostNick);
    // Removes every member with that nick.
    static void RemoteKick(const std::string& nick);
    static void RemoteKickMe();
    // The lobby's game has started ("OnMultiplayerGameStart"): the playing scene loads with the
    // lobby's map and difficulty and `selectedMods`. Without a map set and downloaded the player
    // stays, and the lobby's game hears that the player is not in it.
    static void StartMap();

    // --- what the lobby's server events change in the state, before a screen shows it. Each
    // answers false for an event it ignored: while no lobby is held, for a nick that is not a
    // member, for a member outside the ten slots, and for news of the own leave.
    static bool OnPlayerJoin(const PlayerPtr& player);
    static bool OnPlayerLeave(const PlayerPtr& player);
    static bool OnHostChange(const PlayerPtr& host);
    static bool OnPlayerKick(const PlayerPtr& player);
    static bool OnHostChangingMap(bool changing);
    // The own state goes back to not ready, and the server hears of it.
    static bool OnMapChange(const std::shared_ptr<BasicMapData>& map, const std::optional<DifficultyInfo>& difficulty);
    static bool OnReadyStateChange(const std::string& nick, ReadyState state);
    static bool OnModsChange(const std::string& nick, ModEnum mods);
    static bool OnStartDownloading(const std::string& nick);
    static bool OnDownloaded(const std::string& nick);
    static bool OnRename(const std::string& name);
    static bool OnPasswordChange(const std::string& password);
    static bool OnPlayStatusChange(bool playing);

    // For each menu visit's configuration callback (once per configuration): subscribes the event
    // handlers above and StartMap to the current registry, and the leave when the connection is
    // lost while a lobby is held.
    static void Configuration();
    // What that leave runs: the lobby page's leave, which also takes the player back to the lobby
    // list. None: LeaveLobby alone.
    static void SetLeaveOnConnectionLoss(std::function<void()> leave);

    static void ResetForTests();
};

}  // namespace InGame::Multiplayer::Lobby
