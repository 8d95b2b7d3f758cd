#pragma once
// A line through 3D points, drawn as a ribbon of a width that turns to face the camera (lines of
// more than one pixel need quads). Width and colour run from the first point to the last.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/SceneFrame.h"

namespace engine {

class LineRenderer : public Component {
public:
    ~LineRenderer() override;

    // World positions, or positions in the object's space when useWorldSpace is off.
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    // Scales both widths when drawn (the widths themselves read back as set).
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    // Tints the colours with its "_Color" and adds its "_EmissionColor" (colour only, not alpha), so
    // a line glows as a mesh with the same material does; its blend mode is the line's.
    MaterialPtr material;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(count, 0))); }
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
    }

    StripDraw Strip() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
