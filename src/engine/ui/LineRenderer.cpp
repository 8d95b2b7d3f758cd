/*
 * Turns each pair of neighbouring points into a thick quad of two triangles, moves the corners to
 * world space and hands the whole polyline to the draw list in one call. Nothing is drawn for
 * fewer than two points or a fully transparent colour.
 */
#include "engine/ui/LineRenderer.h"

namespace engine::ui {

void UiLineRenderer::Draw(DrawContext& context) {
    RectTransform* rt = rectTransform();
    if (!rt || points.size() < 2) return;
    Color32 c = FinalColor(context.alpha);
    if (c.a == 0) return;
    Rect r = rt->rect();
    Matrix4x4 m = transform()->localToWorldMatrix();
    auto place = [&](Vector2 p) {
        // In a rectangle with x -50 and width 100, a relative x of 0.25 becomes -25.
        Vector2 local = relativeSize ? Vector2(r.x + p.x * r.width, r.y + p.y * r.height) : r.min() + p;
        return local;
    };
    std::vector<UiVertex> triangles;
    triangles.reserve((points.size() - 1) * 6);
    auto vertex = [&](Vector2 p) {
        Vector3 w = m.MultiplyPoint3x4(Vector3(p.x, p.y, 0));
        return UiVertex{w.x, w.y, 0, 0, c, 0};
    };
    float half = lineThickness * 0.5f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Vector2 a = place(points[i]), b = place(points[i + 1]);
        Vector2 d = b - a;
        float length = d.magnitude();
        // Coinciding points have no direction, and the divisions below would be by zero.
        if (length <= 1e-6f) continue;
        // The segment's perpendicular, half a thickness long: direction (10, 0) with thickness 2
        // gives (0, 1).
        Vector2 n(-d.y / length * half, d.x / length * half);
        // Segments overlap at the joints by half a thickness so corners have no gaps.
        Vector2 e = d / length * half;
        Vector2 a0 = a - e, b0 = b + e;
        UiVertex q[4] = {vertex(a0 - n), vertex(b0 - n), vertex(b0 + n), vertex(a0 + n)};
        for (int k : {0, 1, 2, 0, 2, 3}) triangles.push_back(q[k]);
    }
    context.list.AddTriangles(nullptr, triangles);
}

}  // namespace engine::ui
