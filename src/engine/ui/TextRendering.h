#pragma once
// Turns a laid-out text into atlas quads. Glyphs are rasterised at their size times the canvas
// scale, so text stays sharp on any screen while the layout (in canvas units) stays the same.
#include "engine/ui/DrawList.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

// origin: screen position of the layout's rectangle's lower-left corner; scale: screen pixels per
// canvas unit; the rectangle's corners are given only to rotate nothing (UI text is axis-aligned).
void AppendText(DrawList& list, Font& font, const TextLayoutResult& layout, float originX, float originY,
                float scale, Color32 color, float alpha = 1.0f);

}  // namespace engine::ui
