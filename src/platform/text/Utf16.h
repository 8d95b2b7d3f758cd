#pragma once
// UTF-8 <-> UTF-16 little-endian byte strings, as .NET's Unicode encoding makes them. Malformed
// input becomes U+FFFD, the way .NET's decoders replace it.
#include <string>
#include <string_view>

namespace platform::text {

std::string Utf8ToUtf16Le(std::string_view utf8);
std::string Utf16LeToUtf8(std::string_view utf16);

}  // namespace platform::text
