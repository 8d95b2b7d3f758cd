/*
 * Assembles widget trees from plain objects, handing back the component a caller will want to use,
 * or the object itself for a bare panel. The builders share a few helpers: one makes a fixed-size
 * root, others fill a parent with a child or a text, and one makes the scrolling column used by
 * both the drop-down and the scroll view. Each interactive widget is built root first, then its
 * parts, and its behaviour component is pointed at those parts once they exist. Proportions inside
 * a widget mostly derive from its height, so one size argument scales the whole tree.
 */
#include "engine/ui/DefaultControls.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"

namespace engine::ui::controls {
namespace {

GameObject* Sized(const std::string& name, Transform* parent, Vector2 size) {
    GameObject* o = CreateUiObject(name, parent);
    RectOf(o)->SetSizeDelta(size);
    return o;
}

// Offsets are measured from the parent's corners, offsetMin from the lower-left and offsetMax from
// the upper-right, so an inset on the right or top is negative. In a 240 x 48 parent, {10, 6} and
// {-10, -6} leave a 220 x 36 area.
GameObject* Stretched(const std::string& name, Transform* parent, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    GameObject* o = CreateUiObject(name, parent);
    RectTransform* r = RectOf(o);
    r->StretchToParent();
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return o;
}

// Gives the defaults shared by texts inside widgets: left-aligned and running on past the box
// instead of wrapping. Callers change what differs on the returned text, as the button does with
// its alignment.
Text* StretchedText(const std::string& name, Transform* parent, const std::string& text, const Style& style,
                    Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    auto* t = Stretched(name, parent, offsetMin, offsetMax)->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = style.fontSize;
    t->color = style.text;
    t->alignment = TextAnchor::MiddleLeft;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// A vertical list in `scroll`: a masked viewport filling `owner` and a content column that grows
// with its rows.
GameObject* AddVerticalContent(ScrollRect* scroll, GameObject* owner) {
    GameObject* viewport = Stretched("Viewport", owner->transform());
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", viewport->transform());
    RectTransform* c = RectOf(content);
    // Anchored along the viewport's top edge with the pivot at its own top, the column keeps its
    // first row in place and grows downwards. The zero size delta makes it as wide as the
    // viewport.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, 0});
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    // Rows keep their own heights instead of being stretched to share the column's; the fitter
    // below then sets the column's height from their total.
    column->childForceExpandHeight = false;
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->viewport = RectOf(viewport);
    scroll->content = c;
    return content;
}

}  // namespace

GameObject* Panel(const std::string& name, Transform* parent, Vector2 size, Color color) {
    GameObject* o = Sized(name, parent, size);
    o->AddComponent<Image>()->color = color;
    return o;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, Vector2 size, const Style& style) {
    auto* t = Sized(name, parent, size)->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = style.fontSize;
    t->color = style.text;
    return t;
}

Image* Picture(const std::string& name, Transform* parent, std::shared_ptr<Sprite> sprite, Vector2 size) {
    auto* image = Sized(name, parent, size)->AddComponent<Image>();
    image->sprite = std::move(sprite);
    return image;
}

Button* MakeButton(const std::string& name, Transform* parent, const std::string& label, Vector2 size,
                   const Style& style) {
    GameObject* o = Panel(name, parent, size, style.background);
    Text* text = StretchedText("Text", o->transform(), label, style);
    // Replaces the left alignment that StretchedText sets.
    text->alignment = TextAnchor::MiddleCenter;
    return o->AddComponent<Button>();
}

Toggle* MakeToggle(const std::string& name, Transform* parent, const std::string& label, Vector2 size,
                   const Style& style) {
    GameObject* o = Sized(name, parent, size);
    GameObject* box = CreateUiObject("Background", o->transform());
    RectTransform* b = RectOf(box);
    // The box is a square as high as the toggle, held at the middle of its left edge. At 200 x 40
    // it is 40 x 40, the mark inside is inset by 8 on each side to 24 x 24, and the label starts
    // at x = 48, leaving 8 between them.
    b->SetAnchors({0, 0.5f}, {0, 0.5f});
    b->SetPivot({0, 0.5f});
    b->SetSizeDelta({size.y, size.y});
    box->AddComponent<Image>()->color = style.background;
    GameObject* mark =
        Stretched("Checkmark", box->transform(), {size.y * 0.2f, size.y * 0.2f}, {-size.y * 0.2f, -size.y * 0.2f});
    mark->AddComponent<Image>()->color = style.accent;
    StretchedText("Label", o->transform(), label, style, {size.y + 8, 0}, {0, 0});
    auto* toggle = o->AddComponent<Toggle>();
    toggle->targetGraphic = box->GetComponent<Image>();
    toggle->graphic = mark->GetComponent<Image>();
    return toggle;
}

Slider* MakeSlider(const std::string& name, Transform* parent, Vector2 size, const Style& style) {
    GameObject* o = Sized(name, parent, size);
    // The bar takes the middle half of the height: at 24 high it is inset by 6 above and below,
    // leaving 12. The fill area uses the same insets so that the fill lies exactly over the
    // background.
    GameObject* background = Stretched("Background", o->transform(), {0, size.y * 0.25f}, {0, -size.y * 0.25f});
    background->AddComponent<Image>()->color = Color(0.75f, 0.75f, 0.75f, 1);
    GameObject* area = Stretched("Fill Area", o->transform(), {0, size.y * 0.25f}, {0, -size.y * 0.25f});
    GameObject* fill = Stretched("Fill", area->transform());
    fill->AddComponent<Image>()->color = style.accent;
    // The handle's centre travels from end to end, so the whole handle stays on the slider.
    GameObject* handleArea = Stretched("Handle Slide Area", o->transform(), {size.y * 0.5f, 0}, {-size.y * 0.5f, 0});
    GameObject* handle = CreateUiObject("Handle", handleArea->transform());
    RectTransform* h = RectOf(handle);
    // Pinned to the left end of the slide area and stretched over its height, the handle is as
    // wide as the slider is high. On a 240 x 24 slider it is 24 x 24 and its centre moves between
    // x = 12 and x = 228.
    h->SetAnchors({0, 0}, {0, 1});
    h->SetSizeDelta({size.y, 0});
    auto* handleImage = handle->AddComponent<Image>();
    handleImage->color = style.background;
    auto* slider = o->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    slider->handleRect = h;
    slider->targetGraphic = handleImage;
    // Comes after the fill and handle are wired, and raises no change event for what is only
    // setup.
    slider->SetValueWithoutNotify(0);
    return slider;
}

InputField* MakeInputField(const std::string& name, Transform* parent, const std::string& placeholder, Vector2 size,
                           const Style& style) {
    GameObject* o = Panel(name, parent, size, style.background);
    // A copy of the style carries the placeholder colour into StretchedText, which colours with
    // style.text; the real text below still uses the caller's style.
    Style hint = style;
    hint.text = style.placeholder;
    Text* placeholderText = StretchedText("Placeholder", o->transform(), placeholder, hint, {10, 6}, {-10, -6});
    placeholderText->fontStyle = FontStyle::Italic;
    // Has the same insets as the placeholder, so typed text appears exactly where the hint stood.
    Text* text = StretchedText("Text", o->transform(), "", style, {10, 6}, {-10, -6});
    // Typed tags must show as the characters they are, not be taken as formatting.
    text->supportRichText = false;
    auto* field = o->AddComponent<InputField>();
    field->textComponent = text;
    field->placeholder = placeholderText;
    return field;
}

Dropdown* MakeDropdown(const std::string& name, Transform* parent, Vector2 size, const Style& style) {
    GameObject* o = Panel(name, parent, size, style.background);
    Text* caption = StretchedText("Label", o->transform(), "", style, {10, 6}, {-10, -6});
    // The list hangs below the button, as wide as it.
    GameObject* list = CreateUiObject("Template", o->transform());
    RectTransform* l = RectOf(list);
    // Anchored to the button's bottom edge with the pivot at its own top, the list touches the
    // button and adds no width. Its height is five rows: 240 for a 48-high button.
    l->SetAnchors({0, 0}, {1, 0});
    l->SetPivot({0.5f, 1});
    l->SetSizeDelta({0, size.y * 5});
    list->AddComponent<Image>()->color = style.background;
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    GameObject* content = AddVerticalContent(scroll, list);
    GameObject* item = CreateUiObject("Item", content->transform());
    // The row has no size of its own, so this preferred height is what the column layout and the
    // fitter work with.
    item->AddComponent<LayoutElement>()->preferredHeightValue = size.y;
    auto* itemBackground = item->AddComponent<Image>();
    itemBackground->color = style.background;
    GameObject* mark = Stretched("Item Checkmark", item->transform(), {0, 0}, {0, 0});
    auto* markImage = mark->AddComponent<Image>();
    // The mark covers the whole row, so it is a tint at quarter opacity that leaves the label
    // readable.
    markImage->color = Color(style.accent.r, style.accent.g, style.accent.b, 0.25f);
    // Keeps the mark from being the graphic a press lands on, although it lies over the row.
    markImage->raycastTarget = false;
    StretchedText("Item Label", item->transform(), "", style, {10, 0}, {-10, 0});
    auto* toggle = item->AddComponent<Toggle>();
    toggle->targetGraphic = itemBackground;
    toggle->graphic = markImage;
    auto* dropdown = o->AddComponent<Dropdown>();
    dropdown->captionText = caption;
    dropdown->listTemplate = l;
    // The template is hidden only when its whole tree is built and wired, so it stays out of sight
    // until it is needed.
    list->SetActive(false);
    return dropdown;
}

ScrollRect* MakeScrollView(const std::string& name, Transform* parent, Vector2 size) {
    GameObject* o = Sized(name, parent, size);
    // The view catches drags between rows too.
    o->AddComponent<Image>()->color = Color::clear();
    auto* scroll = o->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    AddVerticalContent(scroll, o);
    return scroll;
}

// A null scroll view gives null, so callers can pass on the result of a failed lookup.
RectTransform* ContentOf(ScrollRect* scroll) { return scroll ? scroll->content.get() : nullptr; }

}  // namespace engine::ui::controls
