#pragma once
// A polyline drawn in the UI: points in relative coordinates of the rectangle (0..1 on each axis,
// (0, 0) the lower-left corner), as thick quads since GL line widths above 1 are not guaranteed.
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine::ui {

class UiLineRenderer : public Graphic {
public:
    UiLineRenderer() { raycastTarget = false; }
    std::vector<Vector2> points;
    float lineThickness = 2;
    bool relativeSize = true;  // false: points are in canvas units from the lower-left corner
    void Draw(DrawContext& context) override;
};

}  // namespace engine::ui
