/*
 * Turns each value into a whole number of tenths, by rounding or flooring, and lets Tenths print
 * that integer, so no locale-dependent float formatting is involved.
 */
#include "platform/text/Numbers.h"

#include <cmath>
#include <cstdio>

namespace platform::text {

namespace {

std::string Tenths(int64_t tenths) {
    std::string sign = tenths < 0 ? "-" : "";
    // Negated as unsigned because the smallest int64_t has no positive counterpart. The sign is
    // kept apart so that -5 gives "-0.5", although -5 / 10 is 0.
    uint64_t magnitude = tenths < 0 ? uint64_t(0) - uint64_t(tenths) : uint64_t(tenths);
    std::string text = sign + std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
    return text;
}

}  // namespace

std::string OneDecimalAtMost(double value) {
    if (!std::isfinite(value)) return "-";
    return Tenths(static_cast<int64_t>(std::llround(value * 10)));
}

std::string FlooredTenth(float value) {
    if (!std::isfinite(value)) return "-";
    float tenths = value * 10.0f;
    // Floor goes towards minus infinity: -0.25 is -2.5 tenths and shows "-0.3".
    return Tenths(static_cast<int64_t>(std::floor(tenths)));
}

std::string FlooredPercent(int64_t part, int64_t whole) {
    if (whole <= 0 || part < 0) return "-";
    // Tenths of a percent: 1000 per whole, rounded down; counts stay far below the overflow.
    int64_t tenths = part * 1000 / whole;
    return Tenths(tenths) + "%";
}

}  // namespace platform::text
