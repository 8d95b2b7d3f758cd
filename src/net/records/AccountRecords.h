#pragma once
// The account records that the game server sends over the hub: the account with its friends,
// notifications and purchases, and the result of an account operation. They keep the server's
// namespaces. JSON: the hub's form of platform/serial/JsonRecord.h; ToJson writes camelCase
// members in declaration order with the computed ones; FromJson matches members regardless of
// case, ignores the computed ones and keeps the defaults of missing ones. A malformed member
// throws platform::json::JsonError.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/records/RecordJson.h"

namespace Notifications {

enum class NotificationType : int32_t {
    FriendInvite = 0,
    FriendInviteAccept = 1,
    FriendInviteReject = 2,
    MapModeration = 3
};

constexpr auto EnumMembers(NotificationType) {
    using M = platform::serial::EnumMember<NotificationType>;
    return std::array{M{NotificationType::FriendInvite, "FriendInvite"},
                      M{NotificationType::FriendInviteAccept, "FriendInviteAccept"},
                      M{NotificationType::FriendInviteReject, "FriendInviteReject"},
                      M{NotificationType::MapModeration, "MapModeration"}};
}

class NotificationInfo {
public:
    int32_t Id = 0;
    NotificationType Type = NotificationType::FriendInvite;
    std::string TargetNick;
    std::string RequesterNick;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Id", self.Id);
        field("Type", self.Type);
        field("TargetNick", self.TargetNick);
        field("RequesterNick", self.RequesterNick);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static NotificationInfo FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<NotificationInfo>(json, "notification");
    }
};

}  // namespace Notifications

namespace KorvaneServer::Models::Database {

class PurchaseModel {
public:
    int32_t Id = 0;      // the server's record id
    int32_t ItemId = 0;  // the shop item's purchase id
    std::string Name;
    int32_t Cost = 0;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Id", self.Id);
        field("ItemId", self.ItemId);
        field("Name", self.Name);
        field("Cost", self.Cost);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static PurchaseModel FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<PurchaseModel>(json, "purchase");
    }
};

}  // namespace KorvaneServer::Models::Database

namespace KorvaneServer::Multiplayer::Accounts {

enum class AccountRole : int32_t { Player = 0, Moderator = 1, Developer = 2 };

constexpr auto EnumMembers(AccountRole) {
    using M = platform::serial::EnumMember<AccountRole>;
    return std::array{M{AccountRole::Player, "Player"}, M{AccountRole::Moderator, "Moderator"},
                      M{AccountRole::Developer, "Developer"}};
}

class AccountData {
public:
    int32_t Id = 0;
    std::string Nick;
    // The game never reads it. It is no member of the JSON form, so no reply carries it and none
    // read from outside fills it.
    std::string Password;
    std::string Email;
    AccountRole Role = AccountRole::Player;
    std::vector<AccountData> Friends;
    std::vector<Notifications::NotificationInfo> Notifications;
    int64_t InGameTimeTicks = 0;
    int64_t SignUpTimeUtcTicks = 0;
    int64_t LastLoginTimeUtcTicks = 0;
    int64_t LastActiveTimeUtcTicks = 0;
    std::string Country;
    int64_t AllScore = 0;
    int64_t RP = 0;
    int32_t PlaceInRanking = 0;
    int32_t MaxCombo = 0;
    int32_t Hits = 0;
    int32_t Misses = 0;
    int32_t SS = 0, S = 0, A = 0, B = 0, C = 0, D = 0;
    int32_t MapsPublished = 0;
    int32_t PublishedMapsPlayed = 0;
    int32_t PublishedMapsLiked = 0;
    int32_t Coins = 0;  // -1: the server holds no coin count yet
    std::optional<std::vector<KorvaneServer::Models::Database::PurchaseModel>> Purchases;

    // Computed.
    GameNet::Ticks InGameTime() const { return GameNet::Ticks(InGameTimeTicks); }
    GameNet::UtcTime SignUpTimeUtc() const { return GameNet::InstantFromTicks(SignUpTimeUtcTicks); }
    GameNet::UtcTime LastLoginTimeUtc() const { return GameNet::InstantFromTicks(LastLoginTimeUtcTicks); }
    GameNet::UtcTime LastActiveTimeUtc() const { return GameNet::InstantFromTicks(LastActiveTimeUtcTicks); }
    // Active less than 3 minutes before `nowUtcTicks`.
    bool IsOnline(int64_t nowUtcTicks) const;
    bool IsOnline() const { return IsOnline(GameNet::UtcNowTicks()); }
    // Hits / (Hits + Misses); -1 without any.
    float Accuracy() const;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        using platform::json::Computed;
        using platform::json::HubName;
        field("Id", self.Id);
        field("Nick", self.Nick);
        field("Email", self.Email);
        field("Role", self.Role);
        field("Friends", self.Friends);
        field("Notifications", self.Notifications);
        field("InGameTimeTicks", self.InGameTimeTicks);
        field("SignUpTimeUtcTicks", self.SignUpTimeUtcTicks);
        field("LastLoginTimeUtcTicks", self.LastLoginTimeUtcTicks);
        field("LastActiveTimeUtcTicks", self.LastActiveTimeUtcTicks);
        field("InGameTime", Computed{[&] { return GameNet::DurationText(self.InGameTimeTicks); }});
        field("SignUpTimeUtc", Computed{[&] { return GameNet::InstantText(self.SignUpTimeUtcTicks); }});
        field("LastLoginTimeUtc", Computed{[&] { return GameNet::InstantText(self.LastLoginTimeUtcTicks); }});
        field("LastActiveTimeUtc", Computed{[&] { return GameNet::InstantText(self.LastActiveTimeUtcTicks); }});
        field("IsOnline", Computed{[&] { return self.IsOnline(); }});
        field("Country", self.Country);
        field("AllScore", self.AllScore);
        field("RP", self.RP, HubName{"rp"});
        field("PlaceInRanking", self.PlaceInRanking);
        field("Accuracy", Computed{[&] { return self.Accuracy(); }});
        field("MaxCombo", self.MaxCombo);
        field("Hits", self.Hits);
        field("Misses", self.Misses);
        field("SS", self.SS, HubName{"ss"});
        field("S", self.S);
        field("A", self.A);
        field("B", self.B);
        field("C", self.C);
        field("D", self.D);
        field("MapsPublished", self.MapsPublished);
        field("PublishedMapsPlayed", self.PublishedMapsPlayed);
        field("PublishedMapsLiked", self.PublishedMapsLiked);
        field("Coins", self.Coins);
        field("Purchases", self.Purchases);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static AccountData FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<AccountData>(json, "account");
    }
};

}  // namespace KorvaneServer::Multiplayer::Accounts

class OperationMessage {
public:
    enum class OperationType : int32_t { Fail = 0, Warning = 1, Success = 2 };
    friend constexpr auto EnumMembers(OperationType) {
        using M = platform::serial::EnumMember<OperationType>;
        return std::array{M{OperationType::Fail, "Fail"}, M{OperationType::Warning, "Warning"},
                          M{OperationType::Success, "Success"}};
    }

    OperationMessage() = default;
    explicit OperationMessage(OperationType type) : Type(type) {}
    OperationMessage(OperationType type, std::string message) : Type(type), Message(std::move(message)) {}

    OperationType Type = OperationType::Fail;
    std::string Message;  // a text or a localisation key
    // The logged-in account after a successful log-in; usually none otherwise. Shared, because the
    // log-in keeps it as the session's account and changes it in place.
    std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> Account;

    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Type", self.Type);
        field("Message", self.Message);
        field("Account", self.Account);
    }
    GameNet::Json ToJson() const { return platform::json::ToHubJson(*this); }
    static OperationMessage FromJson(const GameNet::Json& json) {
        return platform::json::FromHubJson<OperationMessage>(json, "operation message");
    }
};
