#pragma once
// White-space trimming as the game's names have always been trimmed: every Unicode white-space
// character counts (no-break space and the ideographic space included), not only ASCII blanks.
#include <string>
#include <string_view>

namespace platform::text {

// `text` (UTF-8) without the white space at its start and end. Bytes that are not valid UTF-8
// are kept as they are.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace platform::text
