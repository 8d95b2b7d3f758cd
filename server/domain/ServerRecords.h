#pragma once
// Hub records that the server sends and that the shared records (net/records) do not hold yet:
// leaderboard rows, the answer to a sent play, chat groups and chat messages, and the tutorial
// result the game sends as JSON text. Member names as the game reads them (camelCase; the chat
// message and the tutorial result with their own spellings).
#include <cstdint>
#include <string>
#include <vector>

#include "net/records/AccountRecords.h"
#include "net/records/ModEnum.h"
#include "net/records/ReplayRecords.h"
#include "platform/serial/Json.h"

namespace gameserver::records {

using platform::json::Json;

// One row of a map's or the global leaderboard.
struct LeaderboardItem {
    std::string Nick;
    int32_t Place = 0;
    int32_t PlayCount = 0;
    int32_t SlicedCount = 0;
    int32_t MissedCount = 0;
    double RP = 0;
    double Score = 0;
    Ranking::Grade Grade = Ranking::Grade::Unknown;
    InGame::Game::Scoring::Mods::ModEnum Mods = InGame::Game::Scoring::Mods::ModEnum::None;

    Json ToJson() const;
};

// The answer to "SendReplay".
struct ReplaySendData {
    Ranking::Grade Grade = Ranking::Grade::Unknown;
    float RP = 0;
    int32_t Coins = 0;

    Json ToJson() const;
};

struct ChatGroupData {
    std::string Name;

    Json ToJson() const;
};

// Travels as JSON text inside a string argument, with exactly these keys.
struct ChatMessage {
    std::string nick;
    std::string message;
    KorvaneServer::Multiplayer::Accounts::AccountRole role = KorvaneServer::Multiplayer::Accounts::AccountRole::Player;
    std::string groupName;

    Json ToJson() const;
};

// "Tutorial_Played": member names as declared, a step's accuracy a number or the text "NaN".
struct TutorialStep {
    std::string Name;
    int32_t Sliced = 0;
    int32_t Missed = 0;
};

struct TutorialResult {
    int32_t AllSliced = 0;
    int32_t AllMissed = 0;
    std::vector<TutorialStep> Steps;

    // Throws platform::json::JsonError for anything but such a record (at most 64 steps).
    static TutorialResult FromJson(const Json& json);
    Json ToJson() const;
};

}  // namespace gameserver::records
