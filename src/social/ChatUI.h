#pragma once
// The global chat: logged-in players talk in named groups the game server keeps. The window shows
// the groups, the messages of the joined one with each sender's avatar, nick and role, a status
// line (connection and players online) and, on the chat button, the messages that came while it
// was closed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "kit/SmallControls.h"
#include "net/records/ChatRecords.h"
#include "social/SocialStyle.h"

namespace Multiplayer::Chat {

class ChatUI;

struct ChatAvatarRequest {
    engine::Ref<engine::ui::RawImage> img;
    std::string nick;
};

// Fetches the senders' avatars over the hub one at a time, first in first out, keeping each
// player's picture for the window's lifetime. The answer names no nick: it belongs to the
// request in flight.
class ChatAvatarLoader {
public:
    std::vector<std::shared_ptr<ChatAvatarRequest>> ls;
    std::shared_ptr<ChatAvatarRequest> currentRequest;
    // A nick with no picture on the server is kept as none, so it is not asked again.
    std::map<std::string, std::shared_ptr<engine::Texture>> avatars;

    // Subscribes the avatar answer to the current registry.
    void Configure();
    void Request(engine::ui::RawImage* img, const std::string& nick);
    void OnListChange();
    void OnGetAvatar(const std::vector<uint8_t>& bytes);

private:
    void Store(const std::shared_ptr<ChatAvatarRequest>& request, const std::vector<uint8_t>& bytes);
    engine::OwnerToken owner_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~ChatAvatarLoader() { *alive_ = false; }
};

class ChatMessageItem : public engine::Component {
public:
    ChatMessage message;
    engine::Ref<engine::ui::Text> nickText;
    engine::Ref<engine::ui::Text> roleText;  // the role's badge beside the nick
    engine::Ref<engine::ui::Text> messageTextPro;
    engine::Ref<engine::ui::RectTransform> content;
    engine::Ref<engine::ui::RawImage> image;
    engine::Ref<social::style::AvatarView> avatar;
    engine::Ref<engine::ui::Image> bubble;

    // The role's badge colour: "f40" for moderators, "07f" for developers, "fff" otherwise.
    static std::string RoleColor(KorvaneServer::Multiplayer::Accounts::AccountRole role);
    void Refresh();
};

class ChatGroupItemUI : public engine::Component {
public:
    engine::Ref<ChatUI> ui;
    ChatGroupData data;
    bool changing = false;
    engine::Ref<engine::ui::Toggle> toggle;
    engine::Ref<engine::ui::Text> label;

    // Each row made from the template binds its own switch.
    void Awake() override;
    void Refresh(const ChatGroupData& group);
    void OnGroupBtnClick();
};

class ChatUI : public engine::Component {
public:
    static constexpr bool cloneable = false;
    static constexpr const char* method_leaveGroup = "Chat_LeaveGroup";
    // Messages received while the chat was not on the screen, for the whole process.
    static int UnviewedMessagesCount;

    std::unique_ptr<ChatAvatarLoader> avatarLoader;
    std::vector<ChatMessage> chatMessages;
    std::string selectedGroupName;
    engine::Ref<engine::GameObject> window;
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::GameObject> rowTemplate;
    engine::Ref<engine::ui::ScrollRect> scroll;
    engine::Ref<CustomInputField> field;
    engine::Ref<engine::ui::Text> onlineText, groupText;
    engine::Ref<engine::GameObject> newMessagesCount;
    engine::Ref<engine::ui::Text> newMessagesCountText;
    engine::Ref<engine::Transform> groupContent;  // first child: the group row template
    engine::Ref<engine::GameObject> emptyText;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void Configuration();
    void OnConnectedOrLoggedIn();
    void OnConnectionLost();
    void OnSendBtnClicked();
    void JoinGroup(const ChatGroupData& data);
    void OnShowChatBtnClick();
    void SetUnreadMessagesCount(int count);
    void OnGetGroups(const std::vector<ChatGroupData>& groups);
    void OnJoinGroup(const std::string& json);
    void OnSendChatMessage(const std::string& json);
    void OnOnlineChange(int count);
    void OnGetAvatar(const std::vector<uint8_t>& bytes);
    // Opens the chat with the field addressing a player.
    void WriteTo(const std::string& nick);
    void Close();

    static void ResetForTests();

private:
    void AddRow(const ChatMessage& message);
    bool Shown() const;
    bool scrollToEnd_ = false;
};

}  // namespace Multiplayer::Chat
