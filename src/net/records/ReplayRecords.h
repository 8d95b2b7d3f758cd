#pragma once
// The record of one play with the map, track and difficulty it names, as the game sends it with
// a finished play and the server returns it as a best replay. JSON as in AccountRecords.h.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/ModEnum.h"
#include "net/records/RecordJson.h"

namespace Ranking {

enum class Grade : int32_t { SS = 0, S = 1, A = 2, B = 3, C = 4, D = 5, Unknown = 6 };

constexpr auto EnumMembers(Grade) {
    using M = platform::serial::EnumMember<Grade>;
    return std::array{M{Grade::SS, "SS"},
                      M{Grade::S, "S"},
                      M{Grade::A, "A"},
                      M{Grade::B, "B"},
                      M{Grade::C, "C"},
                      M{Grade::D, "D"},
                      M{Grade::Unknown, "Unknown"}};
}

}  // namespace Ranking

namespace KorvaneServer::Dtos::Mapping {
class ReplayData;
}

namespace KorvaneServer::Multiplayer::Accounts {

class AccountMapData;

class GroupData {
public:
    std::string Author;
    std::string Name;
    std::optional<std::vector<AccountMapData>> Maps;  // not filled by the game

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Author", self.Author);
        field("Name", self.Name);
        field("Maps", self.Maps);
    }
    // Out of line: the maps are complete only below.
    GameNet::Json ToJson() const;
    static GroupData FromJson(const GameNet::Json& json);
};

class AccountMapData {
public:
    std::optional<GroupData> Group;
    std::string Nick;                                                              // the mapper
    std::optional<std::vector<KorvaneServer::Dtos::Mapping::ReplayData>> Replays;  // not filled by the game

    // Computed: the group's author, "-" and the group's name, untrimmed.
    std::string Trackname() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Group", self.Group);
        field("Trackname", platform::json::Computed{[&] { return self.Trackname(); }});
        field("Nick", self.Nick);
        field("Replays", self.Replays);
    }
    // Out of line: the replays are complete only below.
    GameNet::Json ToJson() const;
    static AccountMapData FromJson(const GameNet::Json& json);
};

}  // namespace KorvaneServer::Multiplayer::Accounts

namespace KorvaneServer::Dtos::Mapping {

class DifficultyData {
public:
    int32_t Id = 0;
    std::string Name;
    int32_t Stars = 0;
    float CubesSpeed = 0;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Id", self.Id);
        field("Name", self.Name);
        field("Stars", self.Stars);
        field("CubesSpeed", self.CubesSpeed);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static DifficultyData FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<DifficultyData>(json, "difficulty");
    }
};

class ReplayData {
public:
    std::optional<KorvaneServer::Multiplayer::Accounts::AccountMapData> Map;
    std::string DifficultyName;
    std::optional<DifficultyData> Difficulty;
    // A set of flags: bits of newer modifiers are kept, not refused.
    InGame::Game::Scoring::Mods::ModEnum Mods = InGame::Game::Scoring::Mods::ModEnum::None;
    std::string Nick;
    Ranking::Grade Grade = Ranking::Grade::SS;
    float Score = 0;
    double RP = 0;
    int32_t Missed = 0;
    int32_t CubesSliced = 0;

    // Computed: CubesSliced / (CubesSliced + Missed); 0 without any.
    float Accuracy() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Map", self.Map);
        field("DifficultyName", self.DifficultyName);
        field("Difficulty", self.Difficulty);
        field("Mods", self.Mods);
        field("Nick", self.Nick);
        field("Grade", self.Grade);
        field("Score", self.Score);
        field("RP", self.RP, platform::json::HubName{"rp"});
        field("Missed", self.Missed);
        field("CubesSliced", self.CubesSliced);
        field("Accuracy", platform::json::Computed{[&] { return self.Accuracy(); }});
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static ReplayData FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<ReplayData>(json, "replay");
    }
};

}  // namespace KorvaneServer::Dtos::Mapping
