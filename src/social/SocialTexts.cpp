/*
 * Turns UTC times into local calendar fields and formats those fields and numbers as display text.
 * ToLocal or DayBefore supplies the fields, which the date formatters pad through Two and Four;
 * Floored and Percent cut digits before Number prints them.
 */
#include "social/SocialTexts.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace social::texts {

namespace {

std::string Two(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string Four(int value) {
    std::string text = std::to_string(value);
    // Tests the size first because 4 - size is unsigned and would wrap for five characters.
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

LocalTime FromTm(const std::tm& tm) {
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

LocalTime ToLocal(GameNet::UtcTime utc) {
    // Floors rather than truncates, so half a second before the epoch becomes -1, not 0.
    auto seconds = std::chrono::floor<std::chrono::seconds>(utc.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return LocalTime{};
    return FromTm(tm);
}

LocalTime DayBefore(const LocalTime& date) {
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day - 1;
    tm.tm_hour = 12;  // away from the hours a change of daylight saving time skips or repeats
    tm.tm_isdst = -1;
    // Normalises the fields in place: 1 March goes in as day 0 and comes out as the last day of
    // February.
    std::mktime(&tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
}

std::string ShortDateTime(const LocalTime& t) {
    return std::to_string(t.day) + "/" + std::to_string(t.month) + "/" + Four(t.year) + " " + Two(t.hour) + ":" +
           Two(t.minute);
}

std::string LongDateTime(const LocalTime& t) {
    return std::to_string(t.day) + "/" + Two(t.month) + "/" + Four(t.year) + " " + LongTime(t);
}

std::string LongTime(const LocalTime& t) { return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second); }

std::string Number(double value) {
    if (value == 0) return "0";  // no "-0"
    char buffer[64];
    // Writes the shortest digits that read back as the same double, without a terminator, hence
    // `end` below.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}

std::string Floored(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    return Number(std::floor(value * scale) / scale);
}

std::string Percent(float fraction) {
    // The float product rounds 0.29f up to 2900, giving "29"; in double it would floor to 2899.
    float product = fraction * 10000.0f;
    return Number(std::floor(static_cast<double>(product)) / 100.0);
}

}  // namespace social::texts
