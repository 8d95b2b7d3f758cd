/*
 * Layout runs in one pass from tagged text to placed glyphs. The text becomes spans, the spans one
 * flat list of measured characters, and line breaking then works only on index ranges into that
 * list. The same breaking code runs twice: without a width limit for the preferred width, then
 * with the real one for the lines that get placed. Line heights are summed before placement
 * because middle and lower alignment need the total to find the top of the first line. Y grows
 * upward from the rectangle's lower edge, so lines are placed by going down from that top.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RichText.h"

namespace engine::ui {
namespace {

struct Char {
    char32_t codePoint;
    float advance;
    float kerning;  // against the character before it on the same line
    float size;
    FontStyle style;
    std::optional<Color32> color;
    int sourceIndex;
};

// Tags can add bold or italic to the base style but never take it away. The bit operations rely on
// FontStyle using 1 for bold and 2 for italic.
FontStyle Combine(FontStyle base, bool bold, bool italic) {
    int bits = static_cast<int>(base) | (bold ? 1 : 0) | (italic ? 2 : 0);
    return static_cast<FontStyle>(bits);
}

// The zero-width space (0x200B) counts as a break, so text can offer a wrap point that shows no
// gap.
bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x200B; }

// Lines as ranges of the character list; trailing spaces of a wrapped line are kept but not counted.
struct LineRange {
    int begin, end;
};

// Greedy breaking; a maxWidth of 0 or less breaks at newlines only, and a newline belongs to no
// range. With advances of 10, no kerning and maxWidth 45, "ab cdef" reaches 50 at 'd', so the cut
// goes after the space: ranges {0,3} and {3,7}. Without a space, "abcdef" is cut at the character
// that overflows: {0,4} and {4,6}.
std::vector<LineRange> BreakLines(std::vector<Char>& chars, float maxWidth) {
    std::vector<LineRange> lines;
    int begin = 0;
    float width = 0;
    int lastBreak = -1;  // index just after the last space of this line
    for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
        Char& c = chars[i];
        if (c.codePoint == U'\n') {
            lines.push_back({begin, i});
            begin = i + 1;
            width = 0;
            lastBreak = -1;
            continue;
        }
        float kern = i > begin ? c.kerning : 0;
        float step = c.advance + kern;
        // Spaces never start a wrap, so they may hang past the edge. The small tolerance keeps
        // rounding from wrapping a line that fits exactly, and i > begin leaves each line at least
        // one character, without which the cut could stand still.
        if (maxWidth > 0 && !IsBreakSpace(c.codePoint) && width + step > maxWidth + 0.001f && i > begin) {
            int cut = lastBreak > begin ? lastBreak : i;
            lines.push_back({begin, cut});
            begin = cut;
            lastBreak = -1;
            width = 0;
            // The characters between the cut and i already belong to the new line, so its width is
            // summed again; the first one loses its kerning.
            for (int k = begin; k <= i; ++k) width += chars[k].advance + (k > begin ? chars[k].kerning : 0);
            continue;
        }
        width += step;
        if (IsBreakSpace(c.codePoint)) lastBreak = i + 1;
    }
    // Runs even with nothing left, so an empty text gives one empty line and a final newline gives
    // an empty last line.
    lines.push_back({begin, static_cast<int>(chars.size())});
    return lines;
}

float LineWidth(const std::vector<Char>& chars, LineRange line, bool trimTrailing) {
    int end = line.end;
    if (trimTrailing)
        while (end > line.begin && IsBreakSpace(chars[end - 1].codePoint)) --end;
    float width = 0;
    for (int k = line.begin; k < end; ++k) width += chars[k].advance + (k > line.begin ? chars[k].kerning : 0);
    return width;
}

}  // namespace

TextLayoutResult LayoutText(const std::string& text, const TextSettings& settings) {
    TextLayoutResult result;
    Font* font = settings.font;
    // Without a usable font or size everything stays empty, shownText included.
    if (!font || settings.fontSize <= 0) return result;

    std::vector<TextSpan> spans;
    if (settings.richText)
        spans = ParseRichText(text);
    else {
        spans.emplace_back();
        spans.back().text = text;
    }

    std::vector<Char> chars;
    int sourceIndex = 0;
    for (const TextSpan& span : spans) {
        result.shownText += span.text;
        float size = span.size.value_or(settings.fontSize);
        FontStyle style = Combine(settings.fontStyle, span.bold, span.italic);
        for (std::size_t i = 0; i < span.text.size();) {
            char32_t cp = NextCodePoint(span.text, i);
            // Carriage returns are dropped, but still counted so that sourceIndex keeps matching
            // shownText.
            if (cp == U'\r') {
                ++sourceIndex;
                continue;
            }
            Char c{cp, 0, 0, size, style, span.color, sourceIndex++};
            if (cp != U'\n') {
                GlyphMetrics metrics = font->Glyph(cp, size, style);
                // A missing glyph is measured as the replacement character while codePoint keeps
                // the original; AppendText makes the same swap when drawing.
                if (!metrics.present) metrics = font->Glyph(U'\uFFFD', size, style);
                c.advance = cp == U'\t' ? font->Glyph(U' ', size, style).advance * 4 : metrics.advance;
                // Kerning is looked up only between neighbours of equal style and size.
                if (!chars.empty() && chars.back().style == style && chars.back().size == size)
                    c.kerning = font->Kerning(chars.back().codePoint, cp, size, style);
            }
            chars.push_back(std::move(c));
        }
    }

    // Preferred width ignores wrapping; the layout itself wraps at the rectangle's width.
    std::vector<Char> unwrapped = chars;
    for (LineRange line : BreakLines(unwrapped, 0))
        result.preferredWidth = std::max(result.preferredWidth, LineWidth(unwrapped, line, false));
    bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.width > 0;
    std::vector<LineRange> ranges = BreakLines(chars, wrap ? settings.width : 0);

    // Vertical metrics per line from the largest size on it.
    struct Metrics {
        float ascender, height;
    };
    std::vector<Metrics> lineMetrics;
    float total = 0;
    for (LineRange line : ranges) {
        // An empty line has no characters to measure, so it takes the base font size.
        float size = settings.fontSize;
        if (line.end > line.begin) {
            size = 0;
            for (int k = line.begin; k < line.end; ++k) size = std::max(size, chars[k].size);
        }
        LineMetrics m = font->Line(size);
        float height = m.lineHeight * settings.lineSpacing;
        lineMetrics.push_back({m.ascender, height});
        total += height;
    }
    result.preferredHeight = total;

    // Works from the order of TextAnchor: MiddleRight is 5, giving column 2 and row 1. For height
    // 100 and total 40, the middle row starts at 70 and the lower row at 40.
    int column = static_cast<int>(settings.alignment) % 3;
    int row = static_cast<int>(settings.alignment) / 3;
    float top = settings.height;
    if (row == 1)
        top = settings.height - (settings.height - total) * 0.5f;
    else if (row == 2)
        top = total;

    float y = top;
    for (std::size_t l = 0; l < ranges.size(); ++l) {
        LineRange line = ranges[l];
        TextLine placed;
        placed.top = y;
        placed.baseline = y - lineMetrics[l].ascender;
        placed.bottom = y - lineMetrics[l].height;
        y = placed.bottom;
        // Truncation drops whole lines, but the first line stays even when it is too tall.
        // preferredHeight still counts the dropped ones.
        if (settings.verticalOverflow == VerticalWrapMode::Truncate && placed.bottom < -0.5f && l > 0) break;
        // When wrapping, hanging spaces are left out so they don't shift centred or right-aligned
        // lines; they still get glyphs below.
        placed.width = LineWidth(chars, line, wrap);
        float x = 0;
        if (column == 1)
            x = (settings.width - placed.width) * 0.5f;
        else if (column == 2)
            x = settings.width - placed.width;
        placed.firstGlyph = static_cast<int>(result.glyphs.size());
        for (int k = line.begin; k < line.end; ++k) {
            const Char& c = chars[k];
            if (k > line.begin) x += c.kerning;
            result.glyphs.push_back(
                {c.codePoint, x, placed.baseline, c.advance, c.size, c.style, c.color, c.sourceIndex});
            x += c.advance;
        }
        placed.glyphCount = static_cast<int>(result.glyphs.size()) - placed.firstGlyph;
        result.lines.push_back(placed);
    }
    return result;
}

}  // namespace engine::ui
