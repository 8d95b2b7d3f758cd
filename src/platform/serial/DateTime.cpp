#include "platform/serial/DateTime.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace platform::serial {
namespace {

bool Number(std::string_view& text, std::size_t digits, int& out) {
    if (text.size() < digits) return false;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    text.remove_prefix(digits);
    return true;
}

bool Take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::string FormatIso8601(DateTime time) {
    using namespace std::chrono;
    time = std::clamp(time, kNoDate, kLastDate);
    auto days = floor<std::chrono::days>(time);
    year_month_day ymd(days);
    hh_mm_ss<Ticks> hms(time - days);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                          unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                          int(hms.seconds().count()));
    std::string out(buf, static_cast<std::size_t>(n));
    int64_t fraction = hms.subseconds().count();
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(fraction));
        std::string f(digits);
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += '.';
        out += f;
    }
    out += 'Z';
    return out;
}

namespace {

std::optional<DateTime> ParseUnchecked(std::string_view text);

}  // namespace

// Only dates .NET can hold, so every date read can be written again.
std::optional<DateTime> ParseIso8601(std::string_view text) {
    auto time = ParseUnchecked(text);
    if (!time || *time < kNoDate || *time > kLastDate) return std::nullopt;
    return time;
}

namespace {

std::optional<DateTime> ParseUnchecked(std::string_view text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!Number(text, 4, y) || !Take(text, '-') || !Number(text, 2, mo) || !Take(text, '-') || !Number(text, 2, d))
        return std::nullopt;
    int64_t fraction = 0;
    if (!text.empty() && (text.front() == 'T' || text.front() == ' ')) {
        text.remove_prefix(1);
        if (!Number(text, 2, h) || !Take(text, ':') || !Number(text, 2, mi)) return std::nullopt;
        if (Take(text, ':')) {
            if (!Number(text, 2, s)) return std::nullopt;
            if (Take(text, '.')) {
                int64_t scale = 1'000'000;
                bool any = false;
                while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
                    if (scale > 0) fraction += (text.front() - '0') * scale;
                    scale /= 10;
                    any = true;
                    text.remove_prefix(1);
                }
                if (!any) return std::nullopt;
            }
        }
    }
    year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    Ticks wall = sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(s) + Ticks(fraction);

    if (text.empty()) {
        // Local wall time. .NET checks its range on the wall-clock value, so its own unset date
        // and its last one read in every zone; they stay at the ends of the range once turned
        // into this zone's time.
        if (DateTime(wall) < kNoDate || DateTime(wall) > kLastDate) return std::nullopt;
        // The C library applies the device's zone and summer time. A day of the week left unset
        // tells a failure apart from the second before 1970 (both give -1).
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        tm.tm_wday = -1;
        std::time_t local = std::mktime(&tm);
        // A time the C library cannot place is taken as it stands.
        if (local == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return DateTime(wall);
        DateTime time(duration_cast<Ticks>(seconds(local)) + Ticks(fraction));
        return std::clamp(time, kNoDate, kLastDate);
    }
    if (Take(text, 'Z')) return text.empty() ? std::optional(DateTime(wall)) : std::nullopt;
    bool east = text.front() == '+';
    if (!Take(text, '+') && !Take(text, '-')) return std::nullopt;
    int oh = 0, om = 0;
    if (!Number(text, 2, oh)) return std::nullopt;
    Take(text, ':');
    if (!Number(text, 2, om) || !text.empty() || oh > 14 || om > 59) return std::nullopt;
    Ticks offset = hours(oh) + minutes(om);
    return DateTime(east ? wall - offset : wall + offset);
}

}  // namespace

}  // namespace platform::serial
