/*
 * Each visible glyph goes from its canvas-unit pen position to a screen rectangle and a matching
 * piece of the font atlas. The atlas holds whole pixel sizes, so the quad is stretched slightly to
 * make up the difference.
 */
#include "engine/ui/TextRendering.h"

#include <cmath>

namespace engine::ui {

void AppendText(DrawList& list, Font& font, const TextLayoutResult& layout, float originX, float originY, float scale,
                Color32 color, float alpha) {
    for (const PlacedGlyph& g : layout.glyphs) {
        if (g.codePoint == U' ' || g.codePoint == U'\n' || g.codePoint == U'\t') continue;
        float pixelSize = g.size * scale;
        // At least 1, since k divides by it. A pixelSize of 20.4 rasterises at 20 and gives k =
        // 1.02.
        int rasterSize = std::max(1, static_cast<int>(std::lround(pixelSize)));
        char32_t cp = font.Glyph(g.codePoint, g.size, g.style).present ? g.codePoint : U'\uFFFD';
        const AtlasGlyph* entry = font.AtlasEntry(cp, rasterSize, g.style);
        if (!entry) continue;
        const Texture& atlas = *font.atlas();
        float k = pixelSize / rasterSize;
        // Rounding the pen position, not the edges, starts glyphs on whole pixels without changing
        // their size.
        float x0 = std::round(originX + g.x * scale) + entry->left * k;
        float y1 = std::round(originY + g.y * scale) + entry->top * k;
        float x1 = x0 + entry->width * k;
        float y0 = y1 - entry->height * k;
        float u0 = static_cast<float>(entry->atlasX) / atlas.width();
        float u1 = static_cast<float>(entry->atlasX + entry->width) / atlas.width();
        // Atlas rows count down from the top while v counts up, hence the flip.
        float v1 = 1.0f - static_cast<float>(entry->atlasY) / atlas.height();
        float v0 = 1.0f - static_cast<float>(entry->atlasY + entry->height) / atlas.height();
        Color32 c = g.color ? *g.color : color;
        // Clamped first, so the product can't overflow the byte.
        c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(alpha, 0.0f, 1.0f)));
        list.AddRect(&atlas, x0, y0, x1, y1, u0, v0, u1, v1, c);
    }
}

}  // namespace engine::ui
