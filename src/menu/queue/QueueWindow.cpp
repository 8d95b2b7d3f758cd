/*
 * Builds the download drawer and links its parts to a MapsDownloadQueuer. Row makes both the fixed
 * header row and the hidden template that the queuer copies for further downloads. Three nested
 * levels divide the movement: the dock follows the screen's orientation, the window inside it
 * slides vertically, and the list of rows inside the window fades. The animator states registered
 * at the end carry the names that the queuer plays, so the two have to be changed together.
 */
#include "menu/queue/QueueWindow.h"

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ThemedControls.h"
#include "menu/MenuStyle.h"
#include "menu/lists/TrackListUI.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using InGame::Menu::Maps::MapsDownloadQueueItem;
using InGame::Menu::Maps::MapsDownloadQueuer;
using menu::style::Anchored;
using menu::style::Pinned;

namespace menu {

namespace {

constexpr char32_t kExpandLess = 0xE5CE, kExpandMore = 0xE5CF, kErrorIcon = 0xE000;
constexpr float kRow = 136, kVisibleRows = 3, kWidthLandscape = 820;
// Room for three rows of 136, each with a gap below it, plus a margin.
constexpr float kRowsHeight = kVisibleRows * (kRow + kSpace1) + kSpace2;
// The header row with a margin above and below it, then the list area. Lowering the window by
// kRowsHeight therefore leaves exactly the header row and its two margins in view.
constexpr float kWindowHeight = kRow + kSpace2 * 2 + kRowsHeight;
// Collapsed, only the first row is above the screen's edge.
constexpr float kCollapsedY = -kRowsHeight, kExpandedY = 0, kHiddenY = -kWindowHeight - 40;

// The drawer keeps to the bottom-right corner in landscape and spans the bottom in portrait; the
// window slides up and down inside its dock.
class QueueWindowLayout : public OrientationLayout {
public:
    Ref<RectTransform> dock;
    // Resizes the dock and leaves the window's own position alone, so a rotation does not disturb
    // whether the drawer is hidden, collapsed or expanded. In portrait the anchors span the full
    // width; in landscape both sit at the right corner and the width is fixed.
    void OnResolutionChange(bool isVertical) override {
        // The dock is linked after the component has been added, so a call before that has nothing
        // to place.
        if (!dock) return;
        if (isVertical)
            Anchored(dock->gameObject(), {0, 0}, {1, 0}, {kSpace3, 0}, {-kSpace3, kWindowHeight});
        else
            Anchored(dock->gameObject(), {1, 0}, {1, 0}, {-kSpace6 - kWidthLandscape, 0}, {-kSpace6, kWindowHeight});
    }
};

// Takes touches only while it can be seen.
class FadeTouches : public Component {
public:
    Ref<CanvasGroup> group;
    void Update() override {
        // One comparison sets both flags: touches are let through once the fade has passed half,
        // and blocked again when it falls back to half.
        if (group) group->blocksRaycasts = group->interactable = group->alpha > 0.5f;
    }
};

// Returns the moving fill and not the track below it. Row reaches the track as the fill's parent,
// to add the hole and to switch the whole ring on and off.
Image* Ring(Transform* parent, float size) {
    Image* track = CreateUiObject("ProgressTrack", parent)->AddComponent<Image>();
    track->sprite = shapes::Disc();
    track->color = Hex(0xFFFFFF, 0.1f);
    track->raycastTarget = false;
    RectOf(track)->SetSizeDelta({size, size});
    Image* fill = CreateUiObject("progressCircle", track->transform())->AddComponent<Image>();
    fill->sprite = shapes::Disc();
    // The fill is a whole disc uncovered by angle; it looks like a ring because Row lays a smaller
    // disc over its middle.
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Radial360;
    fill->fillOrigin = 2;
    fill->color = kAccent;
    fill->raycastTarget = false;
    RectOf(fill)->StretchToParent();
    return fill;
}

// Builds one row and stores its parts in the item, which updates them later. The first row differs
// in its colour and in having two more buttons, which shift the cancel button and the state mark
// to the left.
MapsDownloadQueueItem* Row(const std::string& name, Transform* parent, MapsDownloadQueuer* queuer, bool first) {
    Image* background =
        controls::Surface(name, parent, {kWidthLandscape, kRow}, first ? kSurfaceHigh : kSurfaceRaised, kRadius);
    GameObject* o = background->gameObject();
    // The column sets the height of its children from their preferred height, so this is what
    // keeps a row at 136.
    o->AddComponent<LayoutElement>()->preferredHeightValue = kRow;
    auto* item = o->AddComponent<MapsDownloadQueueItem>();
    item->queuer = queuer;
    item->background = background;

    Text* place =
        controls::ThemedText("Place", o->transform(), "1", TextRole::Body, kTextMuted, TextAnchor::MiddleCenter);
    place->fontStyle = FontStyle::Bold;
    Pinned(place, {0, 0.5f}, {kSpace2, 0}, {92, 60});
    item->placeText = place;

    // The cover is square and leaves a margin of kSpace3 above and below it.
    const float cover = kRow - 2 * kSpace3;
    Image* frame = controls::Surface("CoverFrame", o->transform(), {cover, cover}, kSurface, kRadiusSmall);
    Pinned(frame, {0, 0.5f}, {kSpace2 + 92 + kSpace1, 0});
    auto* coverImage = CreateUiObject("Cover", frame->transform())->AddComponent<RawImage>();
    RectOf(coverImage)->StretchToParent();
    coverImage->raycastTarget = false;
    item->coverImage = coverImage;

    // The texts begin after the place number, 92 wide, and the cover, with the gaps between them.
    const float left = kSpace2 + 92 + kSpace1 + cover + kSpace3;
    // From the right edge: the window's own buttons on the first row, the cancel button, the state.
    const float cancelAt = first ? 2 * 96 + kSpace2 : kSpace2;
    // Buttons are 80 wide in slots of 96. On the first row two slots precede cancel, so the state
    // stands 288 plus kSpace2 from the right edge; on other rows it stands 96 plus kSpace2.
    const float stateAt = cancelAt + 96;
    const float right = stateAt + 88 + kSpace2;
    GameObject* texts = CreateUiObject("Texts", o->transform());
    Anchored(texts, {0, 0}, {1, 1}, {left, 0}, {-right, 0});
    // The two texts overflow instead of wrapping, so this mask is what cuts long names off before
    // they run into the state mark.
    texts->AddComponent<RectMask>();
    Text* track = controls::ThemedText("Trackname", texts->transform(), "", TextRole::Body, kText);
    track->fontStyle = FontStyle::Bold;
    track->horizontalOverflow = HorizontalWrapMode::Overflow;
    track->alignment = TextAnchor::LowerLeft;
    // The track name sits at the bottom of the upper half and the mapper at the top of the lower
    // half, so the two lines meet around the middle of the row.
    Anchored(track, {0, 0.5f}, {1, 1}, {0, 2}, {0, -kSpace2});
    item->tracknameText = track;
    Text* mapper = controls::ThemedText("Mapper", texts->transform(), "", TextRole::Caption, kTextMuted);
    mapper->horizontalOverflow = HorizontalWrapMode::Overflow;
    mapper->alignment = TextAnchor::UpperLeft;
    Anchored(mapper, {0, 0}, {1, 0.5f}, {0, kSpace2}, {0, -4});
    item->mapperText = mapper;

    // The state: a ring while downloading, a check or an error mark.
    GameObject* state = CreateUiObject("State", o->transform());
    Pinned(state, {1, 0.5f}, {-stateAt, 0}, {88, 88});
    Image* ring = Ring(state->transform(), 84);
    // Placed beside the fill under the track, with the row's own colour, so that the disc seems
    // cut through. With 84 outside and 64 inside, a band 10 wide remains visible.
    Image* hole = CreateUiObject("Hole", ring->transform()->parent())->AddComponent<Image>();
    hole->sprite = shapes::Disc();
    hole->color = first ? kSurfaceHigh : kSurfaceRaised;
    hole->raycastTarget = false;
    RectOf(hole)->SetSizeDelta({64, 64});
    Text* percent =
        controls::ThemedText("Percent", hole->transform(), "0%", TextRole::Small, kText, TextAnchor::MiddleCenter);
    percent->fontSize = 20;
    percent->fontStyle = FontStyle::Bold;
    RectOf(percent)->StretchToParent();
    item->progressCircle = ring;
    item->progressText = percent;
    // The track holds the fill, the hole and the percentage. Switching the fill alone would leave
    // the other two on screen.
    item->progressRoot = ring->transform()->parent()->gameObject();
    Text* check = controls::Icon("Checkmark", state->transform(), icons::kCheckCircle, 72, kSuccess);
    // Both marks start switched off and are turned on by the item according to the task's state.
    check->gameObject()->SetActive(false);
    item->completeCheckmark = check->gameObject();
    Text* error = controls::Icon("Error", state->transform(), kErrorIcon, 72, kDanger);
    error->gameObject()->SetActive(false);
    item->completeError = error->gameObject();

    Button* cancel = controls::IconButton("Cancel", o->transform(), icons::kClose, 80, controls::ButtonKind::Ghost);
    Pinned(cancel, {1, 0.5f}, {-cancelAt, 0});
    // The item needs both: the button to listen for clicks and its object to show or hide it.
    item->cancelButton = cancel;
    item->cancelBtn = cancel->gameObject();
    // On other rows these references stay null, and the item tests for that before using them.
    if (first) {
        Button* hide =
            controls::IconButton("HideWindow", o->transform(), kExpandLess, 80, controls::ButtonKind::Secondary);
        Pinned(hide, {1, 0.5f}, {-(96 + kSpace2), 0});
        item->hideButton = hide;
        item->hideQueueWindowBtn = hide->gameObject();
        Button* close =
            controls::IconButton("CloseWindow", o->transform(), icons::kClose, 80, controls::ButtonKind::Secondary);
        Pinned(close, {1, 0.5f}, {-kSpace2, 0});
        item->closeButton = close;
        item->closeWindowBtn = close->gameObject();
    }
    return item;
}

// Describes one position of the drawer by its end values: where the window comes to rest and how
// opaque the rows become.
AnimationState Move(const std::string& name, Ref<GameObject> window, float y, Ref<GameObject> rows, float alpha) {
    AnimationState state{name, {}};
    Tween move;
    move.property = Tween::Property::AnchoredPosition;
    move.target = window;
    // The target has four components; a position uses the first two and the alpha below uses the
    // first. The x of 0 keeps the window centred in its dock.
    move.to = {0, y, 0, 0};
    move.duration = 0.3f;
    move.ease = Ease::OutQuad;
    state.tweens.push_back(move);
    Tween fade;
    fade.property = Tween::Property::Alpha;
    fade.target = rows;
    fade.to = {alpha, 0, 0, 0};
    fade.duration = 0.25f;
    state.tweens.push_back(fade);
    return state;
}

}  // namespace

MapsDownloadQueuer* BuildQueueWindow(Transform* canvas, TrackListUI* list) {
    // The pieces wake once they are linked.
    DeferredAwake batch;
    GameObject* host = CreateUiObject("DownloadQueue", canvas);
    RectOf(host)->StretchToParent();
    auto* queuer = host->AddComponent<MapsDownloadQueuer>();
    queuer->listUI = list;

    GameObject* dock = CreateUiObject("Dock", host->transform());
    // The landscape placement serves until the layout component reports an orientation.
    Anchored(dock, {1, 0}, {1, 0}, {-kSpace6 - kWidthLandscape, 0}, {-kSpace6, kWindowHeight});
    auto* layout = host->AddComponent<QueueWindowLayout>();
    layout->dock = RectOf(dock);
    Image* window = controls::Surface("Window", dock->transform(), {}, kSurface, kRadiusLarge);
    RectTransform* wr = RectOf(window);
    // Anchored to the dock's bottom edge with the pivot at its own bottom, so the window's y is
    // the height of its lower edge: 0 shows it whole and negative values sink it.
    wr->SetAnchors({0, 0}, {1, 0});
    wr->SetPivot({0.5f, 0});
    wr->SetSizeDelta({0, kWindowHeight});
    // Starts its full height plus 40 below the edge, where both closing states return it.
    wr->SetAnchoredPosition({0, kHiddenY});

    // The title tab above the first row.
    MapsDownloadQueueItem* header = Row("headerItem", window->transform(), queuer, true);
    // Fixed to the window's top edge, the part that stays in view when the drawer is collapsed.
    Anchored(header, {0, 1}, {1, 1}, {kSpace2, -(kSpace2 + kRow)}, {-kSpace2, -kSpace2});
    queuer->headerItem = header;
    // AddItem switches it on when the first task arrives.
    header->gameObject()->SetActive(false);

    GameObject* rows = CreateUiObject("Rows", window->transform());
    Anchored(rows, {0, 0}, {1, 1}, {kSpace2, kSpace2}, {-kSpace2, -(kSpace2 + kRow + kSpace1)});
    auto* group = rows->AddComponent<CanvasGroup>();
    // Matches the collapsed look, so the rows are neither drawn nor touchable before the first
    // "Expand".
    group->alpha = 0;
    rows->AddComponent<FadeTouches>()->group = group;
    auto* scroll = rows->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* viewport = CreateUiObject("Viewport", rows->transform());
    RectOf(viewport)->StretchToParent();
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("content", viewport->transform());
    RectTransform* c = RectOf(content);
    // Anchor and pivot lie at the top, so the list grows downward as rows are added. The width
    // follows the viewport, and the fitter below sets the height from the rows.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, 0});
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    column->childControlWidth = true;
    column->childForceExpandWidth = true;
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->viewport = RectOf(viewport);
    scroll->content = c;
    queuer->content = content->transform();
    // The template waits outside the list, hidden, like the map lists' row template.
    GameObject* templates = CreateUiObject("Templates", window->transform());
    templates->SetActive(false);
    MapsDownloadQueueItem* templ = Row("rowTemplate", templates->transform(), queuer, false);
    // No column sizes the template here, so it gets the list's width in landscape directly; its
    // copies are resized once they are in the column.
    RectOf(templ)->SetSizeDelta({kWidthLandscape - 2 * kSpace2, kRow});
    // Switched off itself too: a copy of a template that is on would keep the parts that are off
    // in it drawn.
    templ->gameObject()->SetActive(false);
    queuer->rowTemplate = templ->gameObject();

    // The marks of the window itself.
    queuer->closeImage = header->closeWindowBtn;
    queuer->hideImage = header->hideQueueWindowBtn;

    auto* animator = host->AddComponent<UiAnimator>();
    Ref<GameObject> w = window->gameObject(), r = rows;
    // "Show" and "Collapse" end in the same place, as do the two closing states. They are
    // registered under separate names because the queuer picks a name by where the drawer was
    // before.
    animator->AddState(Move("Show", w, kCollapsedY, r, 0));
    animator->AddState(Move("Expand", w, kExpandedY, r, 1));
    animator->AddState(Move("Collapse", w, kCollapsedY, r, 0));
    animator->AddState(Move("Close-Expand", w, kHiddenY, r, 0));
    animator->AddState(Move("Close-Collapse", w, kHiddenY, r, 0));
    queuer->animator = animator;
    return queuer;
}

}  // namespace menu
