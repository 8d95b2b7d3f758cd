#pragma once
// Lays a text out in a rectangle: rich-text runs, kerning, wrapping at spaces (and inside words
// that are wider than the rectangle), alignment and line spacing. The result holds each glyph's
// pen position, so the renderer and the headless measurement share one layout.
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Font.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    Font* font = nullptr;
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;
    float width = 0;  // the rectangle; width <= 0 never wraps
    float height = 0;
};

struct PlacedGlyph {
    char32_t codePoint = 0;
    float x = 0, y = 0;  // pen position on the baseline, from the rectangle's lower-left corner
    float advance = 0;
    float size = 0;
    FontStyle style = FontStyle::Normal;
    std::optional<Color32> color;  // from a colour tag; otherwise the widget's colour
    int sourceIndex = 0;           // code point index in the shown (tag-free) text
};

struct TextLine {
    int firstGlyph = 0, glyphCount = 0;
    float baseline = 0;  // y of the baseline
    float width = 0;
    float top = 0, bottom = 0;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float preferredWidth = 0;   // widest line with no wrapping
    float preferredHeight = 0;  // height of the lines when wrapped at the rectangle's width
    std::string shownText;      // without the tags
};

TextLayoutResult LayoutText(const std::string& text, const TextSettings& settings);

}  // namespace engine::ui
