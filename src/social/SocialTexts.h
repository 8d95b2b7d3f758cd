#pragma once
// Texts of times and numbers on the social screens: play time, "last seen" dates in the device's
// time zone, accuracies and points cut to a few decimals.
#include <cstdint>
#include <string>

#include "net/records/RecordJson.h"

namespace social::texts {

// A moment on the device's clock (its time zone at the moment of the call).
struct LocalTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool SameDate(const LocalTime& other) const {
        return year == other.year && month == other.month && day == other.day;
    }
};
LocalTime ToLocal(GameNet::UtcTime utc);
// The date before `date` (for "yesterday").
LocalTime DayBefore(const LocalTime& date);

// "d/M/yyyy HH:mm", as a friend's last activity reads.
std::string ShortDateTime(const LocalTime& t);
// "d/MM/yyyy HH:mm:ss", as a profile's last-seen date reads.
std::string LongDateTime(const LocalTime& t);
// The device's long time of day, "HH:mm:ss".
std::string LongTime(const LocalTime& t);

// The shortest text that reads back as the same number: 98.76, 50, 1234.5.
std::string Number(double value);
// floor(value * 10^decimals) / 10^decimals, written shortest.
std::string Floored(double value, int decimals);
// A fraction as a percentage with two decimals at most, cut: floor(fraction * 10000) / 100,
// multiplied as the float it is (0.29 shows 29, not 28.99).
std::string Percent(float fraction);

}  // namespace social::texts
