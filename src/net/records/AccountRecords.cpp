#include "net/records/AccountRecords.h"

namespace pj = platform::json;
using GameNet::Json;

namespace Notifications {

Json NotificationInfo::ToJson() const {
    Json out = Json::object();
    out["id"] = Id;
    out["type"] = static_cast<int32_t>(Type);
    out["targetNick"] = TargetNick;
    out["requesterNick"] = RequesterNick;
    return out;
}

NotificationInfo NotificationInfo::FromJson(const Json& json) {
    NotificationInfo n;
    if (!json.is_object()) throw pj::JsonError("a notification should be an object");
    pj::Read(json, "id", n.Id);
    pj::ReadEnum(json, "type", n.Type, 0, 3);
    pj::Read(json, "targetNick", n.TargetNick);
    pj::Read(json, "requesterNick", n.RequesterNick);
    return n;
}

}  // namespace Notifications

namespace KorvaneServer::Models::Database {

Json PurchaseModel::ToJson() const {
    Json out = Json::object();
    out["id"] = Id;
    out["itemId"] = ItemId;
    out["name"] = Name;
    out["cost"] = Cost;
    return out;
}

PurchaseModel PurchaseModel::FromJson(const Json& json) {
    PurchaseModel p;
    if (!json.is_object()) throw pj::JsonError("a purchase should be an object");
    pj::Read(json, "id", p.Id);
    pj::Read(json, "itemId", p.ItemId);
    pj::Read(json, "name", p.Name);
    pj::Read(json, "cost", p.Cost);
    return p;
}

}  // namespace KorvaneServer::Models::Database

namespace KorvaneServer::Multiplayer::Accounts {

namespace {
constexpr int64_t kOnlineWindowTicks = 3 * 60 * GameNet::kTicksPerSecond;
}

bool AccountData::IsOnline(int64_t nowUtcTicks) const {
    return GameNet::ClampInstantTicks(nowUtcTicks) - GameNet::ClampInstantTicks(LastActiveTimeUtcTicks) <
           kOnlineWindowTicks;
}

float AccountData::Accuracy() const {
    int64_t all = int64_t(Hits) + int64_t(Misses);
    if (all <= 0) return -1.0f;
    return static_cast<float>(Hits) / static_cast<float>(all);
}

Json AccountData::ToJson() const {
    Json out = Json::object();
    out["id"] = Id;
    out["nick"] = Nick;
    out["email"] = Email;
    out["role"] = static_cast<int32_t>(Role);
    out["friends"] = GameNet::ListJson(Friends);
    out["notifications"] = GameNet::ListJson(Notifications);
    out["inGameTimeTicks"] = InGameTimeTicks;
    out["signUpTimeUtcTicks"] = SignUpTimeUtcTicks;
    out["lastLoginTimeUtcTicks"] = LastLoginTimeUtcTicks;
    out["lastActiveTimeUtcTicks"] = LastActiveTimeUtcTicks;
    out["inGameTime"] = GameNet::DurationText(InGameTimeTicks);
    out["signUpTimeUtc"] = GameNet::InstantText(SignUpTimeUtcTicks);
    out["lastLoginTimeUtc"] = GameNet::InstantText(LastLoginTimeUtcTicks);
    out["lastActiveTimeUtc"] = GameNet::InstantText(LastActiveTimeUtcTicks);
    out["isOnline"] = IsOnline();
    out["country"] = Country;
    out["allScore"] = AllScore;
    out["rp"] = RP;
    out["placeInRanking"] = PlaceInRanking;
    out["accuracy"] = GameNet::FloatJson(Accuracy());
    out["maxCombo"] = MaxCombo;
    out["hits"] = Hits;
    out["misses"] = Misses;
    out["ss"] = SS;
    out["s"] = S;
    out["a"] = A;
    out["b"] = B;
    out["c"] = C;
    out["d"] = D;
    out["mapsPublished"] = MapsPublished;
    out["publishedMapsPlayed"] = PublishedMapsPlayed;
    out["publishedMapsLiked"] = PublishedMapsLiked;
    out["coins"] = Coins;
    out["purchases"] = Purchases ? GameNet::ListJson(*Purchases) : Json();
    return out;
}

AccountData AccountData::FromJson(const Json& json) {
    GameNet::NestingGuard level;
    AccountData a;
    if (!json.is_object()) throw pj::JsonError("an account should be an object");
    pj::Read(json, "id", a.Id);
    pj::Read(json, "nick", a.Nick);
    pj::Read(json, "password", a.Password);
    pj::Read(json, "email", a.Email);
    pj::ReadEnum(json, "role", a.Role, 0, 2);
    GameNet::ReadList(json, "friends", a.Friends, [](const Json& item) { return AccountData::FromJson(item); });
    GameNet::ReadList(json, "notifications", a.Notifications,
                      [](const Json& item) { return ::Notifications::NotificationInfo::FromJson(item); });
    pj::Read(json, "inGameTimeTicks", a.InGameTimeTicks);
    pj::Read(json, "signUpTimeUtcTicks", a.SignUpTimeUtcTicks);
    pj::Read(json, "lastLoginTimeUtcTicks", a.LastLoginTimeUtcTicks);
    pj::Read(json, "lastActiveTimeUtcTicks", a.LastActiveTimeUtcTicks);
    pj::Read(json, "country", a.Country);
    pj::Read(json, "allScore", a.AllScore);
    pj::Read(json, "rp", a.RP);
    pj::Read(json, "placeInRanking", a.PlaceInRanking);
    pj::Read(json, "maxCombo", a.MaxCombo);
    pj::Read(json, "hits", a.Hits);
    pj::Read(json, "misses", a.Misses);
    pj::Read(json, "ss", a.SS);
    pj::Read(json, "s", a.S);
    pj::Read(json, "a", a.A);
    pj::Read(json, "b", a.B);
    pj::Read(json, "c", a.C);
    pj::Read(json, "d", a.D);
    pj::Read(json, "mapsPublished", a.MapsPublished);
    pj::Read(json, "publishedMapsPlayed", a.PublishedMapsPlayed);
    pj::Read(json, "publishedMapsLiked", a.PublishedMapsLiked);
    pj::Read(json, "coins", a.Coins);
    std::vector<KorvaneServer::Models::Database::PurchaseModel> purchases;
    if (GameNet::ReadList(json, "purchases", purchases, [](const Json& item) {
            return KorvaneServer::Models::Database::PurchaseModel::FromJson(item);
        }))
        a.Purchases = std::move(purchases);
    return a;
}

}  // namespace KorvaneServer::Multiplayer::Accounts

Json OperationMessage::ToJson() const {
    Json out = Json::object();
    out["type"] = static_cast<int32_t>(Type);
    out["message"] = Message;
    out["account"] = Account ? Account->ToJson() : Json();
    return out;
}

OperationMessage OperationMessage::FromJson(const Json& json) {
    OperationMessage m;
    if (!json.is_object()) throw pj::JsonError("an operation message should be an object");
    pj::ReadEnum(json, "type", m.Type, 0, 2);
    pj::Read(json, "message", m.Message);
    const Json* account = pj::FindMember(json, "account");
    if (account && !account->is_null())
        m.Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>(
            KorvaneServer::Multiplayer::Accounts::AccountData::FromJson(*account));
    return m;
}
