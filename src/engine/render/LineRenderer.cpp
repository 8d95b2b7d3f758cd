/*
 * Turns a line's points, widths and colours into a StripDraw in world space. Enabling and
 * disabling the component adds it to and removes it from the registry of line renderers.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Transform.h"
#include "engine/render/Registry.h"

namespace engine {

// Removes the line here too, so that one destroyed without OnDisable leaves no dangling pointer
// registered.
LineRenderer::~LineRenderer() { Registry<LineRenderer>::Remove(this); }

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<std::size_t>(index)] : Vector3();
}

StripDraw LineRenderer::Strip() const {
    StripDraw strip;
    strip.blend = material ? material->blend : BlendMode::Transparent;
    const Color tint = material ? material->color() : Color::white();
    Color glow = material ? material->GetColor(Material::kEmissionColor) : Color::clear();
    // With alpha zeroed, adding the glow below brightens the colour but leaves the line's opacity
    // alone.
    glow.a = 0;
    std::vector<Vector3> points = positions;
    // Closing the loop repeats the first point, so that corner appears with both the start and the
    // end width and colour.
    if (loop && points.size() > 2) points.push_back(points.front());
    const Matrix4x4 toWorld = useWorldSpace ? Matrix4x4::identity() : transform()->localToWorldMatrix();
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Runs by point index, not by distance: five points give 0, 0.25, 0.5, 0.75 and 1 however
        // unevenly they are spaced. A single point takes 0, which avoids dividing by zero.
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        strip.points.push_back({toWorld.MultiplyPoint3x4(points[i]),
                                Mathf::LerpUnclamped(startWidth, endWidth, t) * widthMultiplier,
                                Color::Lerp(startColor, endColor, t) * tint + glow});
    }
    return strip;
}

void LineRenderer::OnEnable() { Registry<LineRenderer>::Add(this); }

void LineRenderer::OnDisable() { Registry<LineRenderer>::Remove(this); }

}  // namespace engine
