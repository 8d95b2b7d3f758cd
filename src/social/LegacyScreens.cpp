// The account page of the older account pages with its full leaderboard and action list, the
// log-in and sign-up panel, and the account button.
#include "social/LegacyScreens.h"

#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "engine/ui/Widgets.h"
#include "social/AccountActions.h"
#include "social/AccountManager.h"
#include "social/AuthManager.h"

namespace social {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;

namespace {

// Material Icons code points the pages use beyond the common ones.
constexpr char32_t kLogout = 0xE9BA, kEdit = 0xE3C9, kExpandMore = 0xE5CF, kMyLocation = 0xE55C, kLogin = 0xEA77,
                   kPersonAdd = 0xE7FE, kMap = 0xE55B;

// The cards start this far below the screen's top in both orientations of LegacyPageLayout, so a
// taller bar moves them down with it.
constexpr float kTopBar = 132;
constexpr float kProfileHeight = 300;
// The second value is how far a row may be squeezed: BuildRatingCard sets it as the minimum height
// of its rows, while 92 stays the preferred one.
constexpr float kBoardRow = 92, kBoardRowLeast = 64;
// The rating card: its heading (the place and points), four rows, and the button under them.
constexpr float kRatingHeader = kSpace3 + 110 + kSpace2;
// The 96 is the height of the full leaderboard button, with a gap under and over it. It has to
// change together with the size given to that button in BuildRatingCard.
constexpr float kRatingFooter = kSpace3 + 96 + kSpace3;
// Four rows have three gaps between them. The rows alone take 4 * 92 = 368.
constexpr float kRatingHeight = kRatingHeader + 4 * kBoardRow + 3 * kSpace1 + kRatingFooter;
// The same sum with the rows at their least, 4 * 64 = 256, so the card can give up 368 - 256 = 112
// units before its rows stop fitting.
constexpr float kRatingLeast = kRatingHeader + 4 * kBoardRowLeast + 3 * kSpace1 + kRatingFooter;
// The side column at full size: both cards and the gap that its layout group puts between them.
// The portrait layout gives the column exactly this height and starts the maps below it.
constexpr float kSideHeight = kProfileHeight + kSpace3 + kRatingHeight;
constexpr float kMapRow = 124;

std::string L(const char* key) { return Localization::Get(key); }

// Places a rectangle by its edges. offsetMin is the lower left corner measured from the min anchor
// and offsetMax the upper right corner measured from the max anchor, so an inset from the right or
// the top is negative. Anchors {0, 1} and {1, 1} with offsets {0, -104} and {0, 0} give a strip
// 104 tall along the parent's top. The anchors are set first because the offsets are relative to
// them.
RectTransform* Anchored(GameObject* o, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(min, max);
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
    return r;
}
// For a component: it moves the rectangle of the object the component sits on. A GameObject
// pointer still takes the plain function above, which overload resolution prefers to a template.
template <class T>
RectTransform* Anchored(T* c, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    return Anchored(c->gameObject(), min, max, offsetMin, offsetMax);
}

// For a component held in a Ref, which must be set, as the object is fetched through it at once.
template <class T>
RectTransform* Anchored(const Ref<T>& c, Vector2 min, Vector2 max, Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    return Anchored(c.get(), min, max, offsetMin, offsetMax);
}

// Of its own size at an anchor point, its pivot there too.
RectTransform* Pinned(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    // With the pivot on the anchor, the position is the distance between the same point of parent
    // and child. Anchor {1, 1} with a negative position therefore keeps the child's upper right
    // corner that far inside the parent's.
    r->SetPivot(anchor);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}
template <class T>
RectTransform* Pinned(T* c, Vector2 anchor, Vector2 position, Vector2 size) {
    return Pinned(c->gameObject(), anchor, position, size);
}

// Fixes an object's height inside a layout group: the minimum equals the preferred height, so the
// group has no room to shrink it. A caller that wants a shrinkable object lowers minHeightValue
// after this call, since a later call would raise it again.
void Height(GameObject* o, float height) {
    auto* e = o->GetComponent<LayoutElement>();
    if (!e) e = o->AddComponent<LayoutElement>();
    e->preferredHeightValue = height;
    e->minHeightValue = height;
}

// A themed text that starts empty and runs past its rectangle instead of wrapping. A caller that
// needs several lines sets the wrap mode back, as the record text of a played map does.
Text* Line(const std::string& name, Transform* parent, TextRole role, Color color = kText,
           TextAnchor alignment = TextAnchor::MiddleLeft) {
    Text* t = controls::ThemedText(name, parent, "", role, color, alignment);
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// A text that shows a player's nick as typed, never as markup.
Text* NickLine(const std::string& name, Transform* parent, TextRole role, Color color = kText) {
    Text* t = Line(name, parent, role, color);
    t->supportRichText = false;
    return t;
}

// The size here is only a starting one: the side column's layout group or LegacyPageLayout sets
// the final rectangle. The surface takes no taps itself, so only the controls on it do.
GameObject* Card(const std::string& name, Transform* parent) {
    Image* card = controls::Surface(name, parent, {900, 300}, kSurface, kRadius);
    card->raycastTarget = false;
    return card->gameObject();
}

// A card's title with its icon, across the card's top.
void CardTitle(Transform* card, const std::string& title, char32_t icon, float width = 600) {
    GameObject* row = CreateUiObject("Title", card);
    // The strip is 64 tall and starts kSpace4 below the card's top. BuildMapsCard repeats this sum
    // to start its list under the title, so the two change together.
    Anchored(row, {0, 1}, {0, 1}, {kSpace4, -kSpace4 - 64}, {kSpace4 + width, -kSpace4});
    Text* glyph = controls::Icon("Icon", row->transform(), icon, 48, kAccent);
    Pinned(glyph, {0, 0.5f}, {0, 0}, {56, 56});
    Text* text = Line("Text", row->transform(), TextRole::Heading);
    text->SetText(title);
    text->fontStyle = FontStyle::Bold;
    Anchored(text, {0, 0}, {1, 1}, {56 + kSpace2, 0}, {});
}

// The spinner that shows while something loads, hidden.
GameObject* Spinner(const std::string& name, Transform* parent, float size) {
    Text* glyph = controls::Icon(name, parent, icons::kRefresh, size, kAccent);
    auto* spin = glyph->gameObject()->AddComponent<LoadingSpinner>();
    spin->Play();
    glyph->gameObject()->SetActive(false);
    return glyph->gameObject();
}

// A text field on a raised surface; its last child is the error label under it, hidden.
InputField* Field(const std::string& name, Transform* parent, const std::string& placeholder,
                  InputField::ContentType type = InputField::ContentType::Standard) {
    GameObject* box = CreateUiObject(name + "Box", parent);
    // 104 for the input and 44 for the error label below it. The room is reserved even while the
    // label is hidden, so showing an error does not push the rest of the form down.
    Height(box, 104 + 44);
    Image* background = controls::Surface(name, box->transform(), {700, 104}, kSurfaceRaised, kRadius);
    Anchored(background, {0, 1}, {1, 1}, {0, -104}, {0, 0});
    GameObject* o = background->gameObject();
    Text* hint = Line("Placeholder", o->transform(), TextRole::Body, kTextFaint);
    hint->SetText(placeholder);
    Anchored(hint, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, 0});
    Text* text = Line("Text", o->transform(), TextRole::Body);
    // What is typed shows as it is, with any tags in it left as plain characters.
    text->supportRichText = false;
    // The same rectangle as the placeholder's, so the first typed character appears where the hint
    // began.
    Anchored(text, {0, 0}, {1, 1}, {kSpace4, 0}, {-kSpace4, 0});
    auto* field = o->AddComponent<InputField>();
    field->targetGraphic = background;
    field->textComponent = text;
    field->placeholder = hint;
    field->contentType = type;
    field->characterLimit = 64;
    // The state colours tint the background, so white leaves the surface's own colour as it is.
    field->colors.normalColor = Color::white();
    field->colors.pressedColor = Color(0.9f, 0.9f, 0.95f, 1);
    // Anything added to the input's object has to come before this label, which must stay the last
    // child. Its negative offset puts it under the input, in the 44 units the box keeps free.
    Text* error = Line("Error", o->transform(), TextRole::Caption, kDanger);
    Anchored(error, {0, 0}, {1, 0}, {kSpace2, -44}, {0, 0});
    error->gameObject()->SetActive(false);
    return field;
}

// A leaderboard row: its background, place, nick and score, and the button that opens the
// action list for its player.
GameObject* BoardRow(const std::string& name, Transform* parent, AccountManager* manager, float height) {
    // Both boards are built from this row: the rating card's four fixed rows and the template of
    // the full leaderboard, each with its own height.
    Image* background = controls::Surface(name, parent, {900, height}, Hex(0x161616, 160 / 255.0f), kRadiusSmall);
    GameObject* row = background->gameObject();
    Height(row, height);
    auto* view = row->AddComponent<legacy::LeaderboardRow>();
    view->background = background;
    view->placeText = Line("Place", row->transform(), TextRole::Body, kTextMuted);
    view->placeText->fontStyle = FontStyle::Bold;
    // The columns are kept apart by fixed edges: the place ends at 150, the nick runs from 160 to
    // 240 short of the right edge, and the score begins 230 short of it. In a row 900 wide the
    // nick gets 900 - 160 - 240 = 500. A change to one edge needs a look at its neighbour.
    Anchored(view->placeText, {0, 0}, {0, 1}, {kSpace3, 0}, {150, 0});
    view->nickText = NickLine("Nick", row->transform(), TextRole::Body);
    Anchored(view->nickText, {0, 0}, {1, 1}, {160, 0}, {-240, 0});
    view->scoreText = Line("Score", row->transform(), TextRole::Body, kWarning, TextAnchor::MiddleRight);
    Anchored(view->scoreText, {1, 0}, {1, 1}, {-230, 0}, {-kSpace3, 0});
    auto* button = row->AddComponent<Button>();
    button->targetGraphic = background;
    button->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    // The row's Button gets no listener here; the item beside it holds the manager, and the view
    // keeps the item so that the code filling the row can reach it.
    auto* item = row->AddComponent<AccountItemButton>();
    item->manager = manager;
    view->button = item;
    return row;
}

// The profile and rating cards above the played maps (portrait), or beside them and as tall as
// the screen (landscape), where the rating's rows give up some of their height.
class LegacyPageLayout : public OrientationLayout {
public:
    // Filled in by the page's builders after the component has been added to the page.
    Ref<RectTransform> side, maps;
    void OnResolutionChange(bool isVertical) override {
        // The component exists before the side column and the maps card do, so a call that comes
        // in between has nothing to place yet.
        if (!side || !maps) return;
        if (isVertical) {
            // The column gets its full kSideHeight under the bar, and the maps take what is left
            // below it, down to the bottom margin.
            Anchored(side->gameObject(), {0, 1}, {1, 1}, {kSpace4, -kTopBar - kSideHeight}, {-kSpace4, -kTopBar});
            Anchored(maps->gameObject(), {0, 0}, {1, 1}, {kSpace4, kSpace4},
                     {-kSpace4, -kTopBar - kSideHeight - kSpace3});
        } else {
            // Each part gets half the width, with kSpace2 on either side of the middle. The
            // column's height now follows the screen and may be less than kSideHeight; the rating
            // card then shrinks, as its minimum is lower than its preferred height.
            Anchored(side->gameObject(), {0, 0}, {0.5f, 1}, {kSpace4, kSpace4}, {-kSpace2, -kTopBar});
            Anchored(maps->gameObject(), {0.5f, 0}, {1, 1}, {kSpace2, kSpace4}, {-kSpace4, -kTopBar});
        }
    }
};

void BuildProfileCard(Transform* side, AccountManager* m) {
    GameObject* card = Card("Profile", side);
    Height(card, kProfileHeight);
    // The avatar: a disc with the person icon, the picture over it cut to the circle.
    constexpr float kAvatar = 230;
    // A corner radius of half the side turns the square into a circle, which the mask below then
    // uses as its shape.
    Image* disc = controls::Surface("Avatar", card->transform(), {kAvatar, kAvatar}, kSurfaceHigh, kAvatar / 2);
    Pinned(disc, {0, 0.5f}, {kSpace6, 0}, {kAvatar, kAvatar});
    // The mask cuts the disc's children to the circle, and showing its graphic keeps the disc
    // itself visible as the ground behind the icon. The picture is added after the icon, so it
    // covers it.
    disc->gameObject()->AddComponent<Mask>()->showMaskGraphic = true;
    controls::Icon("Placeholder", disc->transform(), icons::kPerson, 140, kTextFaint);
    GameObject* pictureObject = CreateUiObject("Picture", disc->transform());
    RectOf(pictureObject)->StretchToParent();
    auto* picture = pictureObject->AddComponent<RawImage>();
    // Taps pass through the picture to the disc, whose button handles them.
    picture->raycastTarget = false;
    m->avatar = picture;
    auto* avatarButton = disc->gameObject()->AddComponent<Button>();
    avatarButton->targetGraphic = disc;
    // The handler holds a Ref and tests it on each click, because the button may outlive the
    // manager. The other handlers in these builders do the same.
    avatarButton->onClick.AddListener([m = Ref<AccountManager>(m)] {
        if (m) m->OnAvatarClick();
    });
    // A child of the card and not of the disc, as the disc's mask would cut it.
    Image* badge = controls::Surface("EditBadge", card->transform(), {64, 64}, kAccent, 32);
    badge->raycastTarget = false;
    // Puts the badge at the avatar's lower right: its right edge meets the disc's, and its centre
    // lies at -115 + 64 = -51 from the card's middle. It thus spans -83 to -19, while the disc
    // reaches down to -115.
    Pinned(badge, {0, 0.5f}, {kSpace6 + kAvatar - 64, -kAvatar / 2 + 64}, {64, 64});
    controls::Icon("Icon", badge->transform(), kEdit, 40, controls::InkOn(kAccent));
    m->avatarEditMark = badge->gameObject();

    GameObject* texts = CreateUiObject("Texts", card->transform());
    Anchored(texts, {0, 0}, {1, 1}, {kSpace6 + kAvatar + kSpace6, kSpace2}, {-kSpace4, -kSpace2});
    auto* column = texts->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    // Without forced expansion the lines keep their own heights and stand as one block centred on
    // the card's height. They add up to 72 + 36 + 46 + 46 + 36 = 236 plus four gaps, which has to
    // fit into the 300 of the card less its margins.
    column->childForceExpandHeight = false;
    column->childAlignment = TextAnchor::MiddleLeft;
    m->accountNick = NickLine("Nick", texts->transform(), TextRole::Title);
    m->accountNick->fontStyle = FontStyle::Bold;
    Height(m->accountNick->gameObject(), 72);
    m->accountEmail = NickLine("Email", texts->transform(), TextRole::Caption, kTextMuted);
    Height(m->accountEmail->gameObject(), 36);
    m->playedTimes = Line("PlayedTimes", texts->transform(), TextRole::Body);
    Height(m->playedTimes->gameObject(), 46);
    m->accountPlayTime = Line("PlayTime", texts->transform(), TextRole::Body, kTextMuted);
    Height(m->accountPlayTime->gameObject(), 46);
    m->accountRegTime = Line("RegTime", texts->transform(), TextRole::Caption, kTextFaint);
    Height(m->accountRegTime->gameObject(), 36);
}

void BuildRatingCard(Transform* side, AccountManager* m) {
    GameObject* card = Card("Rating", side);
    Height(card, kRatingHeight);
    // Height made the minimum equal to the preferred height; lowering it here lets the side column
    // squeeze this card in landscape. The rows need their own lower minimum too, or they would not
    // shrink with the card.
    card->GetComponent<LayoutElement>()->minHeightValue = kRatingLeast;
    // The place and points are the card's heading: the place is long in some languages.
    Text* glyph = controls::Icon("Icon", card->transform(), icons::kLeaderboard, 48, kAccent);
    // Centres the 56 tall icon in the heading's band of 110: (110 - 56) / 2 = 27 below the band's
    // top.
    Pinned(glyph, {0, 1}, {kSpace4, -kSpace3 - (110 - 56) / 2.0f}, {56, 56});
    m->ratingText = Line("RatingText", card->transform(), TextRole::Heading, kAccentWarm);
    m->ratingText->fontStyle = FontStyle::Bold;
    Anchored(m->ratingText, {0, 1}, {1, 1}, {kSpace4 + 56 + kSpace3, -kSpace3 - 110}, {-kSpace4, -kSpace3});

    GameObject* rows = CreateUiObject("Rows", card->transform());
    Anchored(rows, {0, 0}, {1, 1}, {kSpace4, kRatingFooter}, {-kSpace4, -kRatingHeader});
    auto* column = rows->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace1;
    column->childForceExpandHeight = false;
    // The count is also written into kRatingHeight and kRatingLeast, so another row needs both of
    // them changed.
    for (int i = 0; i < 4; ++i) {
        GameObject* row = BoardRow("Row" + std::to_string(i + 1), rows->transform(), m, kBoardRow);
        row->GetComponent<LayoutElement>()->minHeightValue = kBoardRowLeast;
    }
    m->leaderboardContent = RectOf(rows);
    // The spinner hangs on the card and not on the rows' object, so the layout group does not
    // place it as a fifth row.
    m->leaderboardLoading = Spinner("Loading", card->transform(), 72);
    // Moves the spinner from the card's middle to the middle of the rows. The rows lie between
    // footer and header, so their centre is off by half the difference: with a footer 20 lower
    // than the header is tall, it would sit 10 below the card's middle.
    Pinned(m->leaderboardLoading.get(), {0.5f, 0.5f}, {0, (kRatingFooter - kRatingHeader) / 2}, {80, 80});

    Button* all = controls::ThemedButton("FullLeaderboard", card->transform(), L("Legacy.FullLeaderboard"),
                                         controls::ButtonKind::Secondary, icons::kLeaderboard, {560, 96});
    Pinned(all, {0.5f, 0}, {0, kSpace3}, {560, 96});
    all->onClick.AddListener([m = Ref<AccountManager>(m)] {
        if (m) m->OpenLeaderboard();
    });
}

void BuildMapsCard(Transform* page, AccountManager* m, LegacyPageLayout* layout) {
    GameObject* card = Card("PlayedMaps", page);
    layout->maps = RectOf(card);
    CardTitle(card->transform(), L("Legacy.PlayedMaps"), kMap);
    ScrollRect* scroll = controls::MakeScrollView("List", card->transform(), {});
    scroll->horizontal = false;
    // The top inset repeats the title's margin and its height of 64, then adds a gap, so the list
    // scrolls below the title.
    Anchored(scroll, {0, 0}, {1, 1}, {kSpace3, kSpace3}, {-kSpace3, -kSpace4 - 64 - kSpace3});
    // Only the colour is cleared and the image stays, so the card's surface shows behind the rows.
    if (auto* viewportImage = scroll->GetComponent<Image>()) viewportImage->color = Color(0, 0, 0, 0);
    RectTransform* content = controls::ContentOf(scroll);
    if (auto* column = content->GetComponent<VerticalLayoutGroup>()) {
        column->spacing = kSpace1;
        column->padding = Padding{0, 0, 0, kSpace4};
    }
    m->accountPageRect = scroll;
    m->playedMapsContent = content;

    // The row template, "Item".
    Image* row = controls::Surface("Item", content, {900, kMapRow}, kSurfaceRaised, kRadiusSmall);
    row->raycastTarget = false;
    Height(row->gameObject(), kMapRow);
    auto* view = row->gameObject()->AddComponent<legacy::PlayedMapRow>();
    Text* glyph = controls::Icon("Icon", row->transform(), icons::kMusicNote, 44, kAccent);
    Pinned(glyph, {0, 0.5f}, {kSpace3, 0}, {56, 56});
    view->nameText = Line("Name", row->transform(), TextRole::Body);
    view->nameText->fontStyle = FontStyle::Bold;
    view->nameText->supportRichText = false;
    // The row is divided at 62 percent of its width: the name over the author on the left, the
    // record on the right over the full height. The left inset is the icon's 56 with a gap on both
    // sides.
    Anchored(view->nameText, {0, 0.5f}, {0.62f, 1}, {56 + kSpace3 * 2, 0}, {0, -kSpace1});
    view->authorText = Line("Author", row->transform(), TextRole::Caption, kTextMuted);
    Anchored(view->authorText, {0, 0}, {0.62f, 0.5f}, {56 + kSpace3 * 2, kSpace1}, {0, 0});
    view->recordText = Line("Record", row->transform(), TextRole::Caption, kTextMuted, TextAnchor::MiddleRight);
    // Undoes the overflow that Line sets: with only 38 percent of the row, a long record breaks
    // into lines instead of running over the name.
    view->recordText->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(view->recordText, {0.62f, 0}, {1, 1}, {kSpace2, 0}, {-kSpace3, 0});
    // Hidden once it is complete, the template takes no room in the list's layout. A copy of it
    // has to be made active to show.
    row->gameObject()->SetActive(false);

    // Pinned to the card and not to the list, so it stays in place while the maps scroll.
    Button* more = controls::IconButton("More", card->transform(), kExpandMore, 88, controls::ButtonKind::Secondary);
    Pinned(more, {1, 1}, {-kSpace4, -kSpace3}, {88, 88});
    more->onClick.AddListener([m = Ref<AccountManager>(m)] {
        if (m) m->OnMoreBtnClicked();
    });
}

void BuildBigLeaderboard(Transform* page, AccountManager* m) {
    controls::WindowParts window =
        controls::Window("BigLeaderboard", page, L("Legacy.FullLeaderboard"), {1000, 1000}, icons::kLeaderboard);
    // The manager gets the window's root, so showing or hiding it takes the panel and everything
    // around it along.
    m->bigLeaderboardLocker = window.root;
    RectTransform* panel = RectOf(window.panel);
    // As tall as the screen allows.
    panel->SetAnchors({0.5f, 0}, {0.5f, 1});
    // The anchors stretch the panel vertically, so the second number is added to the parent's
    // height: the panel ends up 2 * kSpace6 shorter than the parent. The width is not stretched
    // and is plainly 1000.
    panel->SetSizeDelta({1000, -2 * kSpace6});
    panel->SetAnchoredPosition({0, 0});

    ScrollRect* scroll = controls::MakeScrollView("List", window.body, {});
    scroll->horizontal = false;
    // Leaves room at the bottom for the two buttons, which are 96 tall, and 56 on the right for
    // the track.
    Anchored(scroll, {0, 0}, {1, 1}, {0, 104 + kSpace3}, {-56, 0});
    if (auto* viewportImage = scroll->GetComponent<Image>()) viewportImage->color = Color(0, 0, 0, 0);
    RectTransform* content = controls::ContentOf(scroll);
    if (auto* column = content->GetComponent<VerticalLayoutGroup>()) column->spacing = 2;
    m->bigLeaderboardScroll = scroll;
    m->bigLeaderboardContent = content;
    GameObject* item = BoardRow("Item", content, m, 72);
    // Replaces the translucent colour that BoardRow gives its rows, so that copies of this
    // template start with the raised surface.
    if (auto* background = item->GetComponent<Image>()) background->color = kSurfaceRaised;
    item->SetActive(false);

    // The track beside the list with the mark of the own place.
    Image* track = controls::Surface("Track", window.body, {12, 100}, kSurfaceHigh, 6);
    track->raycastTarget = false;
    // The pivot goes first: on a stretched rectangle it would move the edges.
    RectOf(track)->SetPivot({0, 1});
    // The track is 24 - 12 = 12 wide and as tall as the list beside it, so a share of the list's
    // height is the same share of the track's.
    Anchored(track, {1, 0}, {1, 1}, {-24, 104 + kSpace3}, {-12, 0});
    Image* you = controls::Surface("You", track->transform(), {36, 36}, kAccentWarm, 18);
    you->raycastTarget = false;
    RectTransform* youRect = RectOf(you);
    youRect->SetAnchors({0, 1}, {0, 1});
    // A pivot beyond the right edge sets the mark to the left of the track: its right edge lies
    // 0.6 * 36 = 21.6 from the track's left side and its left edge 1.6 * 36 = 57.6. The top pivot
    // and anchor make y = 0 the top of the track, and moving down takes a negative y.
    youRect->SetPivot({1.6f, 1});
    youRect->SetSizeDelta({36, 36});
    m->youPanel = youRect;
    you->gameObject()->SetActive(false);

    Button* me = controls::ThemedButton("FindMe", window.body, L("Legacy.FindMe"), controls::ButtonKind::Secondary,
                                        kMyLocation, {420, 96});
    Pinned(me, {0, 0}, {0, 0}, {420, 96});
    me->onClick.AddListener([m = Ref<AccountManager>(m)] {
        if (m) m->LeaderboardScrollToMe();
    });
    Button* close = controls::ThemedButton("Close", window.body, L("Legacy.Close"), controls::ButtonKind::Primary,
                                           icons::kClose, {360, 96});
    Pinned(close, {1, 0}, {0, 0}, {360, 96});
    close->onClick.AddListener([m = Ref<AccountManager>(m)] {
        if (m) m->CloseLeaderboard();
    });
    window.root->SetActive(false);
}

void BuildActionList(Transform* page, AccountManager* m) {
    GameObject* locker = CreateUiObject("ActionLocker", page);
    RectOf(locker)->StretchToParent();
    // Covers the page while the list is open and catches the taps meant for what lies behind it.
    auto* blocker = locker->AddComponent<Image>();
    blocker->color = Color(0, 0, 0, 0.25f);
    m->actionLocker = locker;

    // The height is counted for two buttons of 104 with one gap and the padding above and below. A
    // third action would need 3 * 104 + 4 * kSpace2.
    Image* list =
        controls::Surface("ActionList", locker->transform(), {460, 2 * 104 + 3 * kSpace2}, kSurfaceHigh, kRadius);
    auto* actions = list->gameObject()->AddComponent<AccountActionList>();
    m->actionContnet = RectOf(list);
    auto* column = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace2, kSpace2, kSpace2, kSpace2};
    column->spacing = kSpace2;
    struct Action {
        const char* name;
        const char* label;
        char32_t icon;
        controls::ButtonKind kind;
    };
    // The name is what OnActionButtonClick receives, so it has to match what AccountActionList
    // handles; the label is only the text shown. The two can differ: "Cancel" shows the text of
    // "Legacy.Close".
    for (const Action& a : {Action{"OpenProfile", "Legacy.OpenProfile", icons::kPerson, controls::ButtonKind::Primary},
                            Action{"Cancel", "Legacy.Close", icons::kClose, controls::ButtonKind::Ghost}}) {
        Button* b = controls::ThemedButton(a.name, list->transform(), L(a.label), a.kind, a.icon, {428, 104});
        // The name is copied into the handler because the Action it comes from is gone once the
        // loop ends.
        b->onClick.AddListener([actions = Ref<AccountActionList>(actions), name = std::string(a.name)] {
            if (actions) actions->OnActionButtonClick(name);
        });
    }
    // A tap beside the list closes it.
    auto* outside = locker->AddComponent<Button>();
    outside->targetGraphic = blocker;
    // Without this a press would tint the whole dimmed backdrop.
    outside->transition = Selectable::Transition::None;
    outside->onClick.AddListener([actions = Ref<AccountActionList>(actions)] {
        if (actions) actions->Close();
    });
    locker->SetActive(false);
}

// Builds the frame both forms share: a centred card with a header and a note, to which the caller
// adds its fields and buttons as further rows. The 100 is only a starting height, since the fitter
// resizes the card to its rows, including those added later.
GameObject* Form(const std::string& name, Transform* parent, const std::string& title, const std::string& text,
                 char32_t icon) {
    Image* card = controls::Surface(name, parent, {860, 100}, kSurface, kRadiusLarge);
    RectTransform* r = RectOf(card);
    r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    auto* column = card->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace6, kSpace6, kSpace6, kSpace6};
    column->spacing = kSpace2;
    column->childForceExpandHeight = false;
    auto* fit = card->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    GameObject* head = CreateUiObject("Header", card->transform());
    Height(head, 88);
    Text* glyph = controls::Icon("Icon", head->transform(), icon, 64, kAccent);
    Pinned(glyph, {0, 0.5f}, {0, 0}, {72, 72});
    Text* heading = Line("Title", head->transform(), TextRole::Title);
    heading->SetText(title);
    heading->fontStyle = FontStyle::Bold;
    // The 104 on the right keeps the title clear of the close button that BuildLegacyAuthPanel
    // pins into the card's corner.
    Anchored(heading, {0, 0}, {1, 1}, {72 + kSpace3, 0}, {-104, 0});
    Text* note = controls::ThemedText("Text", card->transform(), text, TextRole::Body, kTextMuted);
    Height(note->gameObject(), 100);
    return card->gameObject();
}

}  // namespace

// Builds the page from the back to the front: later children draw over earlier ones, so the
// loading circle lies over the cards, the full leaderboard over both, and the action list over the
// leaderboard it can be opened from. The page is hidden last, and the manager on its holder is
// returned.
AccountManager* BuildLegacyAccountPage(Transform* parent) {
    // The manager sits on a holder that stays active: its per-frame step counts the play time
    // while the page is closed too.
    GameObject* holder = CreateUiObject("LegacyAccount", parent);
    RectOf(holder)->StretchToParent();
    auto* m = holder->AddComponent<AccountManager>();
    GameObject* page = CreateUiObject("LegacyAccountPage", holder->transform());
    RectOf(page)->StretchToParent();
    auto* ground = page->AddComponent<Image>();
    ground->color = kBackground;
    // The page and not the holder is what the manager opens and closes; the back button below
    // likewise hides only the page.
    m->accountPageScreen = page;
    auto* layout = page->AddComponent<LegacyPageLayout>();

    GameObject* bar = CreateUiObject("TopBar", page->transform());
    Anchored(bar, {0, 1}, {1, 1}, {kSpace4, -kTopBar}, {-kSpace4, 0});
    Button* back = controls::IconButton("Back", bar->transform(), icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(back, {0, 0.5f}, {0, 0}, {96, 96});
    back->onClick.AddListener([page = Ref<GameObject>(page)] {
        if (page) page->SetActive(false);
    });
    Text* title = Line("Title", bar->transform(), TextRole::Title);
    title->SetText(L("Legacy.Account"));
    title->fontStyle = FontStyle::Bold;
    Anchored(title, {0, 0}, {1, 1}, {96 + kSpace3, 0}, {-400, 0});
    Button* logOut = controls::ThemedButton("LogOut", bar->transform(), L("Legacy.LogOut"),
                                            controls::ButtonKind::Danger, kLogout, {340, 96});
    Pinned(logOut, {1, 0.5f}, {0, 0}, {340, 96});
    logOut->onClick.AddListener([m = Ref<AccountManager>(m)] {
        // The log-in panel is built after this page and sets authManager then, so it is looked up
        // on the click and not captured here. Until it is set the button does nothing.
        if (m && m->authManager) m->authManager->OnLogOut();
    });

    GameObject* side = CreateUiObject("Side", page->transform());
    auto* column = side->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    // The cards keep the heights of their layout elements; spare height is not shared out among
    // them.
    column->childForceExpandHeight = false;
    layout->side = RectOf(side);
    BuildProfileCard(side->transform(), m);
    BuildRatingCard(side->transform(), m);
    BuildMapsCard(page->transform(), m, layout);

    m->loadingCircle = Spinner("LoadingCircle", page->transform(), 96);
    Pinned(m->loadingCircle.get(), {0.5f, 0.5f}, {0, 0}, {110, 110});
    BuildBigLeaderboard(page->transform(), m);
    BuildActionList(page->transform(), m);
    page->SetActive(false);
    return m;
}

// Needs the page's manager first, as the two are linked in both directions here. Without a manager
// the panel is still built, but the page's log-out button has nothing to call.
AuthManager* BuildLegacyAuthPanel(Transform* parent, AccountManager* manager) {
    GameObject* root = CreateUiObject("LegacyAuth", parent);
    RectOf(root)->StretchToParent();
    auto* auth = root->AddComponent<AuthManager>();
    auth->manager = manager;
    if (manager) manager->authManager = auth;

    GameObject* locker = CreateUiObject("Locker", root->transform());
    RectOf(locker)->StretchToParent();
    // Opening and closing works on the locker, which holds the scrim and both forms; the root with
    // the component on it stays active.
    auth->locker = locker;
    // Made before the forms, so it lies under them.
    GameObject* scrim = CreateUiObject("Scrim", locker->transform());
    RectOf(scrim)->StretchToParent();
    scrim->AddComponent<Image>()->color = kScrim;

    // One Ref shared by the panel's handlers; each copies it and checks it before use.
    Ref<AuthManager> self(auth);
    GameObject* logIn = Form("LogInForm", locker->transform(), L("Legacy.LogInTitle"), L("Legacy.LogInText"), kLogin);
    auth->login_nickname = Field("Nick", logIn->transform(), L("Legacy.Nick"));
    auth->login_password =
        Field("Password", logIn->transform(), L("Legacy.Password"), InputField::ContentType::Password);
    auth->login_btn = controls::ThemedButton("LogIn", logIn->transform(), L("Legacy.LogIn"),
                                             controls::ButtonKind::Primary, kLogin, {760, 112});
    // The form's column takes a button's height from its layout element, so the 112 given to the
    // button is repeated here.
    Height(auth->login_btn->gameObject(), 112);
    auth->login_btn->onClick.AddListener([self] {
        if (self) self->OnLogInBtnClick();
    });
    auth->login_switchBtn = controls::ThemedButton("ToSignUp", logIn->transform(), L("Legacy.ToSignUp"),
                                                   controls::ButtonKind::Ghost, kPersonAdd, {760, 96});
    Height(auth->login_switchBtn->gameObject(), 96);
    auth->login_switchBtn->onClick.AddListener([self] {
        if (self) self->ShowSignUpForm();
    });

    GameObject* signUp =
        Form("SignUpForm", locker->transform(), L("Legacy.SignUpTitle"), L("Legacy.SignUpText"), kPersonAdd);
    auth->sign_nickname = Field("Nick", signUp->transform(), L("Legacy.Nick"));
    auth->sign_password =
        Field("Password", signUp->transform(), L("Legacy.Password"), InputField::ContentType::Password);
    auth->sign_confirm = Field("Confirm", signUp->transform(), L("Legacy.Confirm"), InputField::ContentType::Password);
    auth->sign_btn = controls::ThemedButton("SignUp", signUp->transform(), L("Legacy.SignUp"),
                                            controls::ButtonKind::Primary, kPersonAdd, {760, 112});
    Height(auth->sign_btn->gameObject(), 112);
    auth->sign_btn->onClick.AddListener([self] {
        if (self) self->OnSignUpBtnClick();
    });
    auth->sign_switchBtn = controls::ThemedButton("ToLogIn", signUp->transform(), L("Legacy.ToLogIn"),
                                                  controls::ButtonKind::Ghost, kLogin, {760, 96});
    Height(auth->sign_switchBtn->gameObject(), 96);
    auth->sign_switchBtn->onClick.AddListener([self] {
        if (self) self->ShowLogInForm();
    });
    // The log-in form is the one that shows first; the two switch buttons change between them.
    signUp->SetActive(false);

    for (GameObject* form : {logIn, signUp}) {
        Button* close =
            controls::IconButton("Close", form->transform(), icons::kClose, 88, controls::ButtonKind::Ghost);
        // Takes the button out of the form's column, which would otherwise lay it out as one more
        // row and override the corner position set next. It also keeps it from adding to the
        // height the card is fitted to.
        close->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
        Pinned(close, {1, 1}, {-kSpace4, -kSpace4}, {88, 88});
        close->onClick.AddListener([self] {
            if (self) self->ClosePanel();
        });
    }
    locker->SetActive(false);
    return auth;
}

// The click goes to the AuthManager, which decides what to open. With a null auth the button is
// still made, but a click on it does nothing.
Button* BuildLegacyAccountButton(Transform* parent, AuthManager* auth, float diameter) {
    Button* button = controls::IconButton("LegacyAccountBtn", parent, icons::kPerson, diameter);
    button->onClick.AddListener([auth = Ref<AuthManager>(auth)] {
        if (auth) auth->OnAccountBtnClicked();
    });
    // Hands the button to the manager as well, so the manager can reach it later.
    if (auth) auth->accountBtn = button;
    return button;
}

}  // namespace social
