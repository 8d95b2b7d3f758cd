// link: korvane_net
// max_len: 524288
// Server records read from arbitrary JSON: a clear JsonError or a record that writes back out,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/records/AccountRecords.h"
#include "net/records/ChatRecords.h"
#include "net/records/LobbyRecords.h"
#include "net/records/RankingRecords.h"
#include "net/records/ReplayRecords.h"
#include "net/records/StringPairs.h"

// One try covers both directions, so a JsonError from reading or from writing ends only this
// record type and the caller moves on to the next. Any other exception escapes and stops the
// fuzzer as a crash. The dumped text is dropped, so nothing here compares it with the input.
template <typename Record>
static void ReadAndWrite(const platform::json::Json& json) {
    try {
        Record record = Record::FromJson(json);
        (void)platform::json::Dump(record.ToJson());
    } catch (const platform::json::JsonError&) {}
}

// Parses the bytes once and offers the same value to each record type in turn. ReadAndWrite takes
// it by const reference, so the order of the calls does not matter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::json::Json json;
    try {
        json = platform::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const platform::json::JsonError&) {
        return 0;
    }
    ReadAndWrite<KorvaneServer::Multiplayer::Accounts::AccountData>(json);
    ReadAndWrite<KorvaneServer::Dtos::Mapping::ReplayData>(json);
    ReadAndWrite<OperationMessage>(json);
    ReadAndWrite<Notifications::NotificationInfo>(json);
    ReadAndWrite<KorvaneServer::Models::Database::PurchaseModel>(json);
    ReadAndWrite<InGame::Multiplayer::Lobby::Lobby>(json);
    ReadAndWrite<InGame::Multiplayer::LobbyPlayer>(json);
    ReadAndWrite<InGame::Multiplayer::Lobby::Chat::Models::LobbySystemChatMessage>(json);
    ReadAndWrite<Multiplayer::Chat::ChatMessage>(json);
    ReadAndWrite<InGame::Leaderboard::LeaderboardItem>(json);
    ReadAndWrite<GameNet::StringDictionary>(json);
    return 0;
}
