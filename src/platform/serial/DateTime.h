#pragma once
// Dates as .NET keeps them (100-nanosecond ticks) and their ISO 8601 text.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::serial {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
using DateTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;

// The value of a date nobody set, as .NET has it: 0001-01-01 00:00.
inline constexpr DateTime kNoDate{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}.time_since_epoch()};
// The last instant .NET can hold: 9999-12-31 23:59:59.9999999.
inline constexpr DateTime kLastDate{std::chrono::sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch() +
                                    std::chrono::days{1} - Ticks{1}};
inline constexpr int64_t kLastDateTicks = (kLastDate - kNoDate).count();

// Dates as counted in ticks since 0001-01-01 (a .NET DateTime's ticks), and back. Both clamp into
// [kNoDate, kLastDate], the dates .NET can hold: tick counts from outside may be anything, and the
// sums near the 64-bit limits would overflow.
constexpr DateTime FromTicksSinceYearOne(int64_t ticks) {
    return kNoDate + Ticks(ticks < 0 ? 0 : ticks > kLastDateTicks ? kLastDateTicks : ticks);
}
constexpr int64_t TicksSinceYearOne(DateTime time) {
    return time < kNoDate ? 0 : time > kLastDate ? kLastDateTicks : (time - kNoDate).count();
}

// "2024-05-01T12:30:00.25Z" (fraction only as long as needed), always in UTC. Times outside
// [kNoDate, kLastDate] are written as the nearer of the two.
std::string FormatIso8601(DateTime time);

// "YYYY-MM-DD", optionally followed by "T" or " " and "hh:mm[:ss[.fraction]]" and a zone ("Z" or
// "+hh:mm"/"-hh:mm"). A time without zone is the device's local time; its range is checked on the
// wall-clock value, as .NET checks it, and a result beyond the ends of the range is held at them.
// Nothing for other text.
std::optional<DateTime> ParseIso8601(std::string_view text);

}  // namespace platform::serial
