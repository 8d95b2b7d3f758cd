/*
 * Decodes each sequence in a single pass: the lead byte fixes its length and the smallest code
 * that length may carry, and the result is judged once the continuation bytes are in.
 */
#include "platform/text/Utf8.h"

#include <cstdint>

namespace platform::text {

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2, code = byte & 0x1F, least = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, code = byte & 0x0F, least = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, code = byte & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused before its bytes are read.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The bytes C0 80 decode to 0, below the two-byte least of 0x80, so that overlong form
        // ends here.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace platform::text
