/*
 * Trims by decoding one UTF-8 character at a time, first forwards from the start and then
 * backwards from the end, until a character is not white space. The result is a view into the
 * caller's text, which must outlive it.
 */
#include "platform/text/Trim.h"

#include <cstdint>

namespace platform::text {
namespace {

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length in bytes of the white-space character starting at `i`, or 0 when there is none.
std::size_t WhiteSpaceAt(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) return IsWhiteSpace(b0) ? 1 : 0;
    // The lead byte tells the length; a stray continuation byte (0x80 to 0xBF) gets 0 and so stops
    // the trimming.
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E3
    // 80 80 decodes to 0x3000.
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return IsWhiteSpace(c) ? len : 0;
}

// Length of the white-space character ending just before `end`, or 0.
std::size_t WhiteSpaceBefore(std::string_view s, std::size_t end) {
    // Three bytes back are enough, as the highest character in IsWhiteSpace, 0x3000, takes three.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        std::size_t start = end - len;
        if ((static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) continue;
        std::size_t found = WhiteSpaceAt(s, start);
        // The character must reach exactly to `end`: for a space followed by a stray 0x80, one
        // byte is found where two are needed, and nothing is cut.
        return found == len ? len : 0;
    }
    return 0;
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        std::size_t n = WhiteSpaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        std::size_t n = WhiteSpaceBefore(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

}  // namespace platform::text
