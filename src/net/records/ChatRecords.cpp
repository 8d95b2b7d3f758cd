/*
 * Turns JSON text into global chat messages, parsing it first and then mapping the result to
 * records, and builds the lobby's system sentences from a localisation key chosen by message kind.
 */
#include "net/records/ChatRecords.h"

#include "engine/core/Localization.h"
#include "engine/core/Random.h"

namespace Multiplayer::Chat {

ChatMessage ChatMessage::FromJsonText(std::string_view text) { return FromJson(platform::json::Parse(text)); }

std::vector<ChatMessage> ChatMessage::ListFromJsonText(std::string_view text) {
    return platform::json::FromHubJson<std::vector<ChatMessage>>(platform::json::Parse(text), "chat messages");
}

}  // namespace Multiplayer::Chat

namespace InGame::Multiplayer::Lobby::Chat::Models {

std::string LobbySystemChatMessage::GetMessage() const {
    const char* key = nullptr;
    int variants = 0;
    switch (MessageType) {
        case SystemMessageType::Join:
            key = "ChatMessageJoin", variants = 3;
            break;
        case SystemMessageType::Leave:
            key = "ChatMessageLeave", variants = 3;
            break;
        case SystemMessageType::Kick:
            key = "ChatMessageKick", variants = 2;
            break;
    }
    // The enum is open, so a number such as 7 matches no case and must leave here, before the null
    // key is made into a string.
    if (!key) return "No localiztion for type " + std::to_string(static_cast<int32_t>(MessageType));
    // A drawn 1 turns "ChatMessageKick" into the key "ChatMessageKick1".
    std::string variant = key + std::to_string(engine::Random::Range(0, variants));
    return engine::Localization::Get(variant, {PlayerNick});
}

}  // namespace InGame::Multiplayer::Lobby::Chat::Models
