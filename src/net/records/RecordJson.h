#pragma once
// What the server records share in their JSON form: ticks of 100 ns since 0001-01-01 as the
// server counts time and their text forms for the computed members. The records declare their
// members with platform/serial/JsonRecord.h and travel in its hub form.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/serial/DateTime.h"
#include "platform/serial/Json.h"
#include "platform/serial/JsonRecord.h"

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

}  // namespace GameNet
