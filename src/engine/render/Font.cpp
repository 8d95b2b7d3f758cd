/*
 * Loads font faces through FreeType, measures characters and draws their glyphs into one growing
 * texture. Load opens a face for each of the four styles, and FaceHolding decides per character
 * between the styled face and the fallback. Measurements are cached once per character and style,
 * drawn glyphs once per pixel size as well. Atlas positions are pixels counted from the top and
 * survive growth, but coordinates divided by the height do not, which is what the resize count
 * reports. Two free functions at the end read and write UTF-8.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <atomic>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Started on first use and shared by all fonts. If FreeType fails to start this stays null, the
// error is logged once, and Load and AddFallback fail from then on.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) Log::Error("render", "Font: FreeType could not start");
        return lib;
    }();
    return library;
}

// Packs style into bits 0-3, size into 4-23 and the character above them. 'A' (0x41) at 32 pixels
// in style 0 gives 0x41000200. The fields must not overlap, or two glyphs would share a cache
// entry.
std::uint64_t Key(char32_t codePoint, int sizeKey, FontStyle style) {
    return (static_cast<std::uint64_t>(codePoint) << 24) | (static_cast<std::uint64_t>(sizeKey & 0xFFFFF) << 4) |
           static_cast<std::uint64_t>(style);
}

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasStartHeight = 512;
constexpr int kAtlasMaxHeight = 4096;
// Empty pixels between glyphs, so bilinear filtering does not pick up a neighbour's edge.
constexpr int kPadding = 1;

std::atomic<std::uint64_t> resizes{0};

}  // namespace

// Owns its FreeType handle, so a handle must not be put into two of these.
struct Font::Face {
    FT_Face face = nullptr;
    bool emboldened = false;  // a bold style served by the regular face
    bool slanted = false;     // an italic style served by the regular face
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

Font::~Font() = default;

// Only the regular font is required: without it the result is null and `error`, if given, is set.
// A styled font that is empty or cannot be opened is replaced by the regular one.
std::shared_ptr<Font> Font::Load(const std::string& regular, const std::string& bold, const std::string& italic,
                                 const std::string& boldItalic, std::string* error) {
    FT_Library lib = Library();
    auto open = [&](const std::string& path) -> FT_Face {
        if (path.empty() || !lib) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
        // Fonts made of bitmaps alone are refused: the metrics divide by units per em, and the
        // made-up styles need outlines.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    };
    std::shared_ptr<Font> font(new Font());
    FT_Face base = open(regular);
    if (!base) {
        if (error) *error = "cannot read font " + regular;
        return nullptr;
    }
    font->name_ = std::filesystem::path(regular).stem().string();
    font->faces_[0] = std::make_unique<Face>();
    font->faces_[0]->face = base;
    const std::string* styled[3] = {&bold, &italic, &boldItalic};
    // The index is the style's number: bit 0 is bold, bit 1 italic, so 3 is both. The regular file
    // is opened again for a missing style because each Face closes its own handle.
    for (int i = 1; i < 4; ++i) {
        font->faces_[i] = std::make_unique<Face>();
        FT_Face face = open(*styled[i - 1]);
        if (!face) {
            // Served by the regular face, with the style made by hand.
            FT_New_Face(lib, regular.c_str(), 0, &face);
            font->faces_[i]->emboldened = (i & 1) != 0;
            font->faces_[i]->slanted = (i & 2) != 0;
        }
        font->faces_[i]->face = face;
    }
    font->atlas_ = std::make_shared<Texture>(kAtlasWidth, kAtlasStartHeight);
    font->atlas_->filter = TextureFilter::Bilinear;
    return font;
}

std::shared_ptr<Font> Font::Default() {
    static std::mutex mutex;
    static std::shared_ptr<Font> font;
    // Held while loading, so simultaneous first callers get the same font. A failure is not
    // remembered; the next call tries again.
    std::lock_guard lock(mutex);
    if (font) return font;
    namespace fs = std::filesystem;
    auto pick = [](const fs::path& folder, const char* regular, const char* bold, const char* italic,
                   const char* boldItalic) -> std::shared_ptr<Font> {
        if (!fs::exists(folder / regular)) return nullptr;
        // A missing file becomes an empty path, which Load takes as a style to be made from the
        // regular face.
        auto existing = [&](const char* name) {
            return fs::exists(folder / name) ? (folder / name).string() : std::string();
        };
        std::string error;
        auto loaded = Load((folder / regular).string(), existing(bold), existing(italic), existing(boldItalic), &error);
        if (!loaded) Log::Warning("render", "Font: " + error);
        return loaded;
    };
    font = pick(fs::path(Application::assetsPath()) / "fonts", "Default.ttf", "Default-Bold.ttf", "Default-Italic.ttf",
                "Default-BoldItalic.ttf");
    if (!font)
        font = pick("/usr/share/fonts/truetype/dejavu", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                    "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf");
    if (!font) {
        Log::Error("render", "Font: no default font (install fonts-dejavu-core or add assets/fonts/Default.ttf)");
        return font;
    }
    // The first fallback that opens is used; there is room for just one.
    for (const fs::path& fallback : {fs::path(Application::assetsPath()) / "fonts" / "Fallback.ttf",
                                     fs::path("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")})
        if (fs::exists(fallback) && font->AddFallback(fallback.string())) break;
    return font;
}

bool Font::AddFallback(const std::string& path) {
    FT_Library lib = Library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) return false;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return false;
    }
    fallback_ = std::make_unique<Face>();
    fallback_->face = face;
    // Characters missing until now are cached as missing, so both caches must go for the fallback
    // to be asked. Glyphs already drawn keep their pixels, and are drawn again in new room when
    // next requested.
    metrics_.clear();
    atlasGlyphs_.clear();
    return true;
}

Font::Face* Font::FaceFor(FontStyle style) const { return faces_[static_cast<int>(style)].get(); }

// Index 0 is FreeType's missing glyph. The fallback is used only if it has the character; having a
// single face, it gets bold and italic made by hand whatever the main font offers. If neither has
// it, the styled face is returned with index 0.
Font::Pick Font::FaceHolding(char32_t codePoint, FontStyle style) const {
    Face* styled = FaceFor(style);
    Pick pick{styled, FT_Get_Char_Index(styled->face, codePoint), styled->emboldened, styled->slanted};
    if (pick.index != 0 || !fallback_) return pick;
    if (FT_UInt index = FT_Get_Char_Index(fallback_->face, codePoint); index != 0) {
        int s = static_cast<int>(style);
        pick = Pick{fallback_.get(), index, (s & 1) != 0, (s & 2) != 0};
    }
    return pick;
}

// The size in the key is 0 because the entry fits all sizes: 1024 units of 2048 per em are stored
// as 0.5, and size 20 gives an advance of 10. Characters without a glyph are stored as well, so
// the faces are searched once.
GlyphMetrics Font::Glyph(char32_t codePoint, float size, FontStyle style) {
    auto key = Key(codePoint, 0, style);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        // Kept in font units per em; scaled per call so every size shares one entry.
        GlyphMetrics unitMetrics;
        Pick pick = FaceHolding(codePoint, style);
        FT_Face face = pick.face->face;
        FT_UInt index = pick.index;
        if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0) {
            unitMetrics.advance = static_cast<float>(face->glyph->advance.x) / face->units_per_EM;
            // Thickened strokes need more room, here 1/24 of the size.
            if (pick.emboldened) unitMetrics.advance += 1.0f / 24.0f;
            unitMetrics.present = true;
        }
        it = metrics_.emplace(key, unitMetrics).first;
    }
    GlyphMetrics scaled = it->second;
    scaled.advance *= size;
    return scaled;
}

// Asks the styled face alone, never the fallback. The value is in font units: -128 of 2048 at size
// 32 moves the right character 2 closer.
float Font::Kerning(char32_t left, char32_t right, float size, FontStyle style) {
    FT_Face face = FaceFor(style)->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_UNSCALED,
                       &delta) != 0)
        return 0;
    return static_cast<float>(delta.x) / face->units_per_EM * size;
}

LineMetrics Font::Line(float size) const {
    // Taken from the regular face for every style, so mixed styles share one baseline and line
    // height. FreeType's descender is normally negative, being below the baseline.
    FT_Face face = faces_[0]->face;
    float perUnit = size / face->units_per_EM;
    LineMetrics line;
    line.ascender = face->ascender * perUnit;
    line.descender = face->descender * perUnit;
    line.lineHeight = face->height * perUnit;
    return line;
}

// Returns null when there is nothing to draw: a space, a missing character or no room left. That
// outcome is cached too, as an entry of width 0. A pointer returned from here is good at most
// until the cache is cleared.
const AtlasGlyph* Font::AtlasEntry(char32_t codePoint, int pixelSize, FontStyle style) {
    // Done before the key is made, so all sizes above 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = Key(codePoint, pixelSize, style);
    if (auto it = atlasGlyphs_.find(key); it != atlasGlyphs_.end()) return it->second.width > 0 ? &it->second : nullptr;

    Pick styled = FaceHolding(codePoint, style);
    FT_Face face = styled.face->face;
    AtlasGlyph entry;
    FT_UInt index = styled.index;
    // The size is a setting of the face, which serves many sizes, so it has to be set before each
    // load.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0 && index != 0) {
        if (styled.slanted) {
            // In 16.16 fixed point: 0x366A / 0x10000 is about 0.21, so a point 10 pixels above the
            // baseline moves 2.1 to the right.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Set_Transform(face, &shear, nullptr);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            // The strength is in 1/64 pixel: at 32 pixels it is 64, one whole pixel. It must be
            // applied before rendering, while the glyph is still an outline.
            if (styled.emboldened && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
                FT_Outline_Embolden(&face->glyph->outline, pixelSize * 2);
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                // Belongs to the face and is overwritten by its next glyph, so it is copied into
                // the atlas below.
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                entry.left = face->glyph->bitmap_left;
                entry.top = face->glyph->bitmap_top;
                entry.width = static_cast<int>(bitmap.width);
                entry.height = static_cast<int>(bitmap.rows);
                if (entry.width > 0 && entry.height > 0) {
                    // Glyphs fill a row from left to right, and a new row starts below the tallest
                    // glyph of the last. At x = 1000 a glyph 30 wide would need 1031 of 1024
                    // pixels, so it moves down.
                    if (shelfX_ + entry.width + kPadding > atlas_->width()) {
                        shelfX_ = 0;
                        shelfY_ += shelfHeight_ + kPadding;
                        shelfHeight_ = 0;
                    }
                    while (shelfY_ + entry.height + kPadding > atlas_->height()) {
                        // Height doubles from 512 up to 4096 and then stops. A glyph that does not
                        // fit is stored with width 0, so it stays undrawn until the cache is
                        // cleared.
                        if (atlas_->height() * 2 > kAtlasMaxHeight || entry.width + kPadding > atlas_->width()) {
                            Log::Warning("render", "Font: glyph atlas is full");
                            entry.width = 0;
                            break;
                        }
                        // Grow downwards: the old rows keep their distance from the top.
                        auto old = atlas_->GetPixels();
                        // The old pixels go to the end of the larger array: growing from 512 to
                        // 1024 rows, they start at index 512 * 1024. The last row thus stays last,
                        // and stored atlasY values need no change.
                        int oldHeight = atlas_->height();
                        atlas_->Resize(atlas_->width(), oldHeight * 2);
                        std::vector<Color32> grown = atlas_->GetPixels();
                        std::copy(old.begin(), old.end(),
                                  grown.begin() + static_cast<std::size_t>(oldHeight) * atlas_->width());
                        atlas_->SetPixels(std::move(grown));
                        // Row 256 was halfway down 512 rows and is a quarter of the way down 1024,
                        // so coordinates worked out earlier are stale.
                        ++resizes;
                    }
                    if (entry.width > 0) {
                        entry.atlasX = shelfX_;
                        entry.atlasY = shelfY_;
                        atlas_->WriteCoverage(shelfX_, shelfY_, entry.width, entry.height, bitmap.pitch, bitmap.buffer);
                        atlas_->Apply();
                        shelfX_ += entry.width + kPadding;
                        shelfHeight_ = std::max(shelfHeight_, entry.height);
                    }
                }
            }
        }
        // The transform stays on the face until reset, and the fallback face also serves upright
        // styles, which would come out slanted.
        if (styled.slanted) FT_Set_Transform(face, nullptr, nullptr);
    }
    auto& stored = atlasGlyphs_[key] = entry;
    return stored.width > 0 ? &stored : nullptr;
}

// One count for all fonts together, so a change does not tell which atlas was resized.
std::uint64_t Font::atlasResizeCount() { return resizes; }

// Counts as a resize, since every earlier position is void. The metrics are kept, as they do not
// depend on the atlas.
void Font::ClearAtlas() {
    ++resizes;
    atlasGlyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    atlas_->Resize(kAtlasWidth, kAtlasStartHeight);
    atlas_->Apply();
}

// `i` must be inside the text. It moves on by at least one byte whatever the input, so a loop over
// the text ends. Bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The leading bits tell how many bytes follow; -1 stands for a byte that cannot start a
    // character.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload of the first byte: 5 bits with one byte to follow, 4 with two, 3 with
    // three.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            // Skips just the first byte, so the one that broke the sequence is read again: C3 41
            // gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// The reverse of NextCodePoint, six bits to each following byte: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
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

}  // namespace engine
