/*
 * Runs the per-frame UI pass: it fits root canvases to the screen, lays them out, and walks their
 * object trees to emit draw commands or collect ray-cast hits. Canvases enter a shared registry on
 * construction, and drawOrder picks and sorts those that get a turn of their own. DrawNode and
 * RaycastNode recurse from a canvas's object and hand alpha, clip or blocking state down by value
 * or pointer, so siblings do not affect one another. Layout comes before drawing because drawing
 * reads the rectangles that layout sets.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/ui/ComponentKinds.h"
#include "engine/ui/Layout.h"

namespace engine::ui {
namespace {

std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

// The general template has no body, so asking for a kind without a specialisation fails at build
// time instead of testing a wrong bit.
template <class T>
std::uint16_t BitOf();
template <>
std::uint16_t BitOf<CanvasGroup>() {
    return kCanvasGroup;
}
template <>
std::uint16_t BitOf<Mask>() {
    return kMask;
}
template <>
std::uint16_t BitOf<RectMask>() {
    return kRectMask;
}
template <>
std::uint16_t BitOf<Graphic>() {
    return kGraphic;
}

template <class T>
T* Enabled(const GameObject* object) {
    return FindKind<T>(object, BitOf<T>());
}

RectTransform* FastRect(const GameObject* object) {
    Transform* t = object->transform();
    // The static_cast is valid only because the kind bit has been tested first; a plain Transform
    // gives null.
    return (KindsOf(t) & kRectTransform) ? static_cast<RectTransform*>(t) : nullptr;
}

float GroupAlpha(CanvasGroup* group, float alpha) {
    if (!group) return alpha;
    // Under an inherited alpha of 0.5, a group with alpha 0.5 yields 0.25, or 0.5 when it ignores
    // its parents.
    return group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
}

ClipRect ScreenBounds(const RectTransform* rect) {
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // The box starts at one corner and grows to hold the other three, so a rotated rectangle gets
    // its larger axis-aligned bounds.
    ClipRect clip{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vector3& p : corners) {
        clip.xMin = std::min(clip.xMin, p.x);
        clip.yMin = std::min(clip.yMin, p.y);
        clip.xMax = std::max(clip.xMax, p.x);
        clip.yMax = std::max(clip.yMax, p.y);
    }
    return clip;
}

// A nested canvas that overrides sorting is drawn (and hit) on its own turn, not with its parent.
bool SeparateCanvas(const GameObject* object, bool isStart) {
    // The canvas whose turn it is must not skip itself. Overriding canvases met deeper in the walk
    // are skipped, as drawOrder lists them separately.
    if (isStart) return false;
    auto* canvas = object->GetComponent<Canvas>();
    return canvas && canvas->enabled() && canvas->overrideSorting;
}

bool Outside(const ClipRect& bounds, const ClipRect* clip) {
    // Bounds that merely touch the clip's edge still count as inside, and without a clip nothing
    // is outside.
    return clip && (bounds.xMax < clip->xMin || bounds.xMin > clip->xMax || bounds.yMax < clip->yMin ||
                    bounds.yMin > clip->yMax);
}

// Draws an object, then its children, so children land on top of their parent and later siblings
// on top of earlier ones. The mask shape has to be in place before any of them, and masks and
// clips are undone after the last child.
void DrawNode(const GameObject* object, DrawList& list, float alpha, bool isStart = false,
              const ClipRect* clip = nullptr) {
    if (!object->activeInHierarchy() || object->destroyed() || SeparateCanvas(object, isStart)) return;
    alpha = GroupAlpha(Enabled<CanvasGroup>(object), alpha);
    if (alpha <= 0.001f) return;
    Mask* mask = Enabled<Mask>(object);
    Graphic* maskGraphic = mask ? Enabled<Graphic>(object) : nullptr;
    RectMask* rectMask = Enabled<RectMask>(object);
    if (maskGraphic) {
        // The shape is drawn with alpha 1 rather than the inherited alpha, so a fading group does
        // not weaken the mask itself.
        DrawContext shape{list, 1.0f};
        list.BeginMask();
        maskGraphic->Draw(shape);
        list.EndMask();
    }
    RectTransform* rect = FastRect(object);
    // Graphics wholly outside the clip of a rect mask are not drawn at all (long lists).
    bool culled = clip && rect && Outside(ScreenBounds(rect), clip);
    for (const auto& c : object->components()) {
        // Culling skips this object's own graphics but not its children, which may reach into the
        // clip even when their parent lies outside it.
        if (culled || !(KindsOf(c.get()) & kGraphic)) continue;
        auto* graphic = static_cast<Graphic*>(c.get());
        if (!graphic->enabled() || graphic->destroyed()) continue;
        // The mask graphic has already been drawn as a shape; this second, visible drawing happens
        // only when showMaskGraphic is set.
        if (graphic == maskGraphic && !mask->showMaskGraphic) continue;
        DrawContext context{list, alpha};
        if (graphic->outsideMask) list.BeginOutsideMask();
        graphic->Draw(context);
        if (graphic->outsideMask) list.EndOutsideMask();
    }
    // Declared outside the block because clip points to it while the children are drawn.
    ClipRect own;
    if (rectMask && rect) {
        own = ScreenBounds(rect);
        if (clip) {
            // Nested clips intersect: a parent clip from 0 to 100 and an own rectangle from 50 to
            // 150 leave 50 to 100.
            own.xMin = std::max(own.xMin, clip->xMin);
            own.yMin = std::max(own.yMin, clip->yMin);
            own.xMax = std::min(own.xMax, clip->xMax);
            own.yMax = std::min(own.yMax, clip->yMax);
        }
        clip = &own;
        list.PushClip(own);
    }
    for (Transform* child : object->transform()->children()) DrawNode(child->gameObject(), list, alpha, false, clip);
    // These pops repeat the conditions of the pushes and run in the opposite order, so the list
    // stays balanced for the next sibling.
    if (rectMask && rect) list.PopClip();
    if (maskGraphic) list.PopMask();
}

// Collects hits in drawing order, parent before children, so the last hit is the top-most. A child
// outside its parent's rectangle can still be hit unless the parent is a mask.
void RaycastNode(const GameObject* object, Vector2 point, bool blocked, Canvas* canvas, std::vector<RaycastHit>& hits,
                 bool isStart = false) {
    if (!object->activeInHierarchy() || object->destroyed() || SeparateCanvas(object, isStart)) return;
    if (auto* group = Enabled<CanvasGroup>(object)) {
        // The order matters: ignoring the parents first lifts their block, then the group's own
        // setting can block again.
        if (group->ignoreParentGroups) blocked = false;
        if (!group->blocksRaycasts) blocked = true;
    }
    RectTransform* rect = FastRect(object);
    // Children of a mask are only hit inside it.
    if ((Enabled<Mask>(object) || Enabled<RectMask>(object)) && rect && !rect->ContainsScreenPoint(point)) return;
    if (!blocked && rect) {
        for (const auto& c : object->components()) {
            auto* graphic = (KindsOf(c.get()) & kGraphic) ? static_cast<Graphic*>(c.get()) : nullptr;
            if (graphic && graphic->enabled() && !graphic->destroyed() && graphic->raycastTarget &&
                rect->ContainsScreenPoint(point))
                hits.push_back({graphic, canvas});
        }
    }
    for (Transform* child : object->transform()->children())
        RaycastNode(child->gameObject(), point, blocked, canvas, hits);
}

}  // namespace

Canvas::Canvas() { Registry().push_back(this); }
Canvas::Canvas(const Canvas& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      overrideSorting(other.overrideSorting),
      scaleFactor_(other.scaleFactor_) {
    // A copied canvas has to register itself too, or drawOrder would not find it and it would be
    // neither laid out nor drawn.
    Registry().push_back(this);
}
Canvas::~Canvas() { std::erase(Registry(), this); }

const std::vector<Canvas*>& Canvas::all() { return Registry(); }

std::vector<Canvas*> Canvas::drawOrder() {
    std::vector<Canvas*> order;
    for (Canvas* canvas : Registry()) {
        if (!canvas->isActiveAndEnabled() || !canvas->rectTransform()) continue;
        if (canvas->isRootCanvas() || canvas->overrideSorting) order.push_back(canvas);
    }
    // The stable sort keeps canvases with equal sortingOrder in registration order, so their
    // stacking does not change between frames.
    std::stable_sort(order.begin(), order.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return order;
}

bool Canvas::isRootCanvas() const {
    for (Transform* up = transform()->parent(); up; up = up->parent())
        if (up->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

// Zero and negative factors become 1, since FitToScreen divides by this value.
void Canvas::SetScaleFactor(float factor) { scaleFactor_ = factor > 0 ? factor : 1; }

void Canvas::FitToScreen(int screenWidth, int screenHeight) {
    RectTransform* rect = rectTransform();
    if (!rect) return;
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        SetScaleFactor(scaler->ScaleFor(screenWidth, screenHeight));
    // The root's local space is the screen divided by the scale factor; its lower-left corner
    // sits on the screen's, so world space is screen pixels.
    Vector3 scale(scaleFactor_, scaleFactor_, 1);
    if (rect->localScale() != scale) rect->SetLocalScale(scale);
    // A 1920 x 1080 screen at scale factor 2 gives a root of 960 x 540 units. The comparisons
    // below skip setters whose value has not changed.
    Vector2 size(screenWidth / scaleFactor_, screenHeight / scaleFactor_);
    if (rect->anchorMin() != Vector2::zero() || rect->anchorMax() != Vector2::zero()) rect->SetAnchors({0, 0}, {0, 0});
    if (rect->pivot() != Vector2::zero()) rect->SetPivot({0, 0});
    if (rect->anchoredPosition() != Vector2::zero()) rect->SetAnchoredPosition({0, 0});
    if (rect->sizeDelta() != size) rect->SetSizeDelta(size);
}

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    // Blending logarithms makes doubling and halving cancel out. For a reference of 800 x 600 and
    // a screen of 1600 x 300 the logarithms are 1 and -1; a match of 0.5 blends them to 0, a scale
    // of 1, where a plain average of 2 and 0.5 would give 1.25.
    float logWidth = std::log2(screenWidth / referenceResolution.x);
    float logHeight = std::log2(screenHeight / referenceResolution.y);
    float blend = logWidth + (logHeight - logWidth) * Mathf::Clamp01(matchWidthOrHeight);
    return std::pow(2.0f, blend);
}

void UiSystem::UpdateLayout() { UpdateLayout(Application::screenWidth(), Application::screenHeight()); }

void UiSystem::UpdateLayout(int screenWidth, int screenHeight) {
    for (Canvas* canvas : Canvas::drawOrder()) {
        // Overriding nested canvases are in drawOrder too, but they keep their own rectangles and
        // must not be stretched to the screen.
        if (!canvas->isRootCanvas()) continue;
        canvas->FitToScreen(screenWidth, screenHeight);
        RunLayout(canvas->rectTransform());
    }
}

void UiSystem::BuildDrawList(DrawList& list) {
    UpdateLayout();
    // The count is taken after layout, since atlas growth before this point cannot have moved
    // coordinates already written to the list.
    std::uint64_t resizes = Font::atlasResizeCount();
    BuildOnce(list);
    // A glyph atlas that grew while the frame was built moved the texture coordinates of the
    // glyphs before it; the second pass finds every glyph in place.
    if (Font::atlasResizeCount() != resizes) {
        list.Clear();
        BuildOnce(list);
    }
}

void UiSystem::BuildOnce(DrawList& list) {
    for (Canvas* canvas : Canvas::drawOrder()) {
        // An overriding canvas still fades with the groups above it.
        float alpha = 1;
        for (Transform* up = canvas->transform()->parent(); up; up = up->parent())
            if (auto* group = up->gameObject()->GetComponent<CanvasGroup>(); group && group->enabled())
                alpha *= group->alpha;
        DrawNode(canvas->gameObject(), list, alpha, true);
    }
}

std::vector<RaycastHit> UiSystem::RaycastAll(Vector2 point) {
    std::vector<RaycastHit> hits;
    for (Canvas* canvas : Canvas::drawOrder()) RaycastNode(canvas->gameObject(), point, false, canvas, hits, true);
    // Hits were gathered from the lowest canvas and the deepest layer upwards; reversing them puts
    // the top-most first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// Walks from the object itself to the root. A non-interactable group answers false at once, even
// if it ignores its parents; an interactable one that ignores them ends the walk with true. A null
// object or one without groups gives true.
bool UiSystem::GroupsAllowInteraction(const GameObject* object) {
    for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        auto* group = t->gameObject()->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        if (!group->interactable) return false;
        if (group->ignoreParentGroups) return true;
    }
    return true;
}

}  // namespace engine::ui
