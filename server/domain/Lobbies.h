#pragma once
// The multiplayer lobbies, held in memory: a lobby lives while it has members, whose accounts are
// the database's. A member is known by nick and by the connection it joined on; a nick is in one
// lobby at most. Every operation says which events it causes and to which connections, for the
// caller to send in that order; a refused operation throws HubError and causes none.
//
// The hub runs every operation on its network thread, so the lobbies change in one order and
// everyone hears of the changes in that order. The lock makes it safe where no network runs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/records/LobbyRecords.h"
#include "net/records/MapRecords.h"
#include "net/records/ModEnum.h"
#include "server/HubMethods.h"

namespace gameserver {

struct LobbyEvent {
    std::vector<std::string> to;  // connection ids
    std::string target;
    Json arguments;
};
using LobbyEvents = std::vector<LobbyEvent>;

// Who acts: the calling connection and the account logged in on it.
struct LobbyCaller {
    std::string connectionId;
    std::string nick;
};

class Lobbies {
public:
    using ReadyState = InGame::Multiplayer::LobbyPlayer::ReadyState;
    using ModEnum = InGame::Game::Scoring::Mods::ModEnum;
    using BasicMapData = InGame::Models::BasicMapData;
    using DifficultyInfo = ProjectManagement::DifficultyInfo;

    static constexpr std::size_t kMaxMembers = 10;

    // What a lobby with a password carries in place of it for players outside the lobby: enough
    // for their lock, nothing to get in with.
    static constexpr const char* kHiddenPassword = "********";

    // --- anyone; a lobby's password only as kHiddenPassword
    Json List() const;
    Json Get(int32_t id) const;  // null when there is no such lobby

    // --- joining and leaving. Create makes the caller the new lobby's host; Join puts the caller
    // into the lowest free slot and answers null when there is no such lobby, it is full, or it
    // has a password and `password` is not exactly that. A member of another lobby leaves that
    // one first. Members get the lobby with its password.
    Json Create(const LobbyCaller& caller, LobbyEvents& events);
    Json Join(int32_t id, const LobbyCaller& caller, const std::string& password, LobbyEvents& events);
    void Leave(int32_t id, const LobbyCaller& caller, LobbyEvents& events);
    // A connection that has gone leaves its lobby.
    void ConnectionClosed(const std::string& connectionId, LobbyEvents& events);

    // --- the host's
    void Rename(int32_t id, const LobbyCaller& caller, const std::string& name, LobbyEvents& events);
    void ChangePassword(int32_t id, const LobbyCaller& caller, const std::string& password, LobbyEvents& events);
    void ChangeHost(int32_t id, const LobbyCaller& caller, const std::string& nick, LobbyEvents& events);
    void Kick(int32_t id, const LobbyCaller& caller, const std::string& nick, LobbyEvents& events);
    void ChangingMap(int32_t id, const LobbyCaller& caller, bool changing, LobbyEvents& events);
    // Every member not in the running game becomes not ready.
    void ChangeMap(int32_t id, const LobbyCaller& caller, const BasicMapData& map, const DifficultyInfo& difficulty,
                   LobbyEvents& events);
    void StartGame(int32_t id, const LobbyCaller& caller, LobbyEvents& events);

    // --- every member's own
    void ChangeMods(int32_t id, const LobbyCaller& caller, ModEnum mods, LobbyEvents& events);
    void ChangeReadyState(int32_t id, const LobbyCaller& caller, ReadyState state, LobbyEvents& events);
    void StartDownloading(int32_t id, const LobbyCaller& caller, LobbyEvents& events);
    void DownloadProgress(int32_t id, const LobbyCaller& caller, int32_t percent, LobbyEvents& events);
    void Downloaded(int32_t id, const LobbyCaller& caller, LobbyEvents& events);
    // `message` is the player message record to relay, its nick the caller's.
    void ChatMessage(int32_t id, const LobbyCaller& caller, const Json& message, LobbyEvents& events);
    void Typing(int32_t id, const LobbyCaller& caller, bool typing, LobbyEvents& events);

    // --- the lobby game, for the members it started with who have not left it
    void PlayerLoaded(int32_t id, const LobbyCaller& caller, LobbyEvents& events);
    bool AllLoaded(int32_t id, const LobbyCaller& caller) const;
    void ScoreUpdate(int32_t id, const LobbyCaller& caller, double score, int32_t combo, LobbyEvents& events);
    void AliveChanged(int32_t id, const LobbyCaller& caller, bool alive, LobbyEvents& events);
    void Finished(int32_t id, const LobbyCaller& caller, const Json& replay, LobbyEvents& events);
    void LeftGame(int32_t id, const LobbyCaller& caller, LobbyEvents& events);

    std::size_t size() const;

private:
    struct Member {
        std::string nick;
        std::string connectionId;
        int32_t slot = 0;
        bool host = false;
        ReadyState state = ReadyState::NotReady;
        ModEnum mods = ModEnum::None;
    };
    // The game the lobby started last: who played it and how far each has come. It stays after
    // the game has ended, for the reports of players still on their finish screens.
    struct Game {
        std::vector<std::string> players;
        std::set<std::string> loaded, finished, left;
        bool allLoadedSent = false;
    };
    struct Room {
        int32_t id = 0;
        std::string name;
        std::string password;
        std::optional<BasicMapData> map;
        std::optional<DifficultyInfo> difficulty;
        bool hostChangingMap = false;
        bool playing = false;
        std::vector<Member> members;  // in the order they joined
        Game game;
    };
    enum class Parting { Leave, Kick };

    Room& Find(int32_t id);
    const Room& Find(int32_t id) const;
    static Member& MemberOf(Room& room, const LobbyCaller& caller);
    static const Member& MemberOf(const Room& room, const LobbyCaller& caller);
    static Member& HostOf(Room& room, const LobbyCaller& caller);
    static Member* Named(Room& room, const std::string& nick);
    // The caller as a player of the lobby's last game who has not left it.
    static void RequireInGame(const Room& room, const LobbyCaller& caller);

    static Json Record(const Room& room);
    static Json OutsiderRecord(const Room& room);
    static bool Locked(const Room& room);
    static Json PlayerRecord(const Member& member);
    static std::vector<std::string> Everyone(const Room& room);
    static std::vector<std::string> Others(const Room& room, const std::string& nick);
    // The connections of the players still in the lobby's last game.
    static std::vector<std::string> InGame(const Room& room, const std::string& except = {});

    Json Enter(Room& room, const LobbyCaller& caller, LobbyEvents& events);
    // Takes `nick` out of its lobby (which goes when it empties) with the events to the others.
    void Part(int32_t id, const std::string& nick, Parting why, LobbyEvents& events);
    void LeaveWherever(const std::string& nick, LobbyEvents& events);
    static void LeaveGame(Room& room, const std::string& nick, LobbyEvents& events);
    static void CheckGame(Room& room, LobbyEvents& events);

    mutable std::mutex mutex_;
    std::map<int32_t, Room> rooms_;
    std::unordered_map<std::string, int32_t> lobbyOfNick_;
    std::unordered_map<std::string, std::string> nickOfConnection_;
    int32_t nextId_ = 1;
};

}  // namespace gameserver
