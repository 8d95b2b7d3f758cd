#pragma once
// The lobby chat on the lobby page: the members' messages and the server's lines about joins,
// leaves and kicks, in bubbles (one sender's messages in a row share a bubble), the members'
// nicks in colour and links that open in the browser when tapped; a bar that says who is
// typing, and the own typing mark sent while the player types.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "multiplayer/ChatText.h"
#include "net/records/ChatRecords.h"

namespace InGame::Multiplayer::Lobby::Chat {

using Models::LobbyChatMessage;
using Models::LobbyPlayerChatMessage;
using Models::LobbySystemChatMessage;
using MessagePtr = std::shared_ptr<LobbyChatMessage>;

// The links of a message text, opened by a tap on their letters.
class TextHyperlinkHandler : public engine::Component, public engine::ui::PointerClickHandler {
public:
    engine::Ref<engine::ui::Text> textMesh;
    std::vector<ChatLink> links;

    // The link whose letters lie under a screen point; null for none.
    const ChatLink* LinkAt(engine::Vector2 screenPoint) const;
    void OnPointerClick(engine::ui::PointerEventData& data) override;
};

class LobbyChatMessagePresenter : public engine::Component {
public:
    MessagePtr message;
    engine::Ref<engine::ui::Text> nickText;  // none in a system bubble
    engine::Ref<engine::ui::Text> messageText;
    engine::Ref<TextHyperlinkHandler> links;
    engine::Ref<engine::ui::RawImage> avatar;
    engine::Ref<engine::ui::RectTransform> rect;     // the bubble
    engine::Ref<engine::ui::RectTransform> ownRect;  // the bubble's row
    engine::Vector2 padding{48, 32};
    engine::Ref<engine::ui::Image> backgroundImage;
    engine::Color defaultColor, pingedColor;
    bool hasMention = false;

    void Refresh(MessagePtr message);
    void AppendMessage(std::shared_ptr<LobbyPlayerChatMessage> message);
    // Sizes the bubble to its texts within the room its row leaves it.
    void RebuildSize();
    void RefreshPingedColor(bool mention);
    bool IsPlayerMessageFrom(const std::string& nick) const;

    // The widest a bubble may be: most of its row, beside the avatar.
    float maxWidth() const;

private:
    void AddText(const std::string& text, bool first);
    std::string rich_;
    int shown_ = 0;
};

class LobbyChatUIManager : public engine::Component {
public:
    static constexpr float kTypingTimeout = 5.0f;
    static constexpr std::size_t kRestoredMessages = 30;

    engine::Ref<engine::ui::ScrollRect> scroll;
    engine::Ref<engine::Transform> chatContent;
    engine::Ref<engine::GameObject> playerMessageItemTemplate, systemMessageItemTemplate;
    engine::Ref<engine::ui::InputField> inputField;
    engine::Ref<engine::GameObject> typingBar;
    engine::Ref<engine::ui::Text> typingText;
    engine::Ref<LobbyChatMessagePresenter> prevMessage;
    std::vector<std::string> typingPlayersNicks;
    bool isTyping = false;
    float typingCancelTimer = 0;

    // Every message received while the process runs, with the lobby it came in, oldest first.
    struct Entry {
        int32_t lobbyId;
        MessagePtr message;
    };
    static std::vector<Entry>& chatHistory();

    void Start() override;
    void Update() override;

    void OnInputFieldTextChange();
    void OnSendButtonClick();
    // Destroys every bubble; the history stays.
    void ClearChat();
    void RemotePlayerMessage(MessagePtr msg);
    void RemotePlayerStartTyping(const std::string& nick);
    void RemotePlayerStopTyping(const std::string& nick);
    void AppendChatMessage(MessagePtr msg);
    void Configuration();

private:
    void RefreshTypingBar();
    float laidOutWidth_ = -1;
    int scrollDown_ = 0;
};

}  // namespace InGame::Multiplayer::Lobby::Chat
