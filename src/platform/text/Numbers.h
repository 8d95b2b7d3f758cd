#pragma once
// Numbers as the game's result screens show them, the same whatever the device's locale: a
// decimal point, at most one decimal, and percentages of counts computed exactly (a float of
// 987 / 1000 times 1000 is 986.99994, which would show one tenth too little).
#include <cstdint>
#include <string>

namespace platform::text {

// `value` rounded to the nearest tenth, without the ".0" of whole numbers: "12.5", "100", "-3.2".
std::string OneDecimalAtMost(double value);

// `value` rounded down to a tenth in single precision, shown as above (ranking points: 45.69 shows
// "45.6"; 0.3 shows "0.3", where double precision would find 2.9999999999999996 tenths).
std::string FlooredTenth(float value);

// part ÷ whole as a percentage rounded down to a tenth, with "%": 987 of 1000 is "98.7%", all of
// them "100%". A whole of 0 (nothing counted) has no percentage and shows "-".
std::string FlooredPercent(int64_t part, int64_t whole);

}  // namespace platform::text
