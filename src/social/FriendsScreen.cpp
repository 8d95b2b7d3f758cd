// The friends window, the notification bell with its popup, and the list of pending notifications.
#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Animation.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "social/FriendsUI.h"
#include "social/NotificationUI.h"
#include "social/SocialScreens.h"
#include "social/SocialStyle.h"

namespace social {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using Multiplayer::Notification::NotificationUI;
using Multiplayer::Notification::NotificationUIItem;
using style::Anchored;
using style::Pinned;

namespace {

std::string L(const char* key) { return Localization::Get(key); }

// A window's panel: nearly the whole screen on a phone held upright, a wide card on one held
// sideways.
class PanelFit : public OrientationLayout {
public:
    // Stays unset until a builder links it, so a resolution change before that does nothing. A
    // builder using other sizes overwrites the two below on the component it has just added.
    Ref<RectTransform> panel;
    Vector2 portrait{1000, 1640}, landscape{1400, 960};
    void OnResolutionChange(bool isVertical) override {
        if (panel) panel->SetSizeDelta(isVertical ? portrait : landscape);
    }
};

// Measures offset leftwards from a kSpace3 inset at the row's right edge. Offset 0 is the
// outermost slot, and 92 + kSpace2, one button width and a gap, is the slot beside it.
Button* RowButton(Transform* parent, const std::string& name, char32_t icon, controls::ButtonKind kind, float offset) {
    Button* b = controls::IconButton(name, parent, icon, 92, kind);
    Pinned(b, {1, 0.5f}, {-kSpace3 - offset, 0});
    return b;
}

// Builds the row that FriendsUI::ShowList has filled with accounts. The card itself is the button
// that opens a player's account, with the smaller buttons lying on top of it. The object is
// returned inactive.
GameObject* FriendRowTemplate(Transform* content) {
    Image* card = controls::Surface("rowTemplate", content, {900, 150}, kSurfaceRaised, kRadius);
    GameObject* o = card->gameObject();
    auto* e = o->AddComponent<LayoutElement>();
    // Minimum and preferred height are both 150, so the list's column has no room to squash a row
    // when there are many.
    e->preferredHeightValue = e->minHeightValue = 150;
    auto* view = o->AddComponent<Button>();
    view->targetGraphic = card;
    view->colors.pressedColor = Color(0.8f, 0.8f, 0.85f, 1);
    // Made last, so that its own Awake binds the buttons it was given.
    GameObject* holder = o;

    // Holds the pieces while there is no FriendItemUI to give them to. They are copied into its
    // fields once it is added to the inactive row.
    struct Parts {
        style::AvatarView* avatar;
        Text *nick, *active;
        Button *write, *remove, *add;
        GameObject* dot;
    } parts{};
    style::AvatarView* avatar = style::Avatar("Avatar", o->transform(), 104);
    Pinned(avatar, {0, 0.5f}, {kSpace3, 0});
    parts.avatar = avatar;
    Image* dot = CreateUiObject("OnlineDot", avatar->transform())->AddComponent<Image>();
    dot->sprite = shapes::Disc();
    dot->color = kSuccess;
    // The dot is decoration: without this it would catch taps meant for the card beneath it.
    dot->raycastTarget = false;
    Pinned(dot, {1, 0}, {0, 0}, {30, 30});
    parts.dot = dot->gameObject();

    // The left inset is a gap, the 104 wide avatar and another gap. The right inset keeps both
    // texts clear of the buttons by reserving three button widths with their gaps, 276 units
    // before spacing.
    float left = kSpace3 + 104 + kSpace3, right = 3 * (92 + kSpace2) + kSpace3;
    Text* nick = style::PlainText("Nick", o->transform(), "", TextRole::Body, kText);
    nick->fontStyle = FontStyle::Bold;
    nick->horizontalOverflow = HorizontalWrapMode::Overflow;
    nick->alignment = TextAnchor::LowerLeft;
    // The nick fills the upper half of the card and sits at its bottom, while the activity line
    // fills the lower half and sits at its top. The two lines therefore meet around the middle
    // whatever the card's height.
    Anchored(nick, {0, 0.5f}, {1, 1}, {left, 0}, {-right, -kSpace2});
    style::KeepOnOneLine(nick);
    parts.nick = nick;
    Text* active = style::PlainText("Active", o->transform(), "", TextRole::Caption, kTextMuted);
    active->alignment = TextAnchor::UpperLeft;
    active->horizontalOverflow = HorizontalWrapMode::Overflow;
    Anchored(active, {0, 0}, {1, 0.5f}, {left, kSpace2}, {-right, -6});
    parts.active = active;

    parts.write = RowButton(o->transform(), "Write", social::glyphs::kChat, controls::ButtonKind::Ghost, 0);
    parts.remove =
        RowButton(o->transform(), "Remove", social::glyphs::kPersonRemove, controls::ButtonKind::Ghost, 92 + kSpace2);
    // Shares its slot with Remove. That works because FriendItemUI::RefreshButtons shows Remove
    // only for a friend and Add only for a non-friend, so the two are not visible together after a
    // refresh.
    parts.add =
        RowButton(o->transform(), "Add", social::glyphs::kPersonAdd, controls::ButtonKind::Primary, 92 + kSpace2);
    // The row is made inactive so that its component wakes with every part linked.
    holder->SetActive(false);
    // FriendItemUI::Awake skips buttons that are null, so adding this component to an active row
    // would leave the buttons without their click actions.
    auto* item = holder->AddComponent<FriendItemUI>();
    item->avatarImage = parts.avatar;
    item->onlineDot = parts.dot;
    item->nickText = parts.nick;
    item->activeText = parts.active;
    item->writeBtn = parts.write;
    item->removeBtn = parts.remove;
    item->addBtn = parts.add;
    item->viewBtn = view;
    return o;
}

// An empty list's note: a large faint icon over a line.
GameObject* EmptyNote(const std::string& name, Transform* parent, char32_t icon, const std::string& text) {
    GameObject* note = CreateUiObject(name, parent);
    // The note spans 30% to 80% of its parent's height, and its children are placed within that
    // half. The icon's point at 0.62 falls at 0.3 + 0.5 * 0.62 = 0.61 of the parent, and the
    // text's top at 0.3 + 0.5 * 0.4 = 0.5.
    Anchored(note, {0, 0.3f}, {1, 0.8f});
    Text* i = controls::Icon("Icon", note->transform(), icon, 160, kTextFaint);
    Pinned(i, {0.5f, 0.62f}, {0, 0}, {180, 180});
    // With a central pivot, the middle of the 180 unit square lies on the anchor point.
    RectOf(i)->SetPivot({0.5f, 0.5f});
    Text* t =
        controls::ThemedText("Text", note->transform(), text, TextRole::Body, kTextMuted, TextAnchor::UpperCenter);
    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(t, {0.1f, 0}, {0.9f, 0.4f});
    // Starts hidden: whether the list is empty is known only once an answer arrives.
    note->SetActive(false);
    return note;
}

// A notification: its type's icon, a title and a line, and the answers it offers.
NotificationUIItem* NotificationCard(const std::string& name, Transform* parent, NotificationUI* ui, float height) {
    Image* card = controls::Surface(name, parent, {900, height}, kSurfaceRaised, kRadius);
    GameObject* o = card->gameObject();
    auto* e = o->AddComponent<LayoutElement>();
    e->preferredHeightValue = e->minHeightValue = height;
    // Inactive until every part is linked: the item binds its buttons when it wakes.
    o->SetActive(false);
    // The card is returned still inactive. A caller that wants it on the screen must activate it,
    // as the popup does; the list's template is left as it is.
    auto* item = o->AddComponent<NotificationUIItem>();
    item->ui = ui;
    Image* badge = controls::Surface("Badge", o->transform(), {96, 96}, Hex(0xFFFFFF, 0.06f), 48);
    badge->raycastTarget = false;
    Pinned(badge, {0, 1}, {kSpace3, -kSpace3});
    Text* icon = controls::Icon("Icon", badge->transform(), icons::kInfo, 52, kAccent);
    RectOf(icon)->StretchToParent();
    item->typeIcon = icon;
    float left = kSpace3 + 96 + kSpace3;
    Text* header = controls::ThemedText("Header", o->transform(), "", TextRole::Body, kText);
    header->fontStyle = FontStyle::Bold;
    // The title is shown literally, so markup inside a notification's text cannot change how the
    // header looks.
    header->supportRichText = false;
    header->horizontalOverflow = HorizontalWrapMode::Overflow;
    // The header takes 50 units below the top inset. The body runs from 56 to 120 below the same
    // inset, which leaves a gap of 6 and a body height of 64.
    Anchored(header, {0, 1}, {1, 1}, {left, -kSpace3 - 50}, {-kSpace3, -kSpace3});
    item->headerText = header;
    Text* body = style::PlainText("Body", o->transform(), "", TextRole::Caption, kTextMuted);
    body->alignment = TextAnchor::UpperLeft;
    body->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(body, {0, 1}, {1, 1}, {left, -kSpace3 - 120}, {-kSpace3, -kSpace3 - 56});
    item->bodyText = body;

    GameObject* buttons = CreateUiObject("Buttons", o->transform());
    Anchored(buttons, {0, 0}, {1, 0}, {left, kSpace3}, {-kSpace3, kSpace3 + 88});
    auto* row = buttons->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace2;
    row->childAlignment = TextAnchor::MiddleRight;
    // Without forced expansion the buttons keep their preferred width and gather at the right, so
    // hiding some of them doesn't stretch the rest.
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    // Makes one answer button in the strip. It relies on ThemedButton supplying a LayoutElement,
    // because the preferred width is set on it without a check.
    auto button = [&](const char* n, const char* label, char32_t glyph, controls::ButtonKind kind) {
        Button* b = controls::ThemedButton(n, buttons->transform(), L(label), kind, glyph, {250, 88});
        auto* le = b->gameObject()->GetComponent<LayoutElement>();
        le->preferredWidthValue = 250;
        return b;
    };
    item->laterBtn = button("Later", "Social.Later", icons::kTimer, controls::ButtonKind::Ghost);
    item->declineBtn = button("Decline", "Social.Decline", icons::kClose, controls::ButtonKind::Secondary);
    item->addBtn = button("Add", "Social.Accept", icons::kCheck, controls::ButtonKind::Primary);
    item->okBtn = button("Ok", "Social.Ok", icons::kCheck, controls::ButtonKind::Primary);
    return item;
}

// Puts an icon in the same bar as the window's title by using the title's parent. The offset runs
// leftwards from the bar's right edge: Close sits at 0 and the search icon at 88 + kSpace2, one
// icon and a gap further in.
Button* HeaderIcon(const controls::WindowParts& window, const std::string& name, char32_t icon, float offset) {
    Button* b = controls::IconButton(name, window.title->transform()->parent(), icon, 88, controls::ButtonKind::Ghost);
    RectTransform* r = RectOf(b);
    r->SetAnchors({1, 0.5f}, {1, 0.5f});
    r->SetPivot({1, 0.5f});
    r->SetAnchoredPosition({-offset, 0});
    return b;
}

}  // namespace

// Builds the window hidden and links its parts to a FriendsUI. It neither calls Configuration nor
// sets onWrite; until onWrite is set, a row's Write button does nothing.
FriendsUI* BuildFriendsWindow(Transform* parent, NotificationUI* bell) {
    controls::WindowParts window = controls::Window("FriendsWindow", parent, L("Friends"), {1000, 1640}, icons::kGroup);
    auto* ui = window.root->AddComponent<FriendsUI>();
    ui->window = window.root;
    ui->label = window.title;
    ui->notificationUI = bell;
    auto* fit = window.root->AddComponent<PanelFit>();
    fit->panel = RectOf(window.panel);
    // The click handlers hold this reference instead of the raw pointer and test it first, so a
    // click that outlives the component is ignored.
    Ref<FriendsUI> ref = ui;
    HeaderIcon(window, "Close", icons::kClose, 0)->onClick.AddListener([ref] {
        if (ref) ref->Close();
    });
    HeaderIcon(window, "SearchToggle", icons::kSearch, 88 + kSpace2)->onClick.AddListener([ref] {
        if (ref) ref->OnSearchBtnClick();
    });

    CustomInputField* search = style::Field("SearchField", window.body, L("Social.SearchHint"));
    // The field is 104 high at the top of the body. OnSearchBtnClick lowers the list's top edge by
    // 130, leaving 26 units between them, so change the two numbers together.
    Anchored(search, {0, 1}, {1, 1}, {0, -104}, {0, 0});
    Text* glass = controls::Icon("Glass", search->transform(), icons::kSearch, 44, kTextMuted);
    Pinned(glass, {1, 0.5f}, {-kSpace3, 0});
    // The text passed in is ignored because OnSearchTypeEnd reads the field itself.
    search->onEndEdit.AddListener([ref](const std::string&) {
        if (ref) ref->OnSearchTypeEnd();
    });
    // This also selects the starting mode: FriendsUI::searchMode() is true exactly while the
    // field's object is active.
    search->gameObject()->SetActive(false);
    ui->searchField = search;

    ScrollRect* scroll = controls::MakeScrollView("List", window.body, {});
    RectOf(scroll)->StretchToParent();
    ui->scrollview = RectOf(scroll);
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace2;
    FriendRowTemplate(content)->SetActive(false);
    ui->content = content;
    ui->noFriends = EmptyNote("NoFriends", window.body, social::glyphs::kGroupAdd, L("Social.NoFriends"));
    ui->noMatches = EmptyNote("NoMatches", window.body, social::glyphs::kSad, L("Social.NoMatches"));
    window.root->SetActive(false);
    return ui;
}

// Splits its output between two parents: the bell button goes into bellSlot, while the list window
// and the popup go into overlay. One NotificationUI links them all.
NotificationParts BuildNotifications(Transform* bellSlot, Transform* overlay) {
    NotificationParts parts;
    // The list window.
    controls::WindowParts window = controls::Window("NotificationsWindow", overlay, L("Social.Notifications"),
                                                    {1000, 1400}, social::glyphs::kBell);
    auto* fit = window.root->AddComponent<PanelFit>();
    fit->panel = RectOf(window.panel);
    // These replace PanelFit's default sizes, and the upright one matches the size given to Window
    // above.
    fit->portrait = {1000, 1400};
    fit->landscape = {1300, 940};
    ScrollRect* scroll = controls::MakeScrollView("List", window.body, {});
    RectOf(scroll)->StretchToParent();
    RectTransform* content = controls::ContentOf(scroll);
    content->GetComponent<VerticalLayoutGroup>()->spacing = kSpace2;
    Text* none = controls::ThemedText("NoNotifications", window.body, L("Social.NoNotifications"), TextRole::Body,
                                      kTextMuted, TextAnchor::MiddleCenter);
    Anchored(none, {0, 0.4f}, {1, 0.6f});
    none->gameObject()->SetActive(false);

    // The bell.
    GameObject* host = CreateUiObject("NotificationBell", overlay);
    // The host covers the whole overlay so that the popup, anchored to the host's top centre, is
    // measured from the overlay's top edge.
    RectOf(host)->StretchToParent();
    auto* ui = host->AddComponent<NotificationUI>();
    ui->window = window.root;
    ui->content = content;
    ui->noNotificationsText = none->gameObject();
    NotificationCard("rowTemplate", content, ui, 250);
    Ref<NotificationUI> ref = ui;
    Button* close = HeaderIcon(window, "Close", icons::kClose, 0);
    close->onClick.AddListener([ref] {
        if (ref) ref->CloseWindow();
    });

    Button* bell = controls::IconButton("Bell", bellSlot, social::glyphs::kBell, 104, controls::ButtonKind::Ghost);
    bell->onClick.AddListener([ref] {
        if (ref) ref->OnShowAllBtnClick();
    });
    // Depends on IconButton naming its glyph child "Icon". The lookup is used unchecked, so
    // renaming that child breaks this line.
    ui->iconImage = bell->transform()->Find("Icon")->gameObject()->GetComponent<Text>();
    ui->defaultIconColor = kTextMuted;
    ui->activeIconColor = kWarning;
    ui->iconImage->color = ui->defaultIconColor;
    style::BadgeParts badge = style::CountBadge("Count", bell->transform(), 44);
    Pinned(badge.root, {1, 1}, {4, 4});
    ui->countGo = badge.root;
    ui->countText = badge.count;
    parts.bell = bell->gameObject();

    // The popup slides down from above the screen and back.
    GameObject* popupHost = CreateUiObject("Popup", host->transform());
    Anchored(popupHost, {0.5f, 1}, {0.5f, 1});
    RectOf(popupHost)->SetPivot({0.5f, 1});
    RectOf(popupHost)->SetSizeDelta({940, 260});
    // Resting place out of sight: with the pivot at its top, the 260 high popup reaches down to
    // 320 - 260 = 60 units above the overlay's top edge.
    RectOf(popupHost)->SetAnchoredPosition({0, 320});
    NotificationUIItem* popup = NotificationCard("Item", popupHost->transform(), ui, 260);
    RectOf(popup)->StretchToParent();
    popup->GetComponent<Image>()->color = kSurfaceHigh;
    // The popup's card stays active all the time and is hidden by its position alone. Waking it
    // here is in order because NotificationCard has linked its buttons by now.
    popup->gameObject()->SetActive(true);
    ui->item = popup;
    auto* animator = popupHost->AddComponent<UiAnimator>();
    AnimationState show{"Show", {}}, hide{"Hide", {}};
    // One tween serves both states. push_back stores a copy, so the later edits for Hide keep the
    // property and target but leave the Show tween untouched.
    Tween t;
    t.property = Tween::Property::AnchoredPosition;
    t.target = popupHost;
    t.to = {0, -kSpace4, 0, 0};
    t.duration = 0.35f;
    t.ease = Ease::OutBack;
    show.tweens.push_back(t);
    // Must equal the resting position set on popupHost, or the popup would end a Hide somewhere
    // other than where it began.
    t.to = {0, 320, 0, 0};
    t.duration = 0.25f;
    t.ease = Ease::InQuad;
    hide.tweens.push_back(t);
    animator->AddState(show);
    animator->AddState(hide);
    ui->anim = animator;

    // The host was added to the overlay after the window. Moving the window last puts it in front
    // of the popup when both are on the screen.
    window.root->transform()->SetAsLastSibling();
    window.root->SetActive(false);
    parts.ui = ui;
    return parts;
}

}  // namespace social
