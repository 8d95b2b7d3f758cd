/*
 * Supplies the shared building blocks of the social screens: placing helpers, plain texts, input
 * fields, count badges, avatars and one-line texts. The builders create objects, wire their parts
 * together and return the component or parts a screen keeps. An avatar stacks a coloured disc, a
 * letter and a picture, so it has something to show before a picture arrives. OneLine works on
 * after building, as it checks its text and width in each late update.
 */
#include "social/SocialStyle.h"

#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"

namespace social::style {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

RectTransform* Anchored(GameObject* o, Vector2 min, Vector2 max, Vector2 offsetMin, Vector2 offsetMax) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(min, max);
    // Offsets count from the anchors: with anchors {0, 0} and {1, 1}, offsets {16, 0} and {-16, 0}
    // leave 16 free at the left and right.
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}

RectTransform* Pinned(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(anchor);
    // The size is left alone only if neither side is positive; {400, 0} sets the height to 0.
    if (size.x > 0 || size.y > 0) r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

Text* PlainText(const std::string& name, Transform* parent, const std::string& text, TextRole role, Color color,
                TextAnchor alignment) {
    Text* t = controls::ThemedText(name, parent, text, role, color, alignment);
    // Markup typed by a player, such as "<b>", then shows as written instead of styling the text.
    t->supportRichText = false;
    return t;
}

CustomInputField* Field(const std::string& name, Transform* parent, const std::string& placeholder,
                        InputField::ContentType type, Vector2 size) {
    Image* background = controls::Surface(name, parent, size, kSurfaceRaised, kRadius);
    GameObject* o = background->gameObject();
    auto* element = o->AddComponent<LayoutElement>();
    element->preferredHeightValue = size.y;
    // The minimum equals the preferred height, so a crowded layout cannot squeeze the field.
    element->minHeightValue = size.y;
    // The sign-in window finds this child and "Text" by name to make room for its icons.
    auto* hint = PlainText("Placeholder", o->transform(), placeholder, TextRole::Body, kTextFaint);
    Anchored(hint, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, 0});
    hint->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* text = PlainText("Text", o->transform(), "", TextRole::Body, kText);
    Anchored(text, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, 0});
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* field = o->AddComponent<CustomInputField>();
    field->targetGraphic = background;
    field->textComponent = text;
    field->placeholder = hint;
    field->contentType = type;
    field->caretColor = kAccent;
    field->selectionColor = Hex(0x3DA5FF, 0.35f);
    field->colors.normalColor = Color::white();
    field->colors.pressedColor = Color(0.9f, 0.9f, 0.95f, 1);
    return field;
}

BadgeParts CountBadge(const std::string& name, Transform* parent, float diameter) {
    BadgeParts parts;
    // A corner radius of half the side turns the square into a disc.
    Image* disc = controls::Surface(name, parent, {diameter, diameter}, kLeftSaber, diameter * 0.5f);
    // Lets clicks through to the button the badge lies on.
    disc->raycastTarget = false;
    parts.root = disc->gameObject();
    parts.count =
        controls::ThemedText("Count", parts.root->transform(), "0", TextRole::Small, kText, TextAnchor::MiddleCenter);
    parts.count->fontSize = diameter * 0.55f;
    parts.count->fontStyle = FontStyle::Bold;
    parts.count->horizontalOverflow = HorizontalWrapMode::Overflow;
    RectOf(parts.count)->StretchToParent();
    // Starts hidden, so whoever sets the count must also switch the root on.
    parts.root->SetActive(false);
    return parts;
}

Color NickColor(const std::string& nick) {
    static const Color palette[] = {Hex(0x3DA5FF), Hex(0xFF3D6E), Hex(0x41E08A), Hex(0xFFC53D),
                                    Hex(0xA46BFF), Hex(0xFF8A3D), Hex(0x3DDCFF), Hex(0xFF6BD5)};
    // FNV-1a over the bytes, wrapping at 32 bits: a nick gets the same colour in each run and on
    // each device, which std::hash does not promise. An empty nick gives 2166136261 % 8 = 5, the
    // sixth colour. Reordering the palette changes players' colours.
    uint32_t hash = 2166136261u;
    for (unsigned char c : nick) hash = (hash ^ c) * 16777619u;
    return palette[hash % std::size(palette)];
}

void ShowPicture(RawImage* image, const std::shared_ptr<Texture>& texture) {
    if (!image) return;
    image->texture = texture;
    if (!texture) {
        // Fully transparent, so whatever lies beneath shows through; in an avatar that is the
        // letter on its disc.
        image->color = Color(1, 1, 1, 0);
        return;
    }
    image->color = Color::white();
    // Cover the image's rectangle, keeping the picture's aspect.
    RectTransform* r = image->rectTransform();
    // A box without height counts as square. The crop is worked out only here, so a box resized
    // later needs another call.
    float boxAspect = r && r->height() > 0 ? r->width() / r->height() : 1.0f;
    if (boxAspect <= 0) boxAspect = 1;
    float aspect = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
    if (aspect > boxAspect) {
        // A 1600 x 900 picture in a square box: w = 1 / 1.778 = 0.5625, starting at 0.21875, so
        // equal strips are cut off left and right. The other branch does the same at top and
        // bottom.
        float w = boxAspect / aspect;
        image->uvRect = Rect{(1 - w) / 2, 0, w, 1};
    } else {
        float h = aspect / boxAspect;
        image->uvRect = Rect{0, (1 - h) / 2, 1, h};
    }
}

void AvatarView::SetNick(const std::string& nick) {
    if (disc) disc->color = NickColor(nick);
    if (initial) {
        // The first character whole, however many bytes it takes.
        std::size_t length = 1;
        if (!nick.empty()) {
            auto lead = static_cast<unsigned char>(nick[0]);
            // The lead byte of a UTF-8 character tells its length: 0xC3, which begins "é", gives
            // 2.
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        std::string first = nick.empty() ? "?" : nick.substr(0, length);
        // Only a to z are raised; longer characters stay as typed.
        if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 32);
        initial->SetText(first);
        // Comes after the disc has its new colour, since the ink is chosen to suit it.
        if (disc) initial->color = controls::InkOn(disc->color);
    }
}

void AvatarView::Show(const std::shared_ptr<Texture>& texture) { ShowPicture(picture.get(), texture); }

AvatarView* Avatar(const std::string& name, Transform* parent, float diameter, bool ring) {
    GameObject* root = CreateUiObject(name, parent);
    RectOf(root)->SetSizeDelta({diameter, diameter});
    auto* element = root->AddComponent<LayoutElement>();
    element->preferredWidthValue = diameter;
    element->preferredHeightValue = diameter;
    element->minWidthValue = diameter;
    // The ring reaches 5 % of the diameter beyond each side, 5 units for 100. It is made before
    // the disc so that it lies behind it.
    if (ring) {
        auto* halo = CreateUiObject("Ring", root->transform())->AddComponent<Image>();
        halo->sprite = shapes::Disc();
        halo->color = kSurface;
        halo->raycastTarget = false;
        float rim = diameter * 0.05f;
        Anchored(halo, {0, 0}, {1, 1}, {-rim, -rim}, {rim, rim});
    }
    auto* disc = CreateUiObject("Disc", root->transform())->AddComponent<Image>();
    disc->sprite = shapes::Disc();
    disc->raycastTarget = false;
    RectOf(disc)->StretchToParent();
    auto* mask = disc->gameObject()->AddComponent<Mask>();
    // The disc crops the picture to a circle and must itself stay visible as the letter's
    // background.
    mask->showMaskGraphic = true;
    Text* letter =
        controls::ThemedText("Initial", disc->transform(), "?", TextRole::Heading, kText, TextAnchor::MiddleCenter);
    letter->supportRichText = false;
    letter->fontSize = diameter * 0.45f;
    letter->fontStyle = FontStyle::Bold;
    letter->horizontalOverflow = HorizontalWrapMode::Overflow;
    RectOf(letter)->StretchToParent();
    // Made after the letter, so that a shown picture covers it.
    auto* picture = CreateUiObject("Picture", disc->transform())->AddComponent<RawImage>();
    picture->raycastTarget = false;
    RectOf(picture)->StretchToParent();
    auto* view = root->AddComponent<AvatarView>();
    view->disc = disc;
    view->initial = letter;
    view->picture = picture;
    view->Show(nullptr);
    return view;
}

// Shortens the text with an ellipsis when it is too wide. full_ keeps the whole text and shown_
// what was last put on screen, so a differing text must have been set by someone else and becomes
// the new full_. If only the width changed, full_ is measured again, and a wider box brings cut
// characters back.
void OneLine::LateUpdate() {
    Text* t = text.get();
    if (!t) return;
    float width = t->rectTransform()->width();
    if (t->text() == shown_ && width == width_) return;
    if (t->text() != shown_) full_ = t->text();
    width_ = width;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    t->SetText(full_);
    // Before the layout has given a width, the text stays whole; the next change of width brings
    // it back here.
    if (width <= 0 || t->preferredWidth() <= width) {
        shown_ = full_;
        return;
    }
    // Cut at character starts only, never inside one.
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are no place to cut.
    for (std::size_t i = 0; i < full_.size(); ++i)
        if ((static_cast<unsigned char>(full_[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto cut = [&](std::size_t kept) {
        return full_.substr(0, kept < starts.size() ? starts[kept] : full_.size()) + "\u2026";
    };
    // The most characters that fit with the ellipsis.
    std::size_t low = 0, high = starts.size() - 1;
    while (low < high) {
        // Rounded up so that low = mid always gains: with low 3 and high 4, rounding down would
        // give 3 again and never end. If not even one character fits, low stays 0 and only the
        // ellipsis remains.
        std::size_t mid = (low + high + 1) / 2;
        t->SetText(cut(mid));
        if (t->preferredWidth() <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // The last width tried may have been too wide, so the best cut is set again. Remembering it in
    // shown_ keeps the next update from taking the cut text for a new one.
    shown_ = cut(low);
    t->SetText(shown_);
}

OneLine* KeepOnOneLine(Text* text) {
    // Each call adds another OneLine, so call this once per text.
    auto* line = text->gameObject()->AddComponent<OneLine>();
    line->text = text;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    return line;
}

}  // namespace social::style
