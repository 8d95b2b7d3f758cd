// link: korvane_server
// Every game method of the hub called with arguments of the fuzzer's choice (hostile numbers,
// nulls, huge strings, deep nesting) on a connection logged in as a player: each call must come
// back with a completion, never crash, and a call answered with an error must have written
// nothing to the database.
//
// Input: the first byte picks the method, the rest is the JSON of its arguments (a value that is
// not a list becomes the only argument).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "server/Hub.h"
#include "server/Schema.h"
#include "server/db/SqliteStore.h"
#include "server/domain/GameDomain.h"

namespace {

namespace pj = platform::json;
using gameserver::Json;

const char* const kMethods[] = {
    "Accounts_LogIn",
    "Accounts_SignUp",
    "Accounts_Search",
    "Accounts_View",
    "GetAccountByNick",
    "Accounts_GetAvatar",
    "Accounts_ChangePassword",
    "Accounts_Restore",
    "Accounts_ConfirmRestore",
    "Accounts_ChangeEmptyEmail",
    "Accounts_SendChangeEmailCode",
    "Accounts_ChangeEmail",
    "Accounts_UpdateInGameTime",
    "SendReplay",
    "GetBestReplay",
    "GetMapLeaderboard",
    "GetGlobalLeaderboard",
    "Accounts_GetBestReplays",
    "IsPassed",
    "Friends_GetFriends",
    "Friends_InviteFriend",
    "Friends_RemoveFriend",
    "Friends_AcceptInvite",
    "Friends_RejectInvite",
    "Notification_Ok",
    "Shop_SendCoins",
    "Shop_SyncCoins",
    "Shop_UpgradePurchases",
    "Shop_IsPurchaseBought",
    "Shop_TryBuy",
    "Chat_GetGroups",
    "Chat_JoinGroup",
    "Chat_LeaveGroup",
    "Chat_SendMessage",
    "Tutorial_Played",
    "Tutorial_GetTutorialMap",
    "Tutorial_EasyMaps",
    "Tutorial_HardMaps",
    "GetLobbies",
    "GetLobby",
    "CreateLobby",
    "JoinLobby",
    "LeaveLobby",
    "RenameLobby",
    "ChangeLobbyPassword",
    "ChangeLobbyHost",
    "KickPlayerFromLobby",
    "HostStartChangingMap",
    "HostCancelChangingMap",
    "ChangeLobbyMap",
    "ChangeLobbyMods",
    "ChangeReadyState",
    "OnLobbyStartDownloading",
    "OnLobbyDownloadProgress",
    "OnLobbyDownloaded",
    "SendLobbyPlayerMessage",
    "OnLobbyPlayerStartTyping",
    "OnLobbyPlayerStopTyping",
    "OnMultiplayerStartGame",
    "OnMultiplayerPlayerLoaded",
    "OnMultiplayerAreAllPlayersLoaded",
    "OnMultiplayerScoreUpdate",
    "OnMultiplayerPlayerAliveChanged",
    "OnMultiplayerPlayerFinished",
    "OnMultiplayerPlayerLeft",
};
constexpr std::size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

class Frames : public gameserver::HubTransport {
public:
    void SendFrame(std::string text) override { received += text; }
    void CloseAfterSending() override {}
    void Abort() override {}
    std::string received;
};

struct World {
    gameserver::HubMethods methods;
    gameserver::Hub hub{methods, gameserver::HubTimings{}};
    gameserver::db::SqliteStore store{":memory:"};
    std::unique_ptr<gameserver::GameDomain> game;
    std::shared_ptr<gameserver::HubConnection> connection;
    Frames frames;
    uint64_t invocation = 0;

    World() {
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
        gameserver::db::Migrate(store, gameserver::ServerSchema());
        gameserver::DomainOptions options;
        options.passwordCost = gameserver::PasswordCost::Cheapest();
        options.workers = 0;
        options.onlineBroadcast = std::chrono::milliseconds(0);
        game = std::make_unique<gameserver::GameDomain>(hub, methods, store, options);
        Connect();
        // Two players with an invitation, a chat group joined, coins and a lobby, so that calls
        // reach past their first checks.
        Call("Accounts_SignUp", Json::array({"Bob", "pw", "", "bob@example.org"}));
        Call("Accounts_SignUp", Json::array({"Ann", "pw", "", "ann@example.org"}));
        Call("Accounts_LogIn", Json::array({"Bob", "pw"}));
        Call("Friends_InviteFriend", Json::array({"Ann", "Bob"}));
        Call("Accounts_LogIn", Json::array({"Ann", "pw"}));
        Call("Shop_SyncCoins", Json::array({"Ann", 1000}));
        Call("Chat_JoinGroup", Json::array({"Ann", "General"}));
        // A lobby with a map whose game runs, hosted by Ann: lobby 1.
        Call("CreateLobby", Json::array({"Ann"}));
        Call("ChangeLobbyMap", Json::array({1, Json::object({{"author", "Kai"}, {"name", "Tide"}}), Json::object()}));
        Call("OnMultiplayerStartGame", Json::array({1}));
    }

    void Connect() {
        connection = hub.AdmitSocket("").connection;
        connection->Attach(&frames);
        connection->Receive(std::string(R"({"protocol":"json","version":1})") + '\x1e', gameserver::Clock::now());
        frames.received.clear();
    }

    // The completion of the call, or none.
    std::optional<Json> Call(const std::string& target, const Json& arguments) {
        if (connection->closed()) {
            Connect();
            connection->BindAccount(std::string("Ann"));
        }
        std::string id = std::to_string(invocation++);
        Json message = Json::object();
        message["type"] = 1;
        message["invocationId"] = id;
        message["target"] = target;
        message["arguments"] = arguments;
        frames.received.clear();
        connection->Receive(pj::Dump(message) + '\x1e', gameserver::Clock::now());
        std::string_view all = frames.received;
        std::size_t start = 0, end = 0;
        while ((end = all.find('\x1e', start)) != std::string_view::npos) {
            Json answer = pj::Parse(all.substr(start, end - start));
            start = end + 1;
            if (answer.value("type", 0) == 3 && answer.value("invocationId", "") == id) return answer;
        }
        return std::nullopt;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const char* target = kMethods[data[0] % kMethodCount];
    Json arguments;
    try {
        arguments = pj::Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const pj::JsonError&) {
        return 0;
    }
    if (!arguments.is_array()) arguments = Json::array({arguments});

    uint64_t writes = world.store.committedWrites();
    auto completion = world.Call(target, arguments);
    // Every call is answered, unless the protocol layer refused the message as a whole and closed.
    if (!completion && !world.connection->closed()) __builtin_trap();
    bool refused = !completion || completion->contains("error");
    if (refused && world.store.committedWrites() != writes) __builtin_trap();
    return 0;
}
