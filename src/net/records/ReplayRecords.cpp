#include "net/records/ReplayRecords.h"

namespace pj = platform::json;
using GameNet::Json;

namespace KorvaneServer::Multiplayer::Accounts {

Json GroupData::ToJson() const {
    Json out = Json::object();
    out["author"] = Author;
    out["name"] = Name;
    out["maps"] = Maps ? GameNet::ListJson(*Maps) : Json();
    return out;
}

GroupData GroupData::FromJson(const Json& json) {
    GroupData g;
    if (!json.is_object()) throw pj::JsonError("a group should be an object");
    pj::Read(json, "author", g.Author);
    pj::Read(json, "name", g.Name);
    std::vector<AccountMapData> maps;
    if (GameNet::ReadList(json, "maps", maps, [](const Json& item) { return AccountMapData::FromJson(item); }))
        g.Maps = std::move(maps);
    return g;
}

std::string AccountMapData::Trackname() const {
    // A map without its group names no track; its name is then the bare separator.
    if (!Group) return "-";
    return Group->Author + "-" + Group->Name;
}

Json AccountMapData::ToJson() const {
    Json out = Json::object();
    out["group"] = Group ? Group->ToJson() : Json();
    out["trackname"] = Trackname();
    out["nick"] = Nick;
    out["replays"] = Replays ? GameNet::ListJson(*Replays) : Json();
    return out;
}

AccountMapData AccountMapData::FromJson(const Json& json) {
    GameNet::NestingGuard level;
    AccountMapData m;
    if (!json.is_object()) throw pj::JsonError("a map should be an object");
    const Json* group = pj::FindMember(json, "group");
    if (group && !group->is_null()) m.Group = GroupData::FromJson(*group);
    pj::Read(json, "nick", m.Nick);
    std::vector<KorvaneServer::Dtos::Mapping::ReplayData> replays;
    if (GameNet::ReadList(json, "replays", replays,
                          [](const Json& item) { return KorvaneServer::Dtos::Mapping::ReplayData::FromJson(item); }))
        m.Replays = std::move(replays);
    return m;
}

}  // namespace KorvaneServer::Multiplayer::Accounts

namespace KorvaneServer::Dtos::Mapping {

Json DifficultyData::ToJson() const {
    Json out = Json::object();
    out["id"] = Id;
    out["name"] = Name;
    out["stars"] = Stars;
    out["cubesSpeed"] = GameNet::FloatJson(CubesSpeed);
    return out;
}

DifficultyData DifficultyData::FromJson(const Json& json) {
    DifficultyData d;
    if (!json.is_object()) throw pj::JsonError("a difficulty should be an object");
    pj::Read(json, "id", d.Id);
    pj::Read(json, "name", d.Name);
    pj::Read(json, "stars", d.Stars);
    pj::Read(json, "cubesSpeed", d.CubesSpeed);
    return d;
}

float ReplayData::Accuracy() const {
    int64_t all = int64_t(CubesSliced) + int64_t(Missed);
    if (all == 0) return 0.0f;
    return static_cast<float>(CubesSliced) / static_cast<float>(all);
}

Json ReplayData::ToJson() const {
    Json out = Json::object();
    out["map"] = Map ? Map->ToJson() : Json();
    out["difficultyName"] = DifficultyName;
    out["difficulty"] = Difficulty ? Difficulty->ToJson() : Json();
    out["mods"] = static_cast<int32_t>(Mods);
    out["nick"] = Nick;
    out["grade"] = static_cast<int32_t>(Grade);
    out["score"] = GameNet::FloatJson(Score);
    out["rp"] = RP;
    out["missed"] = Missed;
    out["cubesSliced"] = CubesSliced;
    out["accuracy"] = GameNet::FloatJson(Accuracy());
    return out;
}

ReplayData ReplayData::FromJson(const Json& json) {
    ReplayData r;
    if (!json.is_object()) throw pj::JsonError("a replay should be an object");
    const Json* map = pj::FindMember(json, "map");
    if (map && !map->is_null()) r.Map = KorvaneServer::Multiplayer::Accounts::AccountMapData::FromJson(*map);
    pj::Read(json, "difficultyName", r.DifficultyName);
    const Json* difficulty = pj::FindMember(json, "difficulty");
    if (difficulty && !difficulty->is_null()) r.Difficulty = DifficultyData::FromJson(*difficulty);
    int32_t mods = 0;
    // A set of flags: bits of newer modifiers are kept, not refused.
    if (pj::Read(json, "mods", mods)) r.Mods = static_cast<InGame::Game::Scoring::Mods::ModEnum>(mods);
    pj::Read(json, "nick", r.Nick);
    pj::ReadEnum(json, "grade", r.Grade, 0, 6);
    pj::Read(json, "score", r.Score);
    pj::Read(json, "rp", r.RP);
    pj::Read(json, "missed", r.Missed);
    pj::Read(json, "cubesSliced", r.CubesSliced);
    return r;
}

}  // namespace KorvaneServer::Dtos::Mapping
