#pragma once
// The chat records that travel over the hub: a global chat message and group, and the lobby chat's
// player and system messages. JSON: the hub's form of platform/serial/JsonRecord.h. A global chat
// message travels as JSON text inside a string argument; FromJsonText reads such a text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/AccountRecords.h"
#include "net/records/RecordJson.h"

namespace Multiplayer::Chat {

class ChatMessage {
public:
    std::string nick;  // the sender
    std::string message;
    KorvaneServer::Multiplayer::Accounts::AccountRole role = KorvaneServer::Multiplayer::Accounts::AccountRole::Player;
    std::string groupName;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("nick", self.nick);
        field("message", self.message);
        field("role", self.role);
        field("groupName", self.groupName);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static ChatMessage FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<ChatMessage>(json, "chat message");
    }
    // The text of "OnSendChatMessage" and of each item of "OnJoinGroup". Malformed text throws
    // platform::json::JsonError.
    static ChatMessage FromJsonText(std::string_view text);
    static std::vector<ChatMessage> ListFromJsonText(std::string_view text);
};

}  // namespace Multiplayer::Chat

class ChatGroupData {
public:
    std::string Name;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Name", self.Name);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static ChatGroupData FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<ChatGroupData>(json, "chat group");
    }
};

namespace InGame::Multiplayer::Lobby::Chat::Models {

// A message of the lobby chat: from a player, or about one.
class LobbyChatMessage {
public:
    std::string PlayerNick;

    virtual ~LobbyChatMessage() = default;
    virtual std::string GetMessage() const = 0;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("PlayerNick", self.PlayerNick);
    }
};

class LobbyPlayerChatMessage : public LobbyChatMessage {
public:
    std::string Message;  // what the player typed

    std::string GetMessage() const override { return Message; }

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        LobbyChatMessage::JsonFields(self, field);
        field("Message", self.Message);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static LobbyPlayerChatMessage FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<LobbyPlayerChatMessage>(json, "lobby chat message");
    }
};

class LobbySystemChatMessage : public LobbyChatMessage {
public:
    // Kinds a newer server adds arrive as their numbers and show as unknown.
    enum class SystemMessageType : int32_t { Join = 0, Leave = 1, Kick = 2 };
    friend constexpr bool EnumIsOpen(SystemMessageType) { return true; }

    SystemMessageType MessageType = SystemMessageType::Join;

    // A localised sentence about PlayerNick, one of the variants of its kind picked at random on
    // every call.
    std::string GetMessage() const override;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        LobbyChatMessage::JsonFields(self, field);
        field("MessageType", self.MessageType);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static LobbySystemChatMessage FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<LobbySystemChatMessage>(json, "lobby system message");
    }
};

}  // namespace InGame::Multiplayer::Lobby::Chat::Models
