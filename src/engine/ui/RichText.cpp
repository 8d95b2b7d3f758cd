/*
 * Turns marked-up text into styled spans in two steps. Tokenize cuts the text into literals and
 * tags, using ReadTag to recognise a tag, and marks the tags that pair up; ParseRichText then
 * walks the tokens, tracks the styles in force and emits a span for each run of equal style. Tags
 * that are malformed, unknown or unpaired are kept as ordinary text, so bad markup shows up in the
 * output instead of failing.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace engine::ui {
namespace {

enum class TagKind { Bold, Italic, Size, Color };

// The tag's source is kept in text so that an unpaired tag can be put out exactly as written. size
// and color carry a value only for opening tags of their kind.
struct Token {
    enum Type { Literal, Open, Close } type = Literal;
    TagKind kind = TagKind::Bold;
    std::string text;  // the literal, or the tag's source
    float size = 0;
    Color32 color;
    bool matched = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removes one pair of equal quotes. The length check keeps a lone quote character from being taken
// as both ends.
std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The whole value must be a number above 0 and up to 1000, so "12px" is rejected. from_chars
// ignores the locale, so the decimal separator is a point everywhere.
std::optional<float> ParseSize(const std::string& raw) {
    std::string value = Unquote(raw);
    if (value.empty()) return std::nullopt;
    float size = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(size) || size <= 0 || size > 1000)
        return std::nullopt;
    return size;
}

// Reads a tag that starts at text[start] == '<'. Returns false when it is not one of ours.
bool ReadTag(const std::string& text, std::size_t start, Token& token, std::size_t& end) {
    std::size_t close = text.find('>', start + 1);
    if (close == std::string::npos) return false;
    // Another '<' before the '>' means this one is plain text: in "a < b <i>" the first sign is
    // literal and the second starts a tag.
    std::size_t nextOpen = text.find('<', start + 1);
    if (nextOpen != std::string::npos && nextOpen < close) return false;
    std::string body = text.substr(start + 1, close - start - 1);
    // text and end are filled in before the tag is validated, so they mean nothing when the result
    // is false.
    token.text = text.substr(start, close - start + 1);
    end = close + 1;
    bool closing = !body.empty() && body[0] == '/';
    if (closing) body.erase(0, 1);
    std::string name = body, value;
    bool hasValue = false;
    if (auto eq = body.find('='); eq != std::string::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        hasValue = true;
    }
    // Makes names case-insensitive. Taking an unsigned char matters because tolower is undefined
    // for negative values, which bytes above 127 can be. Spaces are not trimmed, so "b " is no
    // tag.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "b")
        token.kind = TagKind::Bold;
    else if (name == "i")
        token.kind = TagKind::Italic;
    else if (name == "size")
        token.kind = TagKind::Size;
    else if (name == "color")
        token.kind = TagKind::Color;
    else
        return false;
    if (closing) {
        token.type = Token::Close;
        // A closing tag with a value, such as "</size=3>", is not accepted.
        return !hasValue;
    }
    token.type = Token::Open;
    bool needsValue = token.kind == TagKind::Size || token.kind == TagKind::Color;
    // Rejects both "<size>" without a value and "<b=1>" with one.
    if (needsValue != hasValue) return false;
    if (token.kind == TagKind::Size) {
        auto size = ParseSize(value);
        if (!size) return false;
        token.size = *size;
    } else if (token.kind == TagKind::Color) {
        auto color = ParseHtmlColor(Unquote(value));
        if (!color) return false;
        token.color = *color;
    }
    return true;
}

std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    auto literal = [&](std::string_view piece) {
        // Joins neighbouring pieces of text into one token, so a rejected '<' does not split the
        // literal around it.
        if (tokens.empty() || tokens.back().type != Token::Literal) tokens.push_back(Token{});
        tokens.back().text += piece;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t lt = text.find('<', i);
        if (lt == std::string::npos) {
            literal(std::string_view(text).substr(i));
            break;
        }
        // The piece is empty when a tag starts the text or directly follows another; ParseRichText
        // drops empty pieces.
        literal(std::string_view(text).substr(i, lt - i));
        Token tag;
        std::size_t end = 0;
        if (ReadTag(text, lt, tag, end)) {
            tokens.push_back(std::move(tag));
            i = end;
        } else {
            // Only the '<' is consumed, so a real tag right after it is still found: "<x<b>" gives
            // the text "<x" and then a bold tag.
            literal("<");
            i = lt + 1;
        }
    }
    // Pair the tags; anything left unpaired becomes text again.
    std::vector<std::size_t> open;
    // A closing tag pairs only with the innermost open one. In "<b><i>x</b></i>" the "</b>" meets
    // the open italic and stays text, "</i>" pairs, and "<b>" is left over: the result is "<b>"
    // followed by an italic "x</b>".
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].type == Token::Open) {
            open.push_back(k);
        } else if (tokens[k].type == Token::Close && !open.empty() && tokens[open.back()].kind == tokens[k].kind) {
            tokens[open.back()].matched = true;
            tokens[k].matched = true;
            open.pop_back();
        }
    }
    return tokens;
}

}  // namespace

// Accepts '#' with 3, 4, 6 or 8 hex digits, or a colour name in any case; alpha is 255 unless the
// digits give it. Hex digits without '#' are looked up as a name and fail.
std::optional<Color32> ParseHtmlColor(const std::string& value) {
    if (!value.empty() && value[0] == '#') {
        std::string hex = value.substr(1);
        // Checked before any conversion, so the helpers below never compute with the -1 of a bad
        // digit.
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        auto pair = [&](std::size_t at) {
            return static_cast<std::uint8_t>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]));
        };
        // Multiplying by 17 doubles the digit: 8 becomes 136, the same as "88", and f becomes 255.
        auto single = [&](std::size_t at) { return static_cast<std::uint8_t>(HexDigit(hex[at]) * 17); };
        switch (hex.size()) {
            case 3:
                return Color32{single(0), single(1), single(2), 255};
            case 4:
                return Color32{single(0), single(1), single(2), single(3)};
            case 6:
                return Color32{pair(0), pair(2), pair(4), 255};
            case 8:
                return Color32{pair(0), pair(2), pair(4), pair(6)};
            default:
                return std::nullopt;
        }
    }
    struct Named {
        const char* name;
        Color32 color;
    };
    static const Named names[] = {
        {"black", {0, 0, 0, 255}},           {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}},         {"lime", {0, 255, 0, 255}},      {"blue", {0, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},      {"cyan", {0, 255, 255, 255}},    {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}},     {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}},
        {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},  {"brown", {165, 42, 42, 255}},
        {"silver", {192, 192, 192, 255}},    {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},
        {"olive", {128, 128, 0, 255}},       {"maroon", {128, 0, 0, 255}},    {"darkblue", {0, 0, 160, 255}},
        {"lightblue", {173, 216, 230, 255}},
    };
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& named : names)
        if (lower == named.name) return named.color;
    return std::nullopt;
}

std::vector<TextSpan> ParseRichText(const std::string& text) {
    std::vector<TextSpan> spans;
    TextSpan style;
    // Counters instead of flags, so that closing an inner bold tag does not end an outer one.
    int bold = 0, italic = 0;
    // Stacks, so that the innermost value applies and closing its tag brings back the one outside
    // it.
    std::vector<float> sizes;
    std::vector<Color32> colors;
    auto append = [&](const std::string& piece) {
        if (piece.empty()) return;
        style.bold = bold > 0;
        style.italic = italic > 0;
        style.size = sizes.empty() ? std::nullopt : std::optional<float>(sizes.back());
        style.color = colors.empty() ? std::nullopt : std::optional<Color32>(colors.back());
        // Extends the last span when the style is unchanged, so "a<b></b>c" yields a single span.
        if (!spans.empty() && spans.back().bold == style.bold && spans.back().italic == style.italic &&
            spans.back().size == style.size && spans.back().color == style.color) {
            spans.back().text += piece;
            return;
        }
        style.text = piece;
        spans.push_back(style);
    };
    for (const Token& token : Tokenize(text)) {
        // An unpaired tag is put out as its source text, in the style in force at that point.
        if (token.type == Token::Literal || !token.matched) {
            append(token.text);
            continue;
        }
        int step = token.type == Token::Open ? 1 : -1;
        switch (token.kind) {
            case TagKind::Bold:
                bold += step;
                break;
            case TagKind::Italic:
                italic += step;
                break;
            case TagKind::Size:
                // Matched tags are properly nested, so each pop here removes the value its own
                // opening tag pushed.
                if (step > 0)
                    sizes.push_back(token.size);
                else
                    sizes.pop_back();
                break;
            case TagKind::Color:
                if (step > 0)
                    colors.push_back(token.color);
                else
                    colors.pop_back();
                break;
        }
    }
    return spans;
}

// Shares the parser's rules, so the result is exactly the text of the spans, with unpaired tags
// still in it.
std::string StripRichText(const std::string& text) {
    std::string plain;
    for (const auto& span : ParseRichText(text)) plain += span.text;
    return plain;
}

}  // namespace engine::ui
