/*
 * Paints the hint pictures pixel by pixel into a texture and hands them out as shared sprites.
 * SettingsPicture looks a name up in its cache and calls Draw on a miss. Draw lays down the field
 * first, then the cubes and texts in an order that decides which covers the other, as there is no
 * depth. Shapes and glyphs all reach the texture through Painter's Blend, which also turns the
 * top-down coordinates into texture rows.
 */
#include "menu/settings/SettingsPictures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/Font.h"
#include "engine/ui/Theme.h"

namespace InGame::Menu::Settings {
namespace {

using engine::Color;
using engine::Color32;
using engine::Texture;
namespace theme = engine::ui::theme;

constexpr int kWidth = 640, kHeight = 360;

// Drawing with the origin in the upper-left corner, as pictures are usually thought of.
class Painter {
public:
    explicit Painter(Texture& t) : t_(t) {}

    // The texture counts its rows from the bottom, so row 0 from the top lands in row 359 of a
    // picture 360 high. Pixels outside the texture are dropped, which lets shapes and glyphs
    // overhang an edge. The result is written opaque whatever the alpha of `c`.
    void Blend(int x, int yFromTop, Color c, float coverage = 1) {
        int y = t_.height() - 1 - yFromTop;
        if (x < 0 || y < 0 || x >= t_.width() || y >= t_.height()) return;
        float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        Color under = Color(t_.GetPixel(x, y));
        t_.SetPixel(x, y,
                    Color32(Color(under.r + (c.r - under.r) * a, under.g + (c.g - under.g) * a,
                                  under.b + (c.b - under.b) * a, 1)));
    }

    // A rounded square, anti-aliased at its edge.
    void RoundedBox(float cx, float cy, float half, float radius, Color c) {
        // One pixel more on each side leaves room for the soft edge.
        for (int y = static_cast<int>(cy - half - 1); y <= static_cast<int>(cy + half + 1); ++y)
            for (int x = static_cast<int>(cx - half - 1); x <= static_cast<int>(cx + half + 1); ++x) {
                // dx and dy measure how far the pixel centre lies outside the inner square of half
                // - radius, and are 0 within it. For half 46 and radius 10 that square reaches 36
                // from the centre, and the rounding starts beyond it.
                float dx = std::max(std::abs(x + 0.5f - cx) - (half - radius), 0.0f);
                float dy = std::max(std::abs(y + 0.5f - cy) - (half - radius), 0.0f);
                float d = std::sqrt(dx * dx + dy * dy) - radius;
                // Coverage falls from 1 to 0 over one pixel: full at half a pixel inside the
                // outline, 0.5 on it, nothing at half a pixel outside.
                Blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }

    // An arrow head pointing down, as on an arrow cube.
    void Arrow(float cx, float cy, float size, Color c) {
        for (int y = static_cast<int>(cy - size); y <= static_cast<int>(cy + size * 0.5f); ++y) {
            // t runs from 0 at the wide top to 1 at the tip. With cy 240 and size 20 the rows go
            // from 220 to 250 while the half width shrinks from 20 to 0.
            float t = (y - (cy - size)) / (size * 1.5f);
            float half = size * (1 - t);
            for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x) Blend(x, y, c);
        }
    }

    // Text with its baseline at `baseline`, starting at `x`.
    void Write(const std::string& text, float x, float baseline, int size, Color c) {
        auto font = engine::Font::Default();
        if (!font) return;
        // Each byte is taken as one code point, so the text has to consist of single-byte
        // characters.
        for (unsigned char ch : text) {
            char32_t cp = ch;
            if (const engine::AtlasGlyph* g = font->AtlasEntry(cp, size, engine::FontStyle::Bold)) {
                const Texture& a = *font->atlas();
                for (int j = 0; j < g->height; ++j)
                    for (int i = 0; i < g->width; ++i) {
                        // atlasY counts from the top but GetPixel from the bottom, hence the flip.
                        // The atlas alpha serves as the coverage.
                        float coverage = a.GetPixel(g->atlasX + i, a.height() - 1 - (g->atlasY + j)).a / 255.0f;
                        if (coverage > 0)
                            Blend(static_cast<int>(x) + g->left + i, static_cast<int>(baseline) - g->top + j, c,
                                  coverage);
                    }
            }
            // The pen moves on even when the character has no atlas entry to draw.
            x += font->Glyph(cp, static_cast<float>(size), engine::FontStyle::Bold).advance;
        }
    }

private:
    Texture& t_;
};

void Field(Texture& t) {
    Painter p(t);
    Color top = theme::Hex(0x05070E), bottom = theme::Hex(0x1B1236);
    for (int y = 0; y < kHeight; ++y) {
        float k = static_cast<float>(y) / kHeight;
        Color c(top.r + (bottom.r - top.r) * k, top.g + (bottom.g - top.g) * k, top.b + (bottom.b - top.b) * k, 1);
        for (int x = 0; x < kWidth; ++x) p.Blend(x, y, c);
    }
    // The road of four lanes runs to a point on the horizon.
    const float horizon = 150, cx = kWidth / 2.0f;
    for (int y = static_cast<int>(horizon); y < kHeight; ++y) {
        // k is 0 at the horizon and nearly 1 in the last row, so the road widens from 32 pixels to
        // about 629 and stays inside the 640 of the picture.
        float k = (y - horizon) / (kHeight - horizon);
        float half = 16 + 300 * k;
        for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
            p.Blend(x, y, theme::Hex(0x161B2E, 0.9f));
        // Five lines bound the four lanes. Each sits at a fixed fraction of the road's half width,
        // so they draw together towards the horizon.
        for (float lane : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
            float lx = cx + lane * half;
            float width = 0.6f + 1.8f * k;
            for (int x = static_cast<int>(lx - width); x <= static_cast<int>(lx + width); ++x)
                p.Blend(x, y, lane == -1.0f || lane == 1.0f ? theme::kAccent : theme::Hex(0x3DA5FF, 0.35f));
        }
    }
}

void Cubes(Texture& t) {
    Painter p(t);
    p.RoundedBox(262, 236, 46, 10, theme::kLeftSaber);
    p.Arrow(262, 240, 20, Color(1, 1, 1, 0.9f));
    p.RoundedBox(392, 214, 32, 7, theme::kRightSaber);
    // The near cube flies right past the score.
    p.RoundedBox(170, 146, 58, 14, theme::kRightSaber);
}

void Texts(Texture& t) {
    Painter p(t);
    p.Write("98.6%", 40, 170, 58, theme::kText);
    p.Write("SCORE 18420", 44, 212, 26, theme::kTextMuted);
    p.Write("SS", 520, 100, 64, theme::kWarning);
}

std::shared_ptr<engine::Sprite> Draw(bool overlayOn) {
    auto t = std::make_shared<Texture>(kWidth, kHeight);
    Field(*t);
    if (overlayOn) {
        Cubes(*t);
        Texts(*t);
    } else {
        Texts(*t);
        Cubes(*t);
    }
    t->Apply();
    auto sprite = engine::Sprite::Create(t);
    sprite->name = overlayOn ? "OverlayOn" : "OverlayOff";
    return sprite;
}

}  // namespace

std::shared_ptr<engine::Sprite> SettingsPicture(const std::string& name) {
    // The map keeps the sprites alive for the rest of the run. It has no lock, so calls belong on
    // one thread.
    static std::map<std::string, std::shared_ptr<engine::Sprite>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    std::shared_ptr<engine::Sprite> sprite;
    if (name == "OverlayOn")
        sprite = Draw(true);
    else if (name == "OverlayOff")
        sprite = Draw(false);
    // Unknown names aren't stored, so asking for them doesn't grow the map.
    if (sprite) made[name] = sprite;
    return sprite;
}

}  // namespace InGame::Menu::Settings
