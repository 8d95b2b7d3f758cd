/*
 * Parses XML in one forward pass over a mutable buffer and leaves a flat vector of elements in
 * document order, linked by index through first child and next sibling. The constructor picks the
 * encoding from the first bytes, converts UTF-16 into a buffer of its own, and hands the range to
 * Parse. Parse keeps a stack of open elements and decodes text over bytes it has already read, so
 * names and texts remain views into the buffer. Helpers report errors by throwing a pointer to the
 * bad byte, which the constructor turns into an XmlError with an offset.
 */
#include "platform/serial/XmlDocument.h"

#include <array>
#include <cstring>

#include "platform/serial/Xml.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::xml {
namespace {

// Carries the position as a pointer because the code that fails does not know where the buffer
// began. Both calls of Parse catch it, so it does not leave the constructor.
struct Failure {
    const char* what;
    const char* at;
};

[[noreturn]] void Fail(const char* what, const char* at) { throw Failure{what, at}; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Marks the bytes that end a tag or attribute name. NUL is set apart because the string_view stops
// at a literal's first NUL. Indexing goes through unsigned char, since a UTF-8 byte above 0x7F may
// be negative as a char; such bytes are unmarked and so count as part of a name.
constexpr std::array<bool, 256> MakeNameEnd() {
    std::array<bool, 256> t{};
    for (char c : std::string_view(" \t\r\n/>=<\"'&")) t[static_cast<unsigned char>(c)] = true;
    t[0] = true;
    return t;
}
constexpr auto kNameEnd = MakeNameEnd();

// The first '<', '&', '\r' or NUL from p on: the only bytes at which character data needs a look.
const char* FindTextStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    // Only whole blocks of 16 are loaded, so no read passes the end; the plain loop below takes
    // the remainder.
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)));
        int mask = _mm_movemask_epi8(hit);
        // Bit i of the mask stands for byte i, so the lowest set bit is the first stop: hits at
        // bytes 3 and 5 give mask 0b101000 and p + 3.
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '<' && *p != '&' && *p != '\r' && *p != '\0') ++p;
    // Gives `end`, not null, when there is no stop.
    return p;
}

char* Find(char* p, char* end, std::string_view what) {
    void* hit = memmem(p, static_cast<std::size_t>(end - p), what.data(), what.size());
    return hit ? static_cast<char*>(hit) : nullptr;
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
    return static_cast<std::size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// Writes the UTF-8 form of code point cp at w; returns the end.
char* PutUtf8(char* w, uint32_t cp) {
    // Example: 0xE9 takes two bytes, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Callers pass at most
    // 0x10FFFF, so four bytes are the limit, which the buffer in AppendUtf8 relies on.
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    char buf[4];
    out.append(buf, static_cast<std::size_t>(PutUtf8(buf, cp) - buf));
}

// Decodes the entity or character reference at r ('&'); writes its text at w. The reference is
// always longer than its text, so decoding in place never overtakes the reading.
char* DecodeReference(char*& r, char* end, char* w) {
    // The search covers 12 bytes, enough for "&#x0010FFFF;", so a stray '&' in a long text fails
    // at once instead of pairing with a distant ';'.
    char* semi =
        static_cast<char*>(std::memchr(r, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - r, 12))));
    if (!semi) Fail("an '&' that starts no reference", r);
    std::string_view name(r + 1, static_cast<std::size_t>(semi - r - 1));
    char c = 0;
    if (name == "lt")
        c = '<';
    else if (name == "gt")
        c = '>';
    else if (name == "amp")
        c = '&';
    else if (name == "quot")
        c = '"';
    else if (name == "apos")
        c = '\'';
    // Zero means that none of the five named entities matched, which leaves a numeric reference
    // such as "#65" or "#x41".
    if (c) {
        *w++ = c;
    } else {
        if (name.size() < 2 || name[0] != '#') Fail("an unknown entity", r);
        bool hex = name[1] == 'x';
        std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) Fail("an empty character reference", r);
        uint32_t cp = 0;
        for (char d : digits) {
            uint32_t v;
            if (d >= '0' && d <= '9')
                v = uint32_t(d - '0');
            else if (hex && d >= 'a' && d <= 'f')
                v = uint32_t(d - 'a' + 10);
            else if (hex && d >= 'A' && d <= 'F')
                v = uint32_t(d - 'A' + 10);
            else
                Fail("a character reference with a bad digit", r);
            cp = cp * (hex ? 16 : 10) + v;
            // Checked after each digit, so the next multiplication starts from at most 0x10FFFF
            // and cannot overflow 32 bits.
            if (cp > 0x10FFFF) Fail("a character reference beyond Unicode", r);
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("a character reference to a character XML cannot hold", r);
        w = PutUtf8(w, cp);
    }
    // `r` is the caller's read position: it moves past the ';' while the returned pointer is the
    // new write position.
    r = semi + 1;
    return w;
}

std::string FromUtf16(const unsigned char* p, std::size_t size, bool littleEndian) {
    if (size % 2) throw XmlError("not well-formed XML: UTF-16 text of an odd length");
    std::string out;
    // One byte per UTF-16 unit, as ASCII needs, plus a quarter to spare: 1000 bytes of input
    // reserve 625. Other text may need more, and the string then grows.
    out.reserve(size / 2 + size / 8);
    auto unit = [&](std::size_t i) -> uint32_t {
        return littleEndian ? uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 : uint32_t(p[i]) << 8 | uint32_t(p[i + 1]);
    };
    for (std::size_t i = 0; i < size; i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The size is even, so once i + 2 is in range i + 3 is too and the low half can be
            // read whole.
            if (i + 2 >= size) throw XmlError("not well-formed XML: a cut UTF-16 surrogate pair");
            uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) throw XmlError("not well-formed XML: a broken UTF-16 surrogate pair");
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
            // two skips the low half just used.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throw XmlError("not well-formed XML: a lone UTF-16 surrogate");
        }
        AppendUtf8(out, u);
    }
    return out;
}

// State of an element whose end tag has not come. It holds indices, not pointers, because the
// element vector may move as it grows; lastChild lets a new child be linked without walking its
// siblings.
struct Open {
    uint32_t index;
    uint32_t lastChild;
    char* textStart;  // null until the first character data
    char* write;      // where the next decoded text goes
};

}  // namespace

XmlDocument::XmlDocument(char* data, std::size_t size) {
    auto* bytes = reinterpret_cast<const unsigned char*>(data);
    char* begin = data;
    char* end = begin + size;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        converted_ = FromUtf16(bytes + 2, size - 2, true);
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        converted_ = FromUtf16(bytes + 2, size - 2, false);
    } else if (size >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?' && bytes[3] == 0) {
        // Without a BOM there is nothing to drop, so the conversion starts at the '<' itself.
        converted_ = FromUtf16(bytes, size, true);
    } else if (size >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] == '?') {
        converted_ = FromUtf16(bytes, size, false);
    } else {
        // Only `begin` moves past the BOM; offsets in messages are still counted from `data` and
        // include its three bytes.
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) begin += 3;
        try {
            Parse(begin, end);
        } catch (const Failure& f) {
            throw XmlError("not well-formed XML: " + std::string(f.what) + " at offset " + std::to_string(f.at - data));
        }
        return;
    }
    try {
        // The converted text is a member because the elements point into it after the parse.
        Parse(converted_.data(), converted_.data() + converted_.size());
    } catch (const Failure& f) {
        throw XmlError("not well-formed XML: " + std::string(f.what) + " at offset " +
                       std::to_string(f.at - converted_.data()) + " of its UTF-8 form");
    }
}

// Each turn of the main loop consumes either a run of text up to the next '<' or one whole piece
// of markup, and leaves `p` just behind it.
void XmlDocument::Parse(char* p, char* end) {
    // A guess of one element per 32 bytes, so 320 bytes reserve 18; a denser document makes the
    // vector grow.
    elements_.reserve(static_cast<std::size_t>(end - p) / 32 + 8);
    std::vector<Open> open;
    open.reserve(16);
    bool rootDone = false;

    // Character data of the innermost open element (its text up to its first child element).
    auto text = [&](char* r, char* stop, bool cdata) {
        Open& o = open.back();
        Element& e = elements_[o.index];
        // Text after the first child element is dropped without being decoded or checked.
        if (e.hasChildElements()) return;
        // The CDATA search below stops only at '\r', so NUL has to be looked for beforehand.
        if (cdata && std::memchr(r, '\0', static_cast<std::size_t>(stop - r))) Fail("a NUL character", r);
        // Set once per element, so that pieces split by a comment or CDATA join up: in
        // "a<!--x-->b" the 'b' is moved down to directly behind the 'a', and the text reads "ab".
        if (!o.textStart) o.textStart = o.write = r;
        char* w = o.write;
        while (r < stop) {
            // In CDATA '&' and '<' are plain characters, so only line ends need work.
            const char* hit = cdata ? static_cast<const char*>(std::memchr(r, '\r', static_cast<std::size_t>(stop - r)))
                                    : FindTextStop(r, stop);
            if (!hit) hit = stop;
            std::size_t run = static_cast<std::size_t>(hit - r);
            // Source and target may overlap, hence memmove. Until something has shrunk or been
            // skipped both pointers are equal and nothing is copied.
            if (w != r) std::memmove(w, r, run);
            w += run;
            r += run;
            if (r >= stop) break;
            if (*r == '\0') Fail("a NUL character", r);
            if (*r == '\r') {
                *w++ = '\n';
                // "\r\n" and a lone '\r' both become one '\n'.
                ++r;
                if (r < stop && *r == '\n') ++r;
            } else {  // '&'
                w = DecodeReference(r, stop, w);
            }
        }
        o.write = w;
        e.textData = o.textStart;
        // Measured from the start of the text, so after each piece it covers all pieces so far.
        e.textSize = static_cast<uint32_t>(w - o.textStart);
    };

    while (p < end) {
        if (*p != '<') {
            // Mostly the few blanks of indentation: look at them before calling the library.
            char* stop = p;
            for (char* near = std::min(end, p + 24); stop < near && *stop != '<';) ++stop;
            if (stop < end && *stop != '<') {
                stop = static_cast<char*>(std::memchr(stop, '<', static_cast<std::size_t>(end - stop)));
                // No further tag: the loop ends after this run, and an element still open is
                // reported below it.
                if (!stop) stop = end;
            }
            if (open.empty()) {
                for (char* q = p; q < stop; ++q)
                    if (!IsSpace(*q)) Fail("text outside the root element", q);
            } else {
                text(p, stop, false);
            }
            p = stop;
            continue;
        }
        if (end - p < 2) Fail("a cut tag", p);
        char c = p[1];
        if (c == '/') {
            if (open.empty()) Fail("a closing tag without an open element", p);
            // The name can only be the open element's: compare instead of scanning.
            std::string_view expected = elements_[open.back().index].name();
            char* q = p + 2;
            if (static_cast<std::size_t>(end - q) < expected.size() ||
                !SameName(std::string_view(q, expected.size()), expected))
                Fail("a closing tag that does not match", p);
            q += expected.size();
            // Without this look at the next byte, "</ab>" would close an element named "a".
            if (q < end && !kNameEnd[static_cast<unsigned char>(*q)]) Fail("a closing tag that does not match", p);
            while (q < end && IsSpace(*q)) ++q;
            if (q >= end || *q != '>') Fail("a cut closing tag", p);
            open.pop_back();
            // From here on only blanks, comments and processing instructions are accepted.
            if (open.empty()) rootDone = true;
            p = q + 1;
        } else if (c == '!') {
            if (StartsWith(p, end, "<!--")) {
                // The search starts behind the opening mark, so the dashes of "<!-->" do not also
                // serve as its end.
                char* close = Find(p + 4, end, "-->");
                if (!close) Fail("a comment without end", p);
                p = close + 3;
            } else if (StartsWith(p, end, "<![CDATA[")) {
                if (open.empty()) Fail("CDATA outside the root element", p);
                char* close = Find(p + 9, end, "]]>");
                if (!close) Fail("CDATA without end", p);
                text(p + 9, close, true);
                p = close + 3;
            } else if (StartsWith(p, end, "<!DOCTYPE")) {
                if (!open.empty() || rootDone || !elements_.empty()) Fail("a document type inside the document", p);
                // A '>' ends the document type only outside quotes and brackets, so in `<!DOCTYPE
                // a [<!ENTITY b ">">]>` it is the last one. Declared entities are not recorded,
                // and a reference to `b` fails as unknown.
                int depth = 0;
                char quote = 0;
                char* q = p + 9;
                for (; q < end; ++q) {
                    if (quote) {
                        if (*q == quote) quote = 0;
                    } else if (*q == '"' || *q == '\'') {
                        quote = *q;
                    } else if (*q == '[') {
                        ++depth;
                    } else if (*q == ']') {
                        --depth;
                    } else if (*q == '>' && depth <= 0) {
                        break;
                    }
                }
                if (q >= end) Fail("a document type without end", p);
                p = q + 1;
            } else {
                Fail("an unknown markup declaration", p);
            }
        } else if (c == '?') {
            // The XML declaration is skipped here too, so an encoding named in it has no effect.
            char* close = Find(p + 2, end, "?>");
            if (!close) Fail("a processing instruction without end", p);
            p = close + 2;
        } else {
            if (rootDone) Fail("more than one root element", p);
            char* name = p + 1;
            char* q = name;
            while (q < end && !kNameEnd[static_cast<unsigned char>(*q)]) ++q;
            if (q == name) Fail("a tag without a name", p);
            uint32_t index = static_cast<uint32_t>(elements_.size());
            // The two top bits of nameSize are flags, which leaves 30 bits for the length.
            if (q - name > static_cast<std::ptrdiff_t>(kSizeMask)) Fail("a name too long", p);
            Element element;
            element.nameData = name;
            element.nameSize = static_cast<uint32_t>(q - name);
            bool selfClosing = false;
            // Each turn reads one attribute or ends the tag; values are checked for form and then
            // dropped.
            for (;;) {
                while (q < end && IsSpace(*q)) ++q;
                if (q >= end) Fail("a cut tag", p);
                if (*q == '>') {
                    ++q;
                    break;
                }
                if (*q == '/') {
                    if (q + 1 >= end || q[1] != '>') Fail("a '/' inside a tag", q);
                    selfClosing = true;
                    q += 2;
                    break;
                }
                char* attr = q;
                while (q < end && !kNameEnd[static_cast<unsigned char>(*q)]) ++q;
                if (q == attr) Fail("a bad attribute", q);
                std::string_view attrName(attr, static_cast<std::size_t>(q - attr));
                while (q < end && IsSpace(*q)) ++q;
                if (q >= end || *q != '=') Fail("an attribute without a value", attr);
                ++q;
                while (q < end && IsSpace(*q)) ++q;
                if (q >= end || (*q != '"' && *q != '\'')) Fail("an attribute value without quotes", attr);
                // The value ends at the same kind of quote that opened it, so the other kind may
                // appear inside.
                char* close = static_cast<char*>(std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1)));
                if (!close) Fail("an attribute value without end", attr);
                if (std::memchr(q + 1, '<', static_cast<std::size_t>(close - q - 1)))
                    Fail("a '<' in an attribute value", attr);
                // Only a default namespace that is not empty counts. "xmlns:xsi" is read as one
                // name, since ':' does not end names, and does not match.
                if (attrName == "xmlns" && close > q + 1) element.nameSize |= kForeign;
                q = close + 1;
            }
            // The links are set before push_back, which may move the vector and leave `pe`
            // dangling; `index` is already the place the new element will get.
            if (!open.empty()) {
                Open& parent = open.back();
                Element& pe = elements_[parent.index];
                pe.nameSize |= kHasChildren;
                if (parent.lastChild == kNone)
                    pe.firstChild = index;
                else
                    elements_[parent.lastChild].nextSibling = index;
                parent.lastChild = index;
            }
            elements_.push_back(element);
            if (selfClosing) {
                // A self-closing root never enters the stack, so no closing tag would mark it as
                // done.
                if (open.empty()) rootDone = true;
            } else {
                open.push_back(Open{index, kNone, nullptr, nullptr});
            }
            p = q;
        }
    }
    if (!open.empty()) Fail("the document ends inside an element", end);
    // Reached with blanks, comments or an empty buffer alone. Failing here ensures that a
    // constructed document has the element 0 that root() returns.
    if (elements_.empty()) Fail("no root element", end);
}

}  // namespace platform::xml
