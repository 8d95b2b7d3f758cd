/*
 * Turns widgets into quads and triangles in the canvas's draw list. Each Draw stops early when
 * there is no rectangle or nothing would show, works out its shape in the rectangle's local space,
 * and moves the points to world space last. Image and RawImage go through FinalColor and DrawQuad,
 * except that a radial fill builds its own triangles. Text keeps a layout, rebuilt when its
 * string, settings or rectangle size change, and hands it to AppendText.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/ui/TextRendering.h"

namespace engine::ui {

Color32 Graphic::FinalColor(float alpha) const {
    Color c = color * tint;
    c.a *= alpha;
    return Color32(c);
}

void Graphic::DrawQuad(DrawContext& context, const Texture* texture, Rect local, float u0, float v0, float u1, float v1,
                       Color32 c) const {
    Matrix4x4 m = transform()->localToWorldMatrix();
    // All four corners are transformed, not just two, so a rotated rectangle keeps its shape. They
    // run round the rectangle from (xMin, yMin) through (xMax, yMin).
    Vector3 p[4] = {m.MultiplyPoint3x4(Vector3(local.xMin(), local.yMin(), 0)),
                    m.MultiplyPoint3x4(Vector3(local.xMax(), local.yMin(), 0)),
                    m.MultiplyPoint3x4(Vector3(local.xMax(), local.yMax(), 0)),
                    m.MultiplyPoint3x4(Vector3(local.xMin(), local.yMax(), 0))};
    const float corners[4][2] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
    context.list.AddQuad(texture, corners, u0, v0, u1, v1, c);
}

void Image::SetNativeSize() {
    if (!sprite || !rectTransform()) return;
    rectTransform()->SetSizeWithCurrentAnchors(Axis::Horizontal, sprite->width);
    rectTransform()->SetSizeWithCurrentAnchors(Axis::Vertical, sprite->height);
}

void Image::Draw(DrawContext& context) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = FinalColor(context.alpha);
    if (c.a == 0) return;
    const Texture* texture = sprite && sprite->texture ? sprite->texture.get() : nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture) {
        u0 = sprite->x / texture->width();
        v0 = sprite->y / texture->height();
        u1 = (sprite->x + sprite->width) / texture->width();
        v1 = (sprite->y + sprite->height) / texture->height();
        // Shrinks the rectangle on one axis to the sprite's ratio, and the pivot shares out the
        // spare room: a square sprite in a 200 by 100 rectangle becomes 100 wide and, with pivot x
        // 0.5, starts 50 further in. The height checks prevent a division by zero.
        if (preserveAspect && sprite->height > 0 && r.height > 0) {
            float aspect = sprite->width / sprite->height;
            if (r.width / r.height > aspect) {
                float w = r.height * aspect;
                r = Rect(r.x + (r.width - w) * rt->pivot().x, r.y, w, r.height);
            } else {
                float h = r.width / aspect;
                r = Rect(r.x, r.y + (r.height - h) * rt->pivot().y, r.width, h);
            }
        }
    }
    if (type == Type::Sliced && texture) {
        DrawSliced(context, texture, r, c);
        return;
    }
    if (type != Type::Filled || fillAmount_ >= 1) {
        DrawQuad(context, texture, r, u0, v0, u1, v1, c);
        return;
    }
    if (fillAmount_ <= 0) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        bool horizontal = fillMethod == FillMethod::Horizontal;
        bool fromEnd = fillOrigin == 1;
        Rect part = r;
        float pu0 = u0, pv0 = v0, pu1 = u1, pv1 = v1;
        if (horizontal) {
            // Rectangle and UVs are cut by the same fraction, so the picture is uncovered rather
            // than squeezed. A fill of 0.25 from the end of a 100-wide rectangle draws its last 25
            // units with the last quarter of the u range.
            part.width = r.width * fillAmount_;
            if (fromEnd) part.x = r.xMax() - part.width;
            float du = (u1 - u0) * fillAmount_;
            if (fromEnd)
                pu0 = u1 - du;
            else
                pu1 = u0 + du;
        } else {
            part.height = r.height * fillAmount_;
            if (fromEnd) part.y = r.yMax() - part.height;
            float dv = (v1 - v0) * fillAmount_;
            if (fromEnd)
                pv0 = v1 - dv;
            else
                pv1 = v0 + dv;
        }
        DrawQuad(context, texture, part, pu0, pv0, pu1, pv1, c);
        return;
    }
    // Radial: a fan from the centre, starting at the top.
    Matrix4x4 m = transform()->localToWorldMatrix();
    Vector2 centre = r.center();
    // Finds where a ray from the centre leaves the rectangle, taking the nearer of the two limits.
    // Angle 0 points up and growing angles turn towards +x; in a 100 by 50 rectangle angle 0 gives
    // ty 25 and a huge tx, so the point is the middle of the top edge.
    auto edgePoint = [&](float angle) {
        Vector2 dir(std::sin(angle), std::cos(angle));
        float tx = std::fabs(dir.x) > 1e-6f ? (r.width * 0.5f) / std::fabs(dir.x) : 1e9f;
        float ty = std::fabs(dir.y) > 1e-6f ? (r.height * 0.5f) / std::fabs(dir.y) : 1e9f;
        return centre + dir * std::min(tx, ty);
    };
    auto vertex = [&](Vector2 p) {
        Vector3 w = m.MultiplyPoint3x4(Vector3(p.x, p.y, 0));
        float fu = r.width > 0 ? (p.x - r.x) / r.width : 0;
        float fv = r.height > 0 ? (p.y - r.y) / r.height : 0;
        return UiVertex{w.x, w.y, u0 + (u1 - u0) * fu, v0 + (v1 - v0) * fv, c, 0};
    };
    // A full turn would take 64 slices; a fill of 0.25 takes 16 over 90 degrees, and tiny fills
    // still get 2.
    int steps = std::max(2, static_cast<int>(std::ceil(64 * fillAmount_)));
    float total = fillAmount_ * 2 * Mathf::PI * (fillClockwise ? 1.0f : -1.0f);
    std::vector<UiVertex> triangles;
    triangles.reserve(static_cast<std::size_t>(steps) * 3);
    for (int k = 0; k < steps; ++k) {
        // One slice's a1 comes from the same expression as the next one's a0, so neighbours share
        // an edge without a gap.
        float a0 = total * k / steps, a1 = total * (k + 1) / steps;
        triangles.push_back(vertex(centre));
        triangles.push_back(vertex(edgePoint(a0)));
        triangles.push_back(vertex(edgePoint(a1)));
    }
    context.list.AddTriangles(texture, triangles);
}

// Cuts the rectangle and the sprite into three columns and three rows at the borders and draws the
// matching cells. The sprite is used unchecked, since Draw calls this only when the sprite has a
// texture.
void Image::DrawSliced(DrawContext& context, const Texture* texture, Rect r, Color32 c) {
    float k = pixelsPerUnitMultiplier > 0 ? 1 / pixelsPerUnitMultiplier : 1;
    float left = sprite->borderLeft * k, right = sprite->borderRight * k;
    float bottom = sprite->borderBottom * k, top = sprite->borderTop * k;
    // A rectangle smaller than its borders shrinks them in proportion.
    if (left + right > r.width && left + right > 0) {
        // Borders of 30 and 10 in a width of 20 give f = 0.5, so they become 15 and 5 and the
        // middle column vanishes.
        float f = r.width / (left + right);
        left *= f;
        right *= f;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        float f = r.height / (bottom + top);
        bottom *= f;
        top *= f;
    }
    float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    // Only the on-screen cuts were scaled; these use the sprite's own border sizes. With x 64,
    // width 64 and borders of 8 in a 256-wide texture, us is 0.25, 0.28125, 0.46875, 0.5.
    float us[4] = {sprite->x / w, (sprite->x + sprite->borderLeft) / w,
                   (sprite->x + sprite->width - sprite->borderRight) / w, (sprite->x + sprite->width) / w};
    float vs[4] = {sprite->y / h, (sprite->y + sprite->borderBottom) / h,
                   (sprite->y + sprite->height - sprite->borderTop) / h, (sprite->y + sprite->height) / h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
            DrawQuad(context, texture, Rect::MinMaxRect(xs[col], ys[row], xs[col + 1], ys[row + 1]), us[col], vs[row],
                     us[col + 1], vs[row + 1], c);
        }
}

void RawImage::Draw(DrawContext& context) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color32 c = FinalColor(context.alpha);
    if (c.a == 0) return;
    DrawQuad(context, texture.get(), rt->rect(), uvRect.x, uvRect.y, uvRect.x + uvRect.width, uvRect.y + uvRect.height,
             c);
}

Text::Text() { raycastTarget = false; }

// Copies the settings and the text but not the layout cache, so the copy lays itself out on first
// use. A new field has to be added to this list by hand.
Text::Text(const Text& other)
    : Graphic(other),
      LayoutSource(other),
      font(other.font),
      fontSize(other.fontSize),
      fontStyle(other.fontStyle),
      alignment(other.alignment),
      supportRichText(other.supportRichText),
      horizontalOverflow(other.horizontalOverflow),
      verticalOverflow(other.verticalOverflow),
      lineSpacing(other.lineSpacing),
      text_(other.text_) {}

void Text::SetText(std::string text) { text_ = std::move(text); }

TextSettings Text::Settings(float width, float height) const {
    TextSettings s;
    // Even a const call can set the widget's font for good. The settings hold only a raw pointer,
    // which this shared font keeps alive.
    if (!font) const_cast<Text*>(this)->font = Font::Default();
    s.font = font.get();
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.richText = supportRichText;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.lineSpacing = lineSpacing;
    s.width = width;
    s.height = height;
    return s;
}

namespace {
// A field added to TextSettings must be compared here, or layout() would go on returning a stale
// result when it changes.
bool SameSettings(const TextSettings& a, const TextSettings& b) {
    return a.font == b.font && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.richText == b.richText &&
           a.alignment == b.alignment && a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && a.lineSpacing == b.lineSpacing && a.width == b.width &&
           a.height == b.height;
}
}  // namespace

// The reference points into the cache, so a later call may overwrite what it refers to. SetText
// does not clear the cache; the string comparison here notices the change.
const TextLayoutResult& Text::layout() const {
    Rect r = rectTransform() ? rectTransform()->rect() : Rect();
    TextSettings s = Settings(r.width, r.height);
    if (!cacheValid_ || cachedText_ != text_ || !SameSettings(s, cachedSettings_)) {
        cached_ = LayoutText(text_, s);
        cachedText_ = text_;
        cachedSettings_ = s;
        cacheValid_ = true;
    }
    return cached_;
}

float Text::preferredWidth() const { return layout().preferredWidth; }
float Text::preferredHeight() const { return layout().preferredHeight; }

void Text::Draw(DrawContext& context) {
    RectTransform* rt = rectTransform();
    Settings(0, 0);  // picks the default font when none is set
    if (!rt || !font) return;
    Color tinted = color * tint;
    float alpha = tinted.a * context.alpha;
    if (alpha <= 0 || text_.empty()) return;
    // The fade travels separately in alpha, so the colour itself goes in opaque.
    tinted.a = 1;
    const TextLayoutResult& result = layout();
    Rect r = rt->rect();
    Vector3 origin = transform()->localToWorldMatrix().MultiplyPoint3x4(Vector3(r.xMin(), r.yMin(), 0));
    float scale = transform()->lossyScale().x;
    // Colour tags keep their own colour but fade with the widget and its canvas groups.
    AppendText(context.list, *font, result, origin.x, origin.y, scale, Color32(tinted), alpha);
}

}  // namespace engine::ui
