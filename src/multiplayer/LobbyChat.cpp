/*
 * Receives the lobby's chat from the server, draws it as bubbles and keeps it for a later return
 * to the page. An incoming message goes through the dispatcher's queue, where it ends its sender's
 * typing mark, joins the last bubble or opens a new one, and enters the history. The history is
 * static and shared by all chat pages, so a new page can replay it in Start before it subscribes.
 * Sending draws nothing here; bubbles come only from received or replayed messages. Each bubble
 * measures itself, and Update has them all measured again when the chat's width changes.
 */
#include "multiplayer/LobbyChat.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "kit/HelperUI.h"
#include "maps/CoversManager.h"
#include "multiplayer/LobbyManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"

namespace InGame::Multiplayer::Lobby::Chat {

using engine::Localization;
using GameNet::NetCore;
using GameNet::Payload;
using SA = NetCore::ServerActions;

namespace {

constexpr const char* kTag = "lobby";

std::string OwnNick() { return Payload::Account ? Payload::Account->Nick : std::string(); }

// Read anew for each text, so a message is decorated with the nicks of those in the lobby at that
// moment. Empty slots are skipped, and without a lobby the list is empty.
std::vector<std::string> MemberNicks() {
    std::vector<std::string> nicks;
    if (LobbyManager::lobby)
        for (const auto& p : LobbyManager::lobby->Players)
            if (p) nicks.push_back(p->Player.Nick);
    return nicks;
}

std::vector<LobbyChatUIManager::Entry>& History() {
    static std::vector<LobbyChatUIManager::Entry> history;
    return history;
}

const engine::StaticServices::Registration registration("lobby chat history", engine::StaticServices::Stage::Game,
                                                        [] { History().clear(); });

}  // namespace

// --- links

const ChatLink* TextHyperlinkHandler::LinkAt(engine::Vector2 screenPoint) const {
    if (!textMesh || links.empty()) return nullptr;
    engine::ui::RectTransform* r = engine::ui::RectOf(textMesh.get());
    engine::Vector2 local = r->ScreenToLocal(screenPoint);
    engine::Rect box = r->rect();
    // Glyph positions count from the box's corner, while the local point counts from the pivot.
    // With a box that begins at x = -200, a local x of -150 becomes 50.
    float x = local.x - box.x, y = local.y - box.y;
    const engine::ui::TextLayoutResult& layout = textMesh->layout();
    for (const auto& line : layout.lines) {
        // Bottom and top are put in order first, so the test holds whichever way the layout's y
        // axis runs.
        float low = std::min(line.bottom, line.top), high = std::max(line.bottom, line.top);
        if (y < low || y > high) continue;
        for (int g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
            const auto& glyph = layout.glyphs[g];
            if (x < glyph.x || x > glyph.x + glyph.advance) continue;
            // A link covers the source indices from first up to, but not including, first + count:
            // with first 10 and count 5, the glyphs 10 to 14.
            for (const ChatLink& link : links)
                if (glyph.sourceIndex >= link.first && glyph.sourceIndex < link.first + link.count) return &link;
            // The point lies on a letter outside every link, so no later glyph or line is tried.
            return nullptr;
        }
    }
    return nullptr;
}

void TextHyperlinkHandler::OnPointerClick(engine::ui::PointerEventData& data) {
    const ChatLink* link = LinkAt(data.position);
    if (!link) return;
    std::optional<std::string> address = OpenableAddress(link->address);
    if (!address) {
        engine::Log::Warning(kTag, "A chat link that is not a web address was not opened");
        return;
    }
    // Only a tap that opens a link uses up the event; taps on plain text or on a refused address
    // leave it unused.
    data.Use();
    engine::Application::OpenURL(*address);
}

// --- a bubble

bool LobbyChatMessagePresenter::IsPlayerMessageFrom(const std::string& nick) const {
    // The cast rules out system lines, so a player's message that follows one opens a new bubble
    // even when the nicks are equal.
    return std::dynamic_pointer_cast<LobbyPlayerChatMessage>(message) && message->PlayerNick == nick;
}

float LobbyChatMessagePresenter::maxWidth() const {
    if (!rect || !ownRect) return 0;
    float row = ownRect->rect().width;
    if (auto* parent = dynamic_cast<engine::ui::RectTransform*>(ownRect->parent())) row = parent->rect().width;
    float left = rect->anchorMin().x == 0 ? rect->anchoredPosition().x : 0;
    // The smaller of the room right of the bubble's left edge and 86% of the row. In a row of
    // 1000, a left edge at 120 gives min(880, 860) = 860, and one at 200 gives 800. It is never
    // negative, which RebuildSize relies on as the upper bound of its clamp.
    return std::max(0.0f, std::min(row - left, row * 0.86f));
}

void LobbyChatMessagePresenter::AddText(const std::string& text, bool first) {
    // The last argument is the index at which this text begins among the bubble's shown
    // characters, with one added for the line break. After a first text of 5 characters, a second
    // of 3 begins at 6 and leaves shown_ at 9. Without the offset, taps on later messages would be
    // matched against the wrong letters.
    DecoratedText decorated = Decorate(text, MemberNicks(), OwnNick(), first ? 0 : shown_ + 1);
    if (first) {
        // The first text replaces all that was kept, links included, so Refresh can also be called
        // on a bubble already in use.
        rich_ = decorated.rich;
        shown_ = decorated.shownLength;
        if (links) links->links = decorated.links;
    } else {
        rich_ += "\n" + decorated.rich;
        shown_ += 1 + decorated.shownLength;
        if (links) links->links.insert(links->links.end(), decorated.links.begin(), decorated.links.end());
    }
    if (messageText) messageText->SetText(rich_);
}

void LobbyChatMessagePresenter::Refresh(MessagePtr shown) {
    message = std::move(shown);
    if (!message) return;
    if (std::dynamic_pointer_cast<LobbyPlayerChatMessage>(message)) {
        if (nickText) nickText->SetText(message->PlayerNick);
        if (avatar) CoversManagement::CoversManager::AddAvatarPackage(avatar, message->PlayerNick, true);
    }
    // A system line draws its wording afresh on every call: the text and its mention test share one.
    std::string text = message->GetMessage();
    AddText(text, true);
    RefreshPingedColor(ContainsIgnoringCase(text, OwnNick()));
    RebuildSize();
}

void LobbyChatMessagePresenter::AppendMessage(std::shared_ptr<LobbyPlayerChatMessage> next) {
    if (!next) return;
    // Only the latest message is kept here; the earlier texts live on in rich_. The caller makes
    // sure that the sender is the same, so the nick and avatar need no update.
    message = next;
    AddText(next->Message, false);
    // One mention colours the bubble for good: a later text without the nick does not take the
    // colour away.
    RefreshPingedColor(hasMention || ContainsIgnoringCase(next->Message, OwnNick()));
    RebuildSize();
}

void LobbyChatMessagePresenter::RefreshPingedColor(bool mention) {
    hasMention = mention;
    if (backgroundImage) backgroundImage->color = mention ? pingedColor : defaultColor;
}

void LobbyChatMessagePresenter::RebuildSize() {
    if (!rect || !messageText) return;
    float nickWidth = nickText ? nickText->preferredWidth() : 0;
    float nickHeight = nickText ? nickText->fontSize * 1.3f : 0;
    // The wider of nick and text decides, plus padding, up to the limit. With the default padding
    // of 48, a nick of 100 and a text of 300 give 348; a text of 900 would need 948 and is cut to
    // a limit of, say, 860, where it wraps.
    float width = std::clamp(std::max(nickWidth, messageText->preferredWidth()) + padding.x, 0.0f, maxWidth());
    rect->SetSizeDelta({width, rect->sizeDelta().y});
    if (nickText) {
        auto* n = engine::ui::RectOf(nickText.get());
        n->SetAnchors({0, 1}, {1, 1});
        n->SetPivot({0, 1});
        // The nick's strip hangs from the top edge and the text begins where it ends. With
        // padding.y 32 and font size 30, the nick is 39 high and runs from -16 to -55. A text 40
        // high then makes the bubble 32 + 39 + 40 = 111.
        n->SetOffsetMin({padding.x / 2, -padding.y / 2 - nickHeight});
        n->SetOffsetMax({-padding.x / 2, -padding.y / 2});
    }
    auto* m = engine::ui::RectOf(messageText.get());
    m->SetAnchors({0, 0}, {1, 1});
    m->SetOffsetMin({padding.x / 2, padding.y / 2});
    m->SetOffsetMax({-padding.x / 2, -padding.y / 2 - nickHeight});
    // Wrapped at the width just set.
    float height = padding.y + nickHeight + messageText->preferredHeight();
    rect->SetSizeDelta({width, height});
    m->SetOffsetMax({-padding.x / 2, -padding.y / 2 - nickHeight});
    if (ownRect) {
        // A one-line bubble can be lower than the avatar, so the row is never less than the
        // avatar's height.
        float rowHeight = std::max(height, avatar ? engine::ui::RectOf(avatar.get())->height() : 0.0f);
        if (auto* element = ownRect->GetComponent<engine::ui::LayoutElement>())
            element->preferredHeightValue = rowHeight;
        ownRect->SetSizeDelta({ownRect->sizeDelta().x, rowHeight});
    }
}

// --- the chat

std::vector<LobbyChatUIManager::Entry>& LobbyChatUIManager::chatHistory() { return History(); }

void LobbyChatUIManager::Start() {
    if (typingBar) typingBar->SetActive(false);
    // The listeners hold a reference they can test, since they may be called after this component
    // is gone.
    engine::Ref<LobbyChatUIManager> self(this);
    if (inputField) {
        inputField->onValueChanged.AddListener([self](const std::string&) {
            if (self) self->OnInputFieldTextChange();
        });
        inputField->onSubmit.AddListener([self](const std::string&) {
            if (self) self->OnSendButtonClick();
        });
    }
    if (LobbyManager::lobby) {
        // Back from the lobby's game: the latest messages of this lobby.
        int32_t id = LobbyManager::lobby->Id;
        std::vector<MessagePtr> kept;
        for (const Entry& e : History())
            if (e.lobbyId == id) kept.push_back(e.message);
        // Keeps the newest ones: of 45 messages the first 15 are skipped and 30 are drawn.
        std::size_t from = kept.size() > kRestoredMessages ? kept.size() - kRestoredMessages : 0;
        // Drawn directly and not through RemotePlayerMessage, which would enter each message into
        // the history a second time.
        for (std::size_t i = from; i < kept.size(); ++i) AppendChatMessage(kept[i]);
    }
    // Subscribing comes after the replay, so new messages land below the restored ones.
    NetCore::Configure([self] {
        if (self) self->Configuration();
    });
}

void LobbyChatUIManager::Configuration() {
    auto subs = NetCore::Subs();
    subs->OnLobbyPlayerMessage.Subscribe(this, [this](std::shared_ptr<LobbyPlayerChatMessage> m) {
        // Null stops here, because RemotePlayerMessage reads the message's nick without a test.
        if (m) RemotePlayerMessage(m);
    });
    subs->OnLobbySystemMessage.Subscribe(this, [this](std::shared_ptr<LobbySystemChatMessage> m) {
        if (m) RemotePlayerMessage(m);
    });
    subs->OnLobbyPlayerStartTyping.Subscribe(this, [this](std::string nick) { RemotePlayerStartTyping(nick); });
    subs->OnLobbyPlayerStopTyping.Subscribe(this, [this](std::string nick) { RemotePlayerStopTyping(nick); });
}

void LobbyChatUIManager::Update() {
    if (LobbyManager::lobby && isTyping) {
        // The timer is set back to its full length on each change that leaves text in the field,
        // so it runs out only after a pause in typing. The mark is then withdrawn once, and the
        // next change sends it again.
        if (typingCancelTimer > 0) {
            typingCancelTimer -= engine::Time::deltaTime();
        } else {
            isTyping = false;
            SA::Lobby::StopTyping(LobbyManager::lobby->Id, OwnNick());
        }
    }
    // Bubbles measure themselves against the width of the chat, which turns with the phone.
    if (chatContent) {
        float width = engine::ui::RectOf(chatContent.get())->rect().width;
        // The stored width begins at -1, which no real width equals, so the first update always
        // measures the bubbles.
        if (width != laidOutWidth_) {
            laidOutWidth_ = width;
            for (int i = 0; i < chatContent->childCount(); ++i)
                if (auto* bubble = chatContent->GetChild(i)->gameObject()->GetComponent<LobbyChatMessagePresenter>())
                    bubble->RebuildSize();
            scrollDown_ = 2;
        }
    }
    if (scrollDown_ > 0 && scroll) {
        // Zero is the lower end of the content. The position is set in two updates running, so
        // content that grows in a layout between them is still followed to its end.
        scroll->SetVerticalNormalizedPosition(0);
        --scrollDown_;
    }
}

void LobbyChatUIManager::OnInputFieldTextChange() {
    if (!LobbyManager::lobby || !inputField) return;
    if (!inputField->text().empty()) {
        typingCancelTimer = kTypingTimeout;
        // The server hears only of the change from idle to typing; further keystrokes just renew
        // the timer.
        if (!isTyping) {
            isTyping = true;
            SA::Lobby::StartTyping(LobbyManager::lobby->Id, OwnNick());
        }
    } else if (isTyping) {
        isTyping = false;
        SA::Lobby::StopTyping(LobbyManager::lobby->Id, OwnNick());
    }
}

void LobbyChatUIManager::OnSendButtonClick() {
    if (!inputField || !LobbyManager::lobby) return;
    const std::string text = inputField->text();
    // An empty text counts as blank too, since all_of is true for an empty range. The unsigned
    // char matters: isspace is undefined for the negative values that bytes of non-ASCII text can
    // have as plain char.
    bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    if (blank) return;
    LobbyPlayerChatMessage message;
    message.PlayerNick = OwnNick();
    message.Message = text;
    SA::Lobby::SendChatMessage(LobbyManager::lobby->Id, message);
    inputField->SetText("");
}

void LobbyChatUIManager::ClearChat() {
    if (chatContent) InGame::Helpers::HelperUI::ClearContentAll(chatContent.get());
    // The last bubble is gone with the others, so the next message must open a new one even if its
    // sender is the same.
    prevMessage = nullptr;
}

void LobbyChatUIManager::RemotePlayerMessage(MessagePtr msg) {
    engine::Ref<LobbyChatUIManager> self(this);
    // Taken on arrival, not when the queue runs, so a message is filed under the lobby it came in
    // even if the player has left by then. Outside a lobby it is -1.
    int32_t lobbyId = LobbyManager::lobby ? LobbyManager::lobby->Id : -1;
    engine::Dispatcher::Enqueue([self, msg, lobbyId] {
        if (!self) return;
        self->RemotePlayerStopTyping(msg->PlayerNick);
        self->AppendChatMessage(msg);
        History().push_back({lobbyId, msg});
    });
}

void LobbyChatUIManager::RemotePlayerStartTyping(const std::string& nick) {
    // A repeated start for the same nick must not list it twice, or the bar would count one player
    // as two.
    if (std::find(typingPlayersNicks.begin(), typingPlayersNicks.end(), nick) == typingPlayersNicks.end())
        typingPlayersNicks.push_back(nick);
    RefreshTypingBar();
}

void LobbyChatUIManager::RemotePlayerStopTyping(const std::string& nick) {
    std::erase(typingPlayersNicks, nick);
    RefreshTypingBar();
}

void LobbyChatUIManager::RefreshTypingBar() {
    if (!typingBar) return;
    const auto& n = typingPlayersNicks;
    typingBar->SetActive(!n.empty());
    if (!typingText) return;
    switch (n.size()) {
        case 0:
            typingText->SetText("");
            break;
        case 1:
            typingText->SetText(Localization::Get("TypingOne", {n[0]}));
            break;
        case 2:
            typingText->SetText(Localization::Get("TypingTwo", {n[0], n[1]}));
            break;
        case 3:
            typingText->SetText(Localization::Get("TypingThree", {n[0], n[1], n[2]}));
            break;
        default:
            // Reached from four nicks up, so the number is at least 1: with five typing, three are
            // named and the rest are given as 2.
            typingText->SetText(Localization::Get("TypingMore", {n[0], n[1], n[2], std::to_string(n.size() - 3)}));
            break;
    }
}

void LobbyChatUIManager::AppendChatMessage(MessagePtr msg) {
    if (!msg || !chatContent) return;
    auto player = std::dynamic_pointer_cast<LobbyPlayerChatMessage>(msg);
    // Only a player's message can join a bubble. A system line always gets its own, and as it then
    // becomes prevMessage, it ends the sender's run.
    if (player && prevMessage && prevMessage->IsPlayerMessageFrom(player->PlayerNick)) {
        prevMessage->AppendMessage(player);
        scrollDown_ = 2;
        return;
    }
    engine::GameObject* templ = player ? playerMessageItemTemplate.get() : systemMessageItemTemplate.get();
    if (!templ) return;
    // The callback borrows msg by reference, so it has to run before this call returns.
    InGame::Helpers::HelperUI::AddContent<LobbyChatMessagePresenter>(chatContent.get(), templ,
                                                                     [this, &msg](LobbyChatMessagePresenter* bubble) {
                                                                         bubble->Refresh(msg);
                                                                         prevMessage = bubble;
                                                                     });
    scrollDown_ = 2;
}

}  // namespace InGame::Multiplayer::Lobby::Chat
