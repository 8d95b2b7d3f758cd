/*
 * Escapes text in one pass over its bytes, so each byte of a multi-byte UTF-8 character gets its
 * own "%XX".
 */
#include "platform/text/UriEscape.h"

namespace platform::text {

std::string EscapeUriComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside kHex.
        auto b = static_cast<unsigned char>(c);
        bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '_' || b == '.' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High half first: "/" is 0x2F and gives "%2F".
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace platform::text
