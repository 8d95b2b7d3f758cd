/*
 * Converts text between UTF-8 and little-endian UTF-16 held as bytes in a std::string. Each
 * direction decodes one code point at a time and hands it to PutUnit or PutUtf8. Malformed input
 * never fails: U+FFFD takes its place and decoding goes on.
 */
#include "platform/text/Utf16.h"

#include <cstdint>

namespace platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void PutUnit(std::string& out, uint16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

// Expects a code point up to 0x10FFFF that is not a surrogate, and checks neither. 0xE9 becomes C3
// A9.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view in) {
    std::string out;
    // An upper bound: no input byte produces more than two output bytes.
    out.reserve(in.size() * 2);
    for (std::size_t i = 0; i < in.size();) {
        auto lead = static_cast<uint8_t>(in[i]);
        // Continuation bytes expected after the lead byte, or -1 when it cannot start a character.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t c = kReplacement;
        // Unless a whole sequence proves valid, only one byte is consumed, so a cut-off E2 82 at
        // the end yields two replacements.
        std::size_t used = 1;
        if (extra == 0) {
            c = lead;
        } else if (extra > 0 && i + static_cast<std::size_t>(extra) < in.size()) {
            char32_t v = lead & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra && ok; ++k) {
                auto b = static_cast<uint8_t>(in[i + static_cast<std::size_t>(k)]);
                ok = (b & 0xC0) == 0x80;
                v = (v << 6) | (b & 0x3F);
            }
            // Smallest value allowed for each length. It refuses overlong forms: C0 80 decodes to
            // 0, below the 0x80 that two bytes require.
            static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            if (ok && v >= kMin[extra] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                c = v;
                used = static_cast<std::size_t>(extra) + 1;
            }
        }
        i += used;
        if (c >= 0x10000) {
            // Surrogate pair: 0x1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower
            // ten 0xDE00.
            c -= 0x10000;
            PutUnit(out, static_cast<uint16_t>(0xD800 | (c >> 10)));
            PutUnit(out, static_cast<uint16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            PutUnit(out, static_cast<uint16_t>(c));
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view in) {
    std::string out;
    // Only a starting size: a unit from 0x800 up takes three bytes in UTF-8, and the string then
    // grows.
    out.reserve(in.size());
    std::size_t units = in.size() / 2;
    auto unit = [&](std::size_t k) {
        // Built from single bytes, so neither the machine's byte order nor the alignment matters;
        // the unsigned casts prevent sign extension.
        return static_cast<uint16_t>(static_cast<uint8_t>(in[2 * k]) | (static_cast<uint8_t>(in[2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        // A high surrogate counts only with a low one right behind it, and both are then consumed.
        // A lone surrogate is replaced, and the unit after it is decoded on its own.
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        PutUtf8(out, c);
    }
    // An odd last byte is half a unit and becomes one replacement.
    if (in.size() % 2) PutUtf8(out, kReplacement);
    return out;
}

}  // namespace platform::text
