#pragma once
// Fonts: FreeType faces (regular, bold, italic, bold italic) with glyph metrics, kerning and line
// metrics, and a glyph atlas that is filled only when a glyph is first drawn. Layout uses unhinted
// metrics, which scale linearly with the pixel size: text measured headless at size N has exactly
// the layout it gets when drawn at N times any canvas scale.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct GlyphMetrics {
    float advance = 0;     // pen advance in pixels at the asked size
    bool present = false;  // false: the face has no glyph for the code point
};

// Where a rasterised glyph sits in the atlas, with its bitmap offsets at the rasterised size.
struct AtlasGlyph {
    int left = 0, top = 0;       // bitmap offset from the pen position (top is up)
    int width = 0, height = 0;   // bitmap size in atlas pixels
    int atlasX = 0, atlasY = 0;  // upper-left corner in the atlas, y counted from the top
};

struct LineMetrics {
    float ascender = 0;    // above the baseline, positive
    float descender = 0;   // below the baseline, negative
    float lineHeight = 0;  // baseline to baseline
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The game's default font: assets/fonts/Default.ttf (with Default-Bold.ttf and so on beside it)
    // when present, else DejaVu Sans from the system. Null only when neither can be read. Code
    // points it lacks come from assets/fonts/Fallback.ttf or the system's Droid Sans Fallback
    // when one of them is there.
    static std::shared_ptr<Font> Default();
    // Loads a regular face and, when the paths are not empty, its styled faces. A missing styled
    // face falls back to the regular one (bold is then drawn slightly emboldened).
    static std::shared_ptr<Font> Load(const std::string& regular, const std::string& bold = {},
                                      const std::string& italic = {}, const std::string& boldItalic = {},
                                      std::string* error = nullptr);

    const std::string& name() const { return name_; }
    // A face that draws the code points this font lacks (its regular face only: bold and italic
    // are made by hand). False when the file cannot be read.
    bool AddFallback(const std::string& path);

    GlyphMetrics Glyph(char32_t codePoint, float size, FontStyle style = FontStyle::Normal);
    float Kerning(char32_t left, char32_t right, float size, FontStyle style = FontStyle::Normal);
    LineMetrics Line(float size) const;

    // The glyph rasterised at the given whole pixel size, packed into the atlas on first use.
    // Null for a glyph with no pixels (a space) or when the atlas cannot grow any more. The atlas
    // grows downwards when full, so entries stay valid in pixels; texture coordinates are taken
    // from the atlas size at drawing time.
    const AtlasGlyph* AtlasEntry(char32_t codePoint, int pixelSize, FontStyle style = FontStyle::Normal);
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    // Drops every rasterised glyph (the next draw fills the atlas again).
    void ClearAtlas();
    // Counts atlas resizes of every font: texture coordinates taken before a resize are stale, so
    // a frame that saw one is built again.
    static std::uint64_t atlasResizeCount();

private:
    struct Face;
    Font() = default;
    Face* FaceFor(FontStyle style) const;
    // The face that holds the code point in the style (the fallback when only it does), the
    // glyph's index in it (0 when no face has it) and how the style is made by hand.
    struct Pick {
        Face* face = nullptr;
        unsigned index = 0;
        bool emboldened = false, slanted = false;
    };
    Pick FaceHolding(char32_t codePoint, FontStyle style) const;

    std::string name_;
    std::unique_ptr<Face> faces_[4];
    std::unique_ptr<Face> fallback_;
    std::unordered_map<std::uint64_t, GlyphMetrics> metrics_;
    std::unordered_map<std::uint64_t, AtlasGlyph> atlasGlyphs_;
    std::shared_ptr<Texture> atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

// Decodes one code point from UTF-8 at `i` and advances `i`; malformed bytes give U+FFFD.
char32_t NextCodePoint(const std::string& text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace engine
