#pragma once
// The record of one play with the map, track and difficulty it names, as the game sends it with
// a finished play and the server returns it as a best replay. JSON as in AccountRecords.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/ModEnum.h"
#include "net/records/RecordJson.h"

namespace Ranking {

enum class Grade : int32_t { SS = 0, S = 1, A = 2, B = 3, C = 4, D = 5, Unknown = 6 };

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

    GameNet::Json ToJson() const;
    static DifficultyData FromJson(const GameNet::Json& json);
};

class ReplayData {
public:
    std::optional<KorvaneServer::Multiplayer::Accounts::AccountMapData> Map;
    std::string DifficultyName;
    std::optional<DifficultyData> Difficulty;
    InGame::Game::Scoring::Mods::ModEnum Mods = InGame::Game::Scoring::Mods::ModEnum::None;
    std::string Nick;
    Ranking::Grade Grade = Ranking::Grade::SS;
    float Score = 0;
    double RP = 0;
    int32_t Missed = 0;
    int32_t CubesSliced = 0;

    // Computed: CubesSliced / (CubesSliced + Missed); 0 without any.
    float Accuracy() const;

    GameNet::Json ToJson() const;
    static ReplayData FromJson(const GameNet::Json& json);
};

}  // namespace KorvaneServer::Dtos::Mapping
