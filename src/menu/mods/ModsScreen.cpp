/*
 * Builds the modifiers window in code and hands back its ModsUI, with the window hidden. Each
 * modifier in the database becomes a card whose click goes to its ModUIItem, and cards that
 * exclude each other are linked once all of them exist. Beside the cards stand two bonus texts and
 * a scrolling hint list holding one template row. A layout component on the window's root
 * rearranges these parts when the orientation changes.
 */
#include "menu/mods/ModsScreen.h"

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "kit/Grids.h"
#include "kit/Wrappers.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

namespace InGame::Menu::Mods {

namespace {

// Places an object by fractions of its parent, then insets it. The offsets are measured from the
// anchors, so the anchors are set first. Positive minimum and negative maximum offsets pull the
// edges inwards; with the defaults the object fills its anchor box exactly.
RectTransform* Anchored(GameObject* o, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}

// Moves the window's three parts between a column (portrait) and two columns (landscape).
class ModsScreenLayout : public UI::Menu::Wrappers::BasicWrapper {
public:
    // Filled in by BuildModsScreen after the component is added. Each one is tested before use, so
    // a layout call with some of them still empty is harmless.
    Ref<RectTransform> panel, cards, bonus, hints;
    Ref<UI::Menu::SmartGridLayout> grid;

    void OnResolutionChange(bool isVertical) override {
        if (panel) {
            float margin = isVertical ? kSpace4 : kSpace6;
            Anchored(panel->gameObject(), {0, 0}, {1, 1}, {margin, margin}, {-margin, -margin});
        }
        if (isVertical) {
            // Portrait stacks the parts: cards fill the top half, the bonus strip takes 0.435 to
            // 0.485 and the hints lie below 0.42, with a gap of 0.015 on either side of the strip.
            Place(cards, {0, 0.5f, 1, 1});
            Place(bonus, {0, 0.435f, 1, 0.485f});
            Place(hints, {0, 0, 1, 0.42f});
        } else {
            // Landscape puts the cards above the bonus strip in the left 56 percent and gives the
            // hints the full height from 0.59, leaving a 0.03 gap between the columns.
            Place(cards, {0, 0.14f, 0.56f, 1});
            Place(bonus, {0, 0, 0.56f, 0.11f});
            Place(hints, {0.59f, 0, 1, 1});
        }
        // Four rows of cards fill the section in either orientation.
        if (grid) grid->minCellSize = isVertical ? Vector2(420, 190) : Vector2(420, 150);
    }

private:
    // The vector holds left, bottom, right and top as fractions. The offsets fall back to zero, so
    // switching orientation leaves no remains of the earlier placement.
    static void Place(const Ref<RectTransform>& r, Vector4 a) {
        if (r) Anchored(r->gameObject(), {a.x, a.y}, {a.z, a.w});
    }
};

ModUIItem* ModCard(Transform* parent, ModsUI* ui, const ModSO& mod) {
    GameObject* cell = CreateUiObject(mod.shortname, parent);
    // The grid spreads all its room over the cells, so the gap between cards is inside them.
    Image* card = controls::Surface("Card", cell->transform(), {}, kSurfaceRaised, kRadius);
    Anchored(card->gameObject(), {0, 0}, {1, 1}, {kSpace1, kSpace1}, {-kSpace1, -kSpace1});
    // The item sits on the cell while the button sits on the card inside it, so the gap around a
    // card does not belong to the button.
    auto* item = cell->AddComponent<ModUIItem>();
    item->ui = ui;
    item->mod = mod;

    // The selected look: the modifier's colour washes the card and a check sits in its corner.
    GameObject* check = CreateUiObject("Checkmark", card->transform());
    Anchored(check, {0, 0}, {1, 1});
    Image* wash =
        controls::Surface("Wash", check->transform(), {},
                          Color(mod.modPillowColor.r, mod.modPillowColor.g, mod.modPillowColor.b, 0.16f), kRadius);
    Anchored(wash->gameObject(), {0, 0}, {1, 1});
    // The wash covers the whole card, so it must let pointer hits through to the card's button.
    wash->raycastTarget = false;
    // A corner radius of 22 on a 44 square makes the badge a circle.
    Image* badge = controls::Surface("Badge", check->transform(), {44, 44}, mod.modPillowColor, 22);
    badge->raycastTarget = false;
    RectTransform* b = RectOf(badge);
    b->SetAnchors({1, 1}, {1, 1});
    b->SetAnchoredPosition({-kSpace4, -kSpace4});
    Text* tick = controls::Icon("Icon", badge->transform(), icons::kCheck, 34, controls::InkOn(mod.modPillowColor));
    RectOf(tick)->StretchToParent();
    item->checkmark = check;

    constexpr float kDisc = 96;
    auto* disc = CreateUiObject("Icon", card->transform())->AddComponent<Image>();
    disc->sprite = shapes::Disc();
    disc->raycastTarget = false;
    RectTransform* d = RectOf(disc);
    d->SetAnchors({0, 0.5f}, {0, 0.5f});
    d->SetSizeDelta({kDisc, kDisc});
    // The anchor is the card's left middle. Moving the centre by half of the 96 disc, 48, beyond
    // the padding leaves exactly the padding to the left of it.
    d->SetAnchoredPosition({kSpace4 + kDisc / 2, 0});
    item->iconImage = disc;
    Text* shortName = controls::ThemedText("ShortName", disc->transform(), mod.shortname, TextRole::Body,
                                           controls::InkOn(mod.modPillowColor), TextAnchor::MiddleCenter);
    shortName->fontStyle = FontStyle::Bold;
    RectOf(shortName)->StretchToParent();
    item->modNameText = shortName;

    // Both text lines start after the padding, the disc and one more gap, so a change to kDisc
    // moves them along.
    float textLeft = kSpace4 + kDisc + kSpace3;
    Text* label = controls::ThemedText("Label", card->transform(), "", TextRole::Body, kText);
    label->fontStyle = FontStyle::Bold;
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->alignment = TextAnchor::LowerLeft;
    // The label takes the upper half and is aligned to its bottom, the sublabel takes the lower
    // half and is aligned to its top, so the two lines meet at the card's middle.
    Anchored(label->gameObject(), {0, 0.5f}, {1, 1}, {textLeft, 2}, {-kSpace6 - kSpace3, 0});
    item->labelText = label;
    Text* sub = controls::ThemedText("SubLabel", card->transform(), "", TextRole::Caption, kTextMuted);
    sub->alignment = TextAnchor::UpperLeft;
    Anchored(sub->gameObject(), {0, 0}, {1, 0.5f}, {textLeft, 0}, {-kSpace4, -6});
    item->subLabelText = sub;

    Text* lock = controls::Icon("Lock", card->transform(), icons::kLock, 40, kTextFaint);
    RectTransform* l = RectOf(lock);
    l->SetAnchors({1, 0}, {1, 0});
    l->SetAnchoredPosition({-kSpace4 - 10, kSpace4 + 10});
    item->lockMark = lock->gameObject();

    auto* button = card->gameObject()->AddComponent<Button>();
    button->targetGraphic = card;
    button->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    button->colors.disabledColor = Color(0.6f, 0.6f, 0.65f, 0.5f);
    // The listener keeps a checked reference, so a click that arrives after the item is gone does
    // nothing.
    button->onClick.AddListener([item = Ref<ModUIItem>(item)] {
        if (item) item->OnClick();
    });
    item->button = button;
    // The labels were created empty and the item reads its own fields, so this comes after the
    // modifier, the window and all the widgets are assigned.
    item->RefreshUI();
    return item;
}

// Builds the one row that carries a ModHintItem with its pill, name and description connected.
// BuildModsScreen keeps no pointer to it; the row can be reached as a child of hintsContent.
GameObject* HintTemplate(Transform* content) {
    Image* row = controls::Surface("hintTemplate", content, {900, 160}, kSurfaceRaised, kRadius);
    row->raycastTarget = false;
    GameObject* o = row->gameObject();
    auto* column = o->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace4, kSpace4, kSpace3, kSpace3};
    column->spacing = kSpace2;
    // Keeps spare height from being shared out among the header and the description.
    column->childForceExpandHeight = false;
    auto* hint = o->AddComponent<ModHintItem>();

    GameObject* header = CreateUiObject("Header", o->transform());
    auto* line = header->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace2;
    line->childAlignment = TextAnchor::MiddleLeft;
    line->childForceExpandWidth = false;
    line->childForceExpandHeight = false;
    header->AddComponent<LayoutElement>()->preferredHeightValue = kPillHeight;
    GameObject* pill = controls::Pill("Pill", header->transform(), "", kAccent);
    hint->pillowImage = pill->GetComponent<Image>();
    // Relies on the pill having its text as the first child; a change to that order in the control
    // would break this lookup.
    hint->pillowText = pill->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    Text* name = controls::ThemedText("Name", header->transform(), "", TextRole::Body, kText);
    name->fontStyle = FontStyle::Bold;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    hint->nameText = name;

    Text* description = controls::ThemedText("Description", o->transform(), "", TextRole::Caption, kTextMuted);
    description->alignment = TextAnchor::UpperLeft;
    // The description may run over several lines, whereas the name above stays on one line and may
    // pass its box.
    description->horizontalOverflow = HorizontalWrapMode::Wrap;
    description->lineSpacing = 1.1f;
    hint->descriptionText = description;
    return o;
}

// Returns the text rather than the chip, because the text is what changes later. The 44 icon is
// centred 22 past the padding, and the text begins one gap after the icon's right edge.
Text* BonusChip(const char* name, Transform* parent, char32_t icon, Color iconColor) {
    Image* chip = controls::Surface(name, parent, {400, 80}, kSurfaceRaised, kRadius);
    Text* mark = controls::Icon("Icon", chip->transform(), icon, 44, iconColor);
    RectTransform* m = RectOf(mark);
    m->SetAnchors({0, 0.5f}, {0, 0.5f});
    m->SetAnchoredPosition({kSpace4 + 22, 0});
    Text* text = controls::ThemedText("Text", chip->transform(), "", TextRole::Body, kText);
    Anchored(text->gameObject(), {0, 0}, {1, 1}, {kSpace4 + 44 + kSpace2, 0}, {-kSpace3, 0});
    return text;
}

}  // namespace

// The order of the arguments does not matter, and a modifier never excludes itself. No modifier
// occurs in two pairs, which is why a card needs room for only one incompatible item.
bool AreIncompatible(ModEnum a, ModEnum b) {
    auto pair = [&](ModEnum x, ModEnum y) { return (a == x && b == y) || (a == y && b == x); };
    return pair(ModEnum::Easy, ModEnum::Hard) || pair(ModEnum::DoubleTime, ModEnum::NightCore) ||
           pair(ModEnum::NoFail, ModEnum::OneTry);
}

ModsUI* BuildModsScreen(Transform* canvas, const SODB& sodb) {
    controls::WindowParts window =
        controls::Window("ModsScreen", canvas, Localization::Get("Mods.Title"), {1000, 1000}, icons::kTune);
    auto* ui = window.root->AddComponent<ModsUI>();
    // Only the address is kept, so the database must outlive the window.
    ui->sodb = &sodb;
    ui->locker = window.root;

    Button* close = controls::IconButton("Close", window.title->transform()->parent(), icons::kClose, 88,
                                         controls::ButtonKind::Ghost);
    RectTransform* c = RectOf(close);
    c->SetAnchors({1, 0.5f}, {1, 0.5f});
    // With the pivot on the right edge as well, position zero sets the button flush with the
    // header's right side.
    c->SetPivot({1, 0.5f});
    c->SetAnchoredPosition({0, 0});
    close->onClick.AddListener([ref = Ref<ModsUI>(ui)] {
        if (ref) ref->Close();
    });

    Transform* body = window.body;
    GameObject* cards = CreateUiObject("Cards", body);
    auto* grid = cards->AddComponent<UI::Menu::SmartGridLayout>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    for (const ModSO& mod : sodb.mods) ui->modsButtons.push_back(ModCard(cards->transform(), ui, mod));
    // Runs after all cards exist, because a card may exclude one created later. Every ordered pair
    // is visited, so the link is made both ways: Easy points to Hard and Hard points to Easy.
    for (auto& item : ui->modsButtons)
        for (auto& other : ui->modsButtons)
            if (item != other && AreIncompatible(item->mod.modEnum, other->mod.modEnum))
                item->incompatibleModItem = other;

    GameObject* bonus = CreateUiObject("Bonus", body);
    auto* row = bonus->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace2;
    row->padding = Padding{kSpace1, kSpace1, 0, 0};
    ui->scoreBonusText = BonusChip("ScoreBonus", bonus->transform(), icons::kStar, kWarning);
    ui->rpBonusText = BonusChip("RpBonus", bonus->transform(), icons::kLeaderboard, kAccent);
    // The neutral factors stand here until something else sets the texts.
    ui->scoreBonusText->SetText("Score: <b>x1.0</b>");
    ui->rpBonusText->SetText("RP: <b>x1.0</b>");

    ScrollRect* hints = controls::MakeScrollView("Hints", body, {});
    RectTransform* content = controls::ContentOf(hints);
    // Relies on the scroll view's content already having a vertical layout; only its spacing and
    // padding are changed here.
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace2;
    column->padding = Padding{kSpace1, kSpace1, 0, kSpace2};
    HintTemplate(content);
    ui->hintsContent = content;

    auto* layout = window.root->AddComponent<ModsScreenLayout>();
    layout->panel = RectOf(window.panel);
    layout->cards = RectOf(cards);
    layout->bonus = RectOf(bonus);
    layout->hints = RectOf(hints);
    layout->grid = grid;

    // Hidden last, once every part is built and connected, so the window starts closed.
    window.root->SetActive(false);
    return ui;
}

}  // namespace InGame::Menu::Mods
