#pragma once
// Things the UI draws: the Graphic base (colour, raycast target, drawing into the canvas's draw
// list) and the plain kinds: Image (a sprite, optionally filled), RawImage (a texture with a UV
// rectangle) and Text.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

struct DrawContext {
    DrawList& list;
    float alpha = 1;  // canvas-group alpha above the graphic
};

// Preferred sizes for layout groups and fitters; -1 means "no opinion".
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual float minWidth() const { return 0; }
    virtual float minHeight() const { return 0; }
    virtual float preferredWidth() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
};

class Graphic : public Component {
public:
    Color color = Color::white();
    // Only raycast targets receive touches; a text or a decoration usually is not one.
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return RectOf(this); }
    virtual void Draw(DrawContext& context) = 0;
    // Shows only where the mask around it is not (a picture with the mask's shape cut out).
    bool outsideMask = false;
    // Colour tint used by buttons and tweens on top of `color` (multiplied).
    Color tint = Color::white();
    void CrossFadeColor(Color target) { tint = target; }

protected:
    Color32 FinalColor(float alpha) const;
    void DrawQuad(DrawContext& context, const Texture* texture, Rect local, float u0, float v0, float u1, float v1,
                  Color32 color) const;
};

class Image : public Graphic, public LayoutSource {
public:
    // Sliced: the sprite's borders keep their size (times pixelsPerUnitMultiplier) and the middle
    // stretches, for panels and buttons with rounded corners.
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // For horizontal fills 0 is left and 1 right; for vertical 0 is bottom and 1 top; for radial
    // 0 is the top, going clockwise unless fillClockwise is false.
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }
    bool fillClockwise = true;
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1;

    void Draw(DrawContext& context) override;
    void SetNativeSize();
    float preferredWidth() const override { return sprite ? sprite->width : 0; }
    float preferredHeight() const override { return sprite ? sprite->height : 0; }

private:
    void DrawSliced(DrawContext& context, const Texture* texture, Rect r, Color32 c);
    float fillAmount_ = 1;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};
    void Draw(DrawContext& context) override;
};

class Text : public Graphic, public LayoutSource {
public:
    Text();
    Text(const Text& other);

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    std::shared_ptr<Font> font;
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1;

    float preferredWidth() const override;
    float preferredHeight() const override;
    // The layout for the current rectangle (cached until something changes).
    const TextLayoutResult& layout() const;
    void Draw(DrawContext& context) override;

private:
    TextSettings Settings(float width, float height) const;
    std::string text_;
    mutable TextLayoutResult cached_;
    mutable TextSettings cachedSettings_;
    mutable std::string cachedText_;
    mutable bool cacheValid_ = false;
};

}  // namespace engine::ui
