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

// Dates as counted in ticks since 0001-01-01 (a .NET DateTime's ticks), and back.
constexpr DateTime FromTicksSinceYearOne(int64_t ticks) { return kNoDate + Ticks(ticks); }
constexpr int64_t TicksSinceYearOne(DateTime time) { return (time - kNoDate).count(); }

// "2024-05-01T12:30:00.25Z" (fraction only as long as needed), always in UTC.
std::string FormatIso8601(DateTime time);

// "YYYY-MM-DD", optionally followed by "T" or " " and "hh:mm[:ss[.fraction]]" and a zone ("Z" or
// "+hh:mm"/"-hh:mm"). A time without zone is the device's local time; its range is checked on the
// wall-clock value, as .NET checks it, and a result beyond the ends of the range is held at them.
// Nothing for other text.
std::optional<DateTime> ParseIso8601(std::string_view text);

}  // namespace platform::serial
