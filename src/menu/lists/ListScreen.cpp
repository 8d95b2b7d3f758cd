/*
 * Builds the widget trees of the published-maps page and the own-music page and links them to the
 * list, pager and search components on the controller object. Taps on tabs, page buttons and
 * search switches go through listeners to those components, and the pager reports the shown view
 * back so that the tabs follow it. Listeners hold Refs and test them before each call. Objects are
 * created in drawing order, so later siblings such as the status card and the search options lie
 * above earlier ones. Both pages are returned inactive, for the caller to show.
 */
#include "menu/lists/ListScreen.h"

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ThemedControls.h"
#include "kit/Grids.h"
#include "menu/MenuScript_v2.h"
#include "menu/MenuStyle.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/PageController.h"
#include "menu/lists/SearchUI.h"
#include "menu/lists/TrackListUI.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using menu::style::Anchored;
using menu::style::Pinned;
using LikesSlider = InGame::UI::Menu::MapsData::LikesSlider;

namespace menu {

namespace {

constexpr float kCellHeight = 236;
// The cover is a square that leaves kSpace3 free above and below it inside the cell.
constexpr float kCover = kCellHeight - 2 * kSpace3;
constexpr float kHeaderHeight = 136;
constexpr float kPagerHeight = 112;

// The search options panel takes touches only while it is shown.
class ExtendPanel : public Component {
public:
    Ref<CanvasGroup> group;
    // The fade animation changes nothing but alpha, so the touch state is derived from it on each
    // update. The panel takes touches once alpha passes 0.5 and lets them through again when it
    // falls back to 0.5 or lower.
    void Update() override {
        if (!group) return;
        bool shown = group->alpha > 0.5f;
        group->blocksRaycasts = shown;
        group->interactable = shown;
    }
};

// The list pages' parts in portrait (a column) and landscape (a row of tabs beside the search).
class ListPageLayout : public OrientationLayout {
public:
    Ref<RectTransform> tabs, search, body;
    Ref<TrackListUI> list;
    // Places the three parts for the current shape. Offsets are measured from the anchors with y
    // pointing up, so distances down from the page's top edge are negative.
    void OnResolutionChange(bool isVertical) override {
        // Distance from the page's top edge to the first part below the header.
        const float top = kHeaderHeight + kSpace2;
        if (isVertical) {
            Place(tabs, {0, 1}, {1, 1}, {kSpace4, -(top + kTabHeight)}, {-kSpace4, -top});
            // The search is 96 high and starts kSpace3 below the tabs. The body's top offset below
            // repeats this whole sum plus another kSpace3, so a change of height or gap here has
            // to be made there too.
            Place(search, {0, 1}, {1, 1}, {kSpace4, -(top + kTabHeight + kSpace3 + 96)},
                  {-kSpace4, -(top + kTabHeight + kSpace3)});
            Place(body, {0, 0}, {1, 1}, {kSpace4, kPagerHeight + kSpace2},
                  {-kSpace4, -(top + kTabHeight + kSpace3 + 96 + kSpace3)});
        } else {
            // The tabs take the left half and the search the right half, with kSpace3 on either
            // side of the middle. The body moves up, as it has one strip above it instead of two.
            Place(tabs, {0, 1}, {0.5f, 1}, {kSpace6, -(top + kTabHeight)}, {-kSpace3, -top});
            // The search reaches 2 units beyond the tabs above and below, which makes it
            // kTabHeight + 4 high.
            Place(search, {0.5f, 1}, {1, 1}, {kSpace3, -(top + kTabHeight + 2)}, {-kSpace6, -(top - 2)});
            Place(body, {0, 0}, {1, 1}, {kSpace6, kPagerHeight + kSpace2}, {-kSpace6, -(top + kTabHeight + kSpace3)});
        }
        // The page drawn for the other shape counts its rows in the columns it has now.
        if (list && !first) list->Refresh();
        first = false;
    }
    // Stays true until the first placement, which therefore moves the parts without refreshing a
    // list that has not been drawn yet.
    bool first = true;

private:
    static void Place(const Ref<RectTransform>& r, Vector2 min, Vector2 max, Vector2 offMin, Vector2 offMax) {
        // A part that is not linked is skipped, so the layout can run with some of them missing.
        if (r) Anchored(r->gameObject(), min, max, offMin, offMax);
    }
};

Text* Caption(const std::string& name, Transform* parent, const std::string& text, Color color = kTextMuted) {
    Text* t = controls::ThemedText(name, parent, text, TextRole::Caption, color);
    // Overflow keeps the caption on one line whatever the width of its rectangle; a caller that
    // needs it cut has to add a mask.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// An icon followed by a number, as wide as both.
Text* Stat(const std::string& name, Transform* parent, char32_t icon, Color iconColor) {
    // The text returned is the number and not the row, so the caller can store it and write the
    // count straight into it.
    GameObject* o = CreateUiObject(name, parent);
    auto* row = o->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace1;
    row->childAlignment = TextAnchor::MiddleLeft;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childControlWidth = true;
    row->childControlHeight = true;
    // The row's width follows its preferred size, so a count that grows from 9 to 1000 pushes the
    // next one along instead of running into it.
    o->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Text* i = controls::Icon("Icon", o->transform(), icon, 30, iconColor);
    // Fixes the icon at 30 by 30, since the row controls its children's sizes and would otherwise
    // use the glyph's own.
    auto* e = i->gameObject()->AddComponent<LayoutElement>();
    e->preferredWidthValue = 30;
    e->preferredHeightValue = 30;
    Text* value = Caption("Value", o->transform(), "0", kText);
    value->fontStyle = FontStyle::Bold;
    return value;
}

// Returns the whole pill, because the presenter shows and hides it as one object.
GameObject* Badge(const std::string& name, Transform* parent, const std::string& label, Color color) {
    GameObject* pill = controls::Pill(name, parent, label, color, 40);
    return pill;
}

// A vertical scroll view whose content the list sizes itself: a grid of cards.
ScrollRect* ListView(const std::string& name, Transform* parent, RectTransform** contentOut) {
    GameObject* o = CreateUiObject(name, parent);
    RectOf(o)->StretchToParent();
    o->AddComponent<Image>()->color = Color::clear();
    auto* scroll = o->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* viewport = CreateUiObject("Viewport", o->transform());
    RectOf(viewport)->StretchToParent();
    // Cuts off the rows that have scrolled outside the viewport.
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", viewport->transform());
    RectTransform* c = RectOf(content);
    // The content spans the viewport's width and hangs from its top edge. With the pivot at the
    // top and a starting height of 0, added height extends downwards and the first row stays at
    // the top.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, 0});
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->spacing = {kSpace3, kSpace2};
    // The height is the constant that the row template is built with, and the column layout below
    // gets it too. The three have to agree, or the cards overlap or leave gaps.
    grid->cellSize = {800, kCellHeight};
    auto* columns = content->AddComponent<ColumnGridLayout>();
    columns->allowTwoColumns = true;
    columns->widthForDivide = 640;
    columns->fixHeight = true;
    columns->height = kCellHeight;
    scroll->viewport = RectOf(viewport);
    scroll->content = c;
    *contentOut = c;
    return scroll;
}

// The index counts from 0 and the label from 1: index 0 makes the object \"Page0\" with the text
// \"1\".
Button* PageButton(int index, Transform* parent, PageController* pages) {
    Image* face = controls::Surface("Page" + std::to_string(index), parent, {88, 88}, Color::clear(), 44);
    auto* e = face->gameObject()->AddComponent<LayoutElement>();
    // The bar's layout group sizes its children by these preferred values, so they repeat the 88
    // by 88 of the face.
    e->preferredWidthValue = 88;
    e->preferredHeightValue = 88;
    Text* label = controls::ThemedText("Text", face->transform(), std::to_string(index + 1), TextRole::Body, kText,
                                       TextAnchor::MiddleCenter);
    label->fontStyle = FontStyle::Bold;
    RectOf(label)->StretchToParent();
    auto* button = face->gameObject()->AddComponent<Button>();
    button->targetGraphic = face;
    button->transition = Selectable::Transition::None;
    GameObject* self = face->gameObject();
    button->onClick.AddListener([pages = Ref<PageController>(pages), self = Ref<GameObject>(self)] {
        // The pager is given the tapped button's object and not a page number, so what the button
        // stands for is worked out in the pager.
        if (pages && self) pages->OnPageBtnClicked(self.get());
    });
    return button;
}

Transform* PageBar(const std::string& name, Transform* parent, PageController* pages) {
    // The width is five buttons of 88, which is 440, plus the four gaps between them and kSpace3
    // at both ends. The 5 and the 88 have to match the loop below and PageButton. A corner radius
    // of half the height makes the ends round.
    Image* bar = controls::Surface(name, parent, {5 * 88 + 4 * kSpace2 + 2 * kSpace3, kPagerHeight - kSpace2}, kSurface,
                                   (kPagerHeight - kSpace2) / 2);
    // The bar's own face ignores touches; the buttons on it still take theirs.
    bar->raycastTarget = false;
    Pinned(bar, {0.5f, 0}, {0, kSpace2});
    GameObject* row = CreateUiObject("Buttons", bar->transform());
    RectOf(row)->StretchToParent();
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = kSpace2;
    layout->childAlignment = TextAnchor::MiddleCenter;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    for (int i = 0; i < 5; ++i) PageButton(i, row->transform(), pages);
    // Returns the inner row, so the children the pager finds there are exactly the five buttons in
    // index order, without the bar's face.
    return row->transform();
}

// The status line of a list: a light notice card in the list's middle, shown while it has text.
class StatusCard : public Component {
public:
    Ref<Text> text;
    Ref<GameObject> card;
    // Runs after the frame's updates, so a text set during them shows or hides its card in the
    // same frame. Writers need only change the text; an empty one hides the card.
    void LateUpdate() override {
        if (text && card) card->SetActive(!text->text().empty());
    }
};

// Returns the text alone, since writing to it is all it takes to control the card.
Text* StatusLine(const std::string& name, Transform* parent) {
    GameObject* holder = CreateUiObject(name, parent);
    RectOf(holder)->StretchToParent();
    Image* card = controls::Surface("Card", holder->transform(), {880, 200}, kText, kRadius);
    // The card lies over the list, so it lets touches through and the rows beneath can still be
    // scrolled and tapped.
    card->raycastTarget = false;
    Pinned(card, {0.5f, 0.62f});
    auto* fit = card->gameObject()->AddComponent<VerticalLayoutGroup>();
    fit->padding = Padding{kSpace6, kSpace6, kSpace4, kSpace4};
    fit->childAlignment = TextAnchor::MiddleCenter;
    // The card stays 880 wide while its height follows the text and the padding, so the 200 given
    // above is just a starting value.
    auto* fitter = card->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Text* t =
        controls::ThemedText("Text", card->transform(), "", TextRole::Body, kBackground, TextAnchor::MiddleCenter);
    t->lineSpacing = 1.15f;
    // The component sits on the holder and not on the card it switches. On the card it would stop
    // updating once it had hidden itself, and the card could not come back.
    auto* status = holder->AddComponent<StatusCard>();
    status->text = t;
    status->card = card->gameObject();
    return t;
}

// Returns the back button without a listener, so the caller decides where it leads. The title and
// icon are built only for a title that is not empty.
Button* HeaderWithBack(GameObject* page, const std::string& title, char32_t icon) {
    GameObject* header = CreateUiObject("Header", page->transform());
    Anchored(header, {0, 1}, {1, 1}, {kSpace4, -kHeaderHeight}, {-kSpace4, 0});
    Button* back =
        controls::IconButton("Back", header->transform(), icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(back, {0, 0.5f});
    // The own music page carries its own title.
    if (title.empty()) return back;
    Text* i = controls::Icon("TitleIcon", header->transform(), icon, 56, kAccent);
    // The icon starts kSpace3 after the 96 wide back button. The title below starts after the
    // icon's 56 and a further kSpace2, so a change to either size shifts both offsets.
    Pinned(i, {0, 0.5f}, {96 + kSpace3, 0});
    Text* t = controls::ThemedText("Title", header->transform(), title, TextRole::Title, kText);
    Anchored(t, {0, 0}, {1, 1}, {96 + kSpace3 + 56 + kSpace2, 0}, {0, 0});
    return back;
}

// Puts a switch into its group; the one that is on joins switched on, the others off.
void Join(Toggle* toggle, ToggleGroup* group, bool on) {
    // The switch is off when it joins and is turned on afterwards, so it does not enter the group
    // as a second lit member. Nothing is notified, which keeps building the page from starting a
    // search.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetGroup(group);
    if (on) toggle->SetIsOnWithoutNotify(true);
}

// Makes one choice of an options group. The value is kept only in the object's name, as a decimal
// number, so renaming a chip would lose it.
Toggle* OptionChip(Transform* parent, int value, const std::string& label, ToggleGroup* group, bool on,
                   Searching::SearchUI* search, float width = 220) {
    Toggle* chip = controls::Tab(std::to_string(value), parent, label, 0, {width, 72});
    Join(chip, group, on);
    chip->onValueChanged.AddListener([search = Ref<Searching::SearchUI>(search)](bool isOn) {
        // Choosing another chip switches one off and one on. Reacting to the one that goes on
        // gives a single call for each choice.
        if (isOn && search) search->OnToggleChange();
    });
    return chip;
}

// Returns the grid that holds the chips and not the whole block, so that the caller can add the
// chips and their group to it.
GameObject* ChipRow(const std::string& name, Transform* parent, const std::string& title) {
    GameObject* block = CreateUiObject(name, parent);
    auto* column = block->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    Text* heading = Caption("Heading", block->transform(), title);
    heading->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 40;
    GameObject* chips = CreateUiObject("Chips", block->transform());
    auto* row = chips->AddComponent<GridLayoutGroup>();
    row->cellSize = {232, 72};
    row->spacing = {kSpace1, kSpace1};
    // Reserves two rows of 72 and the gap between them, whatever the number of chips. Six chips
    // therefore need at least three columns to fit.
    chips->AddComponent<LayoutElement>()->preferredHeightValue = 72 * 2 + kSpace1;
    return chips;
}

// Builds the bar under parent but puts the options under overlayRoot, so the panel can cover the
// page instead of being confined to the bar. The field and groups are stored in the search
// component, which reads them when a listener calls it.
void BuildSearchBar(Transform* parent, Searching::SearchUI* search, MenuScript_v2* menuScript, Transform* overlayRoot) {
    GameObject* bar = CreateUiObject("SearchBar", parent);
    controls::Style style;
    style.fontSize = kBodySize;
    style.text = kText;
    style.background = kSurfaceRaised;
    style.placeholder = kTextFaint;
    InputField* field =
        controls::MakeInputField("SearchField", bar->transform(), Localization::Get("Menu.SearchHint"), {}, style);
    theme::Round(field->gameObject()->GetComponent<Image>(), 44);
    // Leaves three slots of 96 + kSpace2 at the right. From the right edge they hold the options
    // button, the players switch and the maps switch.
    Anchored(field, {0, 0}, {1, 1}, {0, 0}, {-3 * (96 + kSpace2), 0});
    // Moves the hint and the typed text right, clear of the 44 wide search icon. The children are
    // looked up by name, and one that is not found is skipped.
    for (const char* part : {"Placeholder", "Text"})
        if (GameObject* t = field->transform()->Find(part) ? field->transform()->Find(part)->gameObject() : nullptr)
            Anchored(t, {0, 0}, {1, 1}, {kSpace4 + 48, 0}, {-kSpace3, 0});
    Text* glass = controls::Icon("SearchIcon", field->transform(), icons::kSearch, 44, kTextMuted);
    Pinned(glass, {0, 0.5f}, {kSpace3, 0});
    field->onValueChanged.AddListener([search = Ref<Searching::SearchUI>(search)](const std::string&) {
        if (search) search->OnSearchFieldChanged();
    });
    search->searchInputField = field;

    // Maps or players.
    auto* forGroup = bar->AddComponent<ToggleGroup>();
    search->searchingForGroup = forGroup;
    // The two switches are named \"0\" and \"1\" in the same way as the option chips, so these
    // names carry the choice and should not be changed.
    Toggle* maps = controls::Tab("0", bar->transform(), "", icons::kMusicNote, {96, 96});
    Toggle* players = controls::Tab("1", bar->transform(), "", icons::kPerson, {96, 96});
    // Maps starts switched on, and the listeners are added only after both have joined.
    Join(maps, forGroup, true);
    Join(players, forGroup, false);
    for (Toggle* t : {maps, players}) {
        t->onValueChanged.AddListener([search = Ref<Searching::SearchUI>(search)](bool on) {
            if (on && search) search->OnToggleChange();
        });
    }
    Pinned(players, {1, 0.5f}, {-(96 + kSpace2), 0});
    Pinned(maps, {1, 0.5f}, {-2 * (96 + kSpace2), 0});

    // The options: sort, show and direction, in a panel that fades in below the bar.
    GameObject* host = CreateUiObject("SearchOptions", overlayRoot);
    RectOf(host)->StretchToParent();
    // The animator sits on the host, while the alpha it animates belongs to the second child. The
    // host itself stays active, so the animator can run while the panel is invisible.
    auto* animator = host->AddComponent<UiAnimator>();
    Button* optionsButton = controls::IconButton("OptionsButton", bar->transform(), icons::kTune, 96);
    Pinned(optionsButton, {1, 0.5f});
    // Child 0 is a touch catcher that closes the panel; child 1 the panel.
    GameObject* catcher = CreateUiObject("Catcher", host->transform());
    RectOf(catcher)->StretchToParent();
    GameObject* panelHost = CreateUiObject("Options", host->transform());
    RectOf(panelHost)->StretchToParent();
    auto* group = panelHost->AddComponent<CanvasGroup>();
    // Starts invisible, and ExtendPanel then turns touches off to match.
    group->alpha = 0;
    panelHost->AddComponent<ExtendPanel>()->group = group;
    Image* scrim = controls::Surface("Scrim", panelHost->transform(), {}, kScrim, 0);
    RectOf(scrim)->StretchToParent();
    Image* panel = controls::Surface("Panel", panelHost->transform(), {1000, 820}, kSurface, kRadiusLarge);
    Pinned(panel, {0.5f, 0.5f});
    auto* column = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace6, kSpace6, kSpace6, kSpace6};
    column->spacing = kSpace3;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    Text* title = controls::ThemedText("Title", panel->transform(), Localization::Get("Menu.SearchOptions"),
                                       TextRole::Heading, kText);
    title->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 64;

    // Makes one titled group of chips. Labels and values run in parallel and must have the same
    // length, since the loop counts the labels and indexes both. The selected argument is compared
    // with the values, not with positions.
    auto addGroup = [&](const char* name, const std::string& heading, std::vector<std::string> labels, int selected,
                        std::vector<int> values, Ref<ToggleGroup>& field) {
        GameObject* chips = ChipRow(name, panel->transform(), heading);
        auto* g = chips->AddComponent<ToggleGroup>();
        // The group goes straight into the search component's field, which is passed by reference.
        field = g;
        for (std::size_t i = 0; i < labels.size(); ++i)
            OptionChip(chips->transform(), values[i], labels[i], g, values[i] == selected, search);
    };
    addGroup("SortBy", Localization::Get("Menu.SortBy"),
             {Localization::Get("Menu.Sort.Popularity"), Localization::Get("Menu.Sort.Date"),
              Localization::Get("Menu.Sort.Likes"), Localization::Get("Menu.Sort.Dislikes"),
              Localization::Get("Menu.Sort.Downloads"), Localization::Get("Menu.Sort.Mappers")},
             0, {0, 1, 2, 3, 4, 5}, search->sortByGroup);
    addGroup("Show", Localization::Get("Menu.Show"),
             {Localization::Get("Menu.Show.All"), Localization::Get("Menu.Show.New"),
              Localization::Get("Menu.Show.NotPlayed"), Localization::Get("Menu.Show.Played")},
             0, {0, 1, 2, 3}, search->showGroup);
    // The values run opposite to the labels here: descending is 1 and ascending is 0. With 1
    // selected, the first chip, descending, starts switched on.
    addGroup("Direction", Localization::Get("Menu.Order"),
             {Localization::Get("Menu.Order.Descending"), Localization::Get("Menu.Order.Ascending")}, 1, {1, 0},
             search->directionGroup);
    Button* done = controls::ThemedButton("Done", panel->transform(), Localization::Get("Done"),
                                          controls::ButtonKind::Primary, icons::kCheck, {360, 96});
    (void)done;

    // The two state names are how the animations are told apart when they are played, so they have
    // to match the names used by the code that plays them.
    AnimationState show{"ShowExtend", {}};
    Tween in;
    in.property = Tween::Property::Alpha;
    in.target = panelHost;
    in.to = {1, 0, 0, 0};
    in.duration = 0.18f;
    show.tweens.push_back(in);
    AnimationState hide{"HideExtend", {}};
    // Copies the fade-in and changes just its end value, so both directions keep the same target
    // and the same 0.18 duration.
    Tween out = in;
    out.to = {0, 0, 0, 0};
    hide.tweens.push_back(out);
    animator->AddState(show);
    animator->AddState(hide);
    Ref<UiAnimator> anim = animator;
    Ref<MenuScript_v2> m = menuScript;
    // One handler serves the options button, the done button and the scrim. It does not say
    // whether to open or close; that is settled in OnExtendSearchClicked.
    auto toggle = [anim, m] {
        if (anim && m) m->OnExtendSearchClicked(anim.get());
    };
    optionsButton->onClick.AddListener(toggle);
    done->onClick.AddListener(toggle);
    // The scrim fills the page behind the panel, so a tap beside the panel runs the same handler.
    // Without a transition it does not change colour when pressed.
    auto* scrimButton = scrim->gameObject()->AddComponent<Button>();
    scrimButton->transition = Selectable::Transition::None;
    scrimButton->onClick.AddListener(toggle);
}

}  // namespace

// Builds the row that the list copies, links its widgets to a GroupPresenter and returns it
// inactive. The texts stay empty or \"0\" until Setup fills them for a map.
GameObject* BuildGroupRowTemplate(Transform* parent) {
    GameObject* cell = CreateUiObject("itemTemplate", parent);
    RectOf(cell)->SetSizeDelta({800, kCellHeight});
    Image* card = controls::Surface("Card", cell->transform(), {}, kSurfaceRaised, kRadius);
    RectOf(card)->StretchToParent();
    auto* presenter = cell->AddComponent<GroupPresenter>();
    auto* button = card->gameObject()->AddComponent<Button>();
    button->targetGraphic = card;
    button->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    // Only the link is made here. The presenter adds the click listener when a copy wakes, so that
    // each copy's listener points to its own presenter.
    presenter->button = button;

    Image* coverFrame =
        controls::Surface("CoverFrame", card->transform(), {kCover, kCover}, kSurfaceHigh, kRadiusSmall);
    Pinned(coverFrame, {0, 0.5f}, {kSpace3, 0});
    auto* cover = CreateUiObject("Cover", coverFrame->transform())->AddComponent<RawImage>();
    RectOf(cover)->StretchToParent();
    cover->raycastTarget = false;
    presenter->coverImage = cover;

    // Left edge of everything beside the cover: the cover's margin, the cover itself and one more
    // kSpace3.
    const float left = kSpace3 + kCover + kSpace3;
    // Name and author end before the badges; a long name is cut there.
    GameObject* texts = CreateUiObject("Texts", card->transform());
    // The box is 52 + 44 high, with the name in the upper 52 and the author in the lower 44. The
    // 190 at the right is kept free for the badges.
    Anchored(texts, {0, 1}, {1, 1}, {left, -kSpace3 - 52 - 44}, {-190, -kSpace3});
    // The name and author are set to overflow, so this mask is what cuts them at the edge of the
    // box.
    texts->AddComponent<RectMask>();
    Text* name = controls::ThemedText("Name", texts->transform(), "", TextRole::Body, kText);
    name->fontStyle = FontStyle::Bold;
    name->fontSize = 40;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    name->alignment = TextAnchor::UpperLeft;
    Anchored(name, {0, 1}, {1, 1}, {0, -52}, {0, 0});
    presenter->nameText = name;
    Text* author = Caption("Author", texts->transform(), "");
    author->alignment = TextAnchor::UpperLeft;
    Anchored(author, {0, 0}, {1, 0}, {0, 0}, {0, 44});
    presenter->authorText = author;

    // The counts on one line: plays, downloads, launches.
    GameObject* stats = CreateUiObject("Stats", card->transform());
    // The likes line takes the 44 above the bottom margin; this line starts kSpace1 above it and
    // is 36 high.
    Anchored(stats, {0, 0}, {1, 0}, {left, kSpace3 + 44 + kSpace1}, {-kSpace4, kSpace3 + 44 + kSpace1 + 36});
    auto* statsRow = stats->AddComponent<HorizontalLayoutGroup>();
    statsRow->spacing = kSpace4;
    statsRow->childAlignment = TextAnchor::MiddleLeft;
    statsRow->childForceExpandWidth = false;
    statsRow->childForceExpandHeight = false;
    statsRow->childControlWidth = true;
    presenter->gamesText = Stat("Games", stats->transform(), icons::kPlay, kAccent);
    presenter->downloadsText = Stat("Downloads", stats->transform(), icons::kCloudDownload, kAccent);
    presenter->viewsText = Stat("Views", stats->transform(), icons::kWhatshot, kAccentWarm);

    // Likes against dislikes.
    GameObject* likes = CreateUiObject("Likes", card->transform());
    Anchored(likes, {0, 0}, {1, 0}, {left, kSpace3}, {-kSpace4, kSpace3 + 44});
    auto* likesSlider = likes->AddComponent<LikesSlider>();
    Text* up = controls::Icon("UpIcon", likes->transform(), icons::kThumbUp, 30, kSuccess);
    Pinned(up, {0, 0.5f});
    Text* likesText = Caption("LikesText", likes->transform(), "0", kText);
    // The thumb takes the first 30 units, the number runs from 38 to 110 and the track starts at
    // 120. At the other end the track stops 130 short of the edge to clear the second thumb and
    // its number.
    Anchored(likesText, {0, 0}, {0, 1}, {38, 0}, {110, 0});
    Text* down = controls::Icon("DownIcon", likes->transform(), icons::kThumbDown, 30, kDanger);
    Pinned(down, {1, 0.5f}, {-90, 0});
    Text* dislikesText = Caption("DislikesText", likes->transform(), "0", kText);
    dislikesText->alignment = TextAnchor::MiddleRight;
    Anchored(dislikesText, {1, 0}, {1, 1}, {-82, 0}, {0, 0});
    // The track itself is the red part and the fill the green one on top. At a value of 0.75 green
    // covers three quarters and the red left over shows the dislikes.
    Image* track = controls::Surface("Track", likes->transform(), {}, Hex(0xFF4D5E, 0.55f), 6);
    Anchored(track, {0, 0.5f}, {1, 0.5f}, {120, -6}, {-130, 6});
    Image* fill = controls::Surface("Fill", track->transform(), {}, kSuccess, 6);
    RectTransform* f = Anchored(fill, {0, 0}, {1, 1});
    auto* slider = track->gameObject()->AddComponent<Slider>();
    slider->fillRect = f;
    // The slider only displays a value. It cannot be dragged, and the track and fill ignore
    // touches, so a tap on the bar reaches the card's button.
    slider->SetInteractable(false);
    slider->transition = Selectable::Transition::None;
    track->raycastTarget = false;
    fill->raycastTarget = false;
    likesSlider->likesText = likesText;
    likesSlider->dislikesText = dislikesText;
    likesSlider->slider = slider;
    presenter->likesSlider = likesSlider;

    // Badges in the upper-right corner, the passed mark beside them.
    GameObject* badges = CreateUiObject("Badges", card->transform());
    // The badges are packed against the right end. The passed mark is created first, so it stands
    // to the left of whichever badge is shown.
    Pinned(badges, {1, 1}, {-kSpace3, -kSpace3}, {400, 40});
    auto* badgeRow = badges->AddComponent<HorizontalLayoutGroup>();
    badgeRow->spacing = kSpace1;
    badgeRow->childAlignment = TextAnchor::MiddleRight;
    badgeRow->childForceExpandWidth = false;
    badgeRow->childForceExpandHeight = false;
    Text* passed = controls::Icon("Passed", badges->transform(), icons::kCheckCircle, 40, kSuccess);
    passed->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = 40;
    passed->gameObject()->SetActive(false);
    presenter->isPassedImage = passed->gameObject();
    presenter->newContainer = Badge("New", badges->transform(), Localization::Get("Menu.New"), kWarning);
    presenter->approvedContainer = Badge("Approved", badges->transform(), Localization::Get("Menu.Approved"), kSuccess);
    // Badges start hidden, as the passed mark does, so a copy shows none of them before Setup has
    // run.
    presenter->newContainer->SetActive(false);
    presenter->approvedContainer->SetActive(false);
    cell->SetActive(false);
    return cell;
}

// Builds both pages and links them to the components on the controller, adding the list, pager and
// search if they are not there yet. Existing ones are reused, so the state they hold is kept, but
// their links are overwritten with the new widgets.
ListPages BuildListPages(Transform* parent, GameObject* controller) {
    // The pieces wake once they are linked.
    DeferredAwake batch;
    ListPages pages;
    auto* list = controller->GetComponent<TrackListUI>();
    if (!list) list = controller->AddComponent<TrackListUI>();
    auto* pager = controller->GetComponent<PageController>();
    if (!pager) pager = controller->AddComponent<PageController>();
    auto* search = controller->GetComponent<Searching::SearchUI>();
    if (!search) search = controller->AddComponent<Searching::SearchUI>();
    // Unlike the other three this one is not added when absent, so it may be null; the options
    // handler tests it before use.
    auto* menuScript = controller->GetComponent<MenuScript_v2>();

    GameObject* templates = CreateUiObject("Templates", parent);
    // The holder is inactive as well as the template in it, so the template does not show on the
    // page.
    templates->SetActive(false);
    list->itemTemplate = BuildGroupRowTemplate(templates->transform());

    // The published-maps page.
    GameObject* author = CreateUiObject("AuthorPage", parent);
    RectOf(author)->StretchToParent();
    pages.authorPage = author;
    pages.authorBack = HeaderWithBack(author, Localization::Get("Menu.Maps"), icons::kMusicNote);
    auto* layout = author->AddComponent<ListPageLayout>();
    layout->list = list;

    GameObject* tabs = CreateUiObject("Tabs", author->transform());
    auto* tabRow = tabs->AddComponent<HorizontalLayoutGroup>();
    tabRow->spacing = kSpace2;
    tabRow->childForceExpandWidth = true;
    tabRow->childControlWidth = true;
    tabRow->childControlHeight = true;
    auto* tabGroup = tabs->AddComponent<ToggleGroup>();
    Toggle* downloadedTab =
        controls::Tab("Downloaded", tabs->transform(), Localization::Get("Menu.Downloaded"), icons::kCheckCircle);
    Toggle* allTab = controls::Tab("All", tabs->transform(), Localization::Get("Menu.AllMaps"), icons::kMusicNote);
    Toggle* approvedTab =
        controls::Tab("Approved", tabs->transform(), Localization::Get("Menu.ApprovedMaps"), icons::kStar);
    Ref<PageController> pc = pager;
    std::pair<Toggle*, void (PageController::*)()> tabActions[] = {
        {downloadedTab, &PageController::ShowScrollViewDownloaded},
        {allTab, &PageController::ShowScrollViewAuthor},
        {approvedTab, &PageController::ShowScrollViewApproved}};
    for (auto [tab, action] : tabActions) {
        // The downloaded tab starts lit without a notification, so no view is switched here. It
        // matches the scroll views below, where the other two are hidden.
        Join(tab, tabGroup, tab == downloadedTab);
        // The binding is copied into a capture of its own, because C++17 does not allow a
        // structured binding to be captured directly.
        tab->onValueChanged.AddListener([pc, action = action](bool on) {
            if (on && pc) (pc.get()->*action)();
        });
    }
    Ref<Toggle> d = downloadedTab, a = allTab, ap = approvedTab;
    // The way back from pager to tabs, for when a view is shown by something other than a tap on
    // its tab. It sets the tabs without notifying, so they do not call the pager again. A list
    // type without a tab gives null and leaves them as they are.
    pager->onViewShown = [d, a, ap](TrackListUI::ListType type) {
        Toggle* on = type == TrackListUI::ListType::Approved     ? ap.get()
                     : type == TrackListUI::ListType::AllMusic   ? a.get()
                     : type == TrackListUI::ListType::Downloaded ? d.get()
                                                                 : nullptr;
        // The new tab is lit before the others go out, so there is no moment with none of them on.
        if (on && !on->isOn()) on->SetIsOnWithoutNotify(true);
        for (Toggle* t : {d.get(), a.get(), ap.get()})
            if (t && t != on && on) t->SetIsOnWithoutNotify(false);
    };

    GameObject* searchHolder = CreateUiObject("Search", author->transform());
    GameObject* body = CreateUiObject("Body", author->transform());
    layout->tabs = RectOf(tabs);
    layout->search = RectOf(searchHolder);
    layout->body = RectOf(body);

    // This variable is reused for all three views, and each ListView call overwrites it. The list
    // must take the value before the next call.
    RectTransform* content = nullptr;
    pager->downloadedScrollView = ListView("DownloadedView", body->transform(), &content);
    list->content_downloaded = content;
    pager->authorScrollView = ListView("AllMapsView", body->transform(), &content);
    list->content_allMusic = content;
    pager->approvedScrollView = ListView("ApprovedView", body->transform(), &content);
    list->content_approved = content;
    pager->downloadedScrollObject = pager->downloadedScrollView->gameObject();
    pager->authorScrollObject = pager->authorScrollView->gameObject();
    pager->approvedScrollObject = pager->approvedScrollView->gameObject();
    // Leaves the downloaded view as the one showing, in step with the tab that starts lit.
    pager->authorScrollObject->SetActive(false);
    pager->approvedScrollObject->SetActive(false);
    // Created after the three views, so the status card is drawn above them.
    list->stateText = StatusLine("State", body->transform());
    pager->pageButtonsContent = PageBar("PageBar", author->transform(), pager);
    pager->refreshListCallback = [l = Ref<TrackListUI>(list)](int page) {
        if (l) l->RefreshDownloadedList(page);
    };
    // The options are added to the page last, so the open panel covers the header, tabs, list and
    // page bar.
    BuildSearchBar(searchHolder->transform(), search, menuScript, author->transform());
    // The search bar is the holder's first child, as the options went to the page instead.
    // Stretching it makes it follow the holder, which ListPageLayout resizes.
    RectOf(searchHolder->transform()->GetChild(0)->gameObject())->StretchToParent();

    // The own-music page.
    GameObject* own = CreateUiObject("OwnPage", parent);
    RectOf(own)->StretchToParent();
    pages.ownPage = own;
    pages.ownBack = HeaderWithBack(own, "", icons::kFavorite);
    GameObject* ownBody = CreateUiObject("Body", own->transform());
    // Everything below the header is left empty and handed to the caller through ownBody to be
    // filled.
    Anchored(ownBody, {0, 0}, {1, 1}, {0, 0}, {0, -kHeaderHeight});
    pages.ownBody = ownBody->transform();

    // Both pages start hidden, so nothing shows until the caller activates one.
    author->SetActive(false);
    own->SetActive(false);
    return pages;
}

}  // namespace menu
