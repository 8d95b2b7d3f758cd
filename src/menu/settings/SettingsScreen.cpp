/*
 * Builds the settings screen out of UI objects and drives its tabs, scrolling and layout.
 * BuildSettingsScreen creates the header, tabs, scroll view, row and group templates and overlay
 * windows, and links them into SettingsUI, SettingsNavigation and SettingsScreenLayout. A tapped
 * tab goes through ScrollTo, which marks and pins its group and sets the target that LateUpdate
 * glides to; a drag hands the marking back to the scroll position. SettingsScreenLayout rearranges
 * the same objects for upright and wide screens. Panel positions hold only after a layout pass, so
 * TargetOffset and SettleScroll run one first.
 */
#include "menu/settings/SettingsScreen.h"

#include <algorithm>

#include "engine/core/Localization.h"
#include "engine/core/Time.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "engine/ui/Widgets.h"
#include "maps/SettingsModel.h"
#include "menu/Anchoring.h"
#include "menu/settings/SettingsPictures.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using InGame::Menu::Settings::SettingsMedia;
using InGame::Menu::Settings::SettingsMediaViewer;
using InGame::Settings::SettingsUIGroup;
using InGame::Settings::SettingsUIItem;

namespace InGame::Game::Menu {

namespace {

constexpr char32_t kExpandMore = 0xE5CF, kChevronLeft = 0xE5CB, kChevronRight = 0xE5CC, kPalette = 0xE40A,
                   kVolumeUp = 0xE050, kGamepad = 0xE338, kViewList = 0xE8EF, kCode = 0xE86F;

constexpr float kRowHeight = 120, kStackedRowHeight = 184;
constexpr float kPanelTop = 16, kPanelHeader = 112, kPanelInset = 24;

using menu::Anchored;

// Dims a control while it may not be used.
class DisabledFade : public Component {
public:
    Ref<Selectable> control;
    Ref<CanvasGroup> group;
    void LateUpdate() override {
        // The state is polled each frame, so whoever enables or disables the control needn't tell
        // the fade.
        if (Selectable* c = control.get(); c && group) group->alpha = c->IsInteractable() ? 1.0f : 0.35f;
    }
};

// The CanvasGroup sits on the control's own object, so its alpha dims the children too. The
// controls built here set their disabledColor to plain white for this reason: otherwise the tint
// would darken them a second time.
void FadeWhenDisabled(Selectable* control) {
    auto* fade = control->gameObject()->AddComponent<DisabledFade>();
    fade->control = control;
    fade->group = control->gameObject()->AddComponent<CanvasGroup>();
}

// The knob of a switch slides to the side of its state.
class SwitchKnob : public Component {
public:
    Ref<Toggle> toggle;
    Ref<RectTransform> knob;
    // Distance of the knob from the middle at either end, so it moves between -travel and travel.
    float travel = 0;
    void LateUpdate() override {
        Toggle* t = toggle.get();
        RectTransform* k = knob.get();
        if (!t || !k) return;
        // For the switch built below, travel is 24: a full slide covers 48 units and takes 0.08 s
        // at 600 units a second. Unscaled time keeps it moving while the game time stands still.
        float target = t->isOn() ? travel : -travel;
        float x = k->anchoredPosition().x;
        // Snaps when far behind (a row that was just refreshed), glides when tapped.
        x = std::abs(target - x) > 2 * travel + 1 ? target
                                                  : Mathf::MoveTowards(x, target, 600 * Time::unscaledDeltaTime());
        k->SetAnchoredPosition({x, 0});
    }
};

// A second mark of a switch, shown while it is on.
class ShownWhileOn : public Component {
public:
    Ref<Toggle> toggle;
    Ref<GameObject> shown;
    void LateUpdate() override {
        // Has to sit on an object other than `shown`, since it would stop updating once it had
        // switched its own object off. In the drop-down it sits on the row and shows the row's
        // check icon.
        if (toggle && shown && shown->activeSelf() != toggle->isOn()) shown->SetActive(toggle->isOn());
    }
};

// A drop-down list that opens upwards when there is no room below it.
class SettingsDropdown : public Dropdown {
public:
    void OnPointerClick(PointerEventData& data) override {
        // The list is placed before the base class handles the click, because that click opens it.
        // While it is open it stays where it is.
        if (!isShown()) PlaceList();
        Dropdown::OnPointerClick(data);
    }

private:
    void PlaceList() {
        RectTransform* list = listTemplate.get();
        if (!list) return;
        // Starts from the downward position each time, so a list that opened upwards before gets
        // measured afresh and can open downwards again.
        list->SetAnchors({0, 0}, {1, 0});
        list->SetPivot({0.5f, 1});
        list->SetAnchoredPosition({0, -kSpace1});
        Vector3 corners[4];
        list->GetWorldCorners(corners);
        // corners[0] is the lower-left corner. If it lies below 8, the list is hung from the
        // button's top edge with its own pivot at the bottom, so it grows upwards.
        if (corners[0].y < 8) {
            list->SetAnchors({0, 1}, {1, 1});
            list->SetPivot({0.5f, 0});
            list->SetAnchoredPosition({0, kSpace1});
        }
    }
};

// The accent layer covers the whole track and is the toggle's graphic, so it appears with the on
// state. Layer and knob ignore raycasts, which leaves the track as the single target for taps.
Toggle* Switch(Transform* parent) {
    constexpr float w = 112, h = 64, knobSize = 50;
    Image* track = controls::Surface("Switch", parent, {w, h}, kSurfaceHigh, h / 2);
    Image* on = controls::Surface("On", track->transform(), {}, kAccent, h / 2);
    Anchored(on->gameObject(), {0, 0}, {1, 1});
    on->raycastTarget = false;
    Image* knob = controls::Surface("Knob", track->transform(), {knobSize, knobSize}, kText, knobSize / 2);
    knob->raycastTarget = false;
    auto* toggle = track->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = track;
    toggle->graphic = on;
    toggle->colors.pressedColor = Color(0.85f, 0.85f, 0.9f, 1);
    toggle->colors.disabledColor = Color(1, 1, 1, 1);
    auto* slide = track->gameObject()->AddComponent<SwitchKnob>();
    slide->toggle = toggle;
    slide->knob = RectOf(knob);
    // (112 - 64) / 2 = 24. The knob's edge then ends at 24 + 25 = 49 of the track's half width of
    // 56, leaving the same gap of 7 as above and below the knob.
    slide->travel = (w - h) / 2;
    FadeWhenDisabled(toggle);
    return toggle;
}

Slider* ThemedSlider(Transform* parent) {
    constexpr float handle = 48, band = 12;
    GameObject* o = CreateUiObject("Slider", parent);
    // The whole strip takes touches, not only the thin track.
    o->AddComponent<Image>()->color = Color::clear();
    Image* track = controls::Surface("Background", o->transform(), {}, Hex(0xFFFFFF, 0.12f), band / 2);
    Anchored(track->gameObject(), {0, 0.5f}, {1, 0.5f}, {0, -band / 2}, {0, band / 2});
    track->raycastTarget = false;
    GameObject* area = CreateUiObject("Fill Area", o->transform());
    Anchored(area, {0, 0.5f}, {1, 0.5f}, {0, -band / 2}, {0, band / 2});
    Image* fill = controls::Surface("Fill", area->transform(), {}, kAccent, band / 2);
    Anchored(fill->gameObject(), {0, 0}, {1, 1});
    fill->raycastTarget = false;
    GameObject* slide = CreateUiObject("Handle Slide Area", o->transform());
    // The slide area is inset by half a handle on both sides, so at either end of the range the
    // knob stays within the strip instead of hanging over it by 24.
    Anchored(slide, {0, 0}, {1, 1}, {handle / 2, 0}, {-handle / 2, 0});
    Image* knob = controls::Surface("Handle", slide->transform(), {handle, handle}, kText, handle / 2);
    RectTransform* k = RectOf(knob);
    k->SetAnchors({0, 0.5f}, {0, 0.5f});
    k->SetSizeDelta({handle, handle});
    knob->raycastTarget = false;
    auto* slider = o->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    slider->handleRect = k;
    slider->targetGraphic = knob;
    slider->colors.disabledColor = Color(1, 1, 1, 1);
    FadeWhenDisabled(slider);
    return slider;
}

// The button carries its own list template: a column holding a single sample row. The template is
// finished and switched off before the drop-down component is added and linked to it.
Dropdown* ThemedDropdown(Transform* parent) {
    constexpr float h = 84, item = 84;
    Image* button = controls::Surface("Dropdown", parent, {360, h}, kSurfaceHigh, kRadiusSmall);
    GameObject* o = button->gameObject();
    Text* caption = controls::ThemedText("Label", o->transform(), "", TextRole::Body, kText);
    caption->fontStyle = FontStyle::Bold;
    caption->horizontalOverflow = HorizontalWrapMode::Overflow;
    // The 72 units kept free on the right hold the arrow, which is centred 40 from the edge.
    Anchored(caption->gameObject(), {0, 0}, {1, 1}, {kSpace3, 0}, {-72, 0});
    Text* arrow = controls::Icon("Arrow", o->transform(), kExpandMore, 48, kTextMuted);
    RectTransform* a = RectOf(arrow);
    a->SetAnchors({1, 0.5f}, {1, 0.5f});
    a->SetAnchoredPosition({-40, 0});

    // The list: a light rim around the list's own ground, one row per option.
    Image* list = controls::Surface("Template", o->transform(), {0, item * 3 + 16}, Hex(0xFFFFFF, 0.14f), kRadiusSmall);
    RectTransform* l = RectOf(list);
    l->SetAnchors({0, 0}, {1, 0});
    l->SetPivot({0.5f, 1});
    // The height is three rows of 84 plus 16 for the column's padding, 268 in all. A width of 0
    // means no difference from the anchors, so the list is as wide as the button.
    l->SetSizeDelta({0, item * 3 + 16});
    Image* ground = controls::Surface("Ground", list->transform(), {}, kSurfaceHigh, kRadiusSmall - 2);
    // The inset of 2 is what leaves the rim visible. The ground's radius is smaller by the same 2,
    // so the rim keeps its width round the corners.
    Anchored(ground->gameObject(), {0, 0}, {1, 1}, {2, 2}, {-2, -2});
    ground->raycastTarget = false;
    GameObject* column = CreateUiObject("Content", list->transform());
    Anchored(column, {0, 0}, {1, 1});
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    layout->padding = Padding{8, 8, 8, 8};
    layout->childForceExpandHeight = false;
    GameObject* row = CreateUiObject("Item", column->transform());
    row->AddComponent<LayoutElement>()->preferredHeightValue = item;
    auto* rowBackground = row->AddComponent<Image>();
    // Invisible, but it gives the row an area that takes taps and serves as the toggle's target
    // graphic.
    rowBackground->color = Color::clear();
    Image* mark = controls::Surface("Item Checkmark", row->transform(), {}, Hex(0x3DA5FF, 0.2f), kRadiusSmall - 4);
    Anchored(mark->gameObject(), {0, 0}, {1, 1});
    mark->raycastTarget = false;
    // The label is the row's first text: the list writes the option into it.
    Text* label = controls::ThemedText("Item Label", row->transform(), "", TextRole::Body, kText);
    Anchored(label->gameObject(), {0, 0}, {1, 1}, {kSpace3, 0}, {-64, 0});
    Text* check = controls::Icon("Check", row->transform(), icons::kCheck, 40, kAccent);
    RectTransform* c = RectOf(check);
    c->SetAnchors({1, 0.5f}, {1, 0.5f});
    c->SetAnchoredPosition({-36, 0});
    auto* itemToggle = row->AddComponent<Toggle>();
    itemToggle->targetGraphic = rowBackground;
    itemToggle->graphic = mark;
    // A toggle has one graphic, taken here by the tinted mark, so the check icon needs this helper
    // to follow the same state.
    auto* follows = row->AddComponent<ShownWhileOn>();
    follows->toggle = itemToggle;
    follows->shown = check->gameObject();
    list->gameObject()->SetActive(false);

    auto* dropdown = o->AddComponent<SettingsDropdown>();
    dropdown->targetGraphic = button;
    dropdown->captionText = caption;
    dropdown->listTemplate = l;
    dropdown->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    dropdown->colors.disabledColor = Color(1, 1, 1, 1);
    FadeWhenDisabled(dropdown);
    return dropdown;
}

// Builds one card with every kind of control a row may need and links them into its
// SettingsUIItem. Switch and drop-down share the same place at the right edge and would overlap,
// so a row has room for just one of them.
GameObject* RowTemplate(Transform* holder) {
    Image* card = controls::Surface("rowTemplate", holder, {900, kRowHeight}, kSurfaceRaised, kRadius - 4);
    GameObject* o = card->gameObject();
    o->AddComponent<LayoutElement>()->preferredHeightValue = kRowHeight;
    auto* row = o->AddComponent<SettingsUIItem>();
    row->backgroundImage = card;
    row->enabledBackgroundColor = kSurfaceRaised;
    row->disabledBackgroundColor = Hex(0x20273F, 0.45f);
    row->disabledTextColor = kTextFaint;
    row->rowHeight = kRowHeight;
    row->stackedRowHeight = kStackedRowHeight;

    Button* hint = controls::IconButton("QuestionBtn", o->transform(), icons::kInfo, 64, controls::ButtonKind::Ghost);
    // The search includes inactive objects, because the holder of the templates is switched off
    // and so nothing below it counts as active.
    if (Text* glyph = hint->gameObject()->GetComponentInChildren<Text>(true)) glyph->color = kAccent;
    RectOf(hint)->SetAnchors({0, 0.5f}, {0, 0.5f});
    row->questionBtn = hint;

    Text* name = controls::ThemedText("Name", o->transform(), "", TextRole::Body, kText);
    name->horizontalOverflow = HorizontalWrapMode::Wrap;
    name->lineSpacing = 1.05f;
    row->nameText = name;

    Toggle* toggle = Switch(o->transform());
    RectTransform* t = RectOf(toggle);
    t->SetAnchors({1, 0.5f}, {1, 0.5f});
    // With the pivot on the right edge, the control keeps its distance of 32 from the card's edge
    // whatever its width.
    t->SetPivot({1, 0.5f});
    t->SetAnchoredPosition({-32, 0});
    row->toggle = toggle;

    Dropdown* dropdown = ThemedDropdown(o->transform());
    RectTransform* d = RectOf(dropdown);
    d->SetAnchors({1, 0.5f}, {1, 0.5f});
    d->SetPivot({1, 0.5f});
    d->SetAnchoredPosition({-32, 0});
    row->dropdown = dropdown;

    row->slider = ThemedSlider(o->transform());
    Text* value = controls::ThemedText("Value", o->transform(), "", TextRole::Body, kAccent, TextAnchor::MiddleRight);
    value->fontStyle = FontStyle::Bold;
    value->horizontalOverflow = HorizontalWrapMode::Overflow;
    row->valueText = value;
    return o;
}

// Builds a panel with a header of fixed height and a column of rows below it. The rows' object
// becomes the group's `content`, and its height follows from the rows in it.
GameObject* GroupTemplate(Transform* holder) {
    Image* panel = controls::Surface("groupTemplate", holder, {1000, 400}, kSurface, kRadiusLarge);
    GameObject* o = panel->gameObject();
    o->AddComponent<LayoutElement>()->preferredHeightValue = 400;
    auto* group = o->AddComponent<SettingsUIGroup>();
    group->backgroundImage = panel;
    // The part of the panel above the rows, 16 + 112 = 128. The header's lower edge and the
    // column's top use the same sum, so the three have to change together.
    group->declaratedRectHeight = kPanelTop + kPanelHeader;

    GameObject* header = CreateUiObject("Header", o->transform());
    Anchored(header, {0, 1}, {1, 1}, {kPanelInset, -(kPanelTop + kPanelHeader)}, {-kPanelInset, -kPanelTop});
    constexpr float badge = 72;
    Image* disc = controls::Surface("Badge", header->transform(), {badge, badge}, Hex(0x3DA5FF, 0.16f), badge / 2);
    RectTransform* b = RectOf(disc);
    b->SetAnchors({0, 0.5f}, {0, 0.5f});
    b->SetPivot({0, 0.5f});
    b->SetAnchoredPosition({0, 0});
    disc->raycastTarget = false;
    Text* icon = controls::Icon("Icon", disc->transform(), icons::kSettings, 40, kAccent);
    RectOf(icon)->StretchToParent();
    group->icon = icon;
    auto* picture = CreateUiObject("Image", disc->transform())->AddComponent<Image>();
    RectOf(picture)->StretchToParent();
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    // Glyph and picture fill the same badge. The picture starts hidden so that the two don't show
    // on top of each other.
    picture->gameObject()->SetActive(false);
    group->image = picture;
    Text* title = controls::ThemedText("Title", header->transform(), "", TextRole::Heading, kText);
    title->fontStyle = FontStyle::Bold;
    title->horizontalOverflow = HorizontalWrapMode::Overflow;
    Anchored(title->gameObject(), {0, 0}, {1, 1}, {badge + kSpace3, 0}, {0, 0});
    group->nameText = title;

    GameObject* rows = CreateUiObject("Content", o->transform());
    RectTransform* r = RectOf(rows);
    r->SetAnchors({0, 1}, {1, 1});
    // Hung by its top edge, the column grows downwards when the fitter sets its height, and the
    // rows don't slide under the header.
    r->SetPivot({0.5f, 1});
    r->SetOffsetMin({kPanelInset, 0});
    r->SetOffsetMax({-kPanelInset, -(kPanelTop + kPanelHeader)});
    auto* column = rows->AddComponent<VerticalLayoutGroup>();
    column->spacing = 10;
    column->padding = Padding{0, 0, 0, kPanelInset};
    column->childForceExpandHeight = false;
    rows->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    group->content = r;
    return o;
}

// The canvas to put full-screen windows on: the outermost canvas above `parent`.
Transform* ScreenOf(Transform* parent) {
    Transform* root = nullptr;
    // The walk goes on to the root, and each further canvas replaces the one found before, so
    // nested canvases are passed over. With no canvas at all, `parent` itself is used.
    for (Transform* t = parent; t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) root = t;
    return root ? root : parent;
}

// The window is built once and left hidden; the header's reset button shows it. Nothing is reset
// before the confirming button is tapped, which closes the window and then calls the screen's
// OnResetBtnClick.
GameObject* ResetQuestion(Transform* overlays, SettingsUI* ui) {
    controls::WindowParts window = controls::Window("ResetQuestion", overlays, Localization::Get("Settings.ResetTitle"),
                                                    {860, 520}, icons::kRefresh);
    Text* line = controls::ThemedText("Line", window.body, Localization::Get("Settings.ResetLine"), TextRole::Body,
                                      kTextMuted, TextAnchor::UpperLeft);
    line->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(line->gameObject(), {0, 0.4f}, {1, 1});
    GameObject* buttons = CreateUiObject("Buttons", window.body);
    Anchored(buttons, {0, 0}, {1, 0.36f});
    auto* row = buttons->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace3;
    row->childAlignment = TextAnchor::LowerCenter;
    row->childForceExpandHeight = false;
    Button* cancel = controls::ThemedButton("Cancel", buttons->transform(), Localization::Get("Settings.Cancel"),
                                            controls::ButtonKind::Secondary, 0, {340, kButtonHeight});
    Button* reset = controls::ThemedButton("Reset", buttons->transform(), Localization::Get("Settings.ResetConfirm"),
                                           controls::ButtonKind::Danger, icons::kRefresh, {340, kButtonHeight});
    // The listeners hold Refs and test them on each tap instead of keeping raw pointers, since
    // window and screen hang in different branches of the tree.
    Ref<GameObject> root = window.root;
    Ref<SettingsUI> screen = ui;
    cancel->onClick.AddListener([root] {
        if (root) root->SetActive(false);
    });
    reset->onClick.AddListener([root, screen] {
        if (root) root->SetActive(false);
        if (screen) screen->OnResetBtnClick();
    });
    window.root->SetActive(false);
    return window.root;
}

// The viewer component is added to an outer holder and not to the window, so hiding the window
// leaves the viewer itself active.
SettingsMediaViewer* MediaViewer(Transform* overlays) {
    GameObject* holder = CreateUiObject("MediaViewer", overlays);
    RectOf(holder)->StretchToParent();
    // The viewer wakes (and hears its selector) once its parts are linked.
    holder->SetActive(false);
    controls::WindowParts window =
        controls::Window("Overlay", holder->transform(), Localization::Get("Settings.Hint"), {1000, 800}, icons::kInfo);
    Button* close = controls::IconButton("Close", window.title->transform()->parent(), icons::kClose, 88,
                                         controls::ButtonKind::Ghost);
    RectTransform* c = RectOf(close);
    c->SetAnchors({1, 0.5f}, {1, 0.5f});
    c->SetPivot({1, 0.5f});
    c->SetAnchoredPosition({0, 0});

    Image* frame = controls::Surface("Frame", window.body, {}, kBackground, kRadius);
    // The lower 140 units stay free for the selector, which is 112 high, leaving a gap of 28 under
    // the frame.
    Anchored(frame->gameObject(), {0, 0}, {1, 1}, {0, 140}, {0, 0});
    auto* picture = CreateUiObject("Picture", frame->transform())->AddComponent<Image>();
    Anchored(picture->gameObject(), {0, 0}, {1, 1}, {12, 12}, {-12, -12});
    picture->preserveAspect = true;
    picture->raycastTarget = false;

    GameObject* selectorObject = CreateUiObject("Selector", window.body);
    Anchored(selectorObject, {0, 0}, {1, 0}, {0, 0}, {0, 112});
    auto* selector = selectorObject->AddComponent<HorizontalSelector>();
    Button* previous = controls::IconButton("Previous", selectorObject->transform(), kChevronLeft, 96);
    RectTransform* p = RectOf(previous);
    p->SetAnchors({0, 0.5f}, {0, 0.5f});
    p->SetPivot({0, 0.5f});
    p->SetAnchoredPosition({0, 0});
    Button* next = controls::IconButton("Next", selectorObject->transform(), kChevronRight, 96);
    RectTransform* n = RectOf(next);
    n->SetAnchors({1, 0.5f}, {1, 0.5f});
    n->SetPivot({1, 0.5f});
    n->SetAnchoredPosition({0, 0});
    Text* title =
        controls::ThemedText("Title", selectorObject->transform(), "", TextRole::Body, kText, TextAnchor::MiddleCenter);
    title->fontStyle = FontStyle::Bold;
    // The title keeps 112 free at both ends: 96 for the arrow button and 16 between.
    Anchored(title->gameObject(), {0, 0}, {1, 1}, {112, 0}, {-112, 0});
    selector->label = title;
    selector->previousButton = previous;
    selector->nextButton = next;

    auto* viewer = holder->AddComponent<SettingsMediaViewer>();
    viewer->overlay = window.root;
    viewer->mediaImage = picture;
    viewer->selector = selector;
    // The names are both the labels and the keys for SettingsPicture, which returns null for a
    // name it doesn't know. The pictures are drawn here if nothing has asked for them before, so
    // that cost falls on building the screen.
    for (const char* name : {"OverlayOn", "OverlayOff"})
        viewer->allMedia.push_back(SettingsMedia{name, InGame::Menu::Settings::SettingsPicture(name)});
    Ref<SettingsMediaViewer> self = viewer;
    close->onClick.AddListener([self] {
        if (self) self->Close();
    });
    // The window is hidden while the holder is still off. The other way round it would become
    // visible as the holder is switched on.
    window.root->SetActive(false);
    holder->SetActive(true);
    return viewer;
}

// Compares the model's group name exactly, including case. A group without an entry gets the
// general settings icon, so a new one works without a change here. Tabs and group panels both take
// their glyph from this function and therefore match.
char32_t IconOf(const std::string& group) {
    if (group == "Graphics") return kPalette;
    if (group == "Sound") return kVolumeUp;
    if (group == "Gameplay") return kGamepad;
    if (group == "Menu") return kViewList;
    if (group == "Dev") return kCode;
    return icons::kSettings;
}

// The toggle gets no graphic of its own for the on state. SettingsNavigation colours background,
// icon and label through the links in the returned Tab instead.
SettingsNavigation::Tab NavTab(Transform* parent, const SettingsModel::GroupInfo& group) {
    SettingsNavigation::Tab tab;
    tab.group = group.Name;
    Image* background = controls::Surface(group.Name, parent, {360, 96}, Color::clear(), kRadius);
    GameObject* o = background->gameObject();
    o->AddComponent<LayoutElement>()->preferredHeightValue = 96;
    Text* icon = controls::Icon("Icon", o->transform(), IconOf(group.Name), 44, kTextMuted);
    Text* label = controls::ThemedText("Label", o->transform(), Localization::Get(group.Option.DisplayName),
                                       TextRole::Body, kTextMuted);
    label->fontStyle = FontStyle::Bold;
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* toggle = o->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    // Set silently; which tab is on is decided later by SettingsNavigation::Mark.
    toggle->SetIsOnWithoutNotify(false);
    tab.toggle = toggle;
    tab.icon = icon;
    tab.label = label;
    tab.background = background;
    return tab;
}

// Icon beside the label (a list down the side) or above it (tabs across the top).
void LayTab(const SettingsNavigation::Tab& tab, bool acrossTheTop) {
    if (!tab.icon || !tab.label) return;
    RectTransform* i = RectOf(tab.icon.get());
    RectTransform* l = RectOf(tab.label.get());
    // Both branches set the same anchors, positions, alignment and font size, so nothing of one
    // arrangement is left over when the screen turns.
    if (acrossTheTop) {
        i->SetAnchors({0.5f, 1}, {0.5f, 1});
        i->SetAnchoredPosition({0, -38});
        Anchored(l->gameObject(), {0, 0}, {1, 0}, {0, 10}, {0, 52});
        tab.label->alignment = TextAnchor::MiddleCenter;
        tab.label->fontSize = kCaptionSize;
    } else {
        i->SetAnchors({0, 0.5f}, {0, 0.5f});
        // The icon is placed by its centre: 22 is half of its size of 44, which puts its left edge
        // at kSpace4. The label starts kSpace3 after its right edge.
        i->SetAnchoredPosition({kSpace4 + 22, 0});
        Anchored(l->gameObject(), {0, 0}, {1, 1}, {kSpace4 + 44 + kSpace3, 0}, {-kSpace2, 0});
        tab.label->alignment = TextAnchor::MiddleLeft;
        tab.label->fontSize = kBodySize;
    }
}

// The scroll view measures its content in its own step of the frame: a page built or laid out
// anew in the same frame would be measured before the layout and jump.
void SettleScroll(SettingsNavigation* navigation) {
    UiSystem::UpdateLayout();
    if (navigation && navigation->scroll) navigation->scroll->StopMovement();
}

}  // namespace

// Returns the content offset that brings the group's panel to the top of the view, or 0 if the
// group or a needed part is not there.
float SettingsNavigation::TargetOffset(const std::string& group) const {
    ScrollRect* s = scroll.get();
    SettingsUI* page = ui.get();
    if (!s || !page || !s->content) return 0;
    // Panels built or resized in this frame have no valid positions until the layout has run.
    UiSystem::UpdateLayout();
    for (SettingsUIGroup* panel : page->Groups()) {
        // Tabs carry the group's Name while panels are found by NameInFile, so the two have to be
        // equal for a tab to reach its panel and for the marking to find its tab.
        if (!panel->model || panel->model->NameInFile != group) continue;
        RectTransform* p = RectOf(panel);
        // The panel's top edge below the top of the content.
        float top = -(p->localPosition().y + p->rect().yMax());
        RectTransform* view = s->viewport ? s->viewport.get() : RectOf(s);
        // The furthest the content can scroll. With content 2400 high and a view of 900 the room
        // is 1500, so a panel whose top is at 1800 gets 1500 and ends up lower in the view.
        // Content shorter than the view gives 0.
        float room = std::max(0.0f, s->content->height() - view->height());
        return std::clamp(top, 0.0f, room);
    }
    return 0;
}

// Marks the group at once and pins it, so the tabs don't flicker through the groups passed on the
// way. The offset is measured once here; LateUpdate does the moving when `animate` is set,
// otherwise the content jumps straight there.
void SettingsNavigation::ScrollTo(const std::string& group, bool animate) {
    ScrollRect* s = scroll.get();
    if (!s || !s->content) return;
    Mark(group);
    pinned_ = true;
    // Leftover speed from a flick would carry the content away from the target.
    s->StopMovement();
    animationTarget_ = TargetOffset(group);
    animating_ = animate;
    if (!animate) s->content->SetAnchoredPosition({s->content->anchoredPosition().x, animationTarget_});
}

// Gives the last panel whose top has reached the view's top, with kSpace8 of slack so that a group
// counts slightly before it arrives. This relies on Groups() running from top to bottom.
std::string SettingsNavigation::GroupInView() const {
    ScrollRect* s = scroll.get();
    SettingsUI* page = ui.get();
    if (!s || !page || !s->content) return {};
    float offset = s->content->anchoredPosition().y;
    std::string inView;
    for (SettingsUIGroup* panel : page->Groups()) {
        if (!panel->model) continue;
        RectTransform* p = RectOf(panel);
        float top = -(p->localPosition().y + p->rect().yMax());
        // The empty test takes the first panel in any case, so there is a result even when the
        // content is pulled down past its start. With tops at 0, 700 and 1500, an offset of 720
        // gives the second group.
        if (inView.empty() || top <= offset + kSpace8) inView = panel->model->NameInFile;
    }
    return inView;
}

// The toggles are set without notifying, because their listeners call ScrollTo, which calls Mark
// again. A name that no tab has turns all of them off.
void SettingsNavigation::Mark(const std::string& group) {
    marked_ = group;
    for (const Tab& tab : tabs)
        if (Toggle* t = tab.toggle.get()) t->SetIsOnWithoutNotify(tab.group == group);
}

void SettingsNavigation::LateUpdate() {
    ScrollRect* s = scroll.get();
    if (!s || !s->content) return;
    // The finger wins: a drag ends the glide and releases the pin, so from here on the marking
    // follows the scroll position.
    if (s->dragging()) {
        pinned_ = false;
        animating_ = false;
    }
    if (animating_) {
        float y = s->content->anchoredPosition().y;
        // Covers a share of the remaining way, so the glide slows down near its end. At 60 frames
        // a second and 1000 units to go, the step is 200. From 20 units on the minimum of 4 takes
        // over, without which the target would be approached but hardly reached.
        float step = std::max(std::abs(animationTarget_ - y) * 12 * Time::unscaledDeltaTime(), 4.0f);
        y = Mathf::MoveTowards(y, animationTarget_, step);
        s->content->SetAnchoredPosition({s->content->anchoredPosition().x, y});
        // An exact comparison works here because MoveTowards returns the target itself once it is
        // within one step.
        if (y == animationTarget_) animating_ = false;
    }
    // The pin outlasts the glide. A group near the end may not be able to reach the top of the
    // view, and going by position would then mark the one before it right after the tap.
    if (!pinned_) {
        std::string inView = GroupInView();
        if (inView != marked_) Mark(inView);
    }
    // The colours come from marked_ and not from the toggles, so a toggle flipped by a tap can't
    // leave a tab looking wrong.
    for (const Tab& tab : tabs) {
        bool on = tab.group == marked_;
        if (tab.background) tab.background->color = on ? Hex(0x3DA5FF, 0.16f) : Color::clear();
        if (tab.icon) tab.icon->color = on ? kAccent : kTextMuted;
        if (tab.label) tab.label->color = on ? kText : kTextMuted;
    }
}

// Places the same objects anew for either orientation: tabs in a strip under the header when
// upright, in a column to the left of the page when wide. Every link is tested, so the call may
// come before all parts are there.
void SettingsScreenLayout::OnResolutionChange(bool isVertical) {
    float margin = isVertical ? kSpace4 : kSpace6;
    constexpr float headerHeight = 128;
    if (header)
        Anchored(header->gameObject(), {0, 1}, {1, 1}, {margin, -(kSpace3 + headerHeight)}, {-margin, -kSpace3});
    // Everything below the header starts at this distance from the top.
    float top = kSpace3 + headerHeight + kSpace2;
    if (isVertical) {
        constexpr float tabs = 124;
        if (nav) Anchored(nav->gameObject(), {0, 1}, {1, 1}, {margin, -(top + tabs)}, {-margin, -top});
        if (body) Anchored(body->gameObject(), {0, 0}, {1, 1}, {margin, 0}, {-margin, -(top + tabs + kSpace3)});
    } else {
        constexpr float column = 400;
        if (nav) Anchored(nav->gameObject(), {0, 0}, {0, 1}, {margin, kSpace6}, {margin + column, -top});
        // The page begins after the left margin, the column of 400 and a gap of kSpace6.
        if (body) Anchored(body->gameObject(), {0, 0}, {1, 1}, {margin + column + kSpace6, 0}, {-margin, -top});
    }
    // Both layout groups sit on the same object and would each place the tabs, so exactly one of
    // them is enabled at a time.
    if (navColumn) navColumn->SetEnabled(!isVertical);
    if (navRow) navRow->SetEnabled(isVertical);
    if (navigation)
        for (const auto& tab : navigation->tabs) LayTab(tab, isVertical);
    if (SettingsUI* page = ui.get()) {
        // Has to be set before Relayout, which would otherwise lay the rows out for the previous
        // orientation.
        page->stackedRows = isVertical;
        page->Relayout();
    }
    // Comes last, so that the layout pass sees the new anchors, tabs and rows together.
    SettleScroll(navigation.get());
}

// Builds everything below `parent` except the overlay windows, which go on the outermost canvas.
// The order matters in places: templates are created under an inactive holder, and the layout
// component comes last, when all the parts it links to exist.
SettingsScreen BuildSettingsScreen(Transform* parent) {
    SettingsScreen parts;
    GameObject* root = CreateUiObject("SettingsScreen", parent);
    RectOf(root)->StretchToParent();
    auto* ui = root->AddComponent<SettingsUI>();
    parts.ui = ui;

    GameObject* header = CreateUiObject("Header", root->transform());
    Text* headerIcon = controls::Icon("Icon", header->transform(), icons::kSettings, kTitleSize, kAccent);
    RectTransform* hi = RectOf(headerIcon);
    hi->SetAnchors({0, 0.5f}, {0, 0.5f});
    hi->SetPivot({0, 0.5f});
    hi->SetAnchoredPosition({0, 0});
    Text* title =
        controls::ThemedText("Title", header->transform(), Localization::Get("Settings.Title"), TextRole::Title, kText);
    // The 360 left free on the right hold the reset button of 320 and a gap of 40.
    Anchored(title->gameObject(), {0, 0}, {1, 1}, {kTitleSize + kSpace3, 0}, {-360, 0});
    Button* reset = controls::ThemedButton("ResetButton", header->transform(), Localization::Get("Settings.Reset"),
                                           controls::ButtonKind::Secondary, icons::kRefresh, {320, 100});
    RectTransform* r = RectOf(reset);
    r->SetAnchors({1, 0.5f}, {1, 0.5f});
    r->SetPivot({1, 0.5f});
    r->SetAnchoredPosition({0, 0});

    GameObject* nav = CreateUiObject("Navigation", root->transform());
    auto* column = nav->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    column->childForceExpandHeight = false;
    auto* across = nav->AddComponent<HorizontalLayoutGroup>();
    across->spacing = kSpace1;
    across->childForceExpandHeight = true;
    across->childForceExpandWidth = true;
    // The column is active until the first OnResolutionChange picks one of the two.
    across->SetEnabled(false);
    auto* navigation = root->AddComponent<SettingsNavigation>();
    navigation->ui = ui;
    parts.navigation = navigation;
    for (const auto& group : SettingsModel::Groups()) {
        SettingsNavigation::Tab tab = NavTab(nav->transform(), group);
        Ref<SettingsNavigation> self = navigation;
        // The listener outlives this loop, so it gets its own copy of the name.
        std::string name = group.Name;
        // The new state is ignored on purpose. Tapping the tab that is already on switches it off,
        // and ScrollTo then marks it again and scrolls back to the group's top.
        tab.toggle->onValueChanged.AddListener([self, name](bool) {
            if (self) self->ScrollTo(name);
        });
        navigation->tabs.push_back(tab);
    }

    ScrollRect* scroll = controls::MakeScrollView("Body", root->transform(), {});
    scroll->movementType = ScrollRect::MovementType::Elastic;
    RectTransform* content = controls::ContentOf(scroll);
    // The scroll view's content is expected to come with its layout group; it is used here without
    // a test.
    auto* panels = content->GetComponent<VerticalLayoutGroup>();
    panels->spacing = kSpace4;
    panels->padding = Padding{0, 0, 0, kSpace8};
    navigation->scroll = scroll;
    ui->content = content;

    GameObject* locker = CreateUiObject("DropdownLocker", root->transform());
    // Created after the scroll view, so it lies above the page in the order of the siblings.
    RectOf(locker)->StretchToParent();
    ui->dropdownlocker = RectOf(locker);

    GameObject* templates = CreateUiObject("Templates", root->transform());
    // Switched off before anything is put in, so the components of the templates don't wake while
    // they are still being linked.
    templates->SetActive(false);
    ui->rowTemplate = RowTemplate(templates->transform());
    ui->groupTemplate = GroupTemplate(templates->transform());
    // No picture is given, just the glyph that the group's tab shows as well.
    for (const auto& group : SettingsModel::Groups())
        ui->OptionsImages.push_back({group.Name, nullptr, IconOf(group.Name)});

    // Windows over the whole screen, drawn over the menu.
    GameObject* overlays = CreateUiObject("SettingsOverlays", ScreenOf(parent));
    RectOf(overlays)->StretchToParent();
    // A canvas of its own with overrideSorting lets the windows sort by their own order, 900,
    // instead of by their place in the outer canvas.
    auto* overlayCanvas = overlays->AddComponent<Canvas>();
    overlayCanvas->overrideSorting = true;
    overlayCanvas->sortingOrder = 900;
    parts.resetQuestion = ResetQuestion(overlays->transform(), ui);
    parts.viewer = MediaViewer(overlays->transform());
    Ref<GameObject> question = parts.resetQuestion;
    reset->onClick.AddListener([question] {
        if (question) question->SetActive(true);
    });
    // The overlays are not below this screen's root and wouldn't go away with it, so they are
    // entered in the list of objects that belong to the SettingsUI.
    ui->ownedOverlays.push_back(overlays);

    Ref<SettingsNavigation> settled = navigation;
    // Each finished page is laid out and its scrolling stopped at once, before the scroll view
    // measures it.
    ui->onPageBuilt = [settled] { SettleScroll(settled.get()); };

    auto* layout = root->AddComponent<SettingsScreenLayout>();
    layout->ui = ui;
    layout->navigation = navigation;
    layout->header = RectOf(header);
    layout->nav = RectOf(nav);
    layout->body = RectOf(scroll);
    layout->navColumn = column;
    layout->navRow = across;
    return parts;
}

}  // namespace InGame::Game::Menu
