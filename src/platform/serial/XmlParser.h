#pragma once
// A pull parser for the object form: the record reader asks for the next child element, a value's
// text or the skip of an element it does not know, and fills its fields as the parser goes; no
// nodes are built. It checks what makes a document well-formed for our purposes (matching tags,
// one root, known entities and character references, quoted attributes, no NUL) and passes over
// what the object form never reads: comments, processing instructions, the document type,
// attribute values other than a namespace. The input is never changed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::xml {

// Not well-formed, the wrong root, or a value that does not parse. `what()` says where.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names are short: two overlapping word loads beat a library call per comparison.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    auto word = [](const char* p, auto type) {
        decltype(type) w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return word(a, uint64_t{}) == word(b, uint64_t{}) && word(a + n - 8, uint64_t{}) == word(b + n - 8, uint64_t{});
    }
    if (n >= 4)
        return word(a, uint32_t{}) == word(b, uint32_t{}) && word(a + n - 4, uint32_t{}) == word(b + n - 4, uint32_t{});
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

// The first '<', '&', '\r' or NUL from p on: the only bytes at which character data needs a look.
[[gnu::always_inline]] inline const char* FindTextStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)));
        int mask = _mm_movemask_epi8(hit);
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '<' && *p != '&' && *p != '\r' && *p != '\0') ++p;
    return p;
}

// A start tag as the parser read it; the name points into the parsed text.
struct Tag {
    std::string_view name;
    bool selfClosing = false;
    // Sets a default namespace of its own: not one of our elements.
    bool foreign = false;
    // Named as the reader expected, which it need not look up then.
    bool expected = false;
};

class XmlParser {
public:
    // `data` must stay alive and unchanged while the parser is used. A UTF-8 BOM is skipped;
    // UTF-16 (with a BOM, or recognised from "<?") is converted first.
    XmlParser(const char* data, std::size_t size);
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Passes over the prolog and reads the root's start tag.
    Tag Root();
    // After the root element: only white space, comments and processing instructions may follow.
    void Finish();

    // Inside the content of the element `parent`: reads the next child's start tag into `child`
    // and gives true, or reads the parent's end tag and gives false. A plain start tag named
    // `expected` is taken without scanning its name.
    [[gnu::always_inline]] bool NextChild(std::string_view parent, Tag& child, std::string_view expected = {}) {
        // The common layout goes through here: indentation, then the expected start tag or the
        // parent's end tag, each written plainly.
        const char* q = FindTextStop(p_, end_);
        std::size_t left = static_cast<std::size_t>(end_ - q);
        if (left >= 4 && q[0] == '<') {
            if (q[1] == '/') {
                std::size_t n = parent.size();
                if (left >= n + 3 && q[n + 2] == '>' && SameBytes(q + 2, parent.data(), n)) {
                    p_ = q + n + 3;
                    return false;
                }
            } else if (std::size_t n = expected.size(); n && left > n + 3 && SameBytes(q + 1, expected.data(), n)) {
                const char* after = q + n + 1;
                bool open = after[0] == '>';
                if (open || (after[0] == ' ' && after[1] == '/' && after[2] == '>')) {
                    child.name = std::string_view(q + 1, n);
                    child.selfClosing = !open;
                    child.foreign = false;
                    child.expected = true;
                    p_ = after + (open ? 1 : 3);
                    return true;
                }
            }
        }
        p_ = q;
        return NextChildSlow(parent, child);
    }
    // Passes over the rest of the element whose start tag was just read, with all it holds.
    void Skip(const Tag& tag);
    // The text of the value element whose start tag was just read, through its end tag:
    // character data and CDATA, references decoded, line ends as "\n"; white space alone gives
    // the empty text, as the .NET reader gives it. The view lasts until the next call. An
    // element inside is an error naming `field`.
    [[gnu::always_inline]] std::string_view Text(const Tag& tag, std::string_view field) {
        if (tag.selfClosing) return {};
        const char* start = p_;
        const char* stop = FindTextStop(p_, end_);
        std::size_t n = tag.name.size();
        if (static_cast<std::size_t>(end_ - stop) >= n + 3 && stop[0] == '<' && stop[1] == '/' && stop[n + 2] == '>' &&
            SameBytes(stop + 2, tag.name.data(), n)) {
            // Plain text, as writers give it: the view lies in the document.
            p_ = stop + n + 3;
            std::string_view text(start, static_cast<std::size_t>(stop - start));
            return text.empty() || !IsSpace(text.front()) || !WhiteOnly(text) ? text : std::string_view();
        }
        return TextSlow(tag, field);
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool WhiteOnly(std::string_view text) {
        for (char c : text)
            if (!IsSpace(c)) return false;
        return true;
    }
    bool NextChildSlow(std::string_view parent, Tag& child);
    std::string_view TextSlow(const Tag& tag, std::string_view field);
    [[noreturn]] void Fail(const char* what, const char* at) const;
    Tag StartTag();
    void EndTag(std::string_view name);
    // Passes over "<!--...-->", "<![CDATA[...]]>" (appending its text to `text` when given) or
    // "<?...?>" at the cursor; false when the cursor is at none of them.
    bool Markup(std::string* text);
    // Reads the reference at the cursor ('&'), appending its text to `out` when given.
    void Reference(std::string* out);

    const char* p_;
    const char* end_;
    const char* base_;
    bool converted_ = false;
    std::string utf8_;  // the UTF-8 form of a UTF-16 document
    std::string scratch_;
    std::vector<std::string_view> open_;  // elements being skipped
};

}  // namespace platform::xml
