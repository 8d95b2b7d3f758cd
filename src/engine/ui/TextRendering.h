#pragma once
// Turns a laid-out text into atlas quads. Glyphs are rasterised at their size times the canvas
// scale, so text stays sharp on any screen while the layout (in canvas units) stays the same.
#include "engine/ui/DrawList.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

// origin: screen position of the layout rectangle's lower-left corner; scale: screen pixels per
// canvas unit. Text is drawn axis-aligned (a rotated text keeps its position, not its angle);
// alpha multiplies every glyph, colour tags included.
void AppendText(DrawList& list, Font& font, const TextLayoutResult& layout, float originX, float originY, float scale,
                Color32 color, float alpha = 1.0f);

}  // namespace engine::ui
