/*
 * Runs the chat window: server events become message rows, group tabs and an unread count, while
 * typed text and the choice of group go out as server actions. Configuration subscribes the
 * handlers. With an account present, connecting or logging in asks for the groups; their arrival
 * joins the selected one, and the answer to the join refills the message list. Each row with a
 * picture then asks the avatar loader for it. The loader has one request at the server at a time,
 * because an avatar reply brings bytes but no nick to match them by.
 */
#include "social/ChatUI.h"

#include "engine/core/Dispatcher.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ThemedControls.h"
#include "kit/HelperUI.h"
#include "maps/ProjectManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "platform/serial/Json.h"

namespace Multiplayer::Chat {

using engine::Localization;
using GameNet::NetCore;
using GameNet::Payload;
using KorvaneServer::Multiplayer::Accounts::AccountRole;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;
namespace theme = engine::ui::theme;

int ChatUI::UnviewedMessagesCount = 0;

namespace {

const char* TrueOrFalse(bool value) { return value ? "True" : "False"; }

// Empty text counts as blank too, since the search then finds nothing.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

// ---- avatars

void ChatAvatarLoader::Configure() {
    // Drops the earlier subscription first; with two in place, one avatar reply would be handled
    // twice.
    owner_.Revoke();
    // The callback keeps a plain `this`, so it looks at this shared flag before it touches the
    // loader.
    auto alive = alive_;
    NetCore::Subs()->Accounts_OnGetAvatar.Subscribe(owner_, [this, alive](std::vector<uint8_t> bytes) {
        if (*alive) OnGetAvatar(bytes);
    });
}

void ChatAvatarLoader::Request(engine::ui::RawImage* img, const std::string& nick) {
    auto request = std::make_shared<ChatAvatarRequest>(ChatAvatarRequest{engine::Ref<engine::ui::RawImage>(img), nick});
    std::weak_ptr<bool> alive = alive_;
    // The list is changed from the dispatcher, not in the caller's call. The loader may be gone
    // when the task runs, hence the weak flag that must still lock and be true before a member is
    // used.
    engine::Dispatcher::Enqueue([this, alive, request] {
        auto live = alive.lock();
        if (!live || !*live) return;
        ls.push_back(request);
        OnListChange();
    });
}

// Works from the front of the list and stops while `currentRequest` is set, which means a reply is
// awaited. A cached nick is served at once and the loop goes on. With rows from A, A and B, the
// first A asks the server; once its picture is stored, the second A is served from the cache and B
// asks next.
void ChatAvatarLoader::OnListChange() {
    while (!ls.empty() && !currentRequest) {
        currentRequest = ls.front();
        if (!currentRequest->img) {  // its row has gone before its turn came
            ls.erase(ls.begin());
            currentRequest = nullptr;
            continue;
        }
        auto cached = avatars.find(currentRequest->nick);
        if (cached == avatars.end()) {
            SA::Account::GetAvatar(currentRequest->nick);
            // Leaves the request both current and in the list; Store checks for both before it
            // accepts the bytes.
            return;
        }
        if (auto* img = currentRequest->img.get()) social::style::ShowPicture(img, cached->second);
        ls.erase(ls.begin());
        currentRequest = nullptr;
    }
}

void ChatAvatarLoader::OnGetAvatar(const std::vector<uint8_t>& bytes) {
    if (!currentRequest) {
        engine::Log::Error("social", "An avatar came that no chat row asked for; it was dropped");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // The bytes are tied to the request that is current when they arrive, not to whichever is
    // current when the queued task runs.
    std::shared_ptr<ChatAvatarRequest> request = currentRequest;
    engine::Dispatcher::Enqueue([this, alive, request, bytes] {
        auto live = alive.lock();
        if (!live || !*live) return;
        Store(request, bytes);
    });
}

void ChatAvatarLoader::Store(const std::shared_ptr<ChatAvatarRequest>& request, const std::vector<uint8_t>& bytes) {
    // Frees the slot and starts the next request. A path that has accepted the reply must end
    // here, or the rows behind it would wait for good.
    auto finish = [this, &request] {
        std::erase(ls, request);
        if (currentRequest == request) currentRequest = nullptr;
        OnListChange();
    };
    // No finish on this path: the slot may by now belong to another request, which still awaits
    // its own reply.
    if (currentRequest != request || std::find(ls.begin(), ls.end(), request) == ls.end()) {
        engine::Log::Error("social", "An avatar came for a chat request that has gone; it was dropped");
        return;
    }
    if (!request->img) {
        finish();  // its row was scrolled away and destroyed
        return;
    }
    std::shared_ptr<engine::Texture> texture;
    try {
        // The server answers empty for a player without a picture: the initial stays.
        if (!bytes.empty()) {
            texture = ProjectManagement::ProjectManager::LoadTexture(std::span(bytes.data(), bytes.size()));
            if (!texture) throw std::runtime_error("the bytes are not a picture");
        }
        // An empty reply stores a null texture. OnListChange looks for the key and not for a
        // picture, so this nick is not asked for again.
        avatars[request->nick] = texture;
        social::style::ShowPicture(request->img.get(), texture);
    } catch (const std::exception& e) {
        engine::Log::Info("social", std::string("Is tex null? ") + TrueOrFalse(!texture));
        engine::Log::Info("social", std::string("Is bytes null? ") + TrueOrFalse(bytes.empty()));
        engine::Log::Info("social", std::string("Is req null? ") + TrueOrFalse(!request));
        engine::Log::Info("social", std::string("Is img null? ") + TrueOrFalse(!request->img));
        engine::Log::Info("social", std::string("Is texture null? ") + TrueOrFalse(!request->img->texture));
        engine::Log::Error("social", "The avatar of " + request->nick + " could not be shown: " + e.what());
        // The rows after it still get theirs.
        avatars[request->nick] = nullptr;
    }
    finish();
}

// ---- rows

std::string ChatMessageItem::RoleColor(AccountRole role) {
    switch (role) {
        case AccountRole::Moderator:
            return "f40";
        case AccountRole::Developer:
            return "07f";
        default:
            return "fff";
    }
}

void ChatMessageItem::Refresh() {
    // The nick and the text are shown as they were typed; only the badge is the game's own.
    if (nickText) nickText->SetText(message.nick);
    if (roleText) {
        bool badge = message.role == AccountRole::Moderator || message.role == AccountRole::Developer;
        roleText->gameObject()->SetActive(badge);
        if (badge) {
            roleText->SetText(message.role == AccountRole::Moderator ? "Moderator" : "Developer");
            std::string hex = RoleColor(message.role);
            // Each channel is one hex digit scaled by 15: "f40" gives 1, 4/15 or about 0.27, and
            // 0.
            auto nibble = [](char c) { return static_cast<float>(std::stoi(std::string(1, c), nullptr, 16)) / 15.0f; };
            roleText->color = engine::Color(nibble(hex[0]), nibble(hex[1]), nibble(hex[2]), 1);
        }
    }
    if (messageTextPro) messageTextPro->SetText(message.message);
    if (avatar) avatar->SetNick(message.nick);
    if (bubble) {
        // A message counts as the player's own when its nick equals the account's; for a guest no
        // row is marked.
        bool own = Payload::Account && Payload::Account->Nick == message.nick;
        bubble->color = own ? theme::Hex(0x1D3D66) : theme::kSurfaceRaised;
    }
}

void ChatGroupItemUI::Awake() {
    if (!toggle) return;
    engine::Ref<ChatGroupItemUI> self(this);
    toggle->onValueChanged.AddListener([self](bool) {
        if (self) self->OnGroupBtnClick();
    });
}

void ChatGroupItemUI::Refresh(const ChatGroupData& group) {
    data = group;
    if (label) label->SetText(group.Name);
    if (toggle && ui) {
        // SetIsOn can raise the change event, and OnGroupBtnClick would take that for a click and
        // join the group again. The flag makes it ignore changes made from here.
        changing = true;
        toggle->SetIsOn(group.Name == ui->selectedGroupName);
        changing = false;
    }
}

void ChatGroupItemUI::OnGroupBtnClick() {
    // When the player changes tabs, the old one reports off and the new one on; only the new one
    // may lead to a join.
    if (!toggle || !toggle->isOn() || changing) return;
    if (auto* chat = ui.get()) chat->JoinGroup(data);
}

// ---- the window

void ChatUI::Awake() {
    if (!avatarLoader) avatarLoader = std::make_unique<ChatAvatarLoader>();
}

void ChatUI::Start() {
    // Rows may have come while the window was closed: only the template is taken, nothing cleared.
    if (content && !rowTemplate) rowTemplate = HelperUI::GetFirst(content.get());
    if (rowTemplate) rowTemplate->SetActive(false);
    if (auto* f = field.get()) {
        engine::Ref<ChatUI> self(this);
        // Ending the edit sends the text, as the send button does. If one click causes both, the
        // first call empties the field and the second stops at the blank text.
        f->onEndEdit.AddListener([self](const std::string&) {
            if (self) self->OnSendBtnClicked();
        });
    }
    SetUnreadMessagesCount(UnviewedMessagesCount);
}

void ChatUI::Configuration() {
    auto subs = NetCore::Subs();
    subs->OnSendChatMessage.Subscribe(this, [this](std::string json) { OnSendChatMessage(json); });
    subs->OnJoinGroup.Subscribe(this, [this](std::string json) { OnJoinGroup(json); });
    subs->OnGetGroups.Subscribe(this, [this](std::vector<ChatGroupData> groups) { OnGetGroups(groups); });
    subs->OnOnlineChange.Subscribe(this, [this](int count) { OnOnlineChange(count); });
    // These events share one handler that tests the account itself, so a call that comes before
    // the log-in only shows the log-in note.
    NetCore::OnConnect.Subscribe(this, [this] { OnConnectedOrLoggedIn(); });
    NetCore::OnLogIn.Subscribe(this, [this] { OnConnectedOrLoggedIn(); });
    NetCore::OnFullReady.Subscribe(this, [this] { OnConnectedOrLoggedIn(); });
    NetCore::OnLogOut.Subscribe(this, [this] {
        // A guest reads no group: what was on the screen goes with the account.
        if (content) HelperUI::ClearContent(content.get());
        if (groupContent) HelperUI::ClearContent(groupContent.get());
        // With no group selected, the next account starts in the first group of its own list
        // instead of the previous player's.
        selectedGroupName.clear();
        if (groupText) groupText->SetText("");
        OnConnectedOrLoggedIn();
    });
    if (onlineText) onlineText->SetText("");
    // Whichever of Awake and Configuration runs first makes the loader; the other keeps it,
    // together with the pictures it has cached.
    if (!avatarLoader) avatarLoader = std::make_unique<ChatAvatarLoader>();
    avatarLoader->Configure();
}

void ChatUI::OnConnectedOrLoggedIn() {
    if (!Payload::Account) {
        if (onlineText) onlineText->SetText("You should be logged in");
        if (emptyText) emptyText->SetActive(true);
        return;
    }
    if (emptyText) emptyText->SetActive(false);
    SA::Chat::GetGroups();
    if (onlineText) onlineText->SetText("Connected");
}

void ChatUI::OnConnectionLost() {
    if (onlineText) onlineText->SetText("Connection lost");
}

void ChatUI::OnSendBtnClicked() {
    if (!field || !Payload::Account) return;
    std::string text = field->text();
    if (Blank(text)) return;
    SA::SendChatMessage(Payload::Account->Nick, text, Payload::Account->Role, selectedGroupName);
    field->SetText("");
}

void ChatUI::JoinGroup(const ChatGroupData& data) {
    if (!Payload::Account) return;
    // Leaving has to come before the assignment below, while `selectedGroupName` still names the
    // old group. The list is not cleared here; OnJoinGroup replaces the rows when the new group's
    // messages arrive.
    SA::Chat::LeaveGroup(Payload::Account->Nick, selectedGroupName);
    SA::Chat::JoinGroup(Payload::Account->Nick, data.Name);
    selectedGroupName = data.Name;
    if (groupText) groupText->SetText(data.Name);
}

void ChatUI::OnShowChatBtnClick() {
    UnviewedMessagesCount = 0;
    if (newMessagesCount) newMessagesCount->SetActive(false);
    if (window) window->SetActive(true);
    scrollToEnd_ = true;
}

void ChatUI::SetUnreadMessagesCount(int count) {
    if (!newMessagesCount) return;
    newMessagesCount->SetActive(count != 0);
    // 99 is shown as it is, 100 becomes "99+"; at zero the badge is already hidden.
    if (newMessagesCountText) newMessagesCountText->SetText(count > 99 ? "99+" : std::to_string(count));
}

void ChatUI::OnGetGroups(const std::vector<ChatGroupData>& groups) {
    // Only an empty selection takes the first group, so after a reconnection the group chosen
    // earlier is joined again. The join is sent before the tabs are filled and does not depend on
    // them.
    if (selectedGroupName.empty() && !groups.empty()) selectedGroupName = groups.front().Name;
    if (groupText) groupText->SetText(selectedGroupName);
    if (!selectedGroupName.empty() && Payload::Account) SA::Chat::JoinGroup(Payload::Account->Nick, selectedGroupName);
    if (!groupContent) return;
    engine::Ref<ChatUI> self(this);
    HelperUI::FillContent<ChatGroupItemUI, ChatGroupData>(groupContent.get(), groups,
                                                          [self](ChatGroupItemUI* row, const ChatGroupData& group) {
                                                              // Set before Refresh, which compares the group's
                                                              // name with the window's selection to decide whether
                                                              // the tab is on.
                                                              row->ui = self;
                                                              row->Refresh(group);
                                                          });
}

// Also false when a parent of the list is inactive, so a closed window counts as not shown.
bool ChatUI::Shown() const { return content && content->gameObject()->activeInHierarchy(); }

void ChatUI::AddRow(const ChatMessage& message) {
    engine::GameObject* templ = rowTemplate.get();
    if (!content || !templ) return;
    ChatUI* self = this;
    // The callback borrows `message` by reference, so it has to run before AddContent returns.
    HelperUI::AddContent<ChatMessageItem>(content.get(), templ, [self, &message](ChatMessageItem* row) {
        row->message = message;
        row->Refresh();
        if (row->image && self->avatarLoader) self->avatarLoader->Request(row->image.get(), message.nick);
    });
}

void ChatUI::OnSendChatMessage(const std::string& json) {
    engine::Log::Info("social", "Got message");
    ChatMessage message;
    try {
        message = ChatMessage::FromJsonText(json);
    } catch (const std::exception& e) {
        engine::Log::Warning("social", std::string("A chat message could not be read: ") + e.what());
        return;
    }
    // While hidden, the window counts the message and still gets its row below, so opening it
    // needs no reload.
    if (!Shown()) {
        ++UnviewedMessagesCount;
        SetUnreadMessagesCount(UnviewedMessagesCount);
    }
    if (content) {
        AddRow(message);
        scrollToEnd_ = true;
    }
    chatMessages.push_back(message);
}

void ChatUI::OnJoinGroup(const std::string& json) {
    std::vector<ChatMessage> messages;
    try {
        // Parsed before the list is cleared: an unreadable answer leaves the rows on the screen as
        // they were.
        messages = ChatMessage::ListFromJsonText(json);
    } catch (const std::exception& e) {
        engine::Log::Warning("social", std::string("The chat group's messages could not be read: ") + e.what());
        return;
    }
    if (!content) return;
    engine::GameObject* templ = HelperUI::ClearContent(content.get());
    // If Start has not run yet, no template may be linked; the one ClearContent returns is then
    // kept, since AddRow adds nothing without it.
    if (!rowTemplate) rowTemplate = templ;
    for (const ChatMessage& message : messages) AddRow(message);
    scrollToEnd_ = true;
}

void ChatUI::OnOnlineChange(int count) {
    if (onlineText) onlineText->SetText(Localization::Get("Online") + ": " + std::to_string(count));
}

void ChatUI::OnGetAvatar(const std::vector<uint8_t>& bytes) {
    if (avatarLoader) avatarLoader->OnGetAvatar(bytes);
}

// Opens the chat with the text addressed to `nick`, as in "@abc ". It replaces whatever was in the
// field, and the listeners are not told.
void ChatUI::WriteTo(const std::string& nick) {
    OnShowChatBtnClick();
    if (auto* f = field.get()) {
        f->SetTextWithoutNotify("@" + nick + " ");
        f->ActivateInputField();
    }
}

void ChatUI::Close() {
    if (window) window->SetActive(false);
}

void ChatUI::LateUpdate() {
    // The newest message at the bottom stays in sight once the list has been laid out.
    if (scrollToEnd_ && scroll && Shown()) {
        scroll->SetNormalizedPosition({0, 0});
        scrollToEnd_ = false;
    }
}

void ChatUI::ResetForTests() { UnviewedMessagesCount = 0; }

namespace {
// Hands the reset to the engine's list of static services, because the static count is not cleared
// when a window is destroyed.
const engine::StaticServices::Registration registration("chat unread count", engine::StaticServices::Stage::Game,
                                                        &ChatUI::ResetForTests);
}  // namespace

}  // namespace Multiplayer::Chat
