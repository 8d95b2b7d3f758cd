/*
 * Builds the widget trees of the rooms list, the lobby page, its chat, the password prompt and the
 * player actions window in code, and wires them to the components that run them. BuildLobbyScreens
 * is the way in: it puts the controllers on one holder object, and the Build functions then create
 * the widgets and store references to them in the controllers' fields. Rows, slots, chat bubbles
 * and modifier pills are built once as inactive templates to be copied. Clicks travel back through
 * small guarded closures to controller methods or to callbacks the controller holds. Placement is
 * fixed at build time, except that LobbyPageLayout moves the lobby sections when the orientation
 * changes and ColumnsByWidth resizes grid cells while running.
 */
#include "multiplayer/LobbyScreens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/ModsBar.h"
#include "kit/SmallControls.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

namespace InGame::Multiplayer::Lobby::UI {

namespace {

using Chat::LobbyChatMessagePresenter;
using Chat::LobbyChatUIManager;
using Chat::TextHyperlinkHandler;

// Icons of the lobby screens, beside the shared ones.
constexpr char32_t kMoreVert = 0xE5D4, kSend = 0xE163, kExit = 0xE879, kPersonAdd = 0xE7FE, kSwap = 0xE8D4,
                   kRemove = 0xE15C, kLandscape = 0xE3F7, kChat = 0xE0B7, kAdd = 0xE145, kCrown = 0xE7AF,
                   kHourglass = 0xE88B, kEdit = 0xE3C9;

const Color kMention = Hex(0xFFA600);
constexpr float kLobbyRowHeight = 264;
// The slot template's readiness dot, state text and progress bar take these, and the map panel's
// own download bar shares kDownloading, so a download has one colour on the whole page.
const Color kReady = kSuccess, kNotReady = Hex(0x8A92B2), kDownloading = kWarning;

// Looks the key up once, while the widgets are built. The builders keep the resulting string and
// not the key, so nothing here translates a label again later.
std::string T(const char* key) { return Localization::Get(key); }

// Offsets run from the anchors to the rect's corners with y pointing up, so an inset from the
// right or the top is negative. For example, anchors (0,1) and (1,1) with offsets (0,-56) and
// (0,0) give a strip as wide as the parent and 56 tall along its top edge.
RectTransform* Anchored(GameObject* o, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}
template <class C>
RectTransform* Anchored(C* c, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    return Anchored(c->gameObject(), min, max, offsetMin, offsetMax);
}
// A separate overload is needed because template deduction does not look through a Ref to find the
// C* the overload above wants.
template <class C>
RectTransform* Anchored(const Ref<C>& c, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    return Anchored(c->gameObject(), min, max, offsetMin, offsetMax);
}

// A point-anchored piece: `anchor` in its parent, its own `pivot` there, moved by `position`.
RectTransform* Pinned(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    // With both anchors on one point there is nothing to stretch, so the size delta below is the
    // size itself, and the anchored position is the distance from that point to the pivot.
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}
template <class C>
RectTransform* Pinned(C* c, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    return Pinned(c->gameObject(), anchor, pivot, position, size);
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, TextRole role, Color color = kText,
            TextAnchor alignment = TextAnchor::MiddleLeft) {
    Text* t = controls::ThemedText(name, parent, text, role, color, alignment);
    // Text runs on in one line past its rect unless the caller changes this. Callers that must
    // stay inside set Wrap instead: words that do not fit then go to a further line, and the
    // vertical Truncate drops lines that exceed the rect's height. Others put the label under a
    // RectMask.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    t->verticalOverflow = VerticalWrapMode::Truncate;
    return t;
}

// A picture that draws nothing until it has one, over what lies behind it.
class AvatarPicture : public RawImage {
public:
    void Draw(DrawContext& context) override {
        // Skipping the base draw while there is no texture leaves the placeholder icon behind
        // visible, and clearing the texture brings the placeholder back. Both Avatar and Cover
        // rely on this.
        if (texture) RawImage::Draw(context);
    }
};

// A round avatar: a person on a dark disc until the picture comes.
AvatarPicture* Avatar(const std::string& name, Transform* parent, float diameter) {
    // The function returns the inner picture, not the disc. To place or size the whole avatar,
    // callers go through the picture's parent, so the picture has to stay a direct child of the
    // disc.
    GameObject* o = CreateUiObject(name, parent);
    RectOf(o)->SetSizeDelta({diameter, diameter});
    auto* disc = o->AddComponent<Image>();
    disc->sprite = shapes::Disc();
    disc->color = kSurfaceHigh;
    disc->raycastTarget = false;
    // The mask cuts the children to the disc's shape, which is what makes a square picture round.
    o->AddComponent<Mask>();
    Text* person = controls::Icon("Placeholder", o->transform(), icons::kPerson, diameter * 0.6f, kTextFaint);
    RectOf(person)->StretchToParent();
    // Created after the placeholder, so it is the later sibling and draws over the icon once it
    // has a texture.
    GameObject* picture = CreateUiObject("Picture", o->transform());
    RectOf(picture)->StretchToParent();
    auto* image = picture->AddComponent<AvatarPicture>();
    image->raycastTarget = false;
    return image;
}

// A cover with rounded corners, the default picture until the map's own comes.
RawImage* Cover(const std::string& name, Transform* parent, float size, float radius) {
    // Arranged like Avatar: the rounded shape masks a placeholder and a picture, and the picture
    // is what comes back. The shape is its parent, and the object given as parent is one step
    // further up.
    Image* shape = controls::Surface(name, parent, {size, size}, kSurfaceHigh, radius);
    shape->raycastTarget = false;
    shape->gameObject()->AddComponent<Mask>();
    Text* note = controls::Icon("Placeholder", shape->transform(), icons::kMusicNote, size * 0.45f, kTextFaint);
    RectOf(note)->StretchToParent();
    GameObject* picture = CreateUiObject("Picture", shape->transform());
    RectOf(picture)->StretchToParent();
    auto* image = picture->AddComponent<AvatarPicture>();
    image->raycastTarget = false;
    return image;
}

// A text field on a raised surface with a placeholder.
InputField* Field(const std::string& name, Transform* parent, const std::string& placeholder, Vector2 size,
                  InputField::ContentType type = InputField::ContentType::Standard, char32_t icon = 0) {
    // The corner radius is capped at half the height, so a low field becomes a pill at most. For a
    // field 88 tall the cap is 44.
    Image* back = controls::Surface(name, parent, size, kSurfaceHigh, std::min(kRadius, size.y * 0.5f));
    GameObject* o = back->gameObject();
    float left = kSpace4;
    if (icon) {
        Text* i = controls::Icon("Icon", o->transform(), icon, 40, kTextMuted);
        Pinned(i, {0, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {44, 44});
        // Moves the text start past the icon's 44 wide box and a gap. The hint and the typed text
        // use the same inset, so typing begins exactly where the hint began.
        left = kSpace3 + 44 + kSpace2;
    }
    Text* hint = Label("Placeholder", o->transform(), placeholder, TextRole::Body, kTextFaint);
    Anchored(hint, {0, 0}, {1, 1}, {left, 0}, {-kSpace3, 0});
    Text* text = Label("Text", o->transform(), "", TextRole::Body, kText);
    // Tags a player types are shown as the characters they are and do not style the field.
    text->supportRichText = false;
    Anchored(text, {0, 0}, {1, 1}, {left, 0}, {-kSpace3, 0});
    auto* field = o->AddComponent<InputField>();
    field->textComponent = text;
    field->placeholder = hint;
    field->contentType = type;
    field->caretColor = kAccent;
    field->selectionColor = Hex(0x3DA5FF, 0.35f);
    field->targetGraphic = back;
    return field;
}

void OnClick(Button* button, std::function<void()> action) { button->onClick.AddListener(std::move(action)); }

// Turns a member function into a click handler. The closure keeps a Ref and tests it at click
// time, so a button whose target component is gone does nothing.
template <class C>
std::function<void()> Call(C* component, void (C::*method)()) {
    return [ref = Ref<C>(component), method] {
        if (ref) (ref.get()->*method)();
    };
}

// A grid whose columns follow its width: one column on a narrow screen, two on a wide one.
class ColumnsByWidth : public Component {
public:
    Ref<GridLayoutGroup> grid;
    float twoColumnsFrom = 1300;
    // Used when the width alone led to a single column. With two columns, or whenever forceColumns
    // is set, cellHeightWide is used instead.
    float cellHeight = 100;
    float cellHeightWide = 100;

    // Runs each frame, so the cells follow a resized window or a rotated screen with no event
    // needed. It overwrites the grid's column count and cell size, so values set on the grid by
    // hand do not last.
    void Update() override {
        if (!grid) return;
        float width = RectOf(grid.get())->rect().width - grid->padding.left - grid->padding.right;
        // A grid that has not been laid out yet can have no width, and the division below would
        // then give cells of zero or negative size. The grid keeps its former values until a real
        // width is there.
        if (width <= 0) return;
        int columns = width >= twoColumnsFrom ? 2 : 1;
        if (forceColumns > 0) columns = forceColumns;
        grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = columns;
        // The gaps between columns come off before the division. With a width of 1400 and a
        // spacing of 20, two columns give (1400 - 20) / 2 = 690. Rounding down keeps the cells and
        // gaps together from exceeding the width.
        float cell = (width - grid->spacing.x * (columns - 1)) / columns;
        grid->cellSize = {std::floor(cell), columns == 1 && forceColumns == 0 ? cellHeight : cellHeightWide};
    }
    // Above zero it replaces the choice by width, and also selects cellHeightWide even if it asks
    // for one column. Zero leaves the choice to twoColumnsFrom, where a width of exactly 1300
    // already counts as wide.
    int forceColumns = 0;
};

// The single column is a starting value. Both grids built here also get a ColumnsByWidth, which
// sets the real count and the cell size on its first update with a usable width.
GridLayoutGroup* GridIn(GameObject* o, float spacing) {
    auto* grid = o->AddComponent<GridLayoutGroup>();
    grid->spacing = {spacing, spacing};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 1;
    return grid;
}

// A modifier pill to copy (a ModsBarItem fills it). Short names: pills of one width line up from
// one row to the next.
GameObject* ModPillTemplate(Transform* parent, float height, float width) {
    GameObject* pill = controls::Pill("modItemTemplate", parent, "", kAccent, height);
    pill->GetComponent<LayoutElement>()->preferredWidthValue = width;
    // The fitter would size the pill to its text and work against the fixed preferred width set
    // above. It is removed at once so that it takes no part in any layout.
    DestroyImmediate(pill->GetComponent<ContentSizeFitter>());
    auto* item = pill->AddComponent<InGame::Game::Mods::ModsBarItem>();
    item->pillow = pill->GetComponent<Image>();
    // Relies on the pill's first child being its label. If the pill control ever puts an icon
    // first, this lookup no longer finds the text.
    item->nameText = pill->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    // The template stays inactive so it neither draws nor takes a place in a layout. A copy starts
    // inactive too and has to be switched on by whoever makes it.
    pill->SetActive(false);
    return pill;
}

// --- the rooms page

GameObject* LobbyRowTemplate(Transform* parent) {
    // The 900 is a starting width. In the list the grid gives the row its cell size, so the pieces
    // below are anchored to the card's edges and the middle stretches with it.
    Image* card = controls::Surface("lobbyItemTemplate", parent, {900, kLobbyRowHeight}, kSurfaceRaised, kRadius);
    GameObject* o = card->gameObject();
    auto* row = o->AddComponent<LobbyPresenter>();
    constexpr float kCover = 184;
    row->mapCoverImage = Cover("Cover", o->transform(), kCover, kRadiusSmall);
    // The cover field holds the inner picture, so its parent, the masked shape, is what gets
    // placed.
    Pinned(row->mapCoverImage->transform()->parent()->gameObject(), {0, 0.5f}, {0, 0.5f}, {kSpace3, 0},
           {kCover, kCover});
    // The lock sits on the cover's corner.
    Image* lock =
        controls::Surface("Lock", row->mapCoverImage->transform()->parent()->parent(), {60, 60}, kBackground, 30);
    lock->raycastTarget = false;
    // The lock is a child of the card and not of the cover's shape, whose mask would cut it off.
    // Its centre is 184 - 12 = 172 to the right of the cover's left edge, so the 60 wide disc
    // hangs over that edge by 18.
    Pinned(lock, {0, 1}, {0.5f, 0.5f}, {kSpace3 + kCover - 12, -kSpace3 - 4}, {60, 60});
    Text* lockIcon = controls::Icon("Icon", lock->transform(), icons::kLock, 34, kWarning);
    RectOf(lockIcon)->StretchToParent();
    row->lockerImage = lock->gameObject();

    constexpr float kJoinWidth = 200, kJoinHeight = 80, kStrip = 52, kCount = 150;
    // The left edge shared by the text block and the avatar strip: the cover, its inset and a gap.
    // It follows kCover if the cover is resized.
    float left = kSpace3 + kCover + kSpace4;
    // Long names and map titles are cut at the card's edge, one line each.
    GameObject* texts = CreateUiObject("Texts", o->transform());
    // The block is 140 tall and its three lines fill it from the top: the lobby's name in 0 to 56,
    // the map's name in 60 to 102 and the author in 102 to 140. The mask cuts anything longer, so
    // a taller line needs a taller block.
    Anchored(texts, {0, 1}, {1, 1}, {left, -kSpace3 - 140}, {-kSpace3, -kSpace3});
    texts->AddComponent<RectMask>();
    // The name stops short of the member count.
    GameObject* nameClip = CreateUiObject("NameClip", texts->transform());
    // The member count is 150 wide and sits against the same right edge as this block, 56 tall
    // like the name line. Taking its width and a gap off here keeps a long name from running under
    // it.
    Anchored(nameClip, {0, 1}, {1, 1}, {0, -56}, {-kCount - kSpace2, 0});
    nameClip->AddComponent<RectMask>();
    row->nameText = Label("Name", nameClip->transform(), "", TextRole::Heading);
    row->nameText->fontStyle = FontStyle::Bold;
    // The name is typed by the lobby's host, so tags in it are drawn as plain characters and
    // cannot change the row's look.
    row->nameText->supportRichText = false;
    Anchored(row->nameText, {0, 0}, {1, 1});
    row->mapNameText = Label("MapName", texts->transform(), "", TextRole::Body, kText);
    row->mapNameText->supportRichText = false;
    Anchored(row->mapNameText, {0, 1}, {1, 1}, {0, -102}, {0, -60});
    row->mapAuthorText = Label("MapAuthor", texts->transform(), "", TextRole::Caption, kTextMuted);
    row->mapAuthorText->supportRichText = false;
    Anchored(row->mapAuthorText, {0, 1}, {1, 1}, {0, -140}, {0, -102});
    // The Join button's width with an inset on both sides. The avatar strip ends there, so it does
    // not reach under the button.
    float right = kJoinWidth + 2 * kSpace3;

    GameObject* avatars = CreateUiObject("Players", o->transform());
    Anchored(avatars, {0, 0}, {1, 0}, {left, kSpace3}, {-right, kSpace3 + kStrip});
    auto* strip = avatars->AddComponent<HorizontalLayoutGroup>();
    strip->spacing = -12;  // the avatars overlap a little, as a group does
    strip->childForceExpandWidth = false;
    strip->childForceExpandHeight = false;
    // With size control off the avatars keep their own 52 by 52. Together with the spacing of -12
    // each further avatar adds 40, so five of them take 52 + 4 * 40 = 212.
    strip->childControlWidth = false;
    strip->childControlHeight = false;
    strip->childAlignment = TextAnchor::MiddleLeft;
    AvatarPicture* avatarTemplate = Avatar("avatarTemplate", avatars->transform(), kStrip);
    // A dark rim parts one avatar from the next.
    Image* rim = avatarTemplate->transform()->parent()->gameObject()->GetComponent<Image>();
    rim->color = kSurfaceHigh;
    // The row is handed the container alone. The template avatar lives inside it and no field
    // points to it.
    row->playersAvatarsContainer = avatars->transform();

    Image* count = controls::Surface("Count", o->transform(), {kCount, 56}, Hex(0xFFFFFF, 0.06f), 28);
    count->raycastTarget = false;
    Pinned(count, {1, 1}, {1, 1}, {-kSpace3, -kSpace3}, {kCount, 56});
    Text* countIcon = controls::Icon("Icon", count->transform(), icons::kGroup, 34, kTextMuted);
    Pinned(countIcon, {0, 0.5f}, {0, 0.5f}, {kSpace2, 0}, {36, 36});
    row->playersCountText = Label("Text", count->transform(), "", TextRole::Caption, kText, TextAnchor::MiddleRight);
    row->playersCountText->fontStyle = FontStyle::Bold;
    Anchored(row->playersCountText, {0, 0}, {1, 1}, {kSpace2 + 36, 0}, {-kSpace3, 0});

    Button* join = controls::ThemedButton("Join", o->transform(), T("Lobby.Join"), controls::ButtonKind::Primary,
                                          icons::kPlay, {kJoinWidth, kJoinHeight});
    Pinned(join, {1, 0}, {1, 0}, {-kSpace3, kSpace3}, {kJoinWidth, kJoinHeight});
    row->joinButton = join;
    o->SetActive(false);
    return o;
}

// Lays the page out in three parts: a header 150 tall, a scrolling list that fills the rest and a
// status block over the middle for the spinner and its message. The list's top inset repeats the
// header's height and margin, so the two must change together.
void BuildRoomsPage(LobbyUIManager* ui, Transform* parent, GameObject* templates) {
    GameObject* page = CreateUiObject("LobbyRooms", parent);
    RectOf(page)->StretchToParent();
    ui->roomsPage = page;

    GameObject* header = CreateUiObject("Header", page->transform());
    Anchored(header, {0, 1}, {1, 1}, {kSpace6, -kSpace6 - 150}, {-kSpace6, -kSpace6});
    Button* back =
        controls::IconButton("Back", header->transform(), icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(back, {0, 0.5f}, {0, 0.5f}, {0, 0}, {96, 96});
    // The callback is looked up at click time and not copied here, so it can be set or replaced
    // after the page is built. While it is empty the button does nothing. The change map,
    // modifiers and location buttons work the same way.
    OnClick(back, [ref = Ref<LobbyUIManager>(ui)] {
        if (ref && ref->menu.back) ref->menu.back();
    });
    constexpr float kTitleLeft = 96 + kSpace3;
    Text* title = Label("Title", header->transform(), T("Lobby.Title"), TextRole::Title);
    title->fontStyle = FontStyle::Bold;
    // The 560 on the right is kept free for the 400 wide create button, the 112 wide refresh
    // button and the gap between them. The subtitle below uses the same limit.
    Anchored(title, {0, 0.45f}, {1, 1}, {kTitleLeft, 0}, {-560, 0});
    Text* subtitle = Label("Subtitle", header->transform(), T("Lobby.Subtitle"), TextRole::Caption, kTextMuted);
    subtitle->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(subtitle, {0, 0}, {1, 0.45f}, {kTitleLeft, 0}, {-560, 0});
    Button* create = controls::ThemedButton("Create", header->transform(), T("Lobby.Create"),
                                            controls::ButtonKind::Primary, kAdd, {400, 112});
    Pinned(create, {1, 0.5f}, {1, 0.5f}, {0, 0}, {400, 112});
    OnClick(create, Call(ui, &LobbyUIManager::CreateLobby));
    ui->createLobbyBtn = create;
    Button* refresh = controls::IconButton("Refresh", header->transform(), icons::kRefresh, 112);
    // Placed to the left of the create button by that button's width, so the 400 has to follow any
    // change to it.
    Pinned(refresh, {1, 0.5f}, {1, 0.5f}, {-400 - kSpace3, 0}, {112, 112});
    OnClick(refresh, Call(ui, &LobbyUIManager::RefreshLobbiesList));
    ui->refreshLobbiesBtn = refresh;

    ScrollRect* scroll = controls::MakeScrollView("Lobbies", page->transform(), {});
    Anchored(scroll, {0, 0}, {1, 1}, {kSpace6, 0}, {-kSpace6, -kSpace6 - 150 - kSpace4});
    RectTransform* content = controls::ContentOf(scroll);
    // The scroll view's content comes with a vertical layout, and two layout groups would both
    // place the same children. It has to be gone before the grid is added on the next line, hence
    // the immediate form.
    DestroyImmediate(content->GetComponent<VerticalLayoutGroup>());
    auto* grid = GridIn(content->gameObject(), kSpace3);
    // The list runs down to the page's bottom edge, and this space under the last row lets it
    // scroll clear of that edge.
    grid->padding = Padding{0, 0, 0, kSpace6};
    auto* columns = content->gameObject()->AddComponent<ColumnsByWidth>();
    columns->grid = grid;
    // Both heights are the row's own, so a row is 264 tall whether the list shows one column or
    // two.
    columns->cellHeight = columns->cellHeightWide = kLobbyRowHeight;
    ui->lobbyStackParent = content;
    ui->lobbyItemTemplate = LobbyRowTemplate(templates->transform());

    GameObject* status = CreateUiObject("Status", page->transform());
    // A strip 280 tall around the page's middle. It is created after the list and so draws over
    // it; the spinner takes the top 88 and the label what is left below.
    Anchored(status, {0, 0.5f}, {1, 0.5f}, {kSpace6, -140}, {-kSpace6, 140});
    auto* spinnerIcon = controls::Icon("Spinner", status->transform(), icons::kRefresh, 88, kAccent);
    Pinned(spinnerIcon, {0.5f, 1}, {0.5f, 1}, {0, 0}, {88, 88});
    auto* spinner = spinnerIcon->gameObject()->AddComponent<LoadingSpinner>();
    ui->refreshSpinner = spinner;
    // Hides the icon's object, which also carries the spinner component, so switching that one
    // object on brings back both.
    spinnerIcon->gameObject()->SetActive(false);
    Text* label = Label("refreshLabel", status->transform(), "", TextRole::Body, kTextMuted, TextAnchor::UpperCenter);
    label->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(label, {0, 0}, {1, 1}, {0, 0}, {0, -88 - kSpace3});
    ui->refreshLabel = label;
}

// --- the lobby page

GameObject* SlotTemplate(Transform* parent) {
    // A slot is built in layers: the card, the free slot caption, and over it a container with
    // everything about a player. The same card serves an empty and a taken slot, and its final
    // size comes from the grid.
    Image* card = controls::Surface("slotTemplate", parent, {520, 116}, kSurfaceRaised, kRadius);
    GameObject* o = card->gameObject();
    auto* slot = o->AddComponent<LobbySlotPresenter>();
    slot->backgroundImage = card;
    slot->filledSlotColor = kSurfaceRaised;
    slot->emptySlotColor = Hex(0xFFFFFF, 0.035f);
    slot->readyColor = kReady;
    slot->notReadyColor = kNotReady;
    slot->downloadingColor = kDownloading;

    // This caption is not handed to the presenter. It lies under the texts container, whose
    // background has the filled card's colour, so hiding the container uncovers it and showing the
    // container covers it again.
    Text* free =
        Label("Free", o->transform(), T("Lobby.FreeSlot"), TextRole::Caption, kTextFaint, TextAnchor::MiddleCenter);
    Anchored(free, {0, 0}, {1, 1});

    GameObject* texts = CreateUiObject("Texts", o->transform());
    Anchored(texts, {0, 0}, {1, 1});
    auto* textsBack = texts->AddComponent<Image>();
    textsBack->color = kSurfaceRaised;
    Round(textsBack, kRadius);
    textsBack->raycastTarget = false;
    slot->textsParent = texts;

    constexpr float kAvatar = 76;
    AvatarPicture* avatar = Avatar("Avatar", texts->transform(), kAvatar);
    Pinned(avatar->transform()->parent()->gameObject(), {0, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {kAvatar, kAvatar});
    slot->avatarImage = avatar;
    // The readiness dot on the avatar's edge.
    Image* dotRim = controls::Surface("Indicator", texts->transform(), {30, 30}, kSurfaceRaised, 15);
    dotRim->raycastTarget = false;
    // The centre is 76 - 10 = 66 right of the avatar's left edge and 38 - 10 = 28 below its
    // middle. The rim is 30 wide and the dot 20, which leaves a ring of 5 in the card's colour to
    // part the dot from the picture.
    Pinned(dotRim, {0, 0.5f}, {0.5f, 0.5f}, {kSpace3 + kAvatar - 10, -kAvatar / 2 + 10}, {30, 30});
    Image* dot = controls::Surface("Dot", dotRim->transform(), {20, 20}, kNotReady, 10);
    dot->raycastTarget = false;
    slot->readyIndicatorImage = dot;

    float left = kSpace3 + kAvatar + kSpace3;
    // The host's crown sits on the avatar's top corner, clear of the nick.
    Image* host = controls::Surface("Host", texts->transform(), {40, 40}, kSurfaceRaised, 20);
    host->raycastTarget = false;
    Pinned(host, {0, 0.5f}, {0.5f, 0.5f}, {kSpace3 + 8, kAvatar / 2 - 6}, {40, 40});
    Text* crown = controls::Icon("hostIcon", host->transform(), kCrown, 30, kWarning);
    RectOf(crown)->StretchToParent();
    // The field gets the crown and not the disc behind it. Since its parent is what is shown and
    // hidden, crown and disc go together; putting another object between them would break that.
    slot->hostIcon = crown->gameObject();

    slot->nickText = Label("Nick", texts->transform(), "", TextRole::Body);
    slot->nickText->fontStyle = FontStyle::Bold;
    slot->nickText->supportRichText = false;
    // Wrapping with a rect one line high cuts a long nick at the rect's edge. The 96 on the right
    // stays clear of the 80 wide more button.
    slot->nickText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(slot->nickText, {0, 1}, {1, 1}, {left, -kSpace2 - 48}, {-96, -kSpace2});
    slot->stateText = Label("State", texts->transform(), "", TextRole::Caption, kNotReady);
    Anchored(slot->stateText, {0, 0}, {0, 0}, {left, kSpace2}, {left + 210, kSpace2 + 40});

    GameObject* pills = CreateUiObject("Mods", texts->transform());
    Anchored(pills, {0, 0}, {1, 0}, {left + 200, kSpace2 + 2}, {-96, kSpace2 + 38});
    auto* pillRow = pills->AddComponent<HorizontalLayoutGroup>();
    pillRow->spacing = kSpace1;
    pillRow->childForceExpandWidth = false;
    pillRow->childForceExpandHeight = false;
    pillRow->childControlWidth = true;
    // Width control makes the row honour the preferred width of 76 set on the pills, while their
    // height stays at their own 36.
    pillRow->childControlHeight = false;
    pillRow->childAlignment = TextAnchor::MiddleRight;
    slot->modParent = pills->transform();
    // The template hangs on the slot and not in the pill row, so code that clears the row's
    // children does not remove it. Each copied slot carries its own.
    slot->modItemTemplate = ModPillTemplate(o->transform(), 36, 76);

    ProgressBar* bar = controls::ThemedProgressBar("Progress", texts->transform(), {200, 10}, kDownloading);
    // The bar lies in the band the pills use, starting at the same left edge, so pills and bar are
    // meant to take turns. The extra 90 on the right is for the percent label, which sits beyond
    // the bar's end but is its child and hides with it.
    Anchored(bar, {0, 0}, {1, 0}, {left + 200, kSpace2 + 14}, {-96 - 90, kSpace2 + 24});
    Text* percent = Label("Percent", bar->transform(), "0%", TextRole::Caption, kDownloading, TextAnchor::MiddleLeft);
    Anchored(percent, {1, 0.5f}, {1, 0.5f}, {kSpace2, -20}, {kSpace2 + 90, 20});
    slot->progressBar = bar;
    slot->progressText = percent;
    bar->gameObject()->SetActive(false);

    Button* more = controls::IconButton("More", texts->transform(), kMoreVert, 80, controls::ButtonKind::Ghost);
    Pinned(more, {1, 0.5f}, {1, 0.5f}, {-kSpace2, 0}, {80, 80});
    slot->moreButton = more;
    o->SetActive(false);
    return o;
}

// The lobby's map: cover, texts, and what shows while there is none or the host is choosing.
void BuildMapPanel(LobbyUIManager* ui, GameObject* panel) {
    // The order of creation is the drawing order here. The choosing message covers the texts but
    // leaves the cover and the change button free; the download locker comes last and covers them
    // all.
    Transform* p = panel->transform();
    constexpr float kCover = 192;
    RawImage* cover = Cover("Cover", p, kCover, kRadius);
    Pinned(cover->transform()->parent()->gameObject(), {0, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {kCover, kCover});
    ui->mapImage = cover;
    float left = kSpace3 + kCover + kSpace4;

    GameObject* texts = CreateUiObject("MapTexts", p);
    Anchored(texts, {0, 0}, {1, 1}, {left, kSpace3}, {-kSpace3, -kSpace3});
    ui->mapInfoTextsContainer = texts;
    Text* caption = Label("Caption", texts->transform(), T("Lobby.Map"), TextRole::Small, kAccent);
    caption->fontStyle = FontStyle::Bold;
    constexpr float kChange = 84;
    // The caption and the name stop short of the 84 tall change button in the corner. They end 32
    // + 60 = 92 below the top, already under the button, so the author line that follows may use
    // nearly the full width.
    Anchored(caption, {0, 1}, {1, 1}, {0, -32}, {-kChange - kSpace2, 0});
    ui->nameText = Label("Name", texts->transform(), "", TextRole::Heading);
    ui->nameText->fontStyle = FontStyle::Bold;
    ui->nameText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(ui->nameText, {0, 1}, {1, 1}, {0, -32 - 60}, {-kChange - kSpace2, -32});
    ui->authorText = Label("Author", texts->transform(), "", TextRole::Body, kTextMuted);
    ui->authorText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(ui->authorText, {0, 1}, {1, 1}, {0, -32 - 60 - 46}, {-kSpace2, -32 - 60});
    ui->mapperText = Label("Mapper", texts->transform(), "", TextRole::Caption, kTextFaint);
    ui->mapperText->alignment = TextAnchor::MiddleRight;
    Anchored(ui->mapperText, {0, 0}, {1, 0}, {0, 0}, {0, 44});
    Image* diff = controls::Surface("Difficulty", texts->transform(), {200, 48}, Hex(0xFF3D6E, 0.18f), 24);
    diff->raycastTarget = false;
    Pinned(diff, {0, 0}, {0, 0}, {0, 0}, {200, 44});
    Text* stars = controls::Icon("Star", diff->transform(), icons::kStar, 30, kLeftSaber);
    Pinned(stars, {0, 0.5f}, {0, 0.5f}, {kSpace2, 0}, {32, 32});
    ui->difficultyText = Label("Text", diff->transform(), "", TextRole::Caption, kText);
    ui->difficultyText->fontStyle = FontStyle::Bold;
    Anchored(ui->difficultyText, {0, 0}, {1, 1}, {kSpace2 + 36, 0}, {-kSpace2, 0});
    diff->gameObject()->AddComponent<HorizontalLayoutGroup>()->padding = Padding{kSpace2 + 36, kSpace3, 0, 0};
    diff->gameObject()->GetComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
    // Without the fitter the pill would keep the width of 200 set above. With it the width follows
    // what the layout group asks for, so it changes with the difficulty's text.
    auto* fit = diff->gameObject()->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;

    Text* noMap = Label("noMapSetText", p, T("NoMapSetYet"), TextRole::Body, kTextMuted);
    Anchored(noMap, {0, 0}, {1, 1}, {left, 0}, {-kSpace3, 0});
    // This text and the map texts occupy the same area and both are active after the build. The
    // controller has the two objects in separate fields, so one can be hidden while the other
    // shows.
    ui->noMapSetText = noMap->gameObject();

    GameObject* choosing = CreateUiObject("hostChangingMessage", p);
    Anchored(choosing, {0, 0}, {1, 1}, {left, 0}, {-kSpace3, 0});
    auto* choosingBack = choosing->AddComponent<Image>();
    choosingBack->color = Hex(0x161B2E, 0.92f);
    choosingBack->raycastTarget = false;
    Text* hourglass = controls::Icon("Icon", choosing->transform(), kHourglass, 52, kWarning);
    Pinned(hourglass, {0, 0.5f}, {0, 0.5f}, {0, 0}, {56, 56});
    Text* choosingText = Label("Text", choosing->transform(), T("HostChangingMap"), TextRole::Body, kWarning);
    choosingText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(choosingText, {0, 0}, {1, 1}, {72, 0}, {0, 0});
    ui->hostChangingMessage = choosing;

    Button* change = controls::IconButton("ChangeMap", p, kEdit, kChange, controls::ButtonKind::Secondary);
    Pinned(change, {1, 1}, {1, 1}, {-kSpace3, -kSpace3}, {kChange, kChange});
    OnClick(change, [ref = Ref<LobbyUIManager>(ui)] {
        if (ref && ref->map.selectMap) ref->map.selectMap();
    });
    ui->changeMapButton = change->gameObject();

    // The own download of the map covers the panel.
    GameObject* locker = CreateUiObject("progressLocker", p);
    Anchored(locker, {0, 0}, {1, 1});
    // Unlike the other backgrounds in this panel, this one keeps its raycast target on, so while
    // it shows it takes the taps meant for the change button beneath.
    auto* lockerBack = locker->AddComponent<Image>();
    lockerBack->color = Hex(0x0B0E1A, 0.82f);
    Round(lockerBack, kRadius);
    Text* download = controls::Icon("Icon", locker->transform(), icons::kCloudDownload, 64, kDownloading);
    Pinned(download, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {72, 72});
    ProgressBar* progress = controls::ThemedProgressBar("progressCircle", locker->transform(), {420, 14}, kDownloading);
    Pinned(progress, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {420, 14});
    locker->SetActive(false);
    ui->progressLocker = locker;
}

// Moves the lobby page's sections between one column (portrait) and two (landscape).
class LobbyPageLayout : public OrientationLayout {
public:
    // The sections are linked by BuildLobbyPage after it has made them. Top and Fill skip an empty
    // one, so a page without some section still lays out the others.
    Ref<RectTransform> header, map, slots, bar, chat;
    Ref<ColumnsByWidth> slotColumns;

    void OnResolutionChange(bool isVertical) override {
        float m = isVertical ? kSpace4 : kSpace6;
        if (isVertical) {
            Top(header, 0, 1, m, 0, 140);
            Top(map, 0, 1, m, 140 + kSpace3, 232);
            float slotsTop = 140 + kSpace3 + 232 + kSpace3;
            // Five rows of 112 with four gaps, which is ten slots in two columns. The 112 must
            // equal the cell height set below and the gap must equal the grid's spacing, or the
            // slots no longer fit the section.
            float slotsHeight = 5 * 112 + 4 * kSpace2;
            Top(slots, 0, 1, m, slotsTop, slotsHeight);
            Top(bar, 0, 1, m, slotsTop + slotsHeight + kSpace3, 120);
            // The chat gets whatever height is left under the other four sections, so making one
            // of those taller takes the room from the chat.
            Fill(chat, 0, 1, m, slotsTop + slotsHeight + kSpace3 + 120 + kSpace3);
            if (slotColumns) slotColumns->cellHeightWide = 112;
        } else {
            // The left 60 percent holds the header, the slots and the bar; the right 40 percent
            // holds the map with the chat below. Each side is stacked on its own, so their tops
            // need not line up.
            constexpr float split = 0.6f;
            Top(header, 0, split, m, 0, 128);
            float slotsHeight = 5 * 124 + 4 * kSpace2;
            Top(slots, 0, split, m, 128 + kSpace3, slotsHeight);
            Top(bar, 0, split, m, 128 + kSpace3 + slotsHeight + kSpace3, 120);
            Top(map, split, 1, m, 0, 232);
            Fill(chat, split, 1, m, 232 + kSpace3);
            if (slotColumns) slotColumns->cellHeightWide = 124;
        }
        // Two columns in either orientation. This is also why cellHeightWide is set above: with a
        // forced count the plain cellHeight and the width limit play no part.
        if (slotColumns) slotColumns->forceColumns = 2;
    }

private:
    // A section across the columns from `x0` to `x1` of the page, `top` below the page's top.
    static void Top(const Ref<RectTransform>& r, float x0, float x1, float m, float top, float height) {
        if (!r) return;
        r->SetAnchors({x0, 1}, {x1, 1});
        r->SetPivot({0.5f, 1});
        // An edge on the page's border gets the full margin and an edge between the two columns
        // half of it, so neighbours end up one margin apart. With a margin of 40, the header ends
        // 20 left of the split and the map starts 20 right of it. The comparisons with 0 and 1 are
        // exact because callers pass those very values.
        r->SetOffsetMin({x0 == 0 ? m : m / 2, -m - top - height});
        r->SetOffsetMax({x1 == 1 ? -m : -m / 2, -m - top});
    }
    // Like Top, but the lower edge is tied to the page's bottom, one margin above it, so the
    // height follows the page and no height is passed.
    static void Fill(const Ref<RectTransform>& r, float x0, float x1, float m, float top) {
        if (!r) return;
        r->SetAnchors({x0, 0}, {x1, 1});
        r->SetOffsetMin({x0 == 0 ? m : m / 2, m});
        r->SetOffsetMax({x1 == 1 ? -m : -m / 2, -m - top});
    }
};

// No size is given because LobbyPageLayout sets the rect. The background ignores taps, so only the
// controls on it react.
Image* Section(const std::string& name, Transform* parent) {
    Image* s = controls::Surface(name, parent, {}, kSurface, kRadiusLarge);
    s->raycastTarget = false;
    return s;
}

// Two containers share the space between the leave button and the player count: a plain name for
// guests and editable fields for the host. The fields start hidden, so the guest view is what
// shows until the controller switches.
void BuildHeader(LobbyUIManager* ui, GameObject* header) {
    Transform* h = header->transform();
    Button* leave = controls::IconButton("Leave", h, kExit, 96, controls::ButtonKind::Ghost);
    Pinned(leave, {0, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {96, 96});
    OnClick(leave, Call(ui, &LobbyUIManager::LeaveLobby));
    float left = kSpace3 + 96 + kSpace3;

    Image* count = controls::Surface("Count", h, {176, 64}, Hex(0xFFFFFF, 0.06f), 32);
    count->raycastTarget = false;
    Pinned(count, {1, 0.5f}, {1, 0.5f}, {-kSpace3, 0}, {176, 64});
    Text* countIcon = controls::Icon("Icon", count->transform(), icons::kGroup, 36, kTextMuted);
    Pinned(countIcon, {0, 0.5f}, {0, 0.5f}, {kSpace2, 0}, {38, 38});
    ui->playersCountText = Label("Text", count->transform(), "", TextRole::Body, kText, TextAnchor::MiddleCenter);
    ui->playersCountText->fontStyle = FontStyle::Bold;
    Anchored(ui->playersCountText, {0, 0}, {1, 1}, {kSpace2 + 38, 0}, {-kSpace3, 0});
    float right = kSpace3 + 176 + kSpace3;

    GameObject* plain = CreateUiObject("nonHostNameContainer", h);
    Anchored(plain, {0, 0}, {1, 1}, {left, 0}, {-right, 0});
    Text* lock = controls::Icon("lockImage", plain->transform(), icons::kLock, 44, kWarning);
    Pinned(lock, {0, 0.5f}, {0, 0.5f}, {0, 0}, {48, 48});
    ui->lockImage = lock->gameObject();
    ui->lobbyNameText = Label("lobbyNameText", plain->transform(), "", TextRole::Heading);
    ui->lobbyNameText->fontStyle = FontStyle::Bold;
    ui->lobbyNameText->supportRichText = false;
    ui->lobbyNameText->horizontalOverflow = HorizontalWrapMode::Wrap;
    // The 60 on the left clears the 48 wide lock. It stays when the lock is hidden, so the name
    // does not shift when a password is set or removed.
    Anchored(ui->lobbyNameText, {0, 0}, {1, 1}, {60, 0}, {0, 0});
    ui->nonHostNameContainer = plain;

    GameObject* fields = CreateUiObject("hostNameContainer", h);
    Anchored(fields, {0, 0}, {1, 1}, {left, 0}, {-right, 0});
    InputField* name = Field("nameInputField", fields->transform(), T("Lobby.NameHint"), {400, 88},
                             InputField::ContentType::Standard, kEdit);
    // The name takes 58 percent of the width and the password the rest. The offsets of 44 up and
    // down make the field 88 tall and replace the size passed when it was created.
    Anchored(name, {0, 0.5f}, {0.58f, 0.5f}, {0, -44}, {-kSpace2, 44});
    name->characterLimit = 40;
    // Fires when editing ends and not on each key. The handler drops the string it is given; the
    // controller's method takes no argument and has the field to read from.
    name->onEndEdit.AddListener([ref = Ref<LobbyUIManager>(ui)](const std::string&) {
        if (ref) ref->OnRenameLobbyInputFieldChange();
    });
    ui->nameInputField = name;
    InputField* password = Field("passwordInputField", fields->transform(), T("Lobby.PasswordHint"), {300, 88},
                                 InputField::ContentType::Password, icons::kLock);
    Anchored(password, {0.58f, 0.5f}, {1, 0.5f}, {0, -44}, {0, 44});
    // The same limit as the field of the password prompt, so a password that can be set here can
    // also be typed in full there. Change both together.
    password->characterLimit = 32;
    password->onEndEdit.AddListener([ref = Ref<LobbyUIManager>(ui)](const std::string&) {
        if (ref) ref->OnPasswordInputFieldChange();
    });
    ui->passwordInputField = password;
    ui->hostNameContainer = fields;
    fields->SetActive(false);
}

void BuildBar(LobbyUIManager* ui, GameObject* bar) {
    Transform* b = bar->transform();
    auto* row = bar->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace3;
    // LobbyPageLayout makes the bar 120 tall in both orientations, and 4 off the top and the
    // bottom leaves 112, the height of the buttons.
    row->padding = Padding{0, 0, 4, 4};
    row->childForceExpandWidth = false;
    row->childControlWidth = true;
    row->childControlHeight = true;
    row->childAlignment = TextAnchor::MiddleLeft;
    auto width = [](Component* c, float preferred, float flexible = 0) {
        // Uses a layout element the control already has before adding one, so there are never two
        // with different widths on one button.
        auto* e = c->gameObject()->GetComponent<LayoutElement>();
        if (!e) e = c->gameObject()->AddComponent<LayoutElement>();
        e->preferredWidthValue = preferred;
        e->flexibleWidthValue = flexible;
    };

    Button* mods = controls::IconButton("Mods", b, icons::kTune, 112, controls::ButtonKind::Secondary);
    width(mods, 112);
    OnClick(mods, [ref = Ref<LobbyUIManager>(ui)] {
        if (ref && ref->map.changeMods) ref->map.changeMods();
    });
    GameObject* pills = CreateUiObject("modsContainer", b);
    auto* pillRow = pills->AddComponent<HorizontalLayoutGroup>();
    pillRow->spacing = kSpace1;
    pillRow->childForceExpandWidth = false;
    pillRow->childForceExpandHeight = false;
    pillRow->childControlWidth = true;
    pillRow->childControlHeight = false;
    pillRow->childAlignment = TextAnchor::MiddleLeft;
    // The one flexible piece in the row. It takes the spare width, which pushes the location,
    // ready and start buttons to the right end.
    pills->AddComponent<LayoutElement>()->flexibleWidthValue = 1;
    ui->modsContainer = pills->transform();

    Button* location = controls::IconButton("locationBtn", b, kLandscape, 112);
    width(location, 112);
    OnClick(location, [ref = Ref<LobbyUIManager>(ui)] {
        if (ref && ref->menu.chooseLocation) ref->menu.chooseLocation();
    });
    ui->locationBtn = location->gameObject();

    Button* ready = controls::ThemedButton("readyBtn", b, T("Lobby.Ready"), controls::ButtonKind::Primary,
                                           icons::kCheck, {290, 112});
    // The colour is kReady's, so the button matches the dot that a ready player's slot shows.
    ready->GetComponent<Image>()->color = kSuccess;
    width(ready, 290);
    OnClick(ready, Call(ui, &LobbyUIManager::OnReadyButtonClick));
    ui->readyBtn = ready->gameObject();
    Button* notReady = controls::ThemedButton("notReadyBtn", b, T("Lobby.NotReady"), controls::ButtonKind::Secondary,
                                              icons::kClose, {290, 112});
    width(notReady, 290);
    OnClick(notReady, Call(ui, &LobbyUIManager::OnNotReadyButtonClick));
    ui->notReadyBtn = notReady->gameObject();
    // Starts hidden because a player begins as not ready. The two buttons are separate objects,
    // and swapping which one is active makes them look like one that changes.
    notReady->gameObject()->SetActive(false);

    // The host's start: what it does in large, why in small below.
    Image* start = controls::Surface("startBtn", b, {340, 112}, kAccent, 56);
    width(start, 340);
    auto* startButton = start->gameObject()->AddComponent<Button>();
    startButton->targetGraphic = start;
    startButton->colors.pressedColor = Color(0.75f, 0.75f, 0.8f, 1);
    // The lower alpha makes a disabled start button fade as well as darken, so the reason in its
    // small line stands apart from a pressed state.
    startButton->colors.disabledColor = Color(0.55f, 0.55f, 0.6f, 0.45f);
    // The presenter sits on the button's own object and gets the button and both labels. It writes
    // the texts and the interactable state, so the labels start empty here.
    auto* presenter = start->gameObject()->AddComponent<StartLobbyGameButtonPresenter>();
    presenter->btn = startButton;
    presenter->mainText = Label("mainText", start->transform(), "", TextRole::Body, kBackground);
    presenter->mainText->fontStyle = FontStyle::Bold;
    Anchored(presenter->mainText, {0, 0.5f}, {1, 1}, {kSpace4, -6}, {-kSpace3, -8});
    presenter->subText = Label("subText", start->transform(), "", TextRole::Small, Hex(0x0B0E1A, 0.75f));
    presenter->subText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(presenter->subText, {0, 0}, {1, 0.5f}, {kSpace4, 8}, {-kSpace3, 2});
    OnClick(startButton, Call(ui, &LobbyUIManager::OnStartButtonClick));
    ui->startBtn = presenter;
    // Guests do not start the game, so the button stays hidden until the controller shows it.
    start->gameObject()->SetActive(false);

    // The template goes on the page, outside the bar, so it is not among the children of either
    // layout row. These pills are larger than the ones in the slots, 44 by 92 against 36 by 76.
    ui->modItemTemplate = ModPillTemplate(b->parent(), 44, 92);
}

// --- the chat

GameObject* PlayerBubbleTemplate(Transform* parent) {
    // The row is what the message column stacks, and the bubble is the visible part inside it. The
    // presenter gets both rects, because a longer message has to make the bubble bigger and the
    // row taller with it.
    GameObject* row = CreateUiObject("playerMessageItemTemplate", parent);
    RectOf(row)->SetSizeDelta({600, 120});
    row->AddComponent<LayoutElement>()->preferredHeightValue = 120;
    auto* bubble = row->AddComponent<LobbyChatMessagePresenter>();
    // The sizes given here are starting values; the column reads the row's height from its layout
    // element, so a change of the rect alone would not move the messages below.
    bubble->ownRect = RectOf(row);
    constexpr float kAvatar = 64;
    AvatarPicture* avatar = Avatar("Avatar", row->transform(), kAvatar);
    Pinned(avatar->transform()->parent()->gameObject(), {0, 1}, {0, 1}, {0, 0}, {kAvatar, kAvatar});
    bubble->avatar = avatar;
    Image* back = controls::Surface("Bubble", row->transform(), {400, 100}, kSurfaceRaised, kRadius);
    back->raycastTarget = false;
    Pinned(back, {0, 1}, {0, 1}, {kAvatar + kSpace2, 0}, {400, 100});
    bubble->rect = RectOf(back);
    bubble->backgroundImage = back;
    bubble->defaultColor = kSurfaceRaised;
    bubble->pingedColor = Hex(0x5A3A12);
    // Room for both sides together, hence the doubled spaces: one space on the left and one on the
    // right, and likewise above and below.
    bubble->padding = {2 * kSpace3, 2 * kSpace2};
    Text* nick = Label("Nick", back->transform(), "", TextRole::Caption, kAccent);
    nick->fontStyle = FontStyle::Bold;
    nick->supportRichText = false;
    bubble->nickText = nick;
    Text* text = controls::ThemedText("Message", back->transform(), "", TextRole::Body, kText, TextAnchor::UpperLeft);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->raycastTarget = true;  // taps find the links
    bubble->messageText = text;
    // Placed on the text's own object, since the text is the part of the bubble that receives
    // taps. The background has its raycast target off.
    auto* links = text->gameObject()->AddComponent<TextHyperlinkHandler>();
    links->textMesh = text;
    bubble->links = links;
    row->SetActive(false);
    return row;
}

// Uses the same presenter as a player's message but sets no avatar, nick or link handler. Code
// that fills a bubble must allow for those fields being empty.
GameObject* SystemBubbleTemplate(Transform* parent) {
    GameObject* row = CreateUiObject("systemMessageItemTemplate", parent);
    RectOf(row)->SetSizeDelta({600, 64});
    row->AddComponent<LayoutElement>()->preferredHeightValue = 64;
    auto* bubble = row->AddComponent<LobbyChatMessagePresenter>();
    bubble->ownRect = RectOf(row);
    Image* back = controls::Surface("Bubble", row->transform(), {400, 56}, Hex(0xFFFFFF, 0.05f), 28);
    back->raycastTarget = false;
    Pinned(back, {0.5f, 1}, {0.5f, 1}, {0, 0}, {400, 56});
    bubble->rect = RectOf(back);
    bubble->backgroundImage = back;
    bubble->defaultColor = Hex(0xFFFFFF, 0.05f);
    bubble->pingedColor = Hex(0xFFA600, 0.16f);
    bubble->padding = {2 * kSpace3, kSpace2};
    Text* text =
        controls::ThemedText("Message", back->transform(), "", TextRole::Caption, kTextMuted, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Italic;
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    bubble->messageText = text;
    row->SetActive(false);
    return row;
}

// Three dots that rise one after another while someone types.
GameObject* TypingDots(Transform* parent) {
    // Dot i rises from i * 0.15 s for 0.3 s and then falls for 0.3 s. The last dot, i = 2, rises
    // from 0.30 to 0.60 and is down again at 0.90.
    GameObject* dots = CreateUiObject("Dots", parent);
    auto* animator = dots->AddComponent<UiAnimator>();
    AnimationState wave{"Typing", {}, true};
    for (int i = 0; i < 3; ++i) {
        Image* dot = controls::Surface("Dot" + std::to_string(i), dots->transform(), {14, 14}, kTextMuted, 7);
        dot->raycastTarget = false;
        // The centres lie at 7, 29 and 51, so with a radius of 7 the three dots span 58. The
        // tweens repeat the same x in from and to; an x changed here alone would make the dots
        // jump.
        Pinned(dot, {0, 0.5f}, {0.5f, 0.5f}, {7.0f + i * 22, 0}, {14, 14});
        Tween up;
        up.property = Tween::Property::AnchoredPosition;
        up.target = dot->gameObject();
        // Starts from the written position and not from where the dot happens to be, so a wave cut
        // off halfway does not leave the next one shifted.
        up.fromCurrent = false;
        up.from = {7.0f + i * 22, 0, 0, 0};
        up.to = {7.0f + i * 22, 10, 0, 0};
        up.delay = i * 0.15f;
        up.duration = 0.3f;
        up.ease = Ease::InOutQuad;
        Tween down = up;
        down.from = up.to;
        down.to = up.from;
        down.delay = i * 0.15f + 0.3f;
        Tween rest = down;
        // From and to are both the resting place, so this tween moves nothing. It ends at 1.01 s
        // for all three dots, after the last fall at 0.90, and so adds a short pause to the wave.
        rest.from = rest.to;
        rest.delay = 1.0f;
        rest.duration = 0.01f;
        wave.tweens.push_back(up);
        wave.tweens.push_back(down);
        wave.tweens.push_back(rest);
    }
    animator->AddState(wave);
    return dots;
}

// Plays the typing wave whenever the bar shows.
class TypingBarAnimation : public Component {
public:
    Ref<UiAnimator> animator;
    void OnEnable() override {
        // The name has to match the state TypingDots adds. Restarting on enable begins the wave at
        // the first dot each time the bar appears.
        if (animator) animator->Play("Typing");
    }
};

// The chat component goes on the holder and not on the section, because the section belongs to the
// lobby page, which is inactive at first, while the holder stays on. The widgets themselves go
// under the section.
LobbyChatUIManager* BuildChat(GameObject* holder, GameObject* section, GameObject* templates) {
    Transform* s = section->transform();
    auto* chat = holder->AddComponent<LobbyChatUIManager>();

    Text* icon = controls::Icon("Icon", s, kChat, 40, kAccent);
    // The centre lies 26 below the inset, the middle of the title's 52 tall line, so icon and
    // title line up.
    Pinned(icon, {0, 1}, {0, 0.5f}, {kSpace4, -kSpace3 - 26}, {44, 44});
    Text* title = Label("Title", s, T("Lobby.Chat"), TextRole::Caption, kTextMuted);
    title->fontStyle = FontStyle::Bold;
    Anchored(title, {0, 1}, {1, 1}, {kSpace4 + 56, -kSpace3 - 52}, {-kSpace4, -kSpace3});

    constexpr float kInput = 96;
    ScrollRect* scroll = controls::MakeScrollView("Messages", s, {});
    // The bottom inset stacks the input field of 96 and a band of 56 for the typing bar. The bar
    // uses 6 to 50 of that band, which leaves 6 free both above the field and below the messages.
    Anchored(scroll, {0, 0}, {1, 1}, {kSpace3, kSpace3 + kInput + 56}, {-kSpace3, -kSpace3 - 60});
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace2;
    column->padding = Padding{kSpace1, kSpace1, kSpace1, kSpace2};
    // Lets the column set each row's height from its layout element, so rows of different heights
    // stack without overlap.
    column->childControlHeight = true;
    chat->scroll = scroll;
    chat->chatContent = content;
    chat->playerMessageItemTemplate = PlayerBubbleTemplate(templates->transform());
    chat->systemMessageItemTemplate = SystemBubbleTemplate(templates->transform());

    GameObject* typing = CreateUiObject("typingBar", s);
    Anchored(typing, {0, 0}, {1, 0}, {kSpace4, kSpace3 + kInput + 6}, {-kSpace4, kSpace3 + kInput + 50});
    GameObject* dots = TypingDots(typing->transform());
    Pinned(dots, {0, 0.5f}, {0, 0.5f}, {0, 0}, {70, 30});
    auto* wave = typing->AddComponent<TypingBarAnimation>();
    wave->animator = dots->GetComponent<UiAnimator>();
    chat->typingText = Label("typingText", typing->transform(), "", TextRole::Caption, kTextMuted);
    chat->typingText->supportRichText = false;
    chat->typingText->fontStyle = FontStyle::Italic;
    // The dots' box is 70 wide, so the text starts 14 after it.
    Anchored(chat->typingText, {0, 0}, {1, 1}, {84, 0}, {0, 0});
    chat->typingBar = typing;

    InputField* field = Field("inputField", s, T("Lobby.ChatHint"), {600, kInput});
    // Leaves the square send button, as wide as the field is tall, and a gap on the right.
    Anchored(field, {0, 0}, {1, 0}, {kSpace3, kSpace3}, {-kSpace3 - kInput - kSpace2, kSpace3 + kInput});
    field->characterLimit = 300;
    chat->inputField = field;
    Button* send = controls::IconButton("Send", s, kSend, kInput, controls::ButtonKind::Primary);
    Pinned(send, {1, 0}, {1, 0}, {-kSpace3, kSpace3}, {kInput, kInput});
    OnClick(send, Call(chat, &LobbyChatUIManager::OnSendButtonClick));
    return chat;
}

// Creates the sections without placing them and then hands their rects to LobbyPageLayout, which
// owns their position. A new section has to be added there as well, or it keeps the rect it was
// created with.
void BuildLobbyPage(LobbyUIManager* ui, GameObject* holder, Transform* parent, GameObject* templates) {
    GameObject* page = CreateUiObject("LobbyPage", parent);
    RectOf(page)->StretchToParent();
    ui->lobbyPage = page;
    auto* layout = page->AddComponent<LobbyPageLayout>();

    Image* header = Section("Header", page->transform());
    BuildHeader(ui, header->gameObject());
    Image* map = Section("MapPanel", page->transform());
    BuildMapPanel(ui, map->gameObject());

    GameObject* slots = CreateUiObject("Slots", page->transform());
    auto* grid = GridIn(slots, kSpace2);
    auto* columns = slots->AddComponent<ColumnsByWidth>();
    columns->grid = grid;
    // Set here already so that the slots have two columns before the layout's first run, which
    // sets the same number.
    columns->forceColumns = 2;
    ui->slotStackParent = slots->transform();
    ui->slotTemplate = SlotTemplate(templates->transform());

    GameObject* bar = CreateUiObject("Bar", page->transform());
    BuildBar(ui, bar);

    Image* chatSection = Section("Chat", page->transform());
    ui->chatUI = BuildChat(holder, chatSection->gameObject(), templates);

    layout->header = RectOf(header);
    layout->map = RectOf(map);
    layout->slots = RectOf(slots);
    layout->bar = RectOf(bar);
    layout->chat = RectOf(chatSection);
    layout->slotColumns = columns;
    // Hidden until a lobby is entered. The rooms page is left active by its builder, so it is the
    // one that shows first if its parent does.
    page->SetActive(false);
}

// --- the windows

LobbyPasswordUIManager* BuildPasswordPrompt(GameObject* holder, Transform* overlay) {
    // The controller lives on the holder and the window is its locker, so opening and closing
    // means switching the window's root while the controller stays active.
    controls::WindowParts window =
        controls::Window("LobbyPassword", overlay, T("Lobby.PasswordTitle"), {880, 700}, icons::kLock);
    auto* prompt = holder->AddComponent<LobbyPasswordUIManager>();
    prompt->locker = window.root;
    Button* close = controls::IconButton("Close", window.title->transform()->parent(), icons::kClose, 88,
                                         controls::ButtonKind::Ghost);
    Pinned(close, {1, 0.5f}, {1, 0.5f}, {0, 0}, {88, 88});
    // No listener is attached to this button or to Join; the prompt only receives the references
    // and has to add its own.
    prompt->closeButton = close;
    Text* hint = Label("Hint", window.body, T("Lobby.PasswordText"), TextRole::Body, kTextMuted, TextAnchor::UpperLeft);
    hint->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(hint, {0, 1}, {1, 1}, {0, -120}, {0, 0});
    InputField* field = Field("passwordField", window.body, T("Lobby.PasswordHint"), {700, 112},
                              InputField::ContentType::Password, icons::kLock);
    constexpr float kJoin = 104;
    // The body is stacked from the bottom: Join up to 104, then a gap, the 48 tall error line,
    // another gap and the 112 tall field. The error line has its place reserved, so showing it
    // moves nothing.
    Anchored(field, {0, 0}, {1, 0}, {0, kJoin + 2 * kSpace4 + 48}, {0, kJoin + 2 * kSpace4 + 48 + 112});
    field->characterLimit = 32;
    prompt->passwordField = field;
    Text* wrong = Label("wrongPasswordText", window.body, "", TextRole::Caption, kDanger);
    wrong->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(wrong, {0, 0}, {1, 0}, {kSpace2, kJoin + kSpace4}, {0, kJoin + kSpace4 + 48});
    wrong->gameObject()->SetActive(false);
    prompt->wrongPasswordText = wrong;
    Button* join = controls::ThemedButton("Join", window.body, T("Lobby.Join"), controls::ButtonKind::Primary,
                                          icons::kPlay, {700, kJoin});
    Anchored(join, {0, 0}, {1, 0}, {0, 0}, {0, kJoin});
    prompt->joinButton = join;
    window.root->SetActive(false);
    return prompt;
}

// Like the password prompt, the component sits on the holder and switches the window's root. The
// buttons are stored as objects so that those which do not apply to the shown player can be hidden
// one by one.
LobbyActionsLocker* BuildActionsPanel(GameObject* holder, Transform* overlay) {
    controls::WindowParts window =
        controls::Window("LobbyActions", overlay, T("Lobby.Player"), {820, 980}, icons::kPerson);
    auto* panel = holder->AddComponent<LobbyActionsLocker>();
    panel->locker = window.root;
    Button* close = controls::IconButton("Close", window.title->transform()->parent(), icons::kClose, 88,
                                         controls::ButtonKind::Ghost);
    Pinned(close, {1, 0.5f}, {1, 0.5f}, {0, 0}, {88, 88});
    OnClick(close, Call(panel, &LobbyActionsLocker::Close));
    Transform* body = window.body;
    AvatarPicture* avatar = Avatar("Avatar", body, 160);
    Pinned(avatar->transform()->parent()->gameObject(), {0, 1}, {0, 1}, {0, 0}, {160, 160});
    panel->avatarImage = avatar;
    panel->nickText = Label("Nick", body, "", TextRole::Title);
    panel->nickText->fontStyle = FontStyle::Bold;
    panel->nickText->supportRichText = false;
    // The nick takes 10 to 90 below the top and the rank 90 to 150, so the two lines stay beside
    // the 160 tall avatar.
    Anchored(panel->nickText, {0, 1}, {1, 1}, {160 + kSpace4, -90}, {0, -10});
    panel->rankText = Label("Rank", body, "", TextRole::Heading, kAccent);
    Anchored(panel->rankText, {0, 1}, {1, 1}, {160 + kSpace4, -150}, {0, -90});

    GameObject* buttons = CreateUiObject("Actions", body);
    Anchored(buttons, {0, 0}, {1, 1}, {0, 0}, {0, -160 - kSpace6});
    auto* column = buttons->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    // The buttons keep their own height and stack from the top. When one is hidden the rest close
    // up, with no gap and no stretched buttons.
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    // Creates one button, connects it and returns its object. The lambda captures by reference,
    // which is fine since it is used only within this function; the click handler itself gets its
    // own Ref to the panel from Call.
    auto action = [&](const char* name, const char* key, controls::ButtonKind kind, char32_t icon,
                      void (LobbyActionsLocker::*method)()) {
        Button* b = controls::ThemedButton(name, buttons->transform(), T(key), kind, icon, {700, 104});
        OnClick(b, Call(panel, method));
        return b->gameObject();
    };
    panel->profileBtn = action("profileBtn", "Lobby.Profile", controls::ButtonKind::Secondary, icons::kPerson,
                               &LobbyActionsLocker::ShowProfile);
    panel->friendInviteBtn = action("friendInviteBtn", "Lobby.AddFriend", controls::ButtonKind::Secondary, kPersonAdd,
                                    &LobbyActionsLocker::SendFriendInvite);
    panel->hostRightsBtn = action("hostRightsBtn", "Lobby.MakeHost", controls::ButtonKind::Secondary, kSwap,
                                  &LobbyActionsLocker::GiveHostRights);
    panel->kickBtn = action("kickBtn", "Lobby.Kick", controls::ButtonKind::Danger, kRemove, &LobbyActionsLocker::Kick);
    window.root->SetActive(false);
    return panel;
}

}  // namespace

// Builds everything under the three given parents and returns the parts the caller needs. Calling
// it again would build a second set, as nothing here looks for an existing one.
LobbyScreens BuildLobbyScreens(Transform* roomsParent, Transform* lobbyParent, Transform* overlay) {
    LobbyScreens screens;
    // Everything is linked before any of it wakes, as in a scene build.
    DeferredAwake linking;
    // The components live on an object that is always there, so they start with the menu
    // whichever page shows first.
    GameObject* holder = CreateUiObject("LobbyScreens", overlay);
    RectOf(holder)->StretchToParent();
    GameObject* templates = CreateUiObject("Templates", holder->transform());
    RectOf(templates)->SetSizeDelta({900, 400});
    // The controller must exist before the pages, since their builders write into its fields and
    // bind clicks to it.
    auto* ui = holder->AddComponent<LobbyUIManager>();
    BuildRoomsPage(ui, roomsParent, templates);
    BuildLobbyPage(ui, holder, lobbyParent, templates);
    screens.passwordPrompt = BuildPasswordPrompt(holder, overlay);
    screens.actions = BuildActionsPanel(holder, overlay);
    screens.controller = ui;
    // Read back from the controller, which got the chat and both pages from the builders above, so
    // these lines have to stay after them.
    screens.chat = ui->chatUI.get();
    screens.roomsPage = ui->roomsPage.get();
    screens.lobbyPage = ui->lobbyPage.get();
    return screens;
}

}  // namespace InGame::Multiplayer::Lobby::UI
