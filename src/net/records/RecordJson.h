#pragma once
// What the server records share in their JSON form: ticks of 100 ns since 0001-01-01 as the
// server counts time, their text forms for the computed members, single-precision numbers written
// with the digits a reader of the float expects, the nesting guard and the list members.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/DateTime.h"
#include "platform/serial/Json.h"

namespace GameNet {

using platform::json::Json;

// A duration in ticks of 100 ns.
using Ticks = platform::serial::Ticks;
// An instant in UTC.
using UtcTime = platform::serial::DateTime;

inline constexpr int64_t kTicksPerSecond = 10'000'000;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = -platform::serial::kNoDate.time_since_epoch().count();

inline UtcTime InstantFromTicks(int64_t ticksSinceYearOne) {
    return platform::serial::FromTicksSinceYearOne(ticksSinceYearOne);
}
inline int64_t TicksFromInstant(UtcTime instant) { return platform::serial::TicksSinceYearOne(instant); }
// Ticks since 0001-01-01 clamped to the instants the server can hold; differences of two such
// values never overflow, whatever the server sent.
inline int64_t ClampInstantTicks(int64_t ticksSinceYearOne) {
    return std::clamp<int64_t>(ticksSinceYearOne, 0, platform::serial::kLastDateTicks);
}
int64_t UtcNowTicks();

// "d.hh:mm:ss.fffffff" with the day count and the fraction only when not zero ("00:01:30").
std::string DurationText(int64_t ticks);
// "yyyy-mm-ddThh:mm:ss.fffffffZ", the fraction without trailing zeros and only when not zero.
std::string InstantText(int64_t ticksSinceYearOne);

using platform::json::FloatJson;
// Records hold records (friends of friends, a map's replays of that map): their readers count the
// levels with a guard.
using platform::json::NestingGuard;

// Reads a list member: each item through `read`; a missing or null member keeps `out`.
template <typename T, typename ReadItem>
bool ReadList(const Json& object, std::string_view name, std::vector<T>& out, ReadItem read) {
    const Json* member = platform::json::FindMember(object, name);
    if (!member || member->is_null()) return false;
    if (!member->is_array()) throw platform::json::JsonError("'" + std::string(name) + "' should be a list");
    std::vector<T> items;
    items.reserve(member->size());
    for (const Json& item : *member) items.push_back(read(item));
    out = std::move(items);
    return true;
}

template <typename T>
Json ListJson(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(item.ToJson());
    return out;
}

}  // namespace GameNet
