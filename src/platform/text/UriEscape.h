#pragma once
// Query values in URLs: every byte but the unreserved ones of RFC 3986 (letters, digits, "-", "_",
// ".", "~") as "%XX", so that "&", "#", "+", "?", "=", "%", spaces and UTF-8 reach the server as
// they were.
#include <string>
#include <string_view>

namespace platform::text {

std::string EscapeUriComponent(std::string_view text);

}  // namespace platform::text
