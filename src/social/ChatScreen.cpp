// The global chat window and the chat button with its unread count.
#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "social/ChatUI.h"
#include "social/SocialScreens.h"
#include "social/SocialStyle.h"

namespace social {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using Multiplayer::Chat::ChatGroupItemUI;
using Multiplayer::Chat::ChatMessageItem;
using Multiplayer::Chat::ChatUI;
using style::Anchored;
using style::Pinned;

namespace {

std::string L(const char* key) { return Localization::Get(key); }

// Gives the panel a tall or a wide size as the screen turns. The upright size, 1000 by 1700, is
// also the one BuildChatWindow creates the window with, so the two should change together.
class ChatPanelFit : public OrientationLayout {
public:
    Ref<RectTransform> panel;
    void OnResolutionChange(bool isVertical) override {
        if (panel) panel->SetSizeDelta(isVertical ? Vector2(1000, 1700) : Vector2(1500, 980));
    }
};

constexpr float kAvatar = 88;

// Lays out one message row, the avatar on the left and a bubble with nick, role and text beside
// it, and links the parts into ChatMessageItem. The texts stay empty here;
// ChatMessageItem::Refresh fills them for each row.
GameObject* MessageRowTemplate(Transform* content) {
    GameObject* row = CreateUiObject("rowTemplate", content);
    auto* line = row->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace2;
    line->childAlignment = TextAnchor::UpperLeft;
    line->childForceExpandWidth = false;
    line->childForceExpandHeight = false;
    line->childControlWidth = true;
    line->childControlHeight = true;
    auto* size = row->AddComponent<LayoutElement>();
    // A one-line message is lower than the picture, so the row's least height comes from the
    // avatar: 88 plus kSpace1.
    size->minHeightValue = kAvatar + kSpace1;
    auto* item = row->AddComponent<ChatMessageItem>();
    item->content = RectOf(row);

    style::AvatarView* avatar = style::Avatar("Avatar", row->transform(), kAvatar);
    item->avatar = avatar;
    item->image = avatar->picture;

    Image* bubble = controls::Surface("Bubble", row->transform(), {600, 120}, kSurfaceRaised, kRadius);
    bubble->raycastTarget = false;
    auto* grow = bubble->gameObject()->AddComponent<LayoutElement>();
    // The row does not force its children to expand, so this weight is what gives the bubble the
    // width left over by the avatar.
    grow->flexibleWidthValue = 1;
    auto* column = bubble->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->padding = Padding{kSpace3, kSpace3, kSpace2, kSpace2 + 4};
    column->spacing = 4;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    item->bubble = bubble;

    GameObject* header = CreateUiObject("Header", bubble->transform());
    auto* headerLine = header->AddComponent<HorizontalLayoutGroup>();
    headerLine->spacing = kSpace2;
    headerLine->childAlignment = TextAnchor::MiddleLeft;
    headerLine->childForceExpandWidth = false;
    headerLine->childForceExpandHeight = false;
    header->AddComponent<LayoutElement>()->preferredHeightValue = 40;
    Text* nick = style::PlainText("Nick", header->transform(), "", TextRole::Caption, kAccent);
    nick->fontStyle = FontStyle::Bold;
    nick->horizontalOverflow = HorizontalWrapMode::Overflow;
    item->nickText = nick;
    Text* role = style::PlainText("Role", header->transform(), "", TextRole::Small, kText);
    role->fontStyle = FontStyle::Bold;
    role->horizontalOverflow = HorizontalWrapMode::Overflow;
    item->roleText = role;

    Text* message = style::PlainText("Message", bubble->transform(), "", TextRole::Body, kText);
    message->alignment = TextAnchor::UpperLeft;
    // The message wraps at the bubble's width, and the column takes its height from the text, so
    // the bubble grows downwards with long messages.
    message->horizontalOverflow = HorizontalWrapMode::Wrap;
    message->lineSpacing = 1.05f;
    item->messageTextPro = message;
    return row;
}

// Makes the tab that the group list is filled from. The shared ToggleGroup keeps one tab on at a
// time, which is how the joined group is marked.
GameObject* GroupRowTemplate(Transform* parent, ToggleGroup* group) {
    Toggle* tab = controls::Tab("rowTemplate", parent, "", 0, {220, 80});
    tab->SetGroup(group);
    // Inactive until linked: the row binds its switch when it wakes.
    tab->gameObject()->SetActive(false);
    auto* item = tab->gameObject()->AddComponent<ChatGroupItemUI>();
    item->toggle = tab;
    // The path has to match the names controls::Tab gives its children; the result is used without
    // a test.
    item->label = tab->transform()->Find("Content/Label")->gameObject()->GetComponent<Text>();
    // The name comes from the server's group list, so markup in it is shown as plain characters.
    item->label->supportRichText = false;
    return tab->gameObject();
}

}  // namespace

ChatUI* BuildChatWindow(Transform* parent) {
    controls::WindowParts window =
        controls::Window("ChatWindow", parent, L("Social.Chat"), {1000, 1700}, social::glyphs::kForum);
    auto* ui = window.root->AddComponent<ChatUI>();
    ui->window = window.root;
    window.root->AddComponent<ChatPanelFit>()->panel = RectOf(window.panel);
    // The button callbacks hold this Ref and test it, so a click after the chat component has been
    // destroyed does nothing.
    Ref<ChatUI> ref = ui;
    Button* close = controls::IconButton("Close", window.title->transform()->parent(), icons::kClose, 88,
                                         controls::ButtonKind::Ghost);
    Pinned(close, {1, 0.5f});
    close->onClick.AddListener([ref] {
        if (ref) ref->Close();
    });

    // The status line sits in the header, under the title's right end.
    GameObject* status = CreateUiObject("Status", window.title->transform()->parent());
    // The right edge stops 88 plus kSpace3 short of the header's end, which leaves the place of
    // the 88 wide close button free.
    Anchored(status, {0.45f, 0}, {1, 1}, {0, 0}, {-(88 + kSpace3), 0});
    Text* online =
        style::PlainText("OnlineText", status->transform(), "", TextRole::Caption, kTextMuted, TextAnchor::MiddleRight);
    RectOf(online)->StretchToParent();
    ui->onlineText = online;

    Transform* body = window.body;
    // The groups as tabs, the joined one's name beside them.
    GameObject* groups = CreateUiObject("Groups", body);
    Anchored(groups, {0, 1}, {1, 1}, {0, -80}, {0, 0});
    auto* tabs = groups->AddComponent<HorizontalLayoutGroup>();
    tabs->spacing = kSpace2;
    tabs->childForceExpandWidth = false;
    tabs->childAlignment = TextAnchor::MiddleLeft;
    auto* toggleGroup = groups->AddComponent<ToggleGroup>();
    GroupRowTemplate(groups->transform(), toggleGroup)->SetActive(false);
    ui->groupContent = groups->transform();

    Text* groupName = style::PlainText("GroupText", body, "", TextRole::Caption, kTextFaint, TextAnchor::MiddleLeft);
    Anchored(groupName, {0, 1}, {1, 1}, {kSpace1, -130}, {0, -88});
    // ChatUI goes on writing the joined group's name here, but the label is inactive, so the well
    // below is placed by the height of the tabs alone.
    groupName->gameObject()->SetActive(false);
    ui->groupText = groupName;

    Image* well = controls::Surface("Well", body, {}, Hex(0x000000, 0.18f), kRadius);
    well->raycastTarget = false;
    // Fills the body between tabs and input line: the lower edge is 104, the field's height, plus
    // kSpace3 above the bottom, the upper edge 80, the tabs' height, plus kSpace3 below the top. A
    // change to either height must be repeated here.
    Anchored(well, {0, 0}, {1, 1}, {0, 104 + kSpace3}, {0, -80 - kSpace3});
    ScrollRect* scroll = controls::MakeScrollView("Messages", well->transform(), {});
    Anchored(scroll, {0, 0}, {1, 1}, {kSpace3, kSpace3}, {-kSpace3, -kSpace3});
    RectTransform* content = controls::ContentOf(scroll);
    auto* column = content->GetComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    column->padding = Padding{0, 0, kSpace2, kSpace2};
    GameObject* templ = MessageRowTemplate(content);
    // The template stays a child of the list it serves; inactive, it takes up no room among the
    // messages.
    templ->SetActive(false);
    ui->rowTemplate = templ;
    ui->content = content;
    ui->scroll = scroll;

    Text* empty = controls::ThemedText("LogInNote", well->transform(), L("Social.ChatLogIn"), TextRole::Body,
                                       kTextMuted, TextAnchor::MiddleCenter);
    empty->horizontalOverflow = HorizontalWrapMode::Wrap;
    Anchored(empty, {0.1f, 0.3f}, {0.9f, 0.7f});
    // Hidden until ChatUI::OnConnectedOrLoggedIn finds that there is no account; it hides the note
    // again once there is one.
    empty->gameObject()->SetActive(false);
    ui->emptyText = empty->gameObject();

    CustomInputField* field = style::Field("Field", body, L("Social.ChatHint"));
    // The field ends 104 plus kSpace2 before the right edge: the send button's side and a gap.
    Anchored(field, {0, 0}, {1, 0}, {0, 0}, {-(104 + kSpace2), 104});
    field->characterLimit = 500;
    ui->field = field;
    Button* send = controls::IconButton("Send", body, social::glyphs::kSend, 104, controls::ButtonKind::Primary);
    Pinned(send, {1, 0});
    send->onClick.AddListener([ref] {
        if (ref) ref->OnSendBtnClicked();
    });
    window.root->SetActive(false);
    return ui;
}

// `chat` may be null: the button is still built, but its click does nothing and its badge is not
// linked to a count.
GameObject* BuildChatButton(Transform* parent, ChatUI* chat, float diameter) {
    Button* button =
        controls::IconButton("ChatButton", parent, social::glyphs::kChat, diameter, controls::ButtonKind::Ghost);
    style::BadgeParts badge = style::CountBadge("Unread", button->transform(), 44);
    Pinned(badge.root, {1, 1}, {4, 4});
    Ref<ChatUI> ref = chat;
    button->onClick.AddListener([ref] {
        if (ref) ref->OnShowChatBtnClick();
    });
    if (chat) {
        chat->newMessagesCount = badge.root;
        chat->newMessagesCountText = badge.count;
        // The count is static and outlives a single window, so a newly built button shows at once
        // what was missed before it existed.
        chat->SetUnreadMessagesCount(ChatUI::UnviewedMessagesCount);
    }
    return button->gameObject();
}

}  // namespace social
