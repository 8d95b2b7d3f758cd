#pragma once
// The account records that the game server sends over the hub: the account with its friends,
// notifications and purchases, and the result of an account operation. They keep the server's
// namespaces. JSON: ToJson writes camelCase members in declaration order with the computed ones;
// FromJson matches members regardless of case, ignores the computed ones and keeps the defaults
// of missing ones. A malformed member throws platform::json::JsonError.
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

class NotificationInfo {
public:
    int32_t Id = 0;
    NotificationType Type = NotificationType::FriendInvite;
    std::string TargetNick;
    std::string RequesterNick;

    GameNet::Json ToJson() const;
    static NotificationInfo FromJson(const GameNet::Json& json);
};

}  // namespace Notifications

namespace KorvaneServer::Models::Database {

class PurchaseModel {
public:
    int32_t Id = 0;      // the server's record id
    int32_t ItemId = 0;  // the shop item's purchase id
    std::string Name;
    int32_t Cost = 0;

    GameNet::Json ToJson() const;
    static PurchaseModel FromJson(const GameNet::Json& json);
};

}  // namespace KorvaneServer::Models::Database

namespace KorvaneServer::Multiplayer::Accounts {

enum class AccountRole : int32_t { Player = 0, Moderator = 1, Developer = 2 };

class AccountData {
public:
    int32_t Id = 0;
    std::string Nick;
    std::string Password;  // the game never reads it; never written out, so no reply carries it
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

    GameNet::Json ToJson() const;
    static AccountData FromJson(const GameNet::Json& json);
};

}  // namespace KorvaneServer::Multiplayer::Accounts

class OperationMessage {
public:
    enum class OperationType : int32_t { Fail = 0, Warning = 1, Success = 2 };

    OperationMessage() = default;
    explicit OperationMessage(OperationType type) : Type(type) {}
    OperationMessage(OperationType type, std::string message) : Type(type), Message(std::move(message)) {}

    OperationType Type = OperationType::Fail;
    std::string Message;  // a text or a localisation key
    // The logged-in account after a successful log-in; usually none otherwise. Shared, because the
    // log-in keeps it as the session's account and changes it in place.
    std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData> Account;

    GameNet::Json ToJson() const;
    static OperationMessage FromJson(const GameNet::Json& json);
};
