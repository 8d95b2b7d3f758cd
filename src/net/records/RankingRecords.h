#pragma once
// The ranking records the game server answers with: its verdict on a sent play, and one row of a
// leaderboard (of one map, or of all players). JSON as in AccountRecords.h.
#include <cstdint>
#include <string>

#include "net/records/ModEnum.h"
#include "net/records/RecordJson.h"
#include "net/records/ReplayRecords.h"

namespace Ranking {

// The answer to "SendReplay".
class ReplaySendData {
public:
    Ranking::Grade Grade = Ranking::Grade::SS;
    float RP = 0;       // ranking points earned
    int32_t Coins = 0;  // coins earned

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Grade", self.Grade);
        field("RP", self.RP, platform::json::HubName{"rp"});
        field("Coins", self.Coins);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static ReplaySendData FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<ReplaySendData>(json, "replay answer");
    }
};

}  // namespace Ranking

namespace InGame::Leaderboard {

class LeaderboardItem {
public:
    std::string Nick;
    int32_t Place = 0;  // the server's; the displays number rows by position
    int32_t PlayCount = 0;
    int32_t SlicedCount = 0;
    int32_t MissedCount = 0;
    double RP = 0;
    double Score = 0;
    Ranking::Grade Grade = Ranking::Grade::SS;
    InGame::Game::Scoring::Mods::ModEnum Mods = InGame::Game::Scoring::Mods::ModEnum::None;

    // Computed in single precision, without a guard: a row with no beats has none (not a number).
    float Accuracy() const { return static_cast<float>(SlicedCount) / static_cast<float>(SlicedCount + MissedCount); }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Nick", self.Nick);
        field("Place", self.Place);
        field("PlayCount", self.PlayCount);
        field("SlicedCount", self.SlicedCount);
        field("MissedCount", self.MissedCount);
        field("RP", self.RP, platform::json::HubName{"rp"});
        field("Score", self.Score);
        field("Grade", self.Grade);
        field("Mods", self.Mods);
        field("Accuracy", platform::json::Computed{[&] { return self.Accuracy(); }});
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static LeaderboardItem FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<LeaderboardItem>(json, "leaderboard row");
    }
};

}  // namespace InGame::Leaderboard
