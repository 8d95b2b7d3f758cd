/*
 * Holds the record members that need complete types or arithmetic: JSON conversion for the group
 * and map records, which nest in each other, and two values computed from a record's own fields.
 */
#include "net/records/ReplayRecords.h"

namespace KorvaneServer::Multiplayer::Accounts {

GameNet::Json GroupData::ToJson() const { return platform::json::ToHubJson(*this); }
GroupData GroupData::FromJson(const GameNet::Json& json) {
    return platform::json::FromHubJson<GroupData>(json, "group");
}

GameNet::Json AccountMapData::ToJson() const { return platform::json::ToHubJson(*this); }
AccountMapData AccountMapData::FromJson(const GameNet::Json& json) {
    return platform::json::FromHubJson<AccountMapData>(json, "map");
}

std::string AccountMapData::Trackname() const {
    // A map without its group names no track; its name is then the bare separator.
    if (!Group) return "-";
    return Group->Author + "-" + Group->Name;
}

}  // namespace KorvaneServer::Multiplayer::Accounts

namespace KorvaneServer::Dtos::Mapping {

float ReplayData::Accuracy() const {
    // The sum is taken in 64 bits, so two large int32_t counts cannot overflow; 3 sliced and 1
    // missed give 0.75.
    int64_t all = int64_t(CubesSliced) + int64_t(Missed);
    if (all == 0) return 0.0f;
    return static_cast<float>(CubesSliced) / static_cast<float>(all);
}

}  // namespace KorvaneServer::Dtos::Mapping
