#pragma once
// The account of the older HTTP account pages, as the server's JSON carries it: the field names
// are the keys. It is separate from the hub's account record; the map search reads its played
// maps.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/AccountRecords.h"
#include "platform/serial/DateTime.h"
#include "platform/serial/Json.h"
#include "platform/serial/JsonRecord.h"
#include "social/Replay.h"

// A span of time as the pages write it: "[-][d.]hh:mm:ss[.fffffff]".
struct LegacyTimeSpan {
    int64_t ticks = 0;  // of 100 ns

    int64_t TotalSeconds() const { return ticks / 10'000'000; }
    int Days() const { return static_cast<int>(TotalSeconds() / 86400); }
    int Hours() const { return static_cast<int>(TotalSeconds() / 3600 % 24); }
    int Minutes() const { return static_cast<int>(TotalSeconds() / 60 % 60); }
    int Seconds() const { return static_cast<int>(TotalSeconds() % 60); }
    void AddMilliseconds(int64_t milliseconds) { ticks += milliseconds * 10'000; }

    std::string ToString() const;
    // None for text of another form.
    static std::optional<LegacyTimeSpan> Parse(std::string_view text);
};

template <>
struct platform::json::JsonAdapter<LegacyTimeSpan> {
    static Json Write(const LegacyTimeSpan& span) { return span.ToString(); }
    static void Read(const Json& json, std::string_view context, LegacyTimeSpan& out);
};

// A played map, named by author, name and mapper nick.
struct AccountMapInfo {
    std::string author;
    std::string name;
    std::string nick;
    int32_t playTimes = 0;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("author", self.author);
        field("name", self.name);
        field("nick", self.nick);
        field("playTimes", self.playTimes);
    }
};

// The best play of a map.
struct AccountTrackRecord {
    std::string author;
    std::string name;
    std::string nick;
    float score = 0;
    float accuracy = 0;
    int32_t missed = 0;
    int32_t sliced = 0;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("author", self.author);
        field("name", self.name);
        field("nick", self.nick);
        field("score", self.score);
        field("accuracy", self.accuracy);
        field("missed", self.missed);
        field("sliced", self.sliced);
    }
};

class LegacyAccount {
public:
    std::string nick;
    std::string email;
    // The server keeps only a hash and sends none: the game puts the password it logged in with
    // here, in memory only, for the pages that act for the account.
    std::string password;
    std::string role;  // a name of AccountRole
    LegacyTimeSpan playTime;
    platform::serial::DateTime regTime = platform::serial::kNoDate;
    platform::serial::DateTime activeTime = platform::serial::kNoDate;
    int32_t ratingPlace = 0;
    float score = 0;
    std::vector<AccountMapInfo> playedMaps;
    std::vector<AccountTrackRecord> records;
    std::vector<Ranking::Replay> replays;

    // The role named by `role`; Player when it is empty or names none.
    KorvaneServer::Multiplayer::Accounts::AccountRole Role() const;
    // The best play of each track (author "-" name) by score, their ranking points added up.
    double RP() const;
    // The ranking points of every play.
    double TotalRP() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("nick", self.nick);
        field("email", self.email);
        field("password", self.password);
        field("role", self.role);
        field("playTime", self.playTime);
        field("regTime", self.regTime);
        field("activeTime", self.activeTime);
        field("ratingPlace", self.ratingPlace);
        field("score", self.score);
        field("playedMaps", self.playedMaps);
        field("records", self.records);
        field("replays", self.replays);
    }
    // Throws platform::json::JsonError for JSON that is not such an account.
    static LegacyAccount FromJson(const platform::json::Json& json);
};
