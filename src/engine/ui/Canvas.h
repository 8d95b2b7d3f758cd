#pragma once
// The root of a UI tree and the per-frame UI pass.
//   Canvas        a screen-space root; its RectTransform covers the screen in canvas units
//   CanvasScaler  picks the canvas scale: constant, or from a reference resolution
//   CanvasGroup   fades a subtree (alpha) and can make it non-interactable or let touches pass
//   Mask          clips its children to its graphic's shape through the stencil buffer
//   RectMask      clips its children to its rectangle (a scissor, no stencil)
//   UiSystem      the per-frame work: layout of every canvas, drawing into a DrawList, ray casts
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Canvas : public Component {
public:
    Canvas();
    Canvas(const Canvas& other);
    ~Canvas() override;
    // Higher orders are drawn later (on top) and hit first. A canvas inside another one is part of
    // it unless it overrides the sorting (an open drop-down list, a pop-up over everything).
    int sortingOrder = 0;
    bool overrideSorting = false;
    bool isRootCanvas() const;
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor);
    RectTransform* rectTransform() const { return RectOf(this); }

    // Sizes the root to the screen (screen pixels / scale factor).
    void FitToScreen(int screenWidth, int screenHeight);

    static const std::vector<Canvas*>& all();
    // Enabled root canvases and overriding nested ones, lowest sorting order first.
    static std::vector<Canvas*> drawOrder();

private:
    float scaleFactor_ = 1;
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800, 600};
    // 0 matches the width, 1 the height, in between a logarithmic blend of both.
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // for ConstantPixelSize

    float ScaleFor(int screenWidth, int screenHeight) const;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

class RectMask : public Component {};

struct RaycastHit {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
};

class UiSystem {
public:
    // Scales and sizes every canvas to the screen and runs layout groups and fitters.
    static void UpdateLayout();
    static void UpdateLayout(int screenWidth, int screenHeight);
    // Layout, then every visible graphic of every canvas into the list, in drawing order.
    static void BuildDrawList(DrawList& list);
    // Raycast-target graphics under a screen point, top-most first (respecting masks and groups
    // that block raycasts).
    static std::vector<RaycastHit> RaycastAll(Vector2 screenPoint);
    // Are children of this object's groups interactable (every CanvasGroup above allows it)?
    static bool GroupsAllowInteraction(const GameObject* object);

private:
    static void BuildOnce(DrawList& list);
};

}  // namespace engine::ui
