/*
 * Assembles the map page and its practice window as a tree of UI objects, and hands the parts that
 * change at run time to a BeatmapUI and a PracticeModeUI. Small helpers make rows, lists,
 * statistics and buttons; two hidden row templates and a hidden star serve as patterns for the
 * lists. Nothing here fills in map data: clicks go to handlers on the page, which works on the
 * texts, marks and panels it was given. Two components keep the geometry up to date: MapPageLayout
 * places the blocks for the orientation, then DownloadPlace corrects the download panel and the
 * difficulties list in LateUpdate. Both read which panels are active, so switching a panel on or
 * off is enough to move its neighbours.
 */
#include "menu/page/MapPageScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ThemedControls.h"
#include "kit/SmallControls.h"
#include "menu/MenuScript_v2.h"
#include "menu/MenuStyle.h"
#include "menu/mods/ModsUI.h"
#include "menu/page/BeatmapUI.h"
#include "menu/page/PracticeModeUI.h"
#include "menu/queue/MapsDownloadQueuer.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using menu::style::Anchored;
using menu::style::Pinned;

namespace menu {

namespace {

// Code points in Unicode's private use area, drawn as text through controls::Icon, so the icon
// font must have a glyph for each of them.
constexpr char32_t kCloudDone = 0xE2BF, kVerified = 0xE8E8, kTrophy = 0xEA23, kDelete = 0xE872, kDownloadIcon = 0xE2C4,
                   kPlays = 0xE038;
// These heights are shared between the builders and the layout arithmetic. A change to the map row
// height, for example, also changes how tall the maps list is in portrait.
constexpr float kHeaderHeight = 300;
constexpr float kControlsHeight = 136;
constexpr float kMapRowHeight = 124;
constexpr float kDifficultyRowHeight = 116;

std::string L(const char* key) { return Localization::Get(key); }

// Overflow keeps the text on one line even when its box is narrower than the words, so a number
// never breaks in two.
Text* Caption(const std::string& name, Transform* parent, const std::string& text, Color color = kTextMuted) {
    Text* t = controls::ThemedText(name, parent, text, TextRole::Caption, color);
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// Pins an object's size inside a layout group. Minimum and preferred are set to the same value so
// that the group cannot squeeze it below that size. Zero or less leaves an axis alone: Fixed(row,
// 0, 124) sets the height and lets the column decide the width. An existing LayoutElement is
// reused, so calling it twice adjusts one element instead of adding a second.
void Fixed(GameObject* o, float width, float height) {
    auto* e = o->GetComponent<LayoutElement>();
    if (!e) e = o->AddComponent<LayoutElement>();
    if (width > 0) e->preferredWidthValue = e->minWidthValue = width;
    if (height > 0) e->preferredHeightValue = e->minHeightValue = height;
}

// The group sizes its children from their preferred sizes but does not stretch them; leftover
// width stays empty on the side the alignment leaves free. Children therefore need a size of their
// own, which is what Fixed gives them. The group is returned so that callers can add padding.
HorizontalLayoutGroup* Row(GameObject* o, float spacing, TextAnchor alignment = TextAnchor::MiddleRight) {
    auto* row = o->AddComponent<HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childAlignment = alignment;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childControlWidth = true;
    row->childControlHeight = true;
    return row;
}

// An icon and a number side by side, as wide as both.
Text* Stat(const std::string& name, Transform* parent, char32_t icon, Color iconColor) {
    GameObject* o = CreateUiObject(name, parent);
    Row(o, kSpace1, TextAnchor::MiddleLeft);
    // The width follows the content, so a count that grows from one digit to five widens its own
    // block instead of running into the next one.
    o->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Text* i = controls::Icon("Icon", o->transform(), icon, 30, iconColor);
    Fixed(i->gameObject(), 30, 30);
    Text* value = Caption("Value", o->transform(), "0", kText);
    value->fontStyle = FontStyle::Bold;
    // Only the number is handed back, since the icon stays as built.
    return value;
}

// A mark that shows what is true of a map: an icon in its colour.
GameObject* Mark(const std::string& name, Transform* parent, char32_t icon, Color color) {
    Text* t = controls::Icon(name, parent, icon, 40, color);
    Fixed(t->gameObject(), 40, 40);
    // Hidden until the code that fills the row finds the mark to be true.
    t->gameObject()->SetActive(false);
    return t->gameObject();
}

// A vertical list in a scroll view: its content holds the row template first.
RectTransform* List(const std::string& name, Transform* parent, ToggleGroup** groupOut) {
    GameObject* o = CreateUiObject(name, parent);
    // Fully transparent, but still a graphic that covers the whole list, so a drag that starts in
    // a gap between rows has something to land on.
    o->AddComponent<Image>()->color = Color::clear();
    auto* scroll = o->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* viewport = CreateUiObject("Viewport", o->transform());
    RectOf(viewport)->StretchToParent();
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", viewport->transform());
    RectTransform* c = RectOf(content);
    // Anchored to the top edge with its pivot there too, so the content grows downwards as rows
    // are added and the first row stays at the top. The zero size delta makes it as wide as the
    // viewport.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, 0});
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace2;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    // The content's height is the sum of its rows and gaps, which is what tells the scroll view
    // how far it can move. Three rows of 124 give 372 plus two gaps of kSpace2.
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->viewport = RectOf(viewport);
    scroll->content = c;
    // The group lives on the content and is passed out because the row template's toggle has to
    // join it.
    auto* group = content->AddComponent<ToggleGroup>();
    // A tap on the chosen row keeps it chosen.
    group->allowSwitchOff = false;
    *groupOut = group;
    // This is the innermost object. A caller that wants to place the list itself must climb two
    // parents, through the viewport to the scroll object.
    return c;
}

// The card every row is: a surface, and over it the accent that shows while the row is chosen.
Toggle* RowCard(GameObject* row, ToggleGroup* group) {
    // The object name matters: both row templates look this card up with Find("Card") to hang
    // their texts on it.
    Image* card = controls::Surface("Card", row->transform(), {}, kSurfaceRaised, kRadius);
    RectOf(card)->StretchToParent();
    Image* chosen = controls::Surface("Chosen", card->transform(), {}, Hex(0x3DA5FF, 0.16f), kRadius);
    RectOf(chosen)->StretchToParent();
    // The highlight lies over the card, so it must let taps through to the card, which is the
    // toggle's target.
    chosen->raycastTarget = false;
    Image* strip = controls::Surface("Strip", chosen->transform(), {}, kAccent, 4);
    // A bar 8 wide along the left edge: it is anchored to the full height, starts kSpace1 in from
    // the side and stops kSpace2 short of the top and bottom.
    Anchored(strip, {0, 0}, {0, 1}, {kSpace1, kSpace2}, {kSpace1 + 8, -kSpace2});
    strip->raycastTarget = false;
    auto* toggle = row->AddComponent<Toggle>();
    toggle->targetGraphic = card;
    toggle->graphic = chosen;
    // Switched off before it joins the group, so the template does not enter as the chosen row,
    // and without notifying, so no listener takes it for a tap.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetGroup(group);
    return toggle;
}

// Builds the pattern for one row of the maps list and records its changing parts in a
// BeatmapUIItem. The name and the marks share the left side, one above the other, and the four
// counts sit on the right.
void MapRowTemplate(Transform* content, ToggleGroup* group) {
    GameObject* row = CreateUiObject("Item", content);
    Fixed(row, 0, kMapRowHeight);
    auto* item = row->AddComponent<BeatmapUIItem>();
    item->toggle = RowCard(row, group);
    Transform* card = row->transform()->Find("Card");
    Text* person = controls::Icon("Person", card, icons::kPerson, 48, kTextMuted);
    Pinned(person, {0, 0.5f}, {kSpace4, 0});
    Text* nick = controls::ThemedText("Nick", card, "", TextRole::Body, kText);
    nick->fontStyle = FontStyle::Bold;
    nick->horizontalOverflow = HorizontalWrapMode::Overflow;
    // The left inset clears the person icon: its kSpace4 margin, its 48 of width and a kSpace2
    // gap. The marks below use the same inset so that both lines start at the same place.
    Anchored(nick, {0, 0.5f}, {0.55f, 1}, {kSpace4 + 48 + kSpace2, -4}, {0, -kSpace1});
    GameObject* marks = CreateUiObject("Marks", card);
    Row(marks, kSpace1, TextAnchor::MiddleLeft);
    Anchored(marks, {0, 0}, {0.55f, 0.5f}, {kSpace4 + 48 + kSpace2, kSpace1}, {0, 4});
    item->downloadIndicator = Mark("Downloaded", marks->transform(), kCloudDone, kSuccess);
    item->approvedImage = Mark("Approved", marks->transform(), kVerified, kAccent);
    item->passedImage = Mark("Passed", marks->transform(), kTrophy, kWarning);
    GameObject* stats = CreateUiObject("Stats", card);
    Row(stats, kSpace3);
    // This area starts at 45% although the name side runs to 55%. The counts are packed to the
    // right, so they reach into the shared tenth only when the numbers get long.
    Anchored(stats, {0.45f, 0}, {1, 1}, {0, 0}, {-kSpace4, 0});
    item->downloadsText = Stat("Downloads", stats->transform(), kDownloadIcon, kTextMuted);
    item->playCountText = Stat("Plays", stats->transform(), kPlays, kTextMuted);
    item->likesText = Stat("Likes", stats->transform(), icons::kThumbUp, kSuccess);
    item->dislikesText = Stat("Dislikes", stats->transform(), icons::kThumbDown, kDanger);
    item->nickText = nick;
    // The template itself is not a row to show. A copy of it starts switched off as well and has
    // to be activated.
    row->SetActive(false);
}

// Uses the same item type as the map rows, told apart by isDifficultyRow. It assigns no nick,
// marks or download count, so code that handles both kinds of row must check the flag before
// touching those.
void DifficultyRowTemplate(Transform* content, ToggleGroup* group) {
    GameObject* row = CreateUiObject("Item", content);
    Fixed(row, 0, kDifficultyRowHeight);
    auto* item = row->AddComponent<BeatmapUIItem>();
    item->isDifficultyRow = true;
    item->toggle = RowCard(row, group);
    Transform* card = row->transform()->Find("Card");
    // The name, with the stars right after it.
    GameObject* line = CreateUiObject("NameLine", card);
    Anchored(line, {0, 0}, {1, 1}, {kSpace4 + kSpace2, 0}, {-kSpace4, 0});
    Text* name = controls::ThemedText("Name", line->transform(), "", TextRole::Body, kText);
    name->fontStyle = FontStyle::Bold;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    Anchored(name, {0, 0.5f}, {0.6f, 1}, {0, -4}, {0, -kSpace1});
    GameObject* stars = CreateUiObject("Stars", line->transform());
    RectTransform* s = RectOf(stars);
    // Three quarters of the height is the middle of the upper half, which lines the stars up with
    // the name; the counts have the lower half.
    s->SetAnchors({0, 0.75f}, {0, 0.75f});
    s->SetPivot({0, 0.5f});
    // Room for ten stars of 34 with nine gaps of 4: 340 + 36 = 376. The spacing and the star size
    // set below must stay in step with this sum.
    s->SetSizeDelta({10 * 34 + 9 * 4, 34});
    Row(stars, 4, TextAnchor::MiddleLeft);
    Text* star = controls::Icon("Star", stars->transform(), icons::kStar, 34, kText);
    Fixed(star->gameObject(), 34, 34);
    star->color = Color::white();
    // A hidden pattern for one star, kept as the first child of the stars' container.
    star->gameObject()->SetActive(false);
    GameObject* stats = CreateUiObject("Stats", line->transform());
    Row(stats, kSpace3, TextAnchor::MiddleLeft);
    Anchored(stats, {0, 0}, {1, 0.5f}, {0, kSpace1}, {0, 4});
    item->playCountText = Stat("Plays", stats->transform(), kPlays, kTextMuted);
    item->likesText = Stat("Likes", stats->transform(), icons::kThumbUp, kSuccess);
    item->dislikesText = Stat("Dislikes", stats->transform(), icons::kThumbDown, kDanger);
    item->difficultyName = name;
    item->starsContent = stars->transform();
    row->SetActive(false);
}

// The size is given twice on purpose: once to the button, and once as a layout element, because
// the rows these buttons stand in take over the sizes of their children.
Button* ActionButton(const std::string& name, Transform* parent, const std::string& label, controls::ButtonKind kind,
                     char32_t icon, float width) {
    Button* b = controls::ThemedButton(name, parent, label, kind, icon, {width, 104});
    Fixed(b->gameObject(), width, 104);
    return b;
}

// The page's parts beside each other (landscape) or in a column (portrait). The notices take
// room under the header only while one shows.
class MapPageLayout : public OrientationLayout {
public:
    Ref<RectTransform> header, maps, mapsTitle, difficulties, difficultiesTitle, controls, notices;
    Ref<GameObject> error, alert;

    // The notice panels are switched on and off elsewhere, so their state is compared on each
    // update and the page is laid out again only when it differs. Before the first layout
    // vertical_ holds no real orientation, hence the laidOut_ check.
    void Update() override {
        OrientationLayout::Update();
        const bool shown = NoticeShown();
        if (laidOut_ && shown != noticeShown_) OnResolutionChange(vertical_);
    }

    // Recomputes each block from scratch, so it can be called again at any time. It stores the
    // notice state it worked with, which stops Update from repeating the layout on the next frame.
    void OnResolutionChange(bool isVertical) override {
        laidOut_ = true;
        vertical_ = isVertical;
        noticeShown_ = NoticeShown();
        // Distances are measured down from the top of the page and negated when used, because the
        // anchors are on the top edge. Without a notice the lists start at 356 + kSpace4 + kSpace2
        // (header 300, title 56); a notice pushes that down by 96 + kSpace2.
        const float top = kHeaderHeight + kSpace4 + kSpace2;
        const float notice = noticeShown_ ? 96 + kSpace2 : 0;
        const float listTop = top + notice + 56;
        if (isVertical) {
            Place(header, {0, 1}, {1, 1}, {kSpace4, -(kHeaderHeight + kSpace4)}, {-kSpace4, -kSpace4});
            Place(notices, {0, 1}, {1, 1}, {kSpace4, -(top + 96)}, {-kSpace4, -top});
            Place(mapsTitle, {0, 1}, {1, 1}, {kSpace4, -listTop}, {-kSpace4, -(top + notice)});
            // In portrait the maps list is exactly two rows high, 248 plus one gap, and further
            // maps are reached by scrolling. The difficulties get the height that is left.
            const float mapsBottom = listTop + kSpace1 + 2 * kMapRowHeight + kSpace2;
            Place(maps, {0, 1}, {1, 1}, {kSpace4, -mapsBottom}, {-kSpace4, -(listTop + kSpace1)});
            const float below = mapsBottom + kSpace3;
            Place(difficultiesTitle, {0, 1}, {1, 1}, {kSpace4, -(below + 56)}, {-kSpace4, -below});
            // The bottom offset is the top of the control bar, kSpace6 + 136, plus a gap of
            // kSpace3. DownloadPlace computes the same value when the two bars are not stacked, so
            // the two components agree.
            Place(difficulties, {0, 0}, {1, 1}, {kSpace4, kControlsHeight + kSpace6 + kSpace3},
                  {-kSpace4, -(below + 56 + kSpace1)});
            Place(controls, {0, 0}, {1, 0}, {kSpace4, kSpace6}, {-kSpace4, kSpace6 + kControlsHeight});
        } else {
            // In landscape the left 42% holds the header, notices and maps, and the maps run down
            // to the page's edge. The right column has its own top at kSpace4, so a notice does
            // not move the difficulties.
            Place(header, {0, 1}, {0.42f, 1}, {kSpace6, -(kHeaderHeight + kSpace4)}, {-kSpace3, -kSpace4});
            Place(notices, {0, 1}, {0.42f, 1}, {kSpace6, -(top + 96)}, {-kSpace3, -top});
            Place(mapsTitle, {0, 1}, {0.42f, 1}, {kSpace6, -listTop}, {-kSpace3, -(top + notice)});
            Place(maps, {0, 0}, {0.42f, 1}, {kSpace6, kSpace4}, {-kSpace3, -(listTop + kSpace1)});
            Place(difficultiesTitle, {0.42f, 1}, {1, 1}, {kSpace3, -(kSpace4 + 56)}, {-kSpace6, -kSpace4});
            Place(difficulties, {0.42f, 0}, {1, 1}, {kSpace3, kControlsHeight + kSpace4 + kSpace3},
                  {-kSpace6, -(kSpace4 + 56 + kSpace1)});
            Place(controls, {0.42f, 0}, {1, 0}, {kSpace3, kSpace4}, {-kSpace6, kSpace4 + kControlsHeight});
        }
    }

private:
    // Both notices fill the same strip, so the height of one is enough even when both are on.
    bool NoticeShown() const { return (error && error->activeSelf()) || (alert && alert->activeSelf()); }
    static void Place(const Ref<RectTransform>& r, Vector2 min, Vector2 max, Vector2 offMin, Vector2 offMax) {
        // A part that has not been assigned yet is skipped, since the component is added to the
        // page before its parts exist.
        if (r) Anchored(r->gameObject(), min, max, offMin, offMax);
    }
    bool laidOut_ = false, vertical_ = false, noticeShown_ = false;
};

// The download panel takes the control bar's place; when the play controls show too (a map on
// the phone with an update), it sits above the bar and the difficulties make room for it.
class DownloadPlace : public Component {
public:
    Ref<RectTransform> downloadPan, controls, difficulties;
    Ref<GameObject> footer;
    // Runs after the Update methods, so it sees the control bar where MapPageLayout has just put
    // it. The positions are derived from that bar on each pass and not from their own last values,
    // so nothing drifts from frame to frame.
    void LateUpdate() override {
        if (!downloadPan || !controls || !difficulties) return;
        const bool both = footer && footer->activeSelf() && downloadPan->gameObject()->activeSelf();
        Vector2 min = controls->offsetMin(), max = controls->offsetMax();
        // The new bottom has to be set first because the new top is computed from it. In portrait
        // the bar covers kSpace6 to kSpace6 + 136, so the panel goes from kSpace6 + 136 + kSpace2
        // up to kSpace6 + 272 + kSpace2.
        if (both) {
            min.y = max.y + kSpace2;
            max.y = min.y + kControlsHeight;
        }
        Set(downloadPan.get(), controls->anchorMin(), controls->anchorMax(), min, max);
        Vector2 listMin = difficulties->offsetMin();
        // The list ends kSpace3 above the bar, and rises by another 136 + kSpace2 when the panel
        // is stacked on it. Its other three sides are passed through as they are.
        listMin.y = controls->offsetMax().y + kSpace3 + (both ? kControlsHeight + kSpace2 : 0);
        Set(difficulties.get(), difficulties->anchorMin(), difficulties->anchorMax(), listMin,
            difficulties->offsetMax());
    }

private:
    // Called every frame, so it writes only what has changed and leaves a page at rest untouched.
    // Anchors go before offsets, which are measured from them.
    static void Set(RectTransform* r, Vector2 anchorMin, Vector2 anchorMax, Vector2 min, Vector2 max) {
        if (r->anchorMin() != anchorMin || r->anchorMax() != anchorMax) r->SetAnchors(anchorMin, anchorMax);
        if (r->offsetMin() != min) r->SetOffsetMin(min);
        if (r->offsetMax() != max) r->SetOffsetMax(max);
    }
};

// A slider row of the practice window: label, the slider and its value.
Slider* PracticeSlider(const std::string& name, Transform* parent, const std::string& label, float min, float max,
                       Text** valueOut) {
    GameObject* row = CreateUiObject(name, parent);
    Fixed(row, 0, 120);
    Text* text = controls::ThemedText("Label", row->transform(), label, TextRole::Body, kText);
    // The label and the value fill the same upper half; they stay apart because the value is
    // aligned to the right. The slider has the lower half.
    Anchored(text, {0, 0.5f}, {1, 1});
    Text* value = controls::ThemedText("Value", row->transform(), "", TextRole::Body, kAccent, TextAnchor::MiddleRight);
    value->fontStyle = FontStyle::Bold;
    Anchored(value, {0, 0.5f}, {1, 1});
    Slider* slider = controls::MakeSlider("Slider", row->transform(), {600, 48});
    Anchored(slider, {0, 0}, {1, 0.5f}, {0, 4}, {0, -4});
    GameObject* o = slider->gameObject();
    // Recolours a part of the stock slider, and does nothing if the part or its image is absent.
    // The parts are found by their paths, so these must match the hierarchy that MakeSlider
    // creates.
    auto restyle = [](Transform* part, Color color, float radius) {
        if (!part) return;
        if (auto* image = part->gameObject()->GetComponent<Image>()) {
            image->color = color;
            Round(image, radius);
        }
    };
    restyle(o->transform()->Find("Background"), kSurfaceHigh, 12);
    restyle(o->transform()->Find("Fill Area/Fill"), kAccent, 12);
    if (Transform* handle = o->transform()->Find("Handle Slide Area/Handle")) {
        auto* image = handle->gameObject()->GetComponent<Image>();
        image->sprite = shapes::Disc();
        image->color = Color::white();
    }
    slider->SetMinValue(min);
    slider->SetMaxValue(max);
    // The slider moves in steps of one between its ends. The value text stays empty here and is
    // returned through valueOut for the practice window to write.
    slider->SetWholeNumbers(true);
    *valueOut = value;
    return slider;
}

// The window hangs under the canvas and not under the page, so hiding the page object does not
// hide it by itself. PracticeModeUI gets the sliders and value texts, and the two buttons call
// back into it.
InGame::Menu::PracticeModeUI* BuildPracticeWindow(Transform* canvas) {
    controls::WindowParts window =
        controls::Window("PracticeWindow", canvas, L("MapPage.Practice"), {1000, 760}, icons::kTimer);
    auto* practice = window.root->AddComponent<InGame::Menu::PracticeModeUI>();
    practice->overlay = window.root;
    GameObject* column = CreateUiObject("Sliders", window.body);
    // The lower inset keeps the sliders clear of the buttons, which are 104 high, with a kSpace4
    // gap between them.
    Anchored(column, {0, 0}, {1, 1}, {0, 104 + kSpace4}, {0, 0});
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    layout->spacing = kSpace3;
    layout->childForceExpandHeight = false;
    layout->childControlHeight = true;
    // One variable serves three calls, each of which overwrites it, so it has to be copied into
    // its field before the next slider is built.
    Text* value = nullptr;
    practice->startTimeSlider = PracticeSlider("StartTime", column->transform(), L("MapPage.StartTime"), 0, 60, &value);
    practice->startTimeText = value;
    practice->musicSpeedSlider =
        PracticeSlider("MusicSpeed", column->transform(), L("MapPage.MusicSpeed"), 50, 200, &value);
    practice->musicSpeedText = value;
    practice->cubesSpeedSlider =
        PracticeSlider("CubesSpeed", column->transform(), L("MapPage.CubesSpeed"), 50, 200, &value);
    practice->cubesSpeedText = value;
    GameObject* buttons = CreateUiObject("Buttons", window.body);
    Anchored(buttons, {0, 0}, {1, 0}, {0, 0}, {0, 104});
    Row(buttons, kSpace3);
    Button* cancel =
        ActionButton("Cancel", buttons->transform(), L("Social.Cancel"), controls::ButtonKind::Ghost, 0, 280);
    Button* start = ActionButton("Start", buttons->transform(), L("MapPage.StartPractice"),
                                 controls::ButtonKind::Primary, icons::kPlay, 460);
    // The listeners hold a Ref and test it when clicked, so a click after the component is gone
    // does nothing.
    Ref<InGame::Menu::PracticeModeUI> p = practice;
    cancel->onClick.AddListener([p] {
        if (p) p->Close();
    });
    start->onClick.AddListener([p] {
        if (p) p->OnPracticeBtnClick();
    });
    window.root->SetActive(false);
    return practice;
}

}  // namespace

// Builds the page from top to bottom and fills in BeatmapUI and the two layout components along
// the way. The order matters in places: lists must exist before the spinner and DownloadPlace can
// refer to them, and the practice window comes last.
BeatmapUI* BuildMapPage(Transform* canvas, MenuScript_v2* menuScript, InGame::Menu::Maps::MapsDownloadQueuer* queue) {
    Image* ground = controls::Surface("MapPage", canvas, {}, kBackground, 0);
    RectOf(ground)->StretchToParent();
    GameObject* root = ground->gameObject();
    auto* page = root->AddComponent<BeatmapUI>();
    auto* layout = root->AddComponent<MapPageLayout>();
    page->menu = menuScript;
    page->mapsDownloadQueuer = queue;
    page->overlay = root;
    Ref<BeatmapUI> self = page;
    // Ties a button to a member function of the page. The reference and the handler are captured
    // by value, because the listener outlives this function, and the reference is tested at the
    // time of the click.
    auto bind = [self](Button* b, void (BeatmapUI::*handler)()) {
        b->onClick.AddListener([self, handler] {
            if (self) (self.get()->*handler)();
        });
    };

    // Header: back, the cover, author and name.
    Image* header = controls::Surface("Header", root->transform(), {}, kSurface, kRadiusLarge);
    layout->header = RectOf(header);
    Button* close =
        controls::IconButton("Close", header->transform(), icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(close, {0, 1}, {kSpace2, -kSpace2});
    bind(close, &BeatmapUI::OnCloseBtnClicked);
    Image* coverFrame = controls::Surface("CoverFrame", header->transform(), {236, 236}, kSurfaceHigh, kRadius);
    // The cover starts to the right of the 96 wide back button. At 236 in a header of 300 it has
    // 32 free above and below.
    Pinned(coverFrame, {0, 0.5f}, {96 + kSpace3, 0});
    auto* cover = CreateUiObject("Cover", coverFrame->transform())->AddComponent<RawImage>();
    RectOf(cover->gameObject())->StretchToParent();
    page->coverImage = cover;
    Text* name = controls::ThemedText("Name", header->transform(), "", TextRole::Heading, kText);
    name->horizontalOverflow = HorizontalWrapMode::Wrap;
    // The title takes the upper half and the author the lower half, both starting past the back
    // button and the cover. They wrap, so a long title breaks inside its box instead of leaving
    // the header.
    Anchored(name, {0, 0.5f}, {1, 1}, {96 + kSpace3 + 236 + kSpace4, -kSpace2}, {-kSpace4, -kSpace4});
    Text* author = controls::ThemedText("Author", header->transform(), "", TextRole::Body, kTextMuted);
    author->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(author, {0, 0}, {1, 0.5f}, {96 + kSpace3 + 236 + kSpace4, kSpace4}, {-kSpace4, -kSpace1});
    page->nameText = name;
    page->authorText = author;

    // The error and the moderation notice under the header.
    GameObject* notices = CreateUiObject("Notices", root->transform());
    layout->notices = RectOf(notices);
    Image* error = controls::Surface("Error", notices->transform(), {}, Hex(0xFF4D5E, 0.16f), kRadius);
    RectOf(error)->StretchToParent();
    Text* errorIcon = controls::Icon("Icon", error->transform(), icons::kWarning, 44, kDanger);
    Pinned(errorIcon, {0, 0.5f}, {kSpace3, 0});
    Text* errorText = controls::ThemedText("Text", error->transform(), "", TextRole::Caption, kText);
    errorText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(errorText, {0, 0}, {1, 1}, {kSpace3 + 44 + kSpace2, 0}, {-kSpace3, 0});
    error->gameObject()->SetActive(false);
    // The page and the layout get the same object: the page has it to show or hide, and the layout
    // watches whether it is active to make room.
    page->errorPan = error->gameObject();
    layout->error = error->gameObject();
    page->errorText = errorText;
    Image* alert = controls::Surface("Alert", notices->transform(), {}, Hex(0xFFC53D, 0.16f), kRadius);
    RectOf(alert)->StretchToParent();
    Text* alertIcon = controls::Icon("Icon", alert->transform(), icons::kInfo, 44, kWarning);
    Pinned(alertIcon, {0, 0.5f}, {kSpace3, 0});
    Text* alertText = controls::ThemedText("Text", alert->transform(), "", TextRole::Caption, kText);
    Anchored(alertText, {0, 0}, {1, 1}, {kSpace3 + 44 + kSpace2, 0}, {-kSpace3, 0});
    alert->gameObject()->SetActive(false);
    page->alertPan = alert->gameObject();
    layout->alert = alert->gameObject();
    page->alertText = alertText;

    // The two lists.
    Text* mapsTitle =
        controls::ThemedText("MapsTitle", root->transform(), L("MapPage.Mappers"), TextRole::Caption, kTextMuted);
    layout->mapsTitle = RectOf(mapsTitle);
    ToggleGroup* mapsGroup = nullptr;
    RectTransform* mapsContent = List("Maps", root->transform(), &mapsGroup);
    // Climbs from the content through the viewport to the scroll object, which is the one to be
    // placed.
    layout->maps = RectOf(mapsContent->parent()->parent()->gameObject());
    MapRowTemplate(mapsContent, mapsGroup);
    page->beatmapsContent = mapsContent;
    // The spinner turns in the maps list while the server lists the group.
    Text* spinner = controls::Icon("Spinner", layout->maps->transform(), icons::kRefresh, 72, kAccent);
    Pinned(spinner, {0.5f, 0.5f});
    // A centred pivot makes the icon turn on the spot.
    RectOf(spinner)->SetPivot({0.5f, 0.5f});
    auto* spin = spinner->gameObject()->AddComponent<LoadingSpinner>();
    spinner->gameObject()->SetActive(false);
    // The component sits on the page object because the spinner's own object starts inactive.
    auto* circle = root->AddComponent<InGame::UI::LoadingCircle>();
    circle->animator = spin;
    page->loadingCircle = circle;

    Text* difficultiesTitle = controls::ThemedText("DifficultiesTitle", root->transform(), L("MapPage.Difficulties"),
                                                   TextRole::Caption, kTextMuted);
    layout->difficultiesTitle = RectOf(difficultiesTitle);
    // A group of its own, so choosing a difficulty does not clear the chosen map.
    ToggleGroup* difficultyGroup = nullptr;
    RectTransform* difficultiesContent = List("Difficulties", root->transform(), &difficultyGroup);
    layout->difficulties = RectOf(difficultiesContent->parent()->parent()->gameObject());
    DifficultyRowTemplate(difficultiesContent, difficultyGroup);
    page->difficultiesContent = difficultiesContent;

    // The controls: download and update; the progress with its cancel; start, practice,
    // modifiers and delete.
    Image* controlsBar = controls::Surface("Controls", root->transform(), {}, kSurface, kRadiusLarge);
    layout->controls = RectOf(controlsBar);

    // A sibling of the control bar, not a child, so that it can move above it. No position is
    // given here: DownloadPlace sets it. Being created after the bar, it is drawn over it when the
    // two share a place.
    GameObject* downloadPan =
        controls::Surface("DownloadPan", root->transform(), {}, kSurface, kRadiusLarge)->gameObject();
    Row(downloadPan, kSpace3, TextAnchor::MiddleCenter)->padding = Padding{kSpace3, kSpace3, 0, 0};
    Button* download = ActionButton("Download", downloadPan->transform(), L("MapPage.Download"),
                                    controls::ButtonKind::Primary, icons::kCloudDownload, 460);
    Button* update = ActionButton("Update", downloadPan->transform(), L("MapPage.Update"),
                                  controls::ButtonKind::Primary, icons::kRefresh, 460);
    auto* place = root->AddComponent<DownloadPlace>();
    place->downloadPan = RectOf(downloadPan);
    place->controls = RectOf(controlsBar);
    place->difficulties = layout->difficulties;
    bind(download, &BeatmapUI::OnDownloadBtnClicked);
    bind(update, &BeatmapUI::OnUpdateBtnClicked);
    page->downloadPan = downloadPan;
    page->downloadBtn = download->gameObject();
    page->updateBtn = update->gameObject();
    downloadPan->SetActive(false);

    GameObject* progressPan = CreateUiObject("ProgressPan", controlsBar->transform());
    RectOf(progressPan)->StretchToParent();
    Text* downloading = controls::ThemedText("Label", progressPan->transform(), L("MapPage.Downloading"),
                                             TextRole::Caption, kTextMuted);
    // The right inset reserves the cancel button's 300 plus its margins. The bar and the
    // percentage repeat that 300, so all of them must change together with the button's width.
    Anchored(downloading, {0, 0.5f}, {1, 1}, {kSpace4, 0}, {-(kSpace4 + 300 + kSpace3), -kSpace2});
    ProgressBar* bar = controls::ThemedProgressBar("Bar", progressPan->transform(), {600, 20});
    // The bar is 20 high, just below the middle. It stops 130 before the button's reserved area
    // and the percentage takes 120 of that, which leaves a gap of 10.
    Anchored(bar, {0, 0.5f}, {1, 0.5f}, {kSpace4, -kSpace3 - 20}, {-(kSpace4 + 300 + kSpace3 + 130), -kSpace3});
    Text* percent =
        controls::ThemedText("Percent", progressPan->transform(), "0%", TextRole::Body, kText, TextAnchor::MiddleRight);
    percent->fontStyle = FontStyle::Bold;
    Anchored(percent, {1, 0}, {1, 1}, {-(kSpace4 + 300 + kSpace3 + 120), 0}, {-(kSpace4 + 300 + kSpace3), 0});
    Button* cancel = controls::ThemedButton("Cancel", progressPan->transform(), L("Social.Cancel"),
                                            controls::ButtonKind::Secondary, icons::kClose, {300, 104});
    Pinned(cancel, {1, 0.5f}, {-kSpace4, 0});
    // With the pivot on the right edge, the offset of -kSpace4 is exactly the margin to the end of
    // the bar.
    RectOf(cancel)->SetPivot({1, 0.5f});
    bind(cancel, &BeatmapUI::OnCancelBtnClicked);
    page->progressPan = progressPan;
    page->progressLabel = downloading;
    page->progressBar = bar;
    page->progressText = percent;
    progressPan->SetActive(false);

    GameObject* footer = CreateUiObject("Footer", controlsBar->transform());
    RectOf(footer)->StretchToParent();
    // The buttons add up to 104 + 104 + 300 + 340 = 848, plus three gaps and the padding at both
    // ends. In landscape this has to fit in the right column, so widening a button needs care.
    Row(footer, kSpace2, TextAnchor::MiddleCenter)->padding = Padding{kSpace3, kSpace3, 0, 0};
    Button* remove = controls::IconButton("Delete", footer->transform(), kDelete, 104, controls::ButtonKind::Danger);
    Fixed(remove->gameObject(), 104, 104);
    Button* modsButton = controls::IconButton("Mods", footer->transform(), icons::kTune, 104);
    Fixed(modsButton->gameObject(), 104, 104);
    Button* practiceButton = ActionButton("Practice", footer->transform(), L("MapPage.Practice"),
                                          controls::ButtonKind::Secondary, icons::kTimer, 300);
    Button* start = ActionButton("Start", footer->transform(), L("MapPage.Start"), controls::ButtonKind::Primary,
                                 icons::kPlay, 340);
    bind(remove, &BeatmapUI::OnDeleteBtnClicked);
    bind(practiceButton, &BeatmapUI::OnPracticeBtnClick);
    bind(start, &BeatmapUI::StartBtnCicked);
    // Does not use bind because the call goes to another object. modsUI is read at the time of the
    // click, as it is set after this function has run; until then the button does nothing.
    modsButton->onClick.AddListener([self] {
        if (self && self->modsUI) self->modsUI->Open(false);
    });
    page->footer = footer;
    // DownloadPlace was added before the footer existed. Without this reference it would treat the
    // play controls as hidden and lay the panel over them.
    place->footer = footer;
    page->practiceBtn = practiceButton;
    footer->SetActive(false);

    // Created after the page under the same canvas, so the window is drawn above it.
    page->practiceModeUI = BuildPracticeWindow(canvas);
    // Switched off only once everything is wired, so the caller receives a complete page that is
    // still closed.
    root->SetActive(false);
    return page;
}

}  // namespace menu
