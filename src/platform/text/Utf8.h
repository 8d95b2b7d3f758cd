#pragma once
// UTF-8 well-formedness: what a text read from a file or deciphered from one must be before it is
// taken as text.
#include <string_view>

namespace platform::text {

// True for well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates and
// nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace platform::text
