/*
 * Turns a typed message into rich text plus a list of its links. Decorate collects the links, then
 * the nicks found in a case-folded copy, as byte ranges that never overlap; it sorts them and
 * writes the message piece by piece, escaping the plain parts and the nicks. Two units run side by
 * side: ranges are bytes of the original text, while link positions are code points of the shown
 * text.
 */
#include "multiplayer/ChatText.h"

#include <algorithm>
#include <regex>

namespace InGame::Multiplayer::Lobby::Chat {

namespace {

constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";

int CodePoints(std::string_view text) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte Cyrillic
    // letter counts once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

struct Range {
    std::size_t begin, end;
    enum Kind { Mention, Link } kind;
    std::string what;  // the nick as the lobby spells it, or the link
    bool bold = false;
};

bool Overlaps(const std::vector<Range>& ranges, std::size_t begin, std::size_t end) {
    // The ranges are half-open, so neighbours such as 0 to 4 and 4 to 8 do not overlap.
    return std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) { return begin < r.end && r.begin < end; });
}

}  // namespace

std::string EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        // The joiner adds three bytes but one code point, which is why shown lengths are counted
        // after escaping.
        if (c == '<') out += kWordJoiner;
    }
    return out;
}

std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b + 32);
        } else if ((b == 0xC3 || b == 0xD0) && i + 1 < out.size()) {
            auto n = static_cast<unsigned char>(out[i + 1]);
            // Joins the two bytes into a code point. Cyrillic Р is D0 A0, so 0x400 | 0x20 = 0x420;
            // its small letter 0x440 is written back as D1 80, so the lead byte may change too.
            char32_t cp = ((b & 0x1F) << 6) | (n & 0x3F);
            char32_t lower = cp;
            if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
                lower = cp + 0x20;  // Latin-1 capitals
            else if (cp >= 0x410 && cp <= 0x42F)
                lower = cp + 0x20;  // Cyrillic А to Я
            else if (cp >= 0x400 && cp <= 0x40F)
                lower = cp + 0x50;  // Cyrillic Ѐ to Џ
            // Every one of these stays two bytes long.
            out[i] = static_cast<char>(0xC0 | (lower >> 6));
            out[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
            ++i;
        }
    }
    return out;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part would otherwise be found in every text.
    if (part.empty()) return false;
    return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

std::vector<std::pair<std::size_t, std::size_t>> FindLinks(const std::string& text) {
    // Static, so the pattern is compiled once, on the first call.
    static const std::regex pattern(R"(((http://|https://|www\.)([A-Z0-9.-:]{1,})\.[0-9A-Z?;~&#=\-_\./]{2,}))",
                                    std::regex::icase | std::regex::ECMAScript);
    std::vector<std::pair<std::size_t, std::size_t>> links;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        links.emplace_back(static_cast<std::size_t>(it->position(0)),
                           static_cast<std::size_t>(it->position(0) + it->length(0)));
    return links;
}

std::string ShortLink(const std::string& link) {
    // Links are ASCII (the pattern takes nothing else), so bytes are letters.
    if (link.size() <= kShortLinkLength) return link;
    // A cut link comes to 30 + 3 + 10 = 43 characters, just the length up to which links stay
    // whole.
    return link.substr(0, 30) + "..." + link.substr(link.size() - 10);
}

std::optional<std::string> OpenableAddress(const std::string& link) {
    std::string folded = FoldCase(link);
    // Folding serves the test alone; the address returned keeps the sender's capitals, which can
    // matter in a path.
    if (folded.starts_with("http://") || folded.starts_with("https://")) return link;
    if (folded.starts_with("www.")) return "https://" + link;
    return std::nullopt;
}

DecoratedText Decorate(const std::string& text, const std::vector<std::string>& nicks, const std::string& ownNick,
                       int shownOffset) {
    std::vector<Range> ranges;
    for (auto [begin, end] : FindLinks(text))
        ranges.push_back({begin, end, Range::Link, text.substr(begin, end - begin)});
    // Folding keeps the byte length, so an offset found here is valid in the original text as
    // well.
    std::string folded = FoldCase(text);
    for (const std::string& nick : nicks) {
        // An empty needle matches everywhere with no length, so the search below would never
        // advance.
        if (nick.empty()) continue;
        std::string needle = FoldCase(nick);
        std::size_t at = 0;
        while ((at = folded.find(needle, at)) != std::string::npos) {
            std::size_t end = at + needle.size();
            if (Overlaps(ranges, at, end)) {
                // Steps one byte and not past the whole needle, so a match that begins inside the
                // rejected one is still found.
                ++at;
                continue;
            }
            // Stores the lobby's spelling, so a typed "ANNA" is shown as "Anna". The bold test
            // compares the two nicks exactly, case included.
            ranges.push_back({at, end, Range::Mention, nick, nick == ownNick});
            at = end;
        }
    }
    // The loop below copies the text between one range and the next, so it needs them in ascending
    // order.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });

    DecoratedText out;
    int shown = shownOffset;
    auto plain = [&](std::string_view piece) {
        std::string escaped = EscapeRichText(piece);
        shown += CodePoints(escaped);
        out.rich += escaped;
    };
    std::size_t at = 0;
    for (const Range& r : ranges) {
        plain(std::string_view(text).substr(at, r.begin - at));
        if (r.kind == Range::Mention) {
            std::string nick = EscapeRichText(r.what);
            std::string coloured = std::string("<color=") + kMentionColor + ">" + nick + "</color>";
            out.rich += r.bold ? "<b>" + coloured + "</b>" : coloured;
            shown += CodePoints(nick);
        } else {
            // Needs no escaping, as the link pattern cannot match a "<".
            std::string label = ShortLink(r.what);
            out.rich += std::string("<color=") + kLinkColor + ">" + label + "</color>";
            out.links.push_back({r.what, shown, CodePoints(label)});
            shown += CodePoints(label);
        }
        at = r.end;
    }
    // The rest after the last range, or the whole message when nothing was found.
    plain(std::string_view(text).substr(at));
    out.shownLength = shown - shownOffset;
    return out;
}

}  // namespace InGame::Multiplayer::Lobby::Chat
