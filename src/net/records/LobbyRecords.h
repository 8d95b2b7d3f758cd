#pragma once
// The records of a multiplayer lobby that the client and the game server exchange: the lobby with
// its chosen map and its members, and one member. JSON: the hub's form of
// platform/serial/JsonRecord.h, as in AccountRecords.h.
//
// Members are shared: the lobby page's slots and the own member record point at the same objects
// the lobby holds, so a change through one is seen by all, and a merge of a fresh copy from the
// server keeps them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/records/MapRecords.h"
#include "net/records/ModEnum.h"
#include "net/records/RecordJson.h"

namespace InGame::Multiplayer {

// A player as the lobby knows it.
class ConnectedPlayer {
public:
    std::string Nick;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Nick", self.Nick);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static ConnectedPlayer FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<ConnectedPlayer>(json, "player");
    }
};

// One member of a lobby.
class LobbyPlayer {
public:
    enum class ReadyState : int32_t { NotReady = 0, Ready = 1, Downloading = 2, Playing = 3 };
    friend constexpr auto EnumMembers(ReadyState) {
        using M = platform::serial::EnumMember<ReadyState>;
        return std::array{M{ReadyState::NotReady, "NotReady"}, M{ReadyState::Ready, "Ready"},
                          M{ReadyState::Downloading, "Downloading"}, M{ReadyState::Playing, "Playing"}};
    }

    ConnectedPlayer Player;
    int32_t SlotIndex = 0;  // 0 to 9, given by the server
    bool IsHost = false;
    ReadyState State = ReadyState::NotReady;
    InGame::Game::Scoring::Mods::ModEnum Mods = InGame::Game::Scoring::Mods::ModEnum::None;

    // Takes slot, host flag, state and modifiers from `player`; who the member is stays.
    void UpdateValues(const LobbyPlayer& player);

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Player", self.Player);
        field("SlotIndex", self.SlotIndex);
        field("IsHost", self.IsHost);
        field("State", self.State);
        field("Mods", self.Mods);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static LobbyPlayer FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<LobbyPlayer>(json, "lobby player");
    }
};

}  // namespace InGame::Multiplayer

namespace InGame::Multiplayer::Lobby {

class Lobby {
public:
    std::string Name;
    int32_t Id = 0;
    std::string Password;                                       // empty or blank for an open lobby
    std::shared_ptr<InGame::Models::BasicMapData> SelectedMap;  // none until the host has chosen one
    std::optional<ProjectManagement::DifficultyInfo> SelectedDifficulty;
    bool IsHostChangingMap = false;
    bool IsPlaying = false;
    std::vector<std::shared_ptr<LobbyPlayer>> Players;  // in the server's order

    // Computed: a password that is not empty or only white space (any Unicode white space).
    bool HasPassword() const;

    // Merges a fresh copy from the server into this one: name, id, map, difficulty and the two
    // flags are taken; the held password stays; members are matched by nick (exactly) and keep
    // their objects, new ones are appended and missing ones removed.
    void UpdateValues(const Lobby& lobby);

    // The first member with that nick, or null.
    std::shared_ptr<LobbyPlayer> FindPlayer(const std::string& nick) const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Name", self.Name);
        field("Id", self.Id);
        field("Password", self.Password);
        field("SelectedMap", self.SelectedMap);
        field("SelectedDifficulty", self.SelectedDifficulty);
        field("IsHostChangingMap", self.IsHostChangingMap);
        field("IsPlaying", self.IsPlaying);
        field("Players", self.Players);
        field("HasPassword", platform::json::Computed{[&] { return self.HasPassword(); }});
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static Lobby FromJson(const GameNet::Json& json) { return platform::json::FromHubJson<Lobby>(json, "lobby"); }
};

}  // namespace InGame::Multiplayer::Lobby
