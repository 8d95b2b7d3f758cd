/*
 * Builds the shop's object tree in code and wires it to its controllers. BuildShopPage creates the
 * root with its ShopHelper, then an optional header, the tab sidebar, three card lists, the
 * colours page, the log-in locker and two colour windows. The card templates are made here with
 * empty names and pictures; ShopHelper reaches them through the content pointers it is given, and
 * the card classes fill them. Listeners that call a controller first test a Ref to it. The wiring
 * has to be finished before the closing ChangeView, OnShopBtnClick and Refresh calls, which use
 * it.
 */
#include "menu/shop/ShopPage.h"

#include <string>
#include <vector>

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "menu/shop/ShopArt.h"
#include "menu/shop/ShopItems.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using engine::Localization;

namespace InGame::Shop {

namespace {

using UI::Menu::Shop::ShopColorSection;
using UI::Menu::Shop::ShopUIWrap;
using UIItems::LocationShopItem;
using ColorPickerUI = InGame::Menu::Shop::ColorPickerUI;

// Code points for controls::Icon. They lie in Unicode's private use area, so they draw as these
// icons only in a font that maps them.
constexpr char32_t kCoin = 0xE263, kGesture = 0xE155, kLandscape = 0xE3F7, kPalette = 0xE40A, kColorize = 0xE3B8;
// Used for the header's own height and for the frame's top inset in BuildShopPage, so that the two
// meet without a gap.
constexpr float kHeaderHeight = 150;
// Shared by the hand buttons, the row that holds them and the space SaberTemplate keeps free under
// the description.
constexpr float kHandHeight = 150;

// The text is looked up while the page is built; nothing here looks it up again after a change of
// language.
std::string L(const char* key) { return Localization::Get(key); }

RectTransform* Anchored(GameObject* o, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    // The anchors are fractions of the parent and the offsets are distances from them. Anchors {0,
    // 1} and {1, 1} with offsets {0, -150} and {0, 0}, for instance, give a strip of full width,
    // 150 high, along the parent's top. With the offsets left out, the rectangle matches the
    // anchors exactly.
    RectTransform* r = RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}
RectTransform* Anchored(Component* c, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    return Anchored(c->gameObject(), min, max, offsetMin, offsetMax);
}

Image* Picture(const std::string& name, Transform* parent, const std::shared_ptr<Sprite>& sprite, Color color) {
    auto* image = CreateUiObject(name, parent)->AddComponent<Image>();
    image->sprite = sprite;
    image->color = color;
    // These pictures are decoration, some of them laid over a button, and must not take its taps.
    image->raycastTarget = false;
    return image;
}

template <class F>
void OnClick(Button* button, Component* owner, F action) {
    // The Ref covers the owner alone. Whatever else the action captures is not tested here, so it
    // must live as long as the owner or carry its own Ref, as the images in the two colour grids
    // do.
    button->onClick.AddListener([ref = Ref<Component>(owner), action] {
        if (ref) action();
    });
}

// The price: the number and the coin, centred as one in the buy button.
struct PriceParts {
    // Plain pointers into the object tree; LayoutPriceBox later resizes the box and moves the
    // coin.
    RectTransform* box;
    RectTransform* coin;
    Text* text;
};
PriceParts PriceBox(Transform* parent, Color ink) {
    GameObject* box = CreateUiObject("Price", parent);
    RectTransform* b = RectOf(box);
    b->SetSizeDelta({200, 64});
    Text* text = controls::ThemedText("Cost", box->transform(), "0", TextRole::Heading, ink, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Bold;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    RectTransform* t = RectOf(text);
    t->SetSizeDelta({120, 64});
    constexpr float kCoinSize = 52;
    // LayoutPriceBox resizes the text but does not move it, so this offset lasts. Half the coin's
    // width to the left centres number and coin together: for a price 60 wide beside a 52-wide
    // coin the box is 112, the number covers -56 to 4, and the coin, placed at 30, covers 4 to 56.
    t->SetAnchoredPosition({-kCoinSize / 2, 0});
    Text* coin = controls::Icon("Coin", box->transform(), kCoin, kCoinSize, kWarning);
    return {b, RectOf(coin), text};
}

// Returns the button and hands the price's parts back through the reference, since the card needs
// both. The themed button must have a child named Content, as the lookup's result is used
// unchecked.
Button* BuyButton(Transform* parent, PriceParts& price) {
    Button* buy = controls::ThemedButton("BuyBtn", parent, "", controls::ButtonKind::Primary);
    // The price takes the label's place.
    Destroy(buy->transform()->Find("Content")->gameObject());
    price = PriceBox(buy->transform(), controls::InkOn(kAccent));
    return buy;
}

// The picture area at the top of a card: a soft glow behind the item's picture.
Image* ArtArea(Transform* card, float bottom, Color glow, bool preserveAspect) {
    // The bottom is a fraction of the card's height: 0.56 leaves the picture the upper 44 percent.
    Image* area = controls::Surface("Art", card, {}, kSurface, kRadius);
    area->raycastTarget = false;
    Anchored(area, {0, bottom}, {1, 1}, {kSpace2, 0}, {-kSpace2, -kSpace2});
    Image* halo = Picture("Glow", area->transform(), shapes::Glow(), Color(glow.r, glow.g, glow.b, 0.28f));
    // Taller than the area by a tenth at both ends, and made before the picture so that it lies
    // behind it.
    Anchored(halo, {0.05f, -0.1f}, {0.95f, 1.1f});
    // No sprite yet: RefreshPicture sets it for the item on the card. This inner image, not the
    // area around it, is what the caller gets.
    Image* art = Picture("Image", area->transform(), nullptr, Color::white());
    art->preserveAspect = preserveAspect;
    Anchored(art, {0, 0}, {1, 1}, {kSpace2, kSpace2}, {-kSpace2, -kSpace2});
    return art;
}

GameObject* Badge(const std::string& name, Transform* parent, char32_t icon, Color color, const std::string& label) {
    GameObject* pill = controls::Pill(name, parent, label, Color(0.04f, 0.05f, 0.1f, 0.78f), 56);
    // An icon of 0 gives a badge with a label alone. Otherwise the icon is moved to the front of
    // the pill's children, ahead of the label, and its preferred width tells the row how much room
    // to keep for it.
    if (icon) {
        Text* mark = controls::Icon("Icon", pill->transform(), icon, 34, color);
        mark->transform()->SetAsFirstSibling();
        mark->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 34;
    }
    if (auto* row = pill->GetComponent<HorizontalLayoutGroup>()) row->spacing = kSpace1;
    RectTransform* r = RectOf(pill);
    // With anchor and pivot both in the top right corner, the pill grows to the left as its label
    // gets longer, and its corner stays put.
    r->SetAnchors({1, 1}, {1, 1});
    r->SetPivot({1, 1});
    r->SetAnchoredPosition({-kSpace4, -kSpace4});
    return pill;
}

Text* Caption(const std::string& name, Transform* parent, TextRole role, Color color) {
    Text* t = controls::ThemedText(name, parent, "", role, color, TextAnchor::UpperLeft);
    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    return t;
}

// One hand button of the saber card: a tinted background, its outline and the saber(s).
struct HandParts {
    // The second picture is null on the single-hand buttons. On the both-hands button, image is
    // the left saber and second the right one.
    Image *bg, *outline, *image, *second;
    Button* button;
};
HandParts HandButton(Transform* row, SaberHand hand, const std::string& label) {
    Image* bg = controls::Surface(label, row, {100, kHandHeight}, Color::white(), kRadius);
    Image* outline = Picture("Outline", bg->transform(), Art::RoundedOutline(), Color::white());
    outline->type = Image::Type::Sliced;
    // Scales the sliced sprite so that its corners match the radius of the surface below it: a
    // sprite radius twice kRadius gives 2, which draws the corners at half size.
    outline->pixelsPerUnitMultiplier = static_cast<float>(shapes::kRoundedRadius) / kRadius;
    Anchored(outline, {0, 0}, {1, 1});
    HandParts parts{bg, outline, nullptr, nullptr, nullptr};
    // Hung from the top centre of the button. With its centre 58 down and a height of 80, an
    // upright saber covers 18 to 98 of the button's 150, and the label, which lies 6 to 44 above
    // the bottom, begins at 106.
    auto glyph = [&](const char* name, float x, float angle) {
        Image* g = Picture(name, bg->transform(), Art::SaberGlyph(), Color::white());
        RectTransform* r = RectOf(g);
        r->SetAnchors({0.5f, 1}, {0.5f, 1});
        r->SetSizeDelta({30, 80});
        r->SetAnchoredPosition({x, -58});
        r->SetLocalEulerAngles({0, 0, angle});
        return g;
    };
    // Two sabers share one spot and lean 22 degrees opposite ways, so they cross.
    if (hand == SaberHand::Both) {
        parts.image = glyph("LeftImage", 0, -22);
        parts.second = glyph("RightImage", 0, 22);
    } else {
        parts.image = glyph("Image", 0, 0);
    }
    Text* text =
        controls::ThemedText("Label", bg->transform(), label, TextRole::Small, kTextMuted, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Bold;
    Anchored(text, {0, 0}, {1, 0}, {0, 6}, {0, 44});
    parts.button = bg->gameObject()->AddComponent<Button>();
    // RefreshSelection paints these images itself; a colour transition of the button would work
    // against it.
    parts.button->transition = Selectable::Transition::None;
    return parts;
}

// The card cell: the grid spreads its cells edge to edge, so the gap is inside them.
Image* CardSurface(GameObject* cell) {
    Image* card = controls::Surface("Card", cell->transform(), {}, kSurfaceRaised, kRadiusLarge);
    // The inset applies to all four sides, so two neighbouring cards stand twice kSpace2 apart
    // while their cells touch.
    Anchored(card, {0, 0}, {1, 1}, {kSpace2, kSpace2}, {-kSpace2, -kSpace2});
    card->raycastTarget = false;
    return card;
}

void NameAndDescription(Transform* card, float top, float bottom, Text*& name, Text*& description) {
    name = controls::ThemedText("Name", card, "", TextRole::Heading, kText, TextAnchor::UpperLeft);
    name->fontStyle = FontStyle::Bold;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    // The name takes the strip from kSpace3 to 78 below the picture's edge and the description
    // starts at 82, so the two do not touch. The caller raises the description's lower edge
    // afterwards to clear its buttons.
    Anchored(name, {0, top}, {1, top}, {kSpace4, -78}, {-kSpace4, -kSpace3});
    description = Caption("Description", card, TextRole::Caption, kTextMuted);
    description->lineSpacing = 1.1f;
    Anchored(description, {0, bottom}, {1, top}, {kSpace4, kSpace2}, {-kSpace4, -82});
}

// The locked badge and the price button every card shows until its item is owned.
template <class Card>
PriceParts BuySection(Transform* t, Card* card) {
    // This section and the select section fill the same card area. The card shows one of them at a
    // time, so their buttons can take the same place at the bottom.
    GameObject* buy = CreateUiObject("BuySection", t);
    Anchored(buy, {0, 0}, {1, 1});
    Badge("Locked", buy->transform(), icons::kLock, kTextMuted, L("Shop.Locked"));
    PriceParts price{};
    Button* buyBtn = BuyButton(buy->transform(), price);
    Anchored(buyBtn, {0, 0}, {1, 0}, {kSpace4, kSpace4}, {-kSpace4, kSpace4 + kButtonHeight});
    card->buyBtn = buyBtn;
    card->buySection = buy;
    card->sizedContainer = price.box;
    card->coinRect = price.coin;
    card->costText = price.text;
    return price;
}

GameObject* SaberTemplate(Transform* content) {
    GameObject* cell = CreateUiObject("saberTemplate", content);
    // The component sits on the cell, not on the visible surface inside it, so a copy of the cell
    // brings its own card component along.
    auto* card = cell->AddComponent<SaberShopItem>();
    Image* surface = CardSurface(cell);
    Transform* t = surface->transform();
    card->image = ArtArea(t, 0.56f, kAccent, true);
    Text *name, *description;
    NameAndDescription(t, 0.56f, 0, name, description);
    // Lifts the description above the hand row: kSpace4 under the row, the row itself and a gap of
    // kSpace2. The text keeps this place when the buy section is shown instead, so it does not
    // jump after a purchase.
    RectOf(description)->SetOffsetMin({kSpace4, kHandHeight + kSpace4 + kSpace2});
    card->nameText = name;
    card->descriptionText = description;

    BuySection(t, card);

    GameObject* select = CreateUiObject("SelectSection", t);
    Anchored(select, {0, 0}, {1, 1});
    GameObject* hands = CreateUiObject("Hands", select->transform());
    Anchored(hands, {0, 0}, {1, 0}, {kSpace4, kSpace4}, {-kSpace4, kSpace4 + kHandHeight});
    auto* row = hands->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace2;
    // The row lays the buttons out in this order. The hand passed here decides just whether one
    // saber or two are drawn; what a tap selects is bound in SaberShopItem::Awake.
    HandParts left = HandButton(hands->transform(), SaberHand::Left, L("Shop.Hand.Left"));
    HandParts both = HandButton(hands->transform(), SaberHand::Both, L("Shop.Hand.Both"));
    HandParts right = HandButton(hands->transform(), SaberHand::Right, L("Shop.Hand.Right"));
    card->leftBtn = left.button;
    card->bothBtn = both.button;
    card->rightBtn = right.button;
    card->leftBg = left.bg;
    card->leftOutline = left.outline;
    card->leftImage = left.image;
    card->bothBg = both.bg;
    card->bothOutline = both.outline;
    // The two crossed sabers are kept apart because RefreshSelection tints one in the left and the
    // other in the right saber colour.
    card->bothLeftImage = both.image;
    card->bothRightImage = both.second;
    card->rightBg = right.bg;
    card->rightOutline = right.outline;
    card->rightImage = right.image;
    card->selectSection = select;
    return cell;
}

GameObject* TailTemplate(Transform* content) {
    GameObject* cell = CreateUiObject("tailTemplate", content);
    auto* card = cell->AddComponent<TailShopItem>();
    Image* surface = CardSurface(cell);
    Transform* t = surface->transform();
    card->image = ArtArea(t, 0.5f, kRightSaber, true);
    Text *name, *description;
    NameAndDescription(t, 0.5f, 0, name, description);
    // The buy and equip buttons are equally high here, so kButtonHeight clears both.
    RectOf(description)->SetOffsetMin({kSpace4, kButtonHeight + kSpace4 + kSpace2});
    card->nameText = name;
    card->descriptionText = description;

    BuySection(t, card);

    GameObject* select = CreateUiObject("SelectSection", t);
    Anchored(select, {0, 0}, {1, 1});
    Button* equip = controls::ThemedButton("SelectBtn", select->transform(), L("Shop.Equip"),
                                           controls::ButtonKind::Secondary, icons::kCheck);
    Anchored(equip, {0, 0}, {1, 0}, {kSpace4, kSpace4}, {-kSpace4, kSpace4 + kButtonHeight});
    card->selectBtn = equip;
    // Inside the select section, so an item that is not owned cannot show it; on an owned one
    // TailShopItem::Refresh decides.
    card->equippedMark = Badge("Equipped", select->transform(), icons::kCheckCircle, kSuccess, L("Shop.Equipped"));
    card->selectSection = select;
    return cell;
}

GameObject* LocationTemplate(Transform* content) {
    GameObject* cell = CreateUiObject("locationTemplate", content);
    auto* card = cell->AddComponent<LocationShopItem>();
    Image* surface = CardSurface(cell);
    Transform* t = surface->transform();
    Image* art = ArtArea(t, 0.5f, kRightSaber, true);
    card->image = art;
    Text* title = controls::ThemedText("Name", t, "", TextRole::Heading, kText, TextAnchor::MiddleLeft);
    title->fontStyle = FontStyle::Bold;
    title->horizontalOverflow = HorizontalWrapMode::Overflow;
    Anchored(title, {0, 0.5f}, {1, 0.5f}, {kSpace4, -86}, {-kSpace4, -kSpace2});
    // This card uses titleText and subtitleText; its nameText stays unset, and Refresh does not
    // write it.
    card->titleText = title;
    Text* subtitle = Caption("Description", t, TextRole::Caption, kTextMuted);
    subtitle->lineSpacing = 1.1f;
    Anchored(subtitle, {0, 0}, {1, 0.5f}, {kSpace4, kButtonHeight + kSpace4 + kSpace2}, {-kSpace4, -86});
    card->subtitleText = subtitle;
    // LayoutPriceBox adds this to the box's width, and the number is moved left by half of it
    // below: -26 - 11 = -37. For a price 60 wide the box is 52 + 22 + 60 = 134, and the number
    // starts at its left edge, -67. Change the two together.
    card->coinSpacing = 22;

    PriceParts price = BuySection(t, card);
    // The spacing of this card sits between number and coin.
    RectOf(price.text)->SetAnchoredPosition({-52.0f / 2 - 11, 0});

    GameObject* select = CreateUiObject("SelectSection", t);
    Anchored(select, {0, 0}, {1, 1});
    Button* play = controls::ThemedButton("SelectBtn", select->transform(), L("Shop.Equip"),
                                          controls::ButtonKind::Secondary, icons::kCheck);
    Anchored(play, {0, 0}, {1, 0}, {kSpace4, kSpace4}, {-kSpace4, kSpace4 + kButtonHeight});
    card->selectBtn = play;
    card->equippedMark = Badge("Equipped", select->transform(), icons::kCheckCircle, kSuccess, L("Shop.Equipped"));
    card->selectSection = select;
    return cell;
}

// A page of cards: a scroll view whose content is a grid; the template is its first child.
struct ListParts {
    GameObject* page;
    ScrollRect* scroll;
    GridLayoutGroup* grid;
};
ListParts CardList(const std::string& name, Transform* body) {
    GameObject* page = CreateUiObject(name, body);
    Anchored(page, {0, 0}, {1, 1});
    GameObject* viewObject = CreateUiObject("Scroll", page->transform());
    Anchored(viewObject, {0, 0}, {1, 1});
    // An invisible image gives drags something to land on, as the card surfaces take no touches.
    viewObject->AddComponent<Image>()->color = Color::clear();
    auto* scroll = viewObject->AddComponent<ScrollRect>();
    GameObject* viewport = CreateUiObject("Viewport", viewObject->transform());
    Anchored(viewport, {0, 0}, {1, 1});
    // Cards scrolled out of the viewport are clipped here instead of running over the rest of the
    // page.
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", viewport->transform());
    auto* grid = content->AddComponent<GridLayoutGroup>();
    // The cell size is left open here; BuildShopPage hands ShopUIWrap the figures for each list's
    // grid.
    grid->padding = Padding{kSpace3, kSpace3, kSpace2, kSpace6};
    content->AddComponent<ContentSizeFitter>();
    scroll->viewport = RectOf(viewport);
    scroll->content = RectOf(content);
    return {page, scroll, grid};
}

// The sliders of the page: a rounded track, a fill in `accent` and a round handle.
Slider* ThemedSlider(const std::string& name, Transform* parent, Color accent, float min, float max) {
    Slider* slider = controls::MakeSlider(name, parent, {600, 56});
    GameObject* o = slider->gameObject();
    auto restyle = [](Transform* part, Color color, float radius) {
        // The parts are found by name. One that is missing is skipped, and the slider keeps its
        // plain look there.
        if (!part) return;
        if (auto* image = part->gameObject()->GetComponent<Image>()) {
            image->color = color;
            Round(image, radius);
        }
    };
    restyle(o->transform()->Find("Background"), kSurfaceHigh, 14);
    restyle(o->transform()->Find("Fill Area/Fill"), accent, 14);
    if (Transform* handle = o->transform()->Find("Handle Slide Area/Handle")) {
        auto* image = handle->gameObject()->GetComponent<Image>();
        image->sprite = shapes::Disc();
        image->color = Color::white();
    }
    // The range is set before the caller adds its listener, so this set-up does not reach a
    // controller that is still being wired.
    slider->SetMinValue(min);
    slider->SetMaxValue(max);
    slider->SetWholeNumbers(true);
    return slider;
}

// Shows a slider's whole value, however it was set.
class SliderValueText : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> text;
    // Below the 0 at which the rows' range starts, so the first Update writes the text even for a
    // value of 0.
    int shown = -1;
    void Update() override {
        // Polling also catches values set without a notification; comparing first avoids rewriting
        // an unchanged text on every frame.
        if (!slider || !text) return;
        int value = static_cast<int>(slider->value());
        if (value == shown) return;
        shown = value;
        text->SetText(std::to_string(value));
    }
};

// A labelled slider row with the value shown at its end.
Slider* SliderRow(const std::string& name, Transform* parent, const std::string& label, Color accent,
                  ShopColorSection* section) {
    GameObject* row = CreateUiObject(name, parent);
    row->AddComponent<LayoutElement>()->preferredHeightValue = 84;
    Text* text = controls::ThemedText("Label", row->transform(), label, TextRole::Body, kText);
    // The label has the left 36 percent. The slider runs from there to 110 before the end and the
    // value fills the last 96, which leaves 14 between them.
    Anchored(text, {0, 0}, {0.36f, 1});
    Slider* slider = ThemedSlider("Slider", row->transform(), accent, 0, 100);
    Anchored(slider, {0.36f, 0.5f}, {1, 0.5f}, {0, -28}, {-110, 28});
    Text* value =
        controls::ThemedText("Value", row->transform(), "", TextRole::Body, kTextMuted, TextAnchor::MiddleRight);
    Anchored(value, {1, 0}, {1, 1}, {-96, 0}, {0, 0});
    auto* shown = row->AddComponent<SliderValueText>();
    shown->slider = slider;
    shown->text = value;
    // The new value is dropped: the rows share this one handler, the trail length's row too, so
    // the section has to read its sliders itself.
    slider->onValueChanged.AddListener([ref = Ref<ShopColorSection>(section)](float) {
        if (ref) ref->OnGlowPowerSliderChange();
    });
    return slider;
}

GameObject* SectionTitle(Transform* parent, const std::string& text) {
    Text* title = controls::ThemedText("Title", parent, text, TextRole::Caption, kTextFaint);
    title->fontStyle = FontStyle::Bold;
    title->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 56;
    return title->gameObject();
}

// A colour swatch the player taps to pick that colour, with a quick-colours button beside it.
Image* SwatchButton(Transform* parent, const std::string& label, ShopColorSection* section, ShopHelper* helper,
                    std::function<void()> pick, int swatchWindowNumber) {
    // The card and the small button inside it are separate buttons: a tap on the card runs pick, a
    // tap on the palette icon opens the swatch window for the given number. The round swatch is
    // returned so that the section can paint it.
    Image* card = controls::Surface(label, parent, {400, 120}, kSurfaceRaised, kRadius);
    auto* button = card->gameObject()->AddComponent<Button>();
    button->targetGraphic = card;
    OnClick(button, section, pick);
    // A radius of half the 84 makes the square a circle.
    Image* swatch = controls::Surface("Swatch", card->transform(), {84, 84}, Color::white(), 42);
    swatch->raycastTarget = false;
    RectTransform* s = RectOf(swatch);
    s->SetAnchors({0, 0.5f}, {0, 0.5f});
    s->SetAnchoredPosition({kSpace3 + 42, 0});
    Image* ring = Picture("Ring", swatch->transform(), shapes::Disc(), Color(1, 1, 1, 0.18f));
    Anchored(ring, {0, 0}, {1, 1}, {-6, -6}, {6, 6});
    ring->transform()->SetAsFirstSibling();
    Text* text = controls::ThemedText("Label", card->transform(), label, TextRole::Body, kText);
    text->fontStyle = FontStyle::Bold;
    Anchored(text, {0, 0}, {1, 1}, {kSpace3 + 84 + kSpace3, 0}, {-96, 0});
    Button* quick = controls::IconButton("Quick", card->transform(), kPalette, 80, controls::ButtonKind::Ghost);
    RectTransform* q = RectOf(quick);
    q->SetAnchors({1, 0.5f}, {1, 0.5f});
    // Half the button's 80 plus kSpace2 keeps its right edge kSpace2 inside the card; the label
    // stops 96 short of the edge to leave it room.
    q->SetAnchoredPosition({-kSpace2 - 40, 0});
    // The helper can be captured as a plain pointer because OnClick tests a Ref to the same object
    // before it runs the action.
    OnClick(quick, helper, [helper, swatchWindowNumber] { helper->OpenColorSelectWindow(swatchWindowNumber); });
    return swatch;
}

GameObject* TwoColumns(Transform* parent, const std::string& name) {
    GameObject* row = CreateUiObject(name, parent);
    row->AddComponent<LayoutElement>()->preferredHeightValue = 120;
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = kSpace3;
    return row;
}

ShopColorSection* ColorsPage(Transform* body, ShopHelper* helper, GameObject*& page) {
    page = CreateUiObject("Colours", body);
    Anchored(page, {0, 0}, {1, 1});
    ScrollRect* scroll = controls::MakeScrollView("Scroll", page->transform(), {});
    Anchored(scroll, {0, 0}, {1, 1});
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace6, kSpace6, kSpace2, kSpace6};
    column->spacing = kSpace2;
    // Made before the swatches and sliders, whose listeners hold on to it.
    auto* section = page->AddComponent<ShopColorSection>();
    section->shop = helper;

    SectionTitle(content, L("Shop.Colors.Sabers"));
    GameObject* sabers = TwoColumns(content, "SaberColours");
    // Two codes run side by side here: -1 and 1 tell the section's handler left from right, while
    // 0 to 3 are the helper's swatch window numbers, sabers first and then arrows.
    section->leftSaberColorImg = SwatchButton(
        sabers->transform(), L("Shop.Hand.Left"), section, helper, [section] { section->OnSaberColorBtnClick(-1); }, 0);
    section->rightSaberColorImg = SwatchButton(
        sabers->transform(), L("Shop.Hand.Right"), section, helper, [section] { section->OnSaberColorBtnClick(1); }, 1);
    SectionTitle(content, L("Shop.Colors.Cubes"));
    GameObject* cubes = TwoColumns(content, "CubeColours");
    section->leftCubeColorImg = SwatchButton(
        cubes->transform(), L("Shop.Hand.Left"), section, helper, [section] { section->OnCubeColorBtnClick(-1); }, 2);
    section->rightCubeColorImg = SwatchButton(
        cubes->transform(), L("Shop.Hand.Right"), section, helper, [section] { section->OnCubeColorBtnClick(1); }, 3);
    SectionTitle(content, L("Shop.Colors.Glow"));
    section->glowSaberLeftSlider =
        SliderRow("GlowSaberLeft", content, L("Shop.Colors.GlowSaberLeft"), kLeftSaber, section);
    section->glowSaberRightSlider =
        SliderRow("GlowSaberRight", content, L("Shop.Colors.GlowSaberRight"), kRightSaber, section);
    section->glowCubeLeftSlider =
        SliderRow("GlowCubeLeft", content, L("Shop.Colors.GlowCubeLeft"), kLeftSaber, section);
    section->glowCubeRightSlider =
        SliderRow("GlowCubeRight", content, L("Shop.Colors.GlowCubeRight"), kRightSaber, section);
    SectionTitle(content, L("Shop.Colors.Trail"));
    section->trailLengthSlider = SliderRow("TrailLength", content, L("Shop.Colors.TrailLength"), kAccent, section);
    return section;
}

// Shared by the picker's presets and the swatch window. Both lay the list out in six columns, so
// twelve colours make two rows; a third row of 64 would not fit the 144-high strip in the picker.
// The list is static, so the returned reference stays valid.
const std::vector<Color>& Presets() {
    static const std::vector<Color> colors{Hex(0xFF3D6E), Hex(0xFF8A2F), Hex(0xFFC53D), Hex(0x41E08A),
                                           Hex(0x3DE0FF), Hex(0x3DA5FF), Hex(0x9B5CFF), Hex(0xFF3DD8),
                                           Hex(0xFFFFFF), Hex(0x00E6FF), Hex(0xFF8000), Hex(0xB0FF3D)};
    return colors;
}

InputField* ChannelField(Transform* parent) {
    controls::Style style;
    style.fontSize = kBodySize;
    style.text = kText;
    style.background = kSurfaceHigh;
    style.placeholder = kTextFaint;
    InputField* field = controls::MakeInputField("Field", parent, "0", {130, 72}, style);
    if (auto* image = field->gameObject()->GetComponent<Image>()) Round(image, kRadiusSmall);
    // Room for 255. The limit is on length, not on value, so 999 can be typed as well.
    field->characterLimit = 3;
    if (field->textComponent) field->textComponent->alignment = TextAnchor::MiddleCenter;
    return field;
}

ColorPickerUI* PickerWindow(Transform* root) {
    controls::WindowParts window =
        controls::Window("ColorPicker", root, L("Shop.Picker.Title"), {900, 1000}, kColorize);
    auto* picker = window.root->AddComponent<ColorPickerUI>();
    // The window's root serves as the picker's overlay; it is the object switched off at the end
    // of this function.
    picker->overlay = window.root;
    Transform* body = window.body;
    Image* preview = controls::Surface("Preview", body, {}, Color::white(), kRadius);
    Anchored(preview, {0, 1}, {1, 1}, {0, -140}, {0, 0});
    picker->preview = preview;

    const char* names[3] = {"Red", "Green", "Blue"};
    const Color accents[3] = {Hex(0xFF4D5E), Hex(0x41E08A), Hex(0x3DA5FF)};
    Slider* sliders[3];
    InputField* fields[3];
    for (int i = 0; i < 3; ++i) {
        GameObject* row = CreateUiObject(names[i], body);
        // The rows start 166, 258 and 350 below the top, each 84 high with 8 between them. The
        // last ends at 434, clear of the presets, which begin at 462.
        float top = -166 - i * 92.0f;
        Anchored(row, {0, 1}, {1, 1}, {0, top - 84}, {0, top});
        // The label is the channel name's first letter, so R, G or B, and is not localised.
        Text* label = controls::ThemedText("Label", row->transform(), std::string(1, names[i][0]), TextRole::Heading,
                                           accents[i], TextAnchor::MiddleCenter);
        label->fontStyle = FontStyle::Bold;
        Anchored(label, {0, 0}, {0, 1}, {0, 0}, {60, 0});
        sliders[i] = ThemedSlider("Slider", row->transform(), accents[i], 0, 255);
        Anchored(sliders[i], {0, 0.5f}, {1, 0.5f}, {84, -28}, {-160, 28});
        fields[i] = ChannelField(row->transform());
        Anchored(fields[i], {1, 0.5f}, {1, 0.5f}, {-130, -36}, {0, 36});
        // Slider and field report without saying which channel changed, so the picker has to read
        // the controls itself.
        sliders[i]->onValueChanged.AddListener([ref = Ref<ColorPickerUI>(picker)](float) {
            if (ref) ref->OnSliderValueChange();
        });
        fields[i]->onValueChanged.AddListener([ref = Ref<ColorPickerUI>(picker)](const std::string&) {
            if (ref) ref->OnFieldValueChanged();
        });
    }
    // The order must match names and accents above, or a slider would change another channel than
    // its label says.
    picker->redSlider = sliders[0];
    picker->greenSlider = sliders[1];
    picker->blueSlider = sliders[2];
    picker->redField = fields[0];
    picker->greenField = fields[1];
    picker->blueField = fields[2];

    GameObject* presets = CreateUiObject("Presets", body);
    Anchored(presets, {0, 1}, {1, 1}, {0, -606}, {0, -462});
    auto* grid = presets->AddComponent<GridLayoutGroup>();
    grid->cellSize = {116, 64};
    grid->spacing = {kSpace2, kSpace2};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 6;
    grid->childAlignment = TextAnchor::UpperCenter;
    for (Color c : Presets()) {
        Image* swatch = controls::Surface("Preset", presets->transform(), {116, 64}, c, kRadiusSmall);
        auto* button = swatch->gameObject()->AddComponent<Button>();
        button->targetGraphic = swatch;
        // OnClick tests the picker alone, so the swatch needs a Ref of its own.
        Ref<Image> image(swatch);
        OnClick(button, picker, [picker, image] {
            if (image) picker->OnPresetBtnClick(image.get());
        });
    }
    Button* select = controls::ThemedButton("SelectBtn", body, L("Shop.Picker.Select"), controls::ButtonKind::Primary,
                                            icons::kCheck);
    Anchored(select, {0.5f, 0}, {0.5f, 0}, {-kButtonWidth / 2, 0}, {kButtonWidth / 2, kButtonHeight});
    OnClick(select, picker, [picker] { picker->OnSelectButtonClick(); });
    // Built complete and then hidden, so the page opens without it.
    window.root->SetActive(false);
    return picker;
}

// The swatch window: window → panel → (header, body) → body's first child holds the swatches,
// each with its mark as first child.
GameObject* SwatchWindow(Transform* root, ShopHelper* helper) {
    GameObject* window = CreateUiObject("ColorSelect", root);
    Anchored(window, {0, 0}, {1, 1});
    // Fills the whole page, so it dims what lies behind and keeps taps from reaching it.
    window->AddComponent<Image>()->color = kScrim;
    Image* panel = controls::Surface("Panel", window->transform(), {860, 560}, kSurface, kRadiusLarge);
    GameObject* header = CreateUiObject("Header", panel->transform());
    Anchored(header, {0, 1}, {1, 1}, {kSpace6, -kSpace6 - 90}, {-kSpace6, -kSpace6});
    Text* title = controls::ThemedText("Title", header->transform(), L("Shop.Swatches.Title"), TextRole::Title, kText);
    Anchored(title, {0, 0}, {1, 1}, {0, 0}, {-100, 0});
    Button* close = controls::IconButton("Close", header->transform(), icons::kClose, 88, controls::ButtonKind::Ghost);
    RectTransform* c = RectOf(close);
    c->SetAnchors({1, 0.5f}, {1, 0.5f});
    c->SetPivot({1, 0.5f});
    c->SetAnchoredPosition({0, 0});
    Ref<GameObject> windowRef(window);
    // Closing just hides the window. It does not go through the helper, whose
    // selectingColorForSaber stays as it was.
    close->onClick.AddListener([windowRef] {
        if (windowRef) windowRef->SetActive(false);
    });
    GameObject* body = CreateUiObject("Body", panel->transform());
    // The header ends 90 below the panel's padding and the body starts at 110, which leaves 20
    // between them.
    Anchored(body, {0, 0}, {1, 1}, {kSpace6, kSpace6}, {-kSpace6, -kSpace6 - 110});
    GameObject* swatches = CreateUiObject("Swatches", body->transform());
    Anchored(swatches, {0, 0}, {1, 1});
    auto* grid = swatches->AddComponent<GridLayoutGroup>();
    grid->cellSize = {112, 112};
    grid->spacing = {kSpace3, kSpace3};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 6;
    grid->childAlignment = TextAnchor::MiddleCenter;
    for (Color color : Presets()) {
        Image* swatch = controls::Surface("Swatch", swatches->transform(), {112, 112}, color, 56);
        // The ink is chosen against the swatch's own colour, so that the mark stands out on light
        // and dark swatches alike.
        Text* mark = controls::Icon("Mark", swatch->transform(), icons::kCheck, 64, controls::InkOn(color));
        RectOf(mark)->SetAnchoredPosition({0, 0});
        // Hidden at first: which swatch is current depends on the saber or arrows the window is
        // opened for.
        mark->gameObject()->SetActive(false);
        auto* button = swatch->gameObject()->AddComponent<Button>();
        button->targetGraphic = swatch;
        Ref<Image> image(swatch);
        OnClick(button, helper, [helper, image] {
            if (image) helper->SelectColorBtnClick(image.get());
        });
    }
    window->SetActive(false);
    return window;
}

GameObject* AuthLocker(Transform* parent, const ShopPageOptions& options) {
    GameObject* locker = CreateUiObject("AuthLocker", parent);
    Anchored(locker, {0, 0}, {1, 1});
    // Nearly opaque, and as an image it also takes taps, so the cards underneath cannot be used
    // while it is shown.
    locker->AddComponent<Image>()->color = Hex(0x0B0E1A, 0.9f);
    Image* panel = controls::Surface("Panel", locker->transform(), {820, 560}, kSurface, kRadiusLarge);
    auto* column = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace6, kSpace6, kSpace6, kSpace6};
    column->spacing = kSpace3;
    column->childAlignment = TextAnchor::MiddleCenter;
    // Otherwise the column would stretch its rows over the panel instead of keeping them together
    // in the middle at their preferred heights.
    column->childForceExpandHeight = false;
    Text* icon = controls::Icon("Icon", panel->transform(), icons::kLock, 110, kAccent);
    icon->alignment = TextAnchor::MiddleCenter;
    icon->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 120;
    Text* title = controls::ThemedText("Title", panel->transform(), L("Shop.Login.Title"), TextRole::Title, kText,
                                       TextAnchor::MiddleCenter);
    title->fontStyle = FontStyle::Bold;
    title->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 90;
    Text* text = controls::ThemedText("Text", panel->transform(), L("Shop.Login.Text"), TextRole::Body, kTextMuted,
                                      TextAnchor::MiddleCenter);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 110;
    // Without a sign-in callback the button would have nothing to do, so it is left out and the
    // panel shows just its texts.
    if (options.openSignIn) {
        Button* login = controls::ThemedButton("LogIn", panel->transform(), L("Shop.Login.Button"),
                                               controls::ButtonKind::Primary, icons::kPerson);
        // A copy, because the options come in by reference and may be gone when the player taps.
        auto open = options.openSignIn;
        login->onClick.AddListener([open] { open(); });
    }
    return locker;
}

GameObject* Header(Transform* page, ShopHelper* helper) {
    GameObject* header = CreateUiObject("Header", page);
    Anchored(header, {0, 1}, {1, 1}, {0, -kHeaderHeight}, {0, 0});
    Text* icon = controls::Icon("Icon", header->transform(), icons::kShoppingCart, 72, kAccent);
    RectTransform* i = RectOf(icon);
    i->SetAnchors({0, 0.5f}, {0, 0.5f});
    i->SetAnchoredPosition({kSpace6 + 36, 0});
    Text* title = controls::ThemedText("Title", header->transform(), L("Shop.Title"), TextRole::Title, kText);
    title->fontStyle = FontStyle::Bold;
    // Stops 400 short of the right edge to leave room for the 300-wide chip and its margin.
    Anchored(title, {0, 0}, {1, 1}, {kSpace6 + 72 + kSpace3, 0}, {-400, 0});
    // The balance, right-aligned in a gold-rimmed chip.
    Image* chip = controls::Surface("Coins", header->transform(), {300, 92}, kSurfaceRaised, 46);
    RectTransform* c = RectOf(chip);
    c->SetAnchors({1, 0.5f}, {1, 0.5f});
    c->SetPivot({1, 0.5f});
    c->SetAnchoredPosition({-kSpace6, 0});
    Image* rim = Picture("Rim", chip->transform(), Art::RoundedOutline(), Color(1, 0.77f, 0.24f, 0.45f));
    rim->type = Image::Type::Sliced;
    // The same scaling as on the hand buttons, here to a radius of 46, half the chip's height of
    // 92.
    rim->pixelsPerUnitMultiplier = static_cast<float>(shapes::kRoundedRadius) / 46;
    Anchored(rim, {0, 0}, {1, 1});
    Text* coin = controls::Icon("Coin", chip->transform(), kCoin, 60, kWarning);
    RectTransform* k = RectOf(coin);
    k->SetAnchors({0, 0.5f}, {0, 0.5f});
    k->SetAnchoredPosition({kSpace3 + 30, 0});
    // The dash shows until the helper writes a balance.
    Text* amount =
        controls::ThemedText("Amount", chip->transform(), "-", TextRole::Heading, kText, TextAnchor::MiddleRight);
    amount->fontStyle = FontStyle::Bold;
    Anchored(amount, {0, 0}, {1, 1}, {kSpace3 + 60 + kSpace2, 0}, {-kSpace4, 0});
    // Set only when the page is built with a header; otherwise both stay empty in the helper.
    helper->coinsText = amount;
    helper->coinsChip = chip->gameObject();
    return header;
}

}  // namespace

ShopPage BuildShopPage(Transform* parent, const SODB& sodb, const ShopPageOptions& options) {
    ShopPage page;
    GameObject* root = CreateUiObject("ShopPage", parent);
    Anchored(root, {0, 0}, {1, 1});
    root->AddComponent<Image>()->color = kBackground;
    page.root = root;
    auto* helper = root->AddComponent<ShopHelper>();
    // Kept by address, so the database must outlive the page. It has to be set before the first
    // refresh below, or the helper would use the game's own.
    helper->sodb = &sodb;
    page.helper = helper;

    if (options.header) Header(root->transform(), helper);
    GameObject* frame = CreateUiObject("Frame", root->transform());
    Anchored(frame, {0, 0}, {1, 1}, {0, 0}, {0, options.header ? -kHeaderHeight : 0});

    // The sidebar of tabs.
    GameObject* sidebarObject = CreateUiObject("Sidebar", frame->transform());
    RectOf(sidebarObject)->SetPivot({0, 0});
    auto* tabs = sidebarObject->AddComponent<GridLayoutGroup>();
    tabs->padding = Padding{kSpace6, kSpace4, kSpace2, kSpace2};
    tabs->spacing = {kSpace2, kSpace2};
    tabs->cellSize = {236, kTabHeight};
    tabs->childAlignment = TextAnchor::UpperLeft;
    auto* sidebar = sidebarObject->AddComponent<UI::Menu::Sidebar::SidebarScaler>();
    sidebar->group = tabs;
    // ShopUIWrap gets the same width as landscapeLeft below. The height is one row of tabs plus
    // twice kSpace2.
    sidebar->width = 400;
    sidebar->height = kTabHeight + kSpace2 * 2;
    sidebar->rect = RectOf(sidebarObject);
    auto* toggles = sidebarObject->AddComponent<ToggleGroup>();

    GameObject* body = CreateUiObject("Body", frame->transform());
    Anchored(body, {0, 0}, {1, 1});

    ListParts sabers = CardList("Sabers", body->transform());
    ListParts trails = CardList("Trails", body->transform());
    ListParts locations = CardList("Locations", body->transform());
    GameObject* colorsPage = nullptr;
    ShopColorSection* colors = ColorsPage(body->transform(), helper, colorsPage);
    // The helper takes the first child of a content as the card template, so the templates go in
    // before a refresh can add cards.
    SaberTemplate(sabers.scroll->content.get());
    TailTemplate(trails.scroll->content.get());
    LocationTemplate(locations.scroll->content.get());
    helper->saberContent = sabers.scroll->content.get();
    helper->effectsContent = trails.scroll->content.get();
    helper->locationsContent = locations.scroll->content.get();
    // A tab passes its index to ChangeView, so the order here has to match the order of the tabs
    // in specs.
    helper->views = {sabers.page, trails.page, locations.page, colorsPage};
    helper->colorSection = colors;
    page.colors = colors;

    struct TabSpec {
        const char* key;
        char32_t icon;
    };
    const TabSpec specs[4] = {{"Shop.Tab.Sabers", icons::kFlash},
                              {"Shop.Tab.Trails", kGesture},
                              {"Shop.Tab.Locations", kLandscape},
                              {"Shop.Tab.Colours", kPalette}};
    for (int i = 0; i < 4; ++i) {
        Toggle* tab = controls::Tab(std::string("Tab") + std::to_string(i), sidebarObject->transform(), L(specs[i].key),
                                    specs[i].icon);
        // Set silently, before the group and the listener are attached, so building the tabs does
        // not call ChangeView. The first page is opened by the call near the end.
        tab->SetIsOnWithoutNotify(i == 0);
        tab->SetGroup(toggles);
        tab->onValueChanged.AddListener([ref = Ref<ShopHelper>(helper), i](bool on) {
            // Switching tabs also tells the old tab that it is off; reacting just to the one
            // switched on changes the view once.
            if (on && ref) ref->ChangeView(i);
        });
    }

    // Added to the body after the four pages, so it lies over them. The sidebar and the header are
    // outside the body and are not part of what it fills.
    GameObject* locker = AuthLocker(body->transform(), options);
    helper->authLocker = locker;

    auto* wrap = root->AddComponent<ShopUIWrap>();
    wrap->sidebar = sidebar;
    wrap->body = RectOf(body);
    wrap->sabersScrollRect = sabers.scroll;
    wrap->effectsScrollRect = trails.scroll;
    wrap->mapsScrollRect = locations.scroll;
    wrap->sabersLayoutGroup = sabers.grid;
    wrap->effectsLayoutGroup = trails.grid;
    wrap->mapsLayoutGroup = locations.grid;
    wrap->landscapeLeft = sidebar->width;
    wrap->sabersGrid = {2, 1, {500, 720}, {430, 860}};
    wrap->effectsGrid = {2, 1, {500, 640}, {460, 860}};
    wrap->mapsGrid = {2, 1, {500, 650}, {560, 860}};
    page.layout = wrap;

    // The two windows are children of the root and are added last, so they lie above the header,
    // the tabs and the locker.
    page.picker = PickerWindow(root->transform());
    colors->colorPicker = page.picker;
    helper->colorselect = SwatchWindow(root->transform(), helper);

    // From here on the helper and the section are used, so the fields set above must be complete.
    // The first page is chosen before OnShopBtnClick runs, and the section's Refresh comes last,
    // when its sliders, swatches and picker are in place.
    helper->ChangeView(0);
    helper->OnShopBtnClick();
    colors->Refresh();
    return page;
}

}  // namespace InGame::Shop
