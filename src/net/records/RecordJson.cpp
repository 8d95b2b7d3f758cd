/*
 * Turns counts of 100 ns ticks into text for computed record members and reads the system clock in
 * the same unit. Durations are split by integer arithmetic into days, clock and fraction; instants
 * are clamped to the server's calendar before they are formatted.
 */
#include "net/records/RecordJson.h"

#include <algorithm>
#include <cstdio>

namespace GameNet {
namespace {

// The server's instants run from 0001-01-01 to 9999-12-31 23:59:59.9999999.
constexpr int64_t kMaxInstantTicks = 3'155'378'975'999'999'999;

}  // namespace

int64_t UtcNowTicks() { return TicksFromInstant(std::chrono::floor<Ticks>(std::chrono::system_clock::now())); }

std::string DurationText(int64_t ticks) {
    std::string sign;
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined, where a signed
    // negation would overflow.
    uint64_t magnitude = ticks < 0 ? uint64_t(0) - uint64_t(ticks) : uint64_t(ticks);
    if (ticks < 0) sign = "-";
    uint64_t totalSeconds = magnitude / kTicksPerSecond;
    uint64_t days = totalSeconds / 86400;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", unsigned(totalSeconds / 3600 % 24),
                  unsigned(totalSeconds / 60 % 60), unsigned(totalSeconds % 60));
    std::string text = sign;
    // 90,000 seconds are one day and 3,600 seconds, so the text becomes "1.01:00:00".
    if (days) text += std::to_string(days) + ".";
    text += clock;
    // The fraction keeps all seven digits here, as a duration's text does.
    if (uint64_t fraction = magnitude % kTicksPerSecond) {
        char digits[16];
        std::snprintf(digits, sizeof digits, ".%07llu", static_cast<unsigned long long>(fraction));
        text += digits;
    }
    return text;
}

std::string InstantText(int64_t ticksSinceYearOne) {
    return platform::serial::FormatIso8601(
        InstantFromTicks(std::clamp<int64_t>(ticksSinceYearOne, 0, kMaxInstantTicks)));
}

}  // namespace GameNet
