/*
 * Converts between values and the texts of XML elements: numbers, booleans, Base64 and escaped
 * strings, along with the helpers that lay out elements line by line. Most number parsers first
 * try a quick path for plain input and hand anything unusual to a slower one that trims white
 * space, accepts a leading plus sign and decides what is an error. Base64 decoding works the same
 * way, in ever smaller steps that share one input and one output position. Unacceptable input ends
 * in an XmlError that names the element and quotes the start of its text.
 */
#include "platform/serial/Xml.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform::xml {
namespace {

// Makes file content fit for an error message: at most 40 bytes, with control characters turned
// into spaces so that the message stays on one line.
std::string Quote(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// Being noreturn, it can end a function that returns a value, as in ParseBool, and the code after
// a failed check may rely on the check.
[[noreturn]] void BadValue(std::string_view text, std::string_view field, std::string_view kind) {
    throw XmlError("element '" + std::string(field) + "' holds " + Quote(text) + ", which is not " + std::string(kind));
}

// The four characters XML counts as white space; std::isspace would accept more and depends on the
// locale.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the same characters, so it lives no longer than the input. Text of nothing
// but white space gives an empty view.
std::string_view TrimXmlSpace(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Digits and exponent of the shortest round-trip form, laid out as the .NET "R" form does: plain
// notation while the decimal point lies within the digits' reach, otherwise "1.5E+20"/"1E-05".
template <typename T>
std::string FormatShortest(T value, int roundTripDigits) {
    // These cases must go first, as the code below expects digits and an exponent. Negative zero
    // equals zero, so only signbit can tell that "-0" is needed to keep the sign.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::array<char, 64> buf{};
    // Without a precision, to_chars gives the fewest digits that read back to the same value.
    // 1.5e+20 is split below into the digits "15" and the exponent 20.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string_view sci(buf.data(), static_cast<std::size_t>(end - buf.data()));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(e + 1);
    // from_chars does not accept a leading plus sign, which to_chars writes for exponents of zero
    // and above.
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    int count = static_cast<int>(digits.size());
    int scale = exponent + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    // For a double, 1.5e+20 has scale 21, above 17, and becomes "1.5E+20". At the small end 0.0001
    // has scale -3 and stays plain, while 0.00001 has scale -4 and becomes "1E-05".
    if (scale > std::max(count, roundTripDigits) || scale < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        std::string exp = std::to_string(std::abs(exponent));
        if (exp.size() < 2) exp.insert(0, "0");
        out += exp;
    } else if (scale <= 0) {
        // The point lies before all digits: 0.00015 has digits "15" and scale -3, so three zeros
        // follow the point.
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += digits;
    } else if (scale >= count) {
        // The number is whole: 1200 has digits "12" and scale 4, so two zeros are added.
        out += digits;
        out.append(static_cast<std::size_t>(scale - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(scale));
        out += '.';
        out.append(digits, static_cast<std::size_t>(scale));
    }
    return out;
}

// The serializer's float texts: numbers with an optional sign, point and exponent, and the
// special values "INF", "-INF", "NaN" (and the .NET names "Infinity", "-Infinity").
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Errors quote the raw text, not the trimmed one, so the message shows what the element held.
template <typename T>
T ParseReal(std::string_view raw, std::string_view field, const char* kind) {
    // The plain numbers writers give go straight through; anything else takes the careful way.
    if (!raw.empty() && (IsDigit(raw[0]) || (raw[0] == '-' && raw.size() > 1 && IsDigit(raw[1])))) {
        T value{};
        auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value, std::chars_format::general);
        if (ec == std::errc() && end == raw.data() + raw.size()) return value;
    }
    std::string_view text = TrimXmlSpace(raw);
    if (text == "INF" || text == "Infinity") return std::numeric_limits<T>::infinity();
    if (text == "-INF" || text == "-Infinity") return -std::numeric_limits<T>::infinity();
    if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
    std::string_view number = text;
    // from_chars refuses a plus sign, so it is removed here. A minus right after it must be
    // refused at once, or "+-5" would pass as -5; "++5" fails at the next check.
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
        if (!number.empty() && number.front() == '-') BadValue(raw, field, kind);
    }
    if (number.empty() || number.front() == '+') BadValue(raw, field, kind);
    // from_chars would also take spellings such as "inf" and "nan". This filter leaves only the
    // special names compared above.
    for (char c : number)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            BadValue(raw, field, kind);
    T value{};
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    // Checked before the range, because from_chars consumes the whole number even when it is out
    // of range; leftover characters mean bad syntax either way.
    if (end != number.data() + number.size()) BadValue(raw, field, kind);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero, as .NET reads it; too large is an error.
        double wide = 0;
        // A second reading as double tells which end was passed: as a float, "1e-50" gives a wide
        // value below 1 and counts as tiny, while "1e50" does not. If even double cannot hold it,
        // as with "1e-400", the sign of the exponent decides.
        auto [wend, wec] = std::from_chars(number.data(), number.data() + number.size(), wide);
        bool tiny = (wec == std::errc() && std::fabs(wide) < 1) ||
                    (wec == std::errc::result_out_of_range && number.find("e-") != std::string_view::npos) ||
                    (wec == std::errc::result_out_of_range && number.find("E-") != std::string_view::npos);
        if (!tiny) BadValue(raw, field, kind);
        // Keeps the sign, so "-1e-50" reads as negative zero.
        return number.front() == '-' ? -T(0) : T(0);
    }
    if (ec != std::errc()) BadValue(raw, field, kind);
    return value;
}

// Tries the text as it stands, then again without surrounding white space and a leading plus sign.
// Overflow fails both attempts and ends in BadValue; the value is not clamped.
template <typename T>
T ParseInteger(std::string_view raw, std::string_view field, const char* kind) {
    {
        T value{};
        auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        if (ec == std::errc() && end == raw.data() + raw.size() && !raw.empty()) return value;
    }
    std::string_view text = TrimXmlSpace(raw);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') BadValue(raw, field, kind);
    }
    if (text.empty() || text.front() == '+') BadValue(raw, field, kind);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) BadValue(raw, field, kind);
    return value;
}

// A character's position is its six-bit value, for encoding directly and for decoding through the
// table built below.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time: 'A' gives 0 and '/' gives 63. Everything else, including
// '=' and white space, gives -1.
constexpr std::array<int8_t, 256> MakeBase64Table() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kBase64Table = MakeBase64Table();

// The 12 bits of every pair of Base64 characters (or -1), so a group of four costs two look-ups.
const int16_t* PairTable() {
    // Filled on the first call and then shared; initialisation of a local static is thread-safe.
    // The largest entry is 4095, so int16_t has room for it and for the -1 that marks an invalid
    // pair.
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(65536, -1);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                if (kBase64Table[a] >= 0 && kBase64Table[b] >= 0) {
                    // Indexed by the two bytes as they lie in memory, first one low.
                    t[a | b << 8] = static_cast<int16_t>(kBase64Table[a] << 6 | kBase64Table[b]);
                }
        return t;
    }();
    return table.data();
}

// For element content only: quotes are left as they are, so the result does not suit an attribute
// value.
void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    // Copies the pending run up to, but not including, character i, then skips that character. For
    // "a<b" it appends "a", the caller adds the entity, and the final append brings "b".
    auto flush = [&](std::size_t i) {
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // fall into the control character branch.
        auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&':
                flush(i);
                out += "&amp;";
                break;
            case '<':
                flush(i);
                out += "&lt;";
                break;
            case '>':
                flush(i);
                out += "&gt;";
                break;
            // A raw carriage return would be folded into the line end by every reader.
            case '\r':
                flush(i);
                out += "&#xD;";
                break;
            case '\0':
                throw XmlError("a text holds a NUL character, which no XML file can carry");
            default:
                // Tab and line feed stay raw. Other control characters become hexadecimal
                // references without a leading zero: 0x0B gives "&#xB;" and 0x1F gives "&#x1F;".
                if (c < 0x20 && c != '\t' && c != '\n') {
                    flush(i);
                    static constexpr char hex[] = "0123456789ABCDEF";
                    out += "&#x";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xF];
                    out += ';';
                }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

}  // namespace

// Nine significant digits identify any float, and seventeen any double. Here they set how long
// plain notation lasts: 1e9 is "1E+09" as a float but "1000000000" as a double.
std::string FormatFloat(float value) { return FormatShortest(value, 9); }
std::string FormatDouble(double value) { return FormatShortest(value, 17); }
float ParseFloat(std::string_view text, std::string_view field) {
    // Most beat values are short decimals such as "12.5" or "-0.173": with at most seven digits
    // and ten after the point, both the digits and the power of ten are exact floats, so one
    // division rounds correctly.
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint32_t digits = 0;
    // A fraction of -1 means no point has been seen; from 0 up it counts the digits after the
    // point.
    int count = 0, fraction = -1;
    // The loop may take an eighth digit, which makes the test below fail. Eight digits still fit
    // in uint32_t.
    for (; p < end && count <= 7; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + uint32_t(*p - '0');
            ++count;
            if (fraction >= 0) ++fraction;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    // "-0.173" arrives here with digits 173 and fraction 3, giving 173 / 1000. Seven digits stay
    // below 2^24, up to which a float holds every integer. A text ending in its point, such as
    // "12.", has fraction 0 and goes to ParseReal.
    if (p == end && count > 0 && count <= 7 && fraction != 0 && fraction <= 10) {
        float value = float(digits) / kPowers[fraction < 0 ? 0 : fraction];
        return negative ? -value : value;
    }
    return ParseReal<float>(text, field, "a float");
}
double ParseDouble(std::string_view text, std::string_view field) { return ParseReal<double>(text, field, "a number"); }
int32_t ParseInt32(std::string_view text, std::string_view field) {
    // Lanes, levels and counts: a few digits, which cannot overflow.
    if (!text.empty() && text.size() <= 9) {
        const char* p = text.data();
        const char* end = p + text.size();
        bool negative = *p == '-';
        // A lone minus sign has no digits and must not read as zero; ParseInteger rejects it.
        if (negative && ++p == end) return ParseInteger<int32_t>(text, field, "a 32-bit integer");
        int32_t value = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
        // A stop before the end, at a space or plus sign for instance, falls through to
        // ParseInteger, which decides whether the text is acceptable.
        if (p == end) return negative ? -value : value;
    }
    return ParseInteger<int32_t>(text, field, "a 32-bit integer");
}
int64_t ParseInt64(std::string_view text, std::string_view field) {
    return ParseInteger<int64_t>(text, field, "a 64-bit integer");
}

// The words are case-sensitive, so "True" is an error; surrounding white space is not.
bool ParseBool(std::string_view raw, std::string_view field) {
    std::string_view text = TrimXmlSpace(raw);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    BadValue(raw, field, "true or false");
}

std::string EncodeBase64(std::span<const uint8_t> bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: 10 bytes need 16. Sizing the string
    // first lets the loops write through a bare pointer.
    out.resize((bytes.size() + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0, n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *o++ = kBase64[v >> 18];
        *o++ = kBase64[(v >> 12) & 63];
        *o++ = kBase64[(v >> 6) & 63];
        *o++ = kBase64[v & 63];
    }
    // One or two bytes are left over; missing bytes count as zero and their characters become '='.
    // The single byte FF gives "/w==".
    if (i < n) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (i + 1 < n ? uint32_t(bytes[i + 1]) << 8 : 0);
        *o++ = kBase64[v >> 18];
        *o++ = kBase64[(v >> 12) & 63];
        *o++ = i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
// Tells DecodeBase64 that the block decoder exists in this build. The function is compiled for
// SSSE3 on its own, whatever the rest of the build targets, so it may run only after a check of
// the processor.
#define KORVANE_BASE64_SSSE3 1
// Sixteen characters to twelve bytes per step (the nibble-table method); stops before the first
// block that holds anything but the 64 digits, which the byte-wise loops then check.
__attribute__((target("ssse3"))) void DecodeBase64Blocks(const unsigned char*& p, const unsigned char* end,
                                                         uint8_t*& o) {
    const __m128i lutLo =
        _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i lutHi =
        _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i mask2F = _mm_set1_epi8(0x2F);
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // Both positions are references and move only after a whole block is accepted, so the caller
    // can resume exactly where this stops.
    while (end - p >= 16) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The shift works on 32-bit lanes and drags in bits from the neighbouring byte. The mask
        // clears the top bit, which would make the shuffle return zero; the shuffle ignores the
        // other stray bit.
        __m128i hiNibbles = _mm_and_si128(_mm_srli_epi32(in, 4), mask2F);
        __m128i loNibbles = _mm_and_si128(in, mask2F);
        __m128i hi = _mm_shuffle_epi8(lutHi, hiNibbles);
        __m128i lo = _mm_shuffle_epi8(lutLo, loNibbles);
        // Each byte is looked up by its high and its low nibble; a bit set in both results marks a
        // character outside the alphabet.
        if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_and_si128(lo, hi), _mm_setzero_si128())) != 0) return;
        // '/' and '+' share a high nibble but need different offsets. The comparison yields -1 for
        // '/', which moves it to a table slot of its own.
        __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(in, mask2F), hiNibbles));
        __m128i values = _mm_add_epi8(in, roll);
        // Joins neighbouring six-bit values into 12 bits (first * 64 + second), and the next step
        // joins those into 24 bits per lane (first * 4096 + second).
        __m128i merged = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        __m128i bits = _mm_madd_epi16(merged, _mm_set1_epi32(0x00011000));
        // The shuffle puts each lane's three bytes in output order. Sixteen bytes are stored but
        // only twelve count; the next store overwrites the other four, or the final resize drops
        // them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(bits, pack));
        p += 16;
        o += 12;
    }
}
#endif

Bytes DecodeBase64(std::string_view text, std::string_view field) {
    // Room for the last sixteen-byte store of the block decoder.
    Bytes out(text.size() / 4 * 3 + 16);
    uint8_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
#ifdef KORVANE_BASE64_SSSE3
    // The processor is asked once, on the first call.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) DecodeBase64Blocks(p, end, o);
#endif
    // Whole groups of four at a time; white space and the padded end go the careful way below.
    const int16_t* pairs = PairTable();
    while (end - p >= 4) {
        // An invalid pair is -1, so the combined value is negative if either half is. For "TWFu"
        // the pairs are 1238 and 366, which join to 4D 61 6E, the bytes of "Man".
        int32_t hi = pairs[p[0] | p[1] << 8], lo = pairs[p[2] | p[3] << 8];
        if ((hi | lo) < 0) break;
        uint32_t v = uint32_t(hi) << 12 | uint32_t(lo);
        o[0] = uint8_t(v >> 16);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v);
        o += 3;
        p += 4;
    }
    uint32_t acc = 0;
    int have = 0, padding = 0;
    // Once a line break or other white space stops the group loop, the whole rest of the text is
    // decoded here, one character at a time. White space is skipped wherever it stands, even
    // between padding characters.
    for (; p < end; ++p) {
        char ch = static_cast<char>(*p);
        if (IsXmlSpace(ch)) continue;
        if (ch == '=') {
            ++padding;
            continue;
        }
        int8_t v = kBase64Table[*p];
        // Only white space or more padding may follow a '='; a digit after it is an error.
        if (v < 0 || padding) BadValue(text, field, "Base64");
        acc = acc << 6 | uint32_t(v);
        if (++have == 4) {
            if (o + 3 > out.data() + out.size()) BadValue(text, field, "Base64");
            o[0] = uint8_t(acc >> 16);
            o[1] = uint8_t(acc >> 8);
            o[2] = uint8_t(acc);
            o += 3;
            acc = 0;
            have = 0;
        }
    }
    // Two digits hold 12 bits, of which the top 8 are the byte: "QQ==" gives 1040, and 1040 >> 4
    // is 65. Three digits hold 18 bits and give two bytes. Any other mix is refused, including
    // digits without their padding and padding without digits.
    if (have == 2 && padding == 2) {
        *o++ = uint8_t(acc >> 4);
    } else if (have == 3 && padding == 1) {
        *o++ = uint8_t(acc >> 10);
        *o++ = uint8_t(acc >> 2);
    } else if (have != 0 || padding != 0) {
        BadValue(text, field, "Base64");
    }
    // Drops the spare room, as o marks the end of the decoded bytes.
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

namespace detail {

// Each Open needs a matching Close, since depth is raised here and lowered there. Names are
// written unescaped, so they must already be valid element names.
void Output::Open(std::string_view name) {
    Indent();
    text += '<';
    text += name;
    text += ">\n";
    ++depth;
}

void Output::Close(std::string_view name) {
    // Lowered before indenting, so the end tag sees the same depth as its start tag did.
    --depth;
    Indent();
    text += "</";
    text += name;
    text += ">\n";
}

void Output::EmptyElement(std::string_view name) {
    Indent();
    text += '<';
    text += name;
    text += " />\n";
}

// The text goes in unescaped, so it must be free of markup characters, as formatted numbers and
// Base64 are; other strings belong in EscapedLeaf. No white space is added inside the element,
// because a reader would take it as part of the value.
void Output::Leaf(std::string_view name, std::string_view rawText) {
    Indent();
    text += '<';
    text += name;
    text += '>';
    text += rawText;
    text += "</";
    text += name;
    text += ">\n";
}

void Output::EscapedLeaf(std::string_view name, std::string_view value) {
    Indent();
    text += '<';
    text += name;
    text += '>';
    AppendEscaped(text, value);
    text += "</";
    text += name;
    text += ">\n";
}

// For the writing side, where an enumeration value has no name to write; ThrowBadEnum is its
// counterpart for reading an unknown name.
void ThrowUnwritableEnum(std::string_view field) {
    throw XmlError("element '" + std::string(field) + "' holds a value that is not a member of its enumeration");
}

void ThrowBadEnum(std::string_view text, std::string_view field) { BadValue(text, field, "a member name"); }

// The name found is passed through Quote because it may be long or hold control characters; the
// expected one is printed as given.
void ThrowWrongRoot(std::string_view name, std::string_view expected) {
    throw XmlError("the root element is " + Quote(name) + ", not '" + std::string(expected) + "'");
}

}  // namespace detail
}  // namespace platform::xml
