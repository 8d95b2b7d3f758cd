/*
 * Reads XML bytes with a forward cursor: the constructor settles the encoding and sets p_, and the
 * reading methods leave it just past what they consumed. A caller takes Root first, works down
 * with NextChild, Text or Skip on each start tag, and calls Finish after the root's end tag. The
 * inline forms in the header take plainly written markup; the Slow methods here carry on from the
 * cursor for the rest. Names and text are views into the input, utf8_ or scratch_, so they live no
 * longer than those buffers. Malformed input throws XmlError, with no recovery.
 */
#include "platform/serial/XmlParser.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::xml {
namespace {

// A compile-time table, so testing for the end of a name costs one load per byte. NUL is set by
// itself because a string_view built from a literal stops at the first NUL.
constexpr std::array<bool, 256> MakeNameEnd() {
    std::array<bool, 256> t{};
    for (char c : std::string_view(" \t\r\n/>=<\"'&")) t[static_cast<unsigned char>(c)] = true;
    t[0] = true;
    return t;
}
constexpr auto kNameEnd = MakeNameEnd();

const char* Find(const char* p, const char* end, std::string_view what) {
    const void* hit = memmem(p, static_cast<std::size_t>(end - p), what.data(), what.size());
    return static_cast<const char*>(hit);
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
    return static_cast<std::size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The lead byte carries the length and each later byte six bits: 0xE9 becomes C3 A9, since 0xE9 >>
// 6 is 3 and its low six bits are 0x29. cp is not checked here; FromUtf16 and Reference keep
// surrogates and values above 0x10FFFF away.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string FromUtf16(const unsigned char* p, std::size_t size, bool littleEndian) {
    if (size % 2) throw XmlError("not well-formed XML: UTF-16 text of an odd length");
    std::string out;
    out.reserve(size / 2 + size / 8);
    auto unit = [&](std::size_t i) -> uint32_t {
        return littleEndian ? uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 : uint32_t(p[i]) << 8 | uint32_t(p[i + 1]);
    };
    for (std::size_t i = 0; i < size; i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= size) throw XmlError("not well-formed XML: a cut UTF-16 surrogate pair");
            uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) throw XmlError("not well-formed XML: a broken UTF-16 surrogate pair");
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i passes the low half, which would otherwise be
            // taken for a lone surrogate.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throw XmlError("not well-formed XML: a lone UTF-16 surrogate");
        }
        AppendUtf8(out, u);
    }
    return out;
}

// Appends `text` with its line ends as "\n".
void AppendLines(std::string& out, const char* p, const char* end) {
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!cr) cr = end;
        out.append(p, static_cast<std::size_t>(cr - p));
        if (cr == end) break;
        out += '\n';
        p = cr + 1;
        if (p < end && *p == '\n') ++p;
    }
}

}  // namespace

XmlParser::XmlParser(const char* data, std::size_t size) {
    auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        utf8_ = FromUtf16(bytes + 2, size - 2, true);
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        utf8_ = FromUtf16(bytes + 2, size - 2, false);
    } else if (size >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?' && bytes[3] == 0) {
        // Without a BOM the zero bytes beside '<' and '?' show the byte order; they belong to the
        // text, so the whole input is converted.
        utf8_ = FromUtf16(bytes, size, true);
    } else if (size >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] == '?') {
        utf8_ = FromUtf16(bytes, size, false);
    } else {
        base_ = p_ = data;
        end_ = data + size;
        // base_ stays at the BOM while p_ moves past it, so error offsets count from the first
        // byte of the caller's data.
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) p_ += 3;
        return;
    }
    converted_ = true;
    // The cursor and the tag names point into utf8_ from here on, so it must not change any more;
    // a copied parser would still point into the old string.
    base_ = p_ = utf8_.data();
    end_ = p_ + utf8_.size();
}

void XmlParser::Fail(const char* what, const char* at) const {
    throw XmlError("not well-formed XML: " + std::string(what) + " at offset " + std::to_string(at - base_) +
                   (converted_ ? " of its UTF-8 form" : ""));
}

Tag XmlParser::Root() {
    for (;;) {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ >= end_) Fail("no root element", end_);
        if (*p_ != '<') Fail("text outside the root element", p_);
        if (end_ - p_ < 2) Fail("a cut tag", p_);
        char c = p_[1];
        if (c == '/') Fail("a closing tag without an open element", p_);
        // Tested before Markup, which would accept CDATA and drop its text.
        if (StartsWith(p_, end_, "<![CDATA[")) Fail("CDATA outside the root element", p_);
        if (StartsWith(p_, end_, "<!DOCTYPE")) {
            int depth = 0;
            char quote = 0;
            const char* q = p_ + 9;
            // Finds the '>' that ends the declaration; one inside quotes or inside the [...]
            // subset does not count. With an entity value "x>y" in the subset, the '>' in the
            // value is quoted, the one closing the entity stands at depth 1, and the one after ']'
            // ends the loop.
            for (; q < end_; ++q) {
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
            if (q >= end_) Fail("a document type without end", p_);
            p_ = q + 1;
            continue;
        }
        if (c == '!' || c == '?') {
            if (!Markup(nullptr)) Fail("an unknown markup declaration", p_);
            continue;
        }
        return StartTag();
    }
}

void XmlParser::Finish() {
    for (;;) {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ >= end_) return;
        if (*p_ != '<') Fail("text outside the root element", p_);
        if (end_ - p_ < 2) Fail("a cut tag", p_);
        char c = p_[1];
        if (c == '/') Fail("a closing tag without an open element", p_);
        if (StartsWith(p_, end_, "<!DOCTYPE")) Fail("a document type inside the document", p_);
        if (StartsWith(p_, end_, "<![CDATA[")) Fail("CDATA outside the root element", p_);
        if (c == '!' || c == '?') {
            if (!Markup(nullptr)) Fail("an unknown markup declaration", p_);
            continue;
        }
        Fail("more than one root element", p_);
    }
}

// Reads ahead with q and moves p_ only once the whole tag has been accepted, so an error such as a
// cut tag can point at its start. Attributes are checked for their form, and their values are
// passed over undecoded.
Tag XmlParser::StartTag() {
    const char* name = p_ + 1;
    const char* q = name;
    while (q < end_ && !kNameEnd[static_cast<unsigned char>(*q)]) ++q;
    if (q == name) Fail("a tag without a name", p_);
    Tag tag;
    tag.name = std::string_view(name, static_cast<std::size_t>(q - name));
    for (;;) {
        while (q < end_ && IsSpace(*q)) ++q;
        if (q >= end_) Fail("a cut tag", p_);
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end_ || q[1] != '>') Fail("a '/' inside a tag", q);
            tag.selfClosing = true;
            q += 2;
            break;
        }
        const char* attr = q;
        while (q < end_ && !kNameEnd[static_cast<unsigned char>(*q)]) ++q;
        if (q == attr) Fail("a bad attribute", q);
        std::string_view attrName(attr, static_cast<std::size_t>(q - attr));
        while (q < end_ && IsSpace(*q)) ++q;
        if (q >= end_ || *q != '=') Fail("an attribute without a value", attr);
        ++q;
        while (q < end_ && IsSpace(*q)) ++q;
        if (q >= end_ || (*q != '"' && *q != '\'')) Fail("an attribute value without quotes", attr);
        const char* close = static_cast<const char*>(std::memchr(q + 1, *q, static_cast<std::size_t>(end_ - q - 1)));
        if (!close) Fail("an attribute value without end", attr);
        // Also catches a forgotten closing quote, where memchr ran on to a quote in a later tag.
        if (std::memchr(q + 1, '<', static_cast<std::size_t>(close - q - 1))) Fail("a '<' in an attribute value", attr);
        // xmlns="" names no namespace and leaves the tag as ours; a prefixed form such as xmlns:x
        // does not match this name and is passed over.
        if (attrName == "xmlns" && close > q + 1) tag.foreign = true;
        q = close + 1;
    }
    p_ = q;
    return tag;
}

void XmlParser::EndTag(std::string_view name) {
    // The name can only be the open element's: compare instead of scanning.
    const char* q = p_ + 2;
    if (static_cast<std::size_t>(end_ - q) < name.size() || !SameName(std::string_view(q, name.size()), name))
        Fail("a closing tag that does not match", p_);
    q += name.size();
    // The comparison covered just name.size() bytes: with the element ab open, "</abc" passes it,
    // and the 'c' found here rejects it.
    if (q < end_ && !kNameEnd[static_cast<unsigned char>(*q)]) Fail("a closing tag that does not match", p_);
    while (q < end_ && IsSpace(*q)) ++q;
    if (q >= end_ || *q != '>') Fail("a cut closing tag", p_);
    p_ = q + 1;
}

bool XmlParser::Markup(std::string* text) {
    if (StartsWith(p_, end_, "<!--")) {
        // The search starts after the four opening characters, so the dashes of "<!-->" do not
        // count as the end as well.
        const char* close = Find(p_ + 4, end_, "-->");
        if (!close) Fail("a comment without end", p_);
        p_ = close + 3;
        return true;
    }
    if (StartsWith(p_, end_, "<![CDATA[")) {
        const char* start = p_ + 9;
        const char* close = Find(start, end_, "]]>");
        if (!close) Fail("CDATA without end", p_);
        if (const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(close - start)))
            Fail("a NUL character", static_cast<const char*>(nul));
        if (text) AppendLines(*text, start, close);
        p_ = close + 3;
        return true;
    }
    if (StartsWith(p_, end_, "<?")) {
        const char* close = Find(p_ + 2, end_, "?>");
        if (!close) Fail("a processing instruction without end", p_);
        p_ = close + 2;
        return true;
    }
    return false;
}

// Leaves the cursor after the ';'. With a null `out` the reference is still checked in full, so a
// bad one between child elements fails as it does in a value.
void XmlParser::Reference(std::string* out) {
    const char* r = p_;
    // Looks at 12 bytes at most, '&' and ';' included: enough for "&#x10FFFF;" with its 10, while
    // a stray '&' does not start a search through the whole document.
    const char* semi =
        static_cast<const char*>(std::memchr(r, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end_ - r, 12))));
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
    if (c) {
        if (out) *out += c;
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
            // Testing after each digit keeps cp from overflowing: the largest value carried on,
            // 0x10FFFF, times 16 plus 15 still fits in 32 bits. For "&#x41;" the digits give 4,
            // then 4 * 16 + 1 = 65, 'A'.
            if (cp > 0x10FFFF) Fail("a character reference beyond Unicode", r);
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("a character reference to a character XML cannot hold", r);
        if (out) AppendUtf8(*out, cp);
    }
    p_ = semi + 1;
}

bool XmlParser::NextChildSlow(std::string_view parent, Tag& child) {
    for (;;) {
        const char* stop = FindTextStop(p_, end_);
        p_ = stop;
        if (stop >= end_) Fail("the document ends inside an element", end_);
        if (*stop != '<') {
            if (*stop == '&') {
                Reference(nullptr);
            } else if (*stop == '\r') {
                ++p_;
            } else {
                Fail("a NUL character", stop);
            }
            continue;
        }
        if (end_ - p_ < 2) Fail("a cut tag", p_);
        char c = p_[1];
        if (c == '/') {
            EndTag(parent);
            return false;
        }
        if (c == '!' || c == '?') {
            if (StartsWith(p_, end_, "<!DOCTYPE")) Fail("a document type inside the document", p_);
            if (!Markup(nullptr)) Fail("an unknown markup declaration", p_);
            continue;
        }
        // Replaces the whole Tag, so an `expected` or `foreign` left from the previous child is
        // cleared.
        child = StartTag();
        return true;
    }
}

void XmlParser::Skip(const Tag& tag) {
    if (tag.selfClosing) return;
    // A loop, not recursion: a hostile file may nest unknown elements as deep as it likes.
    open_.clear();
    open_.push_back(tag.name);
    Tag child;
    while (!open_.empty()) {
        // False means that the end tag of open_.back() was read. For an element a holding a
        // self-closing b and then c, the stack runs a; a, c; a; empty.
        if (NextChild(open_.back(), child)) {
            if (!child.selfClosing) open_.push_back(child.name);
        } else {
            open_.pop_back();
        }
    }
}

// Text calls this with the cursor unmoved, so the value is gathered from its start. Each round
// handles one stop byte and then copies the plain run after it: "a&amp;b" reaches scratch_ as "a",
// "&", "b".
std::string_view XmlParser::TextSlow(const Tag& tag, std::string_view field) {
    const char* start = p_;
    const char* stop = FindTextStop(p_, end_);
    scratch_.assign(start, static_cast<std::size_t>(stop - start));
    p_ = stop;
    for (;;) {
        if (p_ >= end_) Fail("the document ends inside an element", end_);
        char c = *p_;
        if (c == '&') {
            Reference(&scratch_);
        } else if (c == '\r') {
            // Raw line ends are folded here; a '\r' written as a character reference goes through
            // Reference and stays.
            scratch_ += '\n';
            ++p_;
            if (p_ < end_ && *p_ == '\n') ++p_;
        } else if (c == '\0') {
            Fail("a NUL character", p_);
        } else {  // '<'
            if (end_ - p_ < 2) Fail("a cut tag", p_);
            if (p_[1] == '/') {
                EndTag(tag.name);
                break;
            }
            if (p_[1] == '!' || p_[1] == '?') {
                if (StartsWith(p_, end_, "<!DOCTYPE")) Fail("a document type inside the document", p_);
                if (!Markup(&scratch_)) Fail("an unknown markup declaration", p_);
            } else {
                throw XmlError("element '" + std::string(field) + "' holds an element where a value belongs");
            }
        }
        stop = FindTextStop(p_, end_);
        scratch_.append(p_, static_cast<std::size_t>(stop - p_));
        p_ = stop;
    }
    // Judged after decoding, so white space written as references or CDATA gives the empty text
    // too. The next call that lands here overwrites scratch_ and with it this view.
    return WhiteOnly(scratch_) ? std::string_view() : std::string_view(scratch_);
}

}  // namespace platform::xml
