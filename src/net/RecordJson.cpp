/*
 * Converts between tick counts, clock instants and the text and numbers that go into JSON, and
 * limits how deep records nest. Tick counts start at year one while UtcTime starts at the Unix
 * epoch, so InstantFromTicks and TicksFromInstant shift by kUnixEpochTicks in opposite directions,
 * and the clock and text helpers build on them. NestingGuard stands apart: it holds one level of a
 * per-thread counter for as long as it lives.
 */
#include "net/RecordJson.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace GameNet {
namespace {

// The server's instants run from 0001-01-01 to 9999-12-31 23:59:59.9999999.
constexpr int64_t kMaxInstantTicks = 3'155'378'975'999'999'999;

// Expects a tick count from 0 to just under one second. Padding to seven digits before trimming
// keeps the zeros that carry the value: 1200 becomes "0001200" and then ".00012".
std::string Fraction(int64_t ticks) {
    if (ticks == 0) return {};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(ticks));
    std::string text = digits;
    while (!text.empty() && text.back() == '0') text.pop_back();
    return "." + text;
}

}  // namespace

UtcTime InstantFromTicks(int64_t ticksSinceYearOne) {
    return UtcTime(Ticks(ticksSinceYearOne - kUnixEpochTicks));
}

int64_t TicksFromInstant(UtcTime instant) { return instant.time_since_epoch().count() + kUnixEpochTicks; }

int64_t UtcNowTicks() {
    return TicksFromInstant(std::chrono::floor<Ticks>(std::chrono::system_clock::now()));
}

std::string DurationText(int64_t ticks) {
    std::string sign;
    // Negating as unsigned also works for the lowest int64_t, where -ticks would overflow. For
    // example, -15,000,000 ticks end up as "-00:00:01.5000000".
    uint64_t magnitude = ticks < 0 ? uint64_t(0) - uint64_t(ticks) : uint64_t(ticks);
    if (ticks < 0) sign = "-";
    uint64_t totalSeconds = magnitude / kTicksPerSecond;
    uint64_t days = totalSeconds / 86400;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", unsigned(totalSeconds / 3600 % 24),
                  unsigned(totalSeconds / 60 % 60), unsigned(totalSeconds % 60));
    std::string text = sign;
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
    int64_t ticks = std::clamp<int64_t>(ticksSinceYearOne, 0, kMaxInstantTicks);
    UtcTime instant = InstantFromTicks(ticks);
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one hour
    // before the epoch is 1969-12-31 at 23:00.
    auto day = std::chrono::floor<std::chrono::days>(instant);
    std::chrono::year_month_day date{day};
    int64_t inDay = (instant - day).count();
    int64_t seconds = inDay / kTicksPerSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text + Fraction(inDay % kTicksPerSecond) + "Z";
}

Json FloatJson(float value) {
    // The shortest text that reads back as this float, read as a double, dumps as that text.
    char text[32];
    // 0.1f gives "0.1" here, while a plain cast to double would give 0.10000000149011612. to_chars
    // writes no terminator, so one is added before strtod reads the text.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return Json(static_cast<double>(value));
    *end = '\0';
    return Json(std::strtod(text, nullptr));
}

namespace {
thread_local int nesting = 0;
constexpr int kMaxNesting = 64;
}  // namespace

NestingGuard::NestingGuard() {
    // The 64th level passes and the 65th throws. A constructor that throws gets no destructor
    // call, so the count is put back first.
    if (++nesting > kMaxNesting) {
        --nesting;
        throw platform::json::JsonError("records are nested more than 64 levels deep");
    }
}

NestingGuard::~NestingGuard() { --nesting; }

}  // namespace GameNet
