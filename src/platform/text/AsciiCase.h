#pragma once
// Case folding for names the game and its server compare without regard to case (JSON members,
// enumeration names, routes, header names). Only ASCII letters fold: the device's locale never
// changes what matches, and other bytes, UTF-8 included, must be equal.
#include <string>
#include <string_view>

namespace platform::text {

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// `text` with its ASCII capitals made small.
std::string ToLowerAscii(std::string_view text);

}  // namespace platform::text
