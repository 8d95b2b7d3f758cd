/*
 * Builds the standard UI pieces in code, each as a small tree of objects under the given parent.
 * Most start from Surface, a rounded image that serves as the background, and put ThemedText and
 * Icon children on it. Interactive pieces then add their Button or Toggle to the background's own
 * object and name that image as the target graphic. Children are created from back to front, so
 * creation order matters where they overlap.
 */
#include "engine/ui/ThemedControls.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"

namespace engine::ui::controls {

using namespace theme;

namespace {

GameObject* Sized(const std::string& name, Transform* parent, Vector2 size) {
    GameObject* o = CreateUiObject(name, parent);
    RectOf(o)->SetSizeDelta(size);
    return o;
}

// offsetMin moves the lower-left corner and offsetMax the upper-right one, so an inset needs a
// positive minimum and a negative maximum: {32, 0} and {-32, 0} leave 32 units free at each side.
// Any size the object had before is given up.
RectTransform* Stretch(GameObject* o, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    RectTransform* r = RectOf(o);
    r->StretchToParent();
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}

struct ButtonColors {
    Color fill, ink;
};

ButtonColors ColorsOf(ButtonKind kind) {
    switch (kind) {
        case ButtonKind::Primary:
            return {kAccent, kBackground};
        case ButtonKind::Secondary:
            return {kSurfaceHigh, kText};
        case ButtonKind::Ghost:
            return {Hex(0xFFFFFF, 0.06f), kText};
        case ButtonKind::Danger:
            return {kDanger, kText};
    }
    // Only for a value outside the enum; it looks like Primary.
    return {kAccent, kBackground};
}

// Sets just the pressed and disabled tints; the other states keep the component's defaults.
void PressLook(Selectable* selectable) {
    selectable->colors.pressedColor = Color(0.75f, 0.75f, 0.8f, 1);
    selectable->colors.disabledColor = Color(0.55f, 0.55f, 0.6f, 0.45f);
}

}  // namespace

Canvas* ScreenCanvas(const std::string& name, int sortingOrder) {
    GameObject* o = CreateUiObject(name, nullptr);
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    auto* scaler = o->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {kReferenceWidth, kReferenceHeight};
    // Equal weight for both axes lets a turned screen balance out: 1080 x 1920 has ratios of about
    // 0.56 and 1.78 to the reference.
    scaler->matchWidthOrHeight = 0.5f;
    return canvas;
}

Text* ThemedText(const std::string& name, Transform* parent, const std::string& text, TextRole role, Color color,
                 TextAnchor alignment) {
    GameObject* o = CreateUiObject(name, parent);
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = SizeOf(role);
    t->fontStyle = StyleOf(role);
    t->color = color;
    t->alignment = alignment;
    // Labels must not take the touches meant for the control they sit on.
    t->raycastTarget = false;
    // A starting box for callers that don't resize it; Body text gets 600 x 54. The pieces below
    // often stretch it afterwards.
    RectOf(o)->SetSizeDelta({600, SizeOf(role) * 1.5f});
    return t;
}

// The size is both the box and the font size. IconFont() may be null, so an icon can't be relied
// on as the only sign of what a control does.
Text* Icon(const std::string& name, Transform* parent, char32_t codePoint, float size, Color color) {
    GameObject* o = Sized(name, parent, {size, size});
    auto* t = o->AddComponent<Text>();
    t->font = IconFont();
    t->SetText(IconText(codePoint));
    t->fontSize = size;
    t->color = color;
    t->alignment = TextAnchor::MiddleCenter;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    // The text is a single code point, with no tags to parse.
    t->supportRichText = false;
    t->raycastTarget = false;
    return t;
}

Image* Surface(const std::string& name, Transform* parent, Vector2 size, Color color, float radius) {
    auto* image = Sized(name, parent, size)->AddComponent<Image>();
    image->color = color;
    Round(image, radius);
    return image;
}

Button* ThemedButton(const std::string& name, Transform* parent, const std::string& label, ButtonKind kind,
                     char32_t icon, Vector2 size) {
    // The width alone decides: {0, 80} also loses its height and becomes the full default size.
    if (size.x <= 0) size = {kButtonWidth, kButtonHeight};
    ButtonColors c = ColorsOf(kind);
    // Half the height as radius makes the ends full half circles.
    Image* background = Surface(name, parent, size, c.fill, size.y * 0.5f);
    GameObject* o = background->gameObject();
    // Gives a surrounding layout group the height only; no preferred width is set.
    o->AddComponent<LayoutElement>()->preferredHeightValue = size.y;
    float iconSize = size.y * 0.46f;
    // The icon and the label sit together in the middle of the button.
    GameObject* row = CreateUiObject("Content", o->transform());
    Stretch(row, {kSpace4, 0}, {-kSpace4, 0});
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->childAlignment = TextAnchor::MiddleCenter;
    layout->spacing = kSpace2;
    // With expansion off, spare width stays outside the icon and label instead of pushing them
    // apart. Child control is on, so the group sizes them from their preferred sizes.
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    layout->childControlWidth = true;
    layout->childControlHeight = true;
    // Code point 0 means no icon, and the label is then centred alone.
    if (icon) {
        Text* i = Icon("Icon", row->transform(), icon, iconSize, c.ink);
        // Fixes the icon's share of the row at its square size, about 51.5 units for a 112 high
        // button.
        auto* e = i->gameObject()->AddComponent<LayoutElement>();
        e->preferredWidthValue = iconSize;
        e->preferredHeightValue = iconSize;
    }
    Text* text = ThemedText("Text", row->transform(), label, TextRole::Body, c.ink, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Bold;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* button = o->AddComponent<Button>();
    button->targetGraphic = background;
    PressLook(button);
    return button;
}

Button* IconButton(const std::string& name, Transform* parent, char32_t icon, float diameter, ButtonKind kind) {
    ButtonColors c = ColorsOf(kind);
    Image* background = Surface(name, parent, {diameter, diameter}, c.fill, diameter * 0.5f);
    Text* i = Icon("Icon", background->transform(), icon, diameter * 0.5f, c.ink);
    // The box grows to the whole circle while the font stays at half the diameter, so centring is
    // all the text alignment's work.
    Stretch(i->gameObject());
    auto* button = background->gameObject()->AddComponent<Button>();
    button->targetGraphic = background;
    PressLook(button);
    return button;
}

// Title and subtitle share the space right of the optional badge, split a little under half the
// height. At height 132 the title's box starts 63.4 units above the bottom edge and the subtitle's
// ends at about 58.1, leaving a gap of roughly 5.
GameObject* ListRow(const std::string& name, Transform* parent, const std::string& title, const std::string& subtitle,
                    char32_t icon, float height) {
    Image* card = Surface(name, parent, {900, height}, kSurfaceRaised, kRadius);
    GameObject* o = card->gameObject();
    o->AddComponent<LayoutElement>()->preferredHeightValue = height;
    float left = kSpace4;
    if (icon) {
        // Leaves kSpace3 above and below. At height 132 the badge is 84 across and the text starts
        // at 24 + 84 + 24 = 132.
        float badge = height - 2 * kSpace3;
        Image* circle = Surface("IconBadge", o->transform(), {badge, badge}, Hex(0x3DA5FF, 0.16f), badge * 0.5f);
        RectTransform* r = RectOf(circle);
        // Anchor and pivot both sit at the middle of the left edge, so the position is simply the
        // gap from that edge.
        r->SetAnchors({0, 0.5f}, {0, 0.5f});
        r->SetPivot({0, 0.5f});
        r->SetAnchoredPosition({kSpace3, 0});
        Text* i = Icon("Icon", circle->transform(), icon, badge * 0.55f, kAccent);
        Stretch(i->gameObject());
        left = kSpace3 + badge + kSpace3;
    }
    Text* t = ThemedText("Title", o->transform(), title, TextRole::Body, kText);
    t->fontStyle = FontStyle::Bold;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    Stretch(t->gameObject(), {left, height * 0.48f}, {-kSpace4, -kSpace2});
    // The title rests on the bottom of its box and the subtitle hangs from the top of its own,
    // which keeps the two lines together at any row height.
    t->alignment = TextAnchor::LowerLeft;
    Text* s = ThemedText("Subtitle", o->transform(), subtitle, TextRole::Caption, kTextMuted);
    s->horizontalOverflow = HorizontalWrapMode::Overflow;
    Stretch(s->gameObject(), {left, kSpace2}, {-kSpace4, -height * 0.56f});
    s->alignment = TextAnchor::UpperLeft;
    return o;
}

// The root covers the whole parent with the scrim, and the panel of the given size sits on it.
// Callers fill parts.body; header and body are placed relative to the panel, so they follow its
// size.
WindowParts Window(const std::string& name, Transform* parent, const std::string& title, Vector2 size, char32_t icon) {
    WindowParts parts;
    parts.root = CreateUiObject(name, parent);
    Stretch(parts.root);
    parts.root->AddComponent<Image>()->color = kScrim;
    Image* panel = Surface("Panel", parts.root->transform(), size, kSurface, kRadiusLarge);
    parts.panel = panel->gameObject();
    // A thin lighter rim lifts the panel off the dimmed game.
    Image* rim = Surface("Rim", parts.panel->transform(), {}, kOutline, kRadiusLarge);
    // Negative minimum and positive maximum push the rim 2 units outside the panel on every side.
    Stretch(rim->gameObject(), {-2, -2}, {2, 2});
    rim->raycastTarget = false;
    // As first sibling it draws before the header and body, so it never covers them.
    rim->transform()->SetAsFirstSibling();
    GameObject* header = CreateUiObject("Header", parts.panel->transform());
    RectTransform* h = RectOf(header);
    h->SetAnchors({0, 1}, {1, 1});
    h->SetPivot({0.5f, 1});
    // The anchors span the panel's width, so the negative x is a reduction: 48 units less at each
    // side. The height is 64 * 1.6 = 102.4.
    h->SetSizeDelta({-2 * kSpace6, kTitleSize * 1.6f});
    h->SetAnchoredPosition({0, -kSpace6});
    float titleLeft = 0;
    if (icon) {
        Text* i = Icon("Icon", header->transform(), icon, kTitleSize, kAccent);
        RectTransform* r = RectOf(i);
        r->SetAnchors({0, 0.5f}, {0, 0.5f});
        r->SetPivot({0, 0.5f});
        r->SetAnchoredPosition({0, 0});
        // Moves the title past the icon, to 64 + 24 = 88.
        titleLeft = kTitleSize + kSpace3;
    }
    parts.title = ThemedText("Title", header->transform(), title, TextRole::Title, kText);
    Stretch(parts.title->gameObject(), {titleLeft, 0}, {0, 0});
    GameObject* body = CreateUiObject("Body", parts.panel->transform());
    // The top inset adds up the header's margin, its height and a gap: 48 + 102.4 + 32 = 182.4. It
    // repeats the header's numbers, so a change to the header's height or position must be made
    // here too.
    parts.body = Stretch(body, {kSpace6, kSpace6}, {-kSpace6, -(kSpace6 + kTitleSize * 1.6f + kSpace4)});
    return parts;
}

// Made of three layers: the faint background, the accent-coloured selection and the content row.
// The selection is created before the row so that the label stays readable on top of it.
Toggle* Tab(const std::string& name, Transform* parent, const std::string& label, char32_t icon, Vector2 size) {
    Image* background = Surface(name, parent, size, Hex(0xFFFFFF, 0.04f), size.y * 0.5f);
    GameObject* o = background->gameObject();
    // Unlike the button, a tab reports a preferred width, and no height.
    o->AddComponent<LayoutElement>()->preferredWidthValue = size.x;
    Image* selected = Surface("Selected", o->transform(), {}, kAccent, size.y * 0.5f);
    Stretch(selected->gameObject());
    selected->raycastTarget = false;
    GameObject* row = CreateUiObject("Content", o->transform());
    Stretch(row, {kSpace3, 0}, {-kSpace3, 0});
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->childAlignment = TextAnchor::MiddleCenter;
    layout->spacing = kSpace1;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    if (icon) {
        Text* i = Icon("Icon", row->transform(), icon, size.y * 0.45f, kText);
        i->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = size.y * 0.45f;
    }
    Text* text = ThemedText("Label", row->transform(), label, TextRole::Caption, kText, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Bold;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* toggle = o->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    // The toggle is given the selection layer as its state graphic, separate from the background
    // that takes the press tint.
    toggle->graphic = selected;
    PressLook(toggle);
    return toggle;
}

GameObject* Pill(const std::string& name, Transform* parent, const std::string& text, Color color, float height) {
    // The width is only a start value; the fitter below replaces it with the preferred width of
    // text plus padding.
    Image* background = Surface(name, parent, {height * 2, height}, color, height * 0.5f);
    GameObject* o = background->gameObject();
    background->raycastTarget = false;
    auto* layout = o->AddComponent<HorizontalLayoutGroup>();
    // Padding grows with the height so the text clears the round ends: 21.6 units per side at
    // height 48, with a font size of 26.4.
    layout->padding = Padding{height * 0.45f, height * 0.45f, 0, 0};
    layout->childAlignment = TextAnchor::MiddleCenter;
    layout->childForceExpandWidth = false;
    auto* element = o->AddComponent<LayoutElement>();
    element->preferredHeightValue = height;
    // Also set as the minimum, so a crowded layout group is told not to squeeze the pill flat.
    element->minHeightValue = height;
    auto* fitter = o->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Text* t = ThemedText("Text", o->transform(), text, TextRole::Small, InkOn(color), TextAnchor::MiddleCenter);
    t->fontSize = height * 0.55f;
    t->fontStyle = FontStyle::Bold;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return o;
}

ProgressBar* ThemedProgressBar(const std::string& name, Transform* parent, Vector2 size, Color fill) {
    Image* track = Surface(name, parent, size, Hex(0xFFFFFF, 0.1f), size.y * 0.5f);
    Image* bar = Surface("Fill", track->transform(), {}, fill, size.y * 0.5f);
    RectTransform* r = RectOf(bar);
    // Both anchors lie on the left edge and the size delta is zero, so the fill starts with no
    // width but the track's full height.
    r->SetAnchors({0, 0}, {0, 1});
    r->SetPivot({0, 0.5f});
    r->SetSizeDelta({0, 0});
    auto* progress = track->gameObject()->AddComponent<ProgressBar>();
    // The rectangle is assigned before the first value is set, so that value already has a fill to
    // work with.
    progress->fillRect = r;
    progress->SetValue(0);
    return progress;
}

// Weighs the channels by perceived brightness, using the stored values directly and ignoring
// alpha. kAccent comes to about 0.59 and gets dark ink, kDanger to about 0.46 and gets light ink.
Color InkOn(Color background) {
    float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    return luminance > 0.55f ? kBackground : kText;
}

}  // namespace engine::ui::controls
