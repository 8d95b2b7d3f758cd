#pragma once
// The older record of one play, as the legacy account pages keep and send it. JSON members are
// the field names as they stand.
#include <algorithm>
#include <string>

#include "platform/serial/Json.h"
#include "platform/serial/JsonRecord.h"

namespace Ranking {

class Replay {
public:
    std::string player;
    std::string author;
    std::string name;
    std::string nick;
    int32_t difficulty = 0;
    std::string diffucltyName;
    double RP = 0;
    float score = 0;
    int32_t sliced = 0;
    int32_t missed = 0;
    float cubesSpeed = 1;
    float musicSpeed = 1;

    Replay() = default;
    // Both speeds are kept within 0.5 … 1.5.
    Replay(std::string author, std::string name, std::string nick, int32_t difficulty, float score, int32_t sliced,
           int32_t missed, float cubesSpeed, float musicSpeed);

    // From a record of the legacy account pages (author, name, nick, score, sliced, missed): the
    // play of difficulty 4 at normal speeds.
    template <class TrackRecord>
    static Replay FromTrackRecord(const TrackRecord& record) {
        Replay replay;
        replay.author = record.author;
        replay.name = record.name;
        replay.nick = record.nick;
        replay.score = record.score;
        replay.sliced = record.sliced;
        replay.missed = record.missed;
        replay.difficulty = 4;
        return replay;
    }

    float AllCubes() const { return static_cast<float>(sliced + missed); }
    // sliced ÷ (sliced + missed); 0 for a play without beats.
    float Accuracy() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("player", self.player);
        field("author", self.author);
        field("name", self.name);
        field("nick", self.nick);
        field("difficulty", self.difficulty);
        field("diffucltyName", self.diffucltyName);
        field("RP", self.RP);
        field("score", self.score);
        field("sliced", self.sliced);
        field("missed", self.missed);
        field("cubesSpeed", self.cubesSpeed);
        field("musicSpeed", self.musicSpeed);
    }
    platform::json::Json ToJson() const { return platform::json::ToJson(*this); }
    // Throws platform::json::JsonError for JSON that is not such a record.
    static Replay FromJson(const platform::json::Json& json);
};

}  // namespace Ranking
