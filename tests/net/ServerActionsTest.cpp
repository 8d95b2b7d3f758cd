// The client side of every hub method as the local game server receives it: wire name, positional
// arguments in their JSON form and an invocation id for each; awaited results decoded into their
// records; calls for the own player held back for a guest; the play-time report.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "HubFixture.h"
#include "engine/core/Time.h"
#include "net/Payload.h"
#include "net/ServerActions.h"

using namespace std::chrono_literals;
using GameNet::NetCore;
using GameNet::Payload;
using SA = GameNet::NetCore::ServerActions;
using namespace GameNet::hub_records;
using Json = platform::json::Json;
using InGame::Game::Scoring::Mods::ModEnum;

namespace {

// Adds to the hub fixture a way to log in without a server round trip, scripted answers, and a
// list of pending results. The tests connect first, register the answers they need, call
// ServerActions, pump until the awaited tasks finish, and then read back what the local server
// recorded. Whether Payload::Account is set decides if calls for the own player go out, so the
// order of LogInAs and the calls matters.
class ServerActionsTest : public testing_support::HubTest {
protected:
    // Sets the shared Payload::Account directly to a fresh record with just the nick filled in. No
    // call goes to the server, so nothing appears in its log.
    void LogInAs(const std::string& nick) {
        Payload::Account = std::make_shared<AccountData>();
        Payload::Account->Nick = nick;
    }

    // Answers `target` with `value` (null: a completion without result).
    void Answer(const std::string& target, Json value = nullptr) {
        // The handler holds its own copy of the value, so it can answer after Answer has returned
        // and as often as the method is called.
        server->methods().Register(target, [value](gameserver::HubCall&) {
            // A JSON null is taken as "no result", so this helper cannot send an explicit null as
            // a result value.
            return value.is_null() ? gameserver::HubReply::Nothing() : gameserver::HubReply::Value(value);
        });
    }

    // Hides the result type behind a bool poll, so that tasks of many different types fit into one
    // list. The poll is false while the call is pending and true once it succeeded; a failed call
    // throws out of the poll and so fails the test.
    template <typename T>
    std::function<bool()> Keep(engine::Task<T> task) {
        tasks.push_back([task] {
            if (!task.isDone()) return false;
            task.result();  // throws when the call failed
            return true;
        });
        return tasks.back();
    }

    // Polls in the order of the Keep calls. They may be asked again after they have once returned
    // true.
    std::vector<std::function<bool()>> tasks;
};

// A replay with values in most fields, whose wire form is kReplayJson below; change the two
// together. The fractions used (1234.5, 12.25, 1.5) are exact in binary, so their printed text is
// exact too.
ReplayData SampleReplay() {
    ReplayData r;
    KorvaneServer::Multiplayer::Accounts::AccountMapData map;
    // The empty optional is expected on the wire as "maps":null, not as an absent key.
    map.Group = KorvaneServer::Multiplayer::Accounts::GroupData{"A", "B", std::nullopt};
    map.Nick = "m";
    r.Map = map;
    r.DifficultyName = "Easy";
    r.Difficulty = KorvaneServer::Dtos::Mapping::DifficultyData{1, "Easy", 2, 1.5f};
    // Sent as one number, 5. Together with the 137 expected for NoFail, DoubleTime and NoArrows
    // further down, this makes NoFail the shared bit 1 and Hard the bit 4.
    r.Mods = ModEnum::NoFail | ModEnum::Hard;
    r.Nick = "Ann";
    r.Grade = Ranking::Grade::A;
    r.Score = 1234.5f;
    r.RP = 12.25;
    // Accuracy is not set here but derived: 3 sliced of 3 + 1 cubes gives the 0.75 in the expected
    // text.
    r.Missed = 1;
    r.CubesSliced = 3;
    return r;
}

// Compared as text with the dumped arguments, so key order and the null entries count, not just
// the values.
constexpr const char* kReplayJson =
    R"({"map":{"group":{"author":"A","name":"B","maps":null},"trackname":"A-B","nick":"m","replays":null},)"
    R"("difficultyName":"Easy","difficulty":{"id":1,"name":"Easy","stars":2,"cubesSpeed":1.5},"mods":5,)"
    R"("nick":"Ann","grade":2,"score":1234.5,"rp":12.25,"missed":1,"cubesSliced":3,"accuracy":0.75})";

// Puts the replay text into an argument list: "[" and "]" make it the sole argument, while a
// longer opening such as [7,"Ann", makes it the third.
std::string WithReplay(const char* before, const char* after) { return std::string(before) + kReplayJson + after; }

// Runs a table of calls against the server and compares its log with the table, position by
// position. Both the connection and the login must come first, since calls for the own player are
// refused for a guest.
TEST_F(ServerActionsTest, EveryHubMethodGoesOutUnderItsNameWithItsArgumentsInOrder) {
    Connect();
    LogInAs("Ann");
    // Awaited calls get an answer of their result's type; the others need none.
    for (const char* target : {"GetAccountByNick", "SendReplay", "GetBestReplay", "GetMapLeaderboard",
                               "GetGlobalLeaderboard", "Shop_UpgradePurchases", "Shop_TryBuy", "Tutorial_EasyMaps",
                               "Tutorial_HardMaps", "GetLobbies", "GetLobby", "CreateLobby", "JoinLobby", "LeaveLobby",
                               "RenameLobby", "ChangeLobbyPassword", "ChangeLobbyMap", "ChangeReadyState"})
        Answer(target);
    // These results are plain booleans, so a completion without a value would not do for them.
    Answer("IsPassed", false);
    Answer("Shop_IsPurchaseBought", true);
    Answer("OnMultiplayerAreAllPlayersLoaded", true);
    Answer("Tutorial_GetTutorialMap", Json::parse(R"({"key":"A-B","value":"m"})"));

    Step(1, 100.0);
    // Has to be other than zero, because a zero stamp makes UpdateInGameTime set the stamp and
    // send nothing. With the clock at 100, 100 - 69 = 31 is the number expected in the row below.
    Payload::PrevInGameTimeUpdate = 69.0f;  // 31 s ago

    InGame::Game::Tutorial::TutorialResult tutorial;
    tutorial.AllSliced = 4;
    // The second step has no cubes at all, so its accuracy is 0/0. The expected text has that as
    // the string "NaN", since JSON has no such number; the first step gives 4/4 = 1.0.
    tutorial.Steps = {{"Dir", 4, 0}, {"Points", 0, 0}};
    // MapType stays unset and is expected as "mapType":0. In the same way the counters left alone
    // in the difficulty go out as zeros.
    InGame::Models::BasicMapData map;
    map.Author = "A";
    map.Name = "B";
    map.MapperNick = "m";
    map.IsApproved = true;
    ProjectManagement::DifficultyInfo difficulty;
    difficulty.name = "Easy";
    difficulty.stars = 2;
    difficulty.id = 1;
    LobbyPlayerChatMessage lobbyMessage;
    lobbyMessage.PlayerNick = "Ann";
    lobbyMessage.Message = "hi";

    // The expected arguments are a std::string because the replay rows are put together at run
    // time. The call is a std::function so that lambdas with and without captures fit.
    struct Row {
        const char* target;
        std::function<void()> call;
        std::string arguments;
    };
    // Row order is call order and also the order expected in the server's log. The wire order can
    // differ from the C++ parameter order: Join("Ann", 7) goes out as [7,"Ann"]. Rows for awaited
    // methods wrap the call in Keep, and their targets need an answer registered above, or the
    // wait for the tasks would not end.
    const std::vector<Row> rows = {
        {"Chat_SendMessage", [] { SA::SendChatMessage("Ann", "hi", AccountRole::Moderator, "main"); },
         R"(["Ann","hi",1,"main"])"},
        {"Accounts_UpdateInGameTime", [] { SA::UpdateInGameTime(); }, R"(["Ann",31])"},
        {"Accounts_LogIn", [] { SA::Account::LogIn("Ann", "p|w"); }, R"(["Ann","p|w"])"},
        {"Accounts_SignUp", [] { SA::Account::SignUp("Bo", "pw", "NO", "bo@example.com"); },
         R"(["Bo","pw","NO","bo@example.com"])"},
        {"Accounts_Search", [] { SA::Account::Search("an"); }, R"(["an"])"},
        {"Accounts_View", [] { SA::Account::View("Bo"); }, R"(["Bo"])"},
        {"GetAccountByNick", [&] { Keep(SA::Account::GetAccountByNick("Bo")); }, R"(["Bo"])"},
        {"Accounts_GetAvatar", [] { SA::Account::GetAvatar("Bo"); }, R"(["Bo"])"},
        {"Accounts_ChangePassword", [] { SA::Account::ChangePassword("Ann", "old", "new"); }, R"(["Ann","old","new"])"},
        {"Accounts_Restore", [] { SA::Account::Restore("Ann", "new"); }, R"(["Ann","new"])"},
        {"Accounts_ConfirmRestore", [] { SA::Account::ConfirmRestore("123456"); }, R"(["123456"])"},
        {"Accounts_ChangeEmptyEmail", [] { SA::Account::ChangeEmptyEmail("Ann", "a@example.com"); },
         R"(["Ann","a@example.com"])"},
        {"Accounts_SendChangeEmailCode", [] { SA::Account::SendChangeEmailCode("Ann", "b@example.com"); },
         R"(["Ann","b@example.com"])"},
        {"Accounts_ChangeEmail", [] { SA::Account::ChangeEmail("Ann", "654321"); }, R"(["Ann","654321"])"},
        {"SendReplay", [&] { Keep(SA::Account::SendReplay(SampleReplay())); }, WithReplay("[", "]")},
        {"GetBestReplay", [&] { Keep(SA::Account::GetBestReplay("Ann", "A-B", "m")); }, R"(["Ann","A-B","m"])"},
        {"GetMapLeaderboard", [&] { Keep(SA::Account::GetMapLeaderboard("A-B", "m")); }, R"(["A-B","m"])"},
        {"GetGlobalLeaderboard", [&] { Keep(SA::Account::GetGlobalLeaderboard()); }, "[]"},
        {"Accounts_GetBestReplays", [] { SA::Account::GetBestReplays("Bo", 5); }, R"(["Bo",5])"},
        {"IsPassed", [&] { Keep(SA::Account::IsPassed("Ann", "A", "B")); }, R"(["Ann","A","B"])"},
        {"Friends_GetFriends", [] { SA::Friends::GetFriends("Ann"); }, R"(["Ann"])"},
        {"Friends_InviteFriend", [] { SA::Friends::InviteFriend("Bo", "Ann"); }, R"(["Bo","Ann"])"},
        {"Friends_RemoveFriend", [] { SA::Friends::RemoveFriend("Bo", "Ann"); }, R"(["Bo","Ann"])"},
        {"Friends_AcceptInvite", [] { SA::Notifications::Accept("Ann", 7); }, R"(["Ann",7])"},
        {"Friends_RejectInvite", [] { SA::Notifications::Reject("Ann", 8); }, R"(["Ann",8])"},
        {"Notification_Ok", [] { SA::Notifications::Ok("Ann", 9); }, R"(["Ann",9])"},
        {"Shop_SendCoins", [] { SA::Shop::SendCoins("Ann", 25); }, R"(["Ann",25])"},
        {"Shop_SyncCoins", [] { SA::Shop::SyncCoins("Ann", 310); }, R"(["Ann",310])"},
        {"Shop_UpgradePurchases",
         [&] {
             // Three separate flag lists; the empty one must still be sent as [] to keep the
             // argument count at four.
             Keep(SA::Shop::UpgradePurchases("Ann", {true, false}, {false}, {}));
         },
         R"(["Ann",[true,false],[false],[]])"},
        {"Shop_IsPurchaseBought", [&] { Keep(SA::Shop::IsPurchaseBought("Ann", 300)); }, R"(["Ann",300])"},
        {"Shop_TryBuy", [&] { Keep(SA::Shop::TryBuyPurchase("Ann", 12)); }, R"(["Ann",12])"},
        {"Chat_GetGroups", [] { SA::Chat::GetGroups(); }, "[]"},
        {"Chat_JoinGroup", [] { SA::Chat::JoinGroup("Ann", "main"); }, R"(["Ann","main"])"},
        {"Chat_LeaveGroup", [] { SA::Chat::LeaveGroup("Ann", "main"); }, R"(["Ann","main"])"},
        {"Tutorial_Played", [&] { SA::Tutorial::TutorialPlayed(tutorial); },
         R"(["{\"AllSliced\":4,\"AllMissed\":0,\"Steps\":[{\"Name\":\"Dir\",\"Sliced\":4,\"Missed\":0,)"
         R"(\"Accuracy\":1.0},{\"Name\":\"Points\",\"Sliced\":0,\"Missed\":0,\"Accuracy\":\"NaN\"}]}"])"},
        {"Tutorial_GetTutorialMap", [&] { Keep(SA::Tutorial::GetTutorialMap()); }, "[]"},
        {"Tutorial_EasyMaps", [&] { Keep(SA::Tutorial::GetEasyMaps()); }, "[]"},
        {"Tutorial_HardMaps", [&] { Keep(SA::Tutorial::GetHardMaps()); }, "[]"},
        {"GetLobbies", [&] { Keep(SA::Lobby::GetLobbies()); }, "[]"},
        {"GetLobby", [&] { Keep(SA::Lobby::GetLobby(7)); }, "[7]"},
        {"CreateLobby", [&] { Keep(SA::Lobby::Create("Ann")); }, R"(["Ann"])"},
        {"JoinLobby", [&] { Keep(SA::Lobby::Join("Ann", 7)); }, R"([7,"Ann"])"},
        {"LeaveLobby", [&] { Keep(SA::Lobby::Leave("Ann", 7)); }, R"([7,"Ann"])"},
        {"RenameLobby", [&] { Keep(SA::Lobby::Rename(7, "Room")); }, R"([7,"Room"])"},
        {"ChangeLobbyPassword", [&] { Keep(SA::Lobby::ChangePassword(7, "secret")); }, R"([7,"secret"])"},
        {"ChangeLobbyHost", [] { SA::Lobby::ChangeHost(7, "Bo"); }, R"([7,"Bo"])"},
        {"KickPlayerFromLobby", [] { SA::Lobby::Kick(7, "Bo"); }, R"([7,"Bo"])"},
        {"HostStartChangingMap", [] { SA::Lobby::HostStartChangingMap(7); }, "[7]"},
        {"HostCancelChangingMap", [] { SA::Lobby::HostCancelChangingMap(7); }, "[7]"},
        {"ChangeLobbyMap", [&] { Keep(SA::Lobby::ChangeMap(7, map, difficulty)); },
         R"([7,{"author":"A","name":"B","mapperNick":"m","isApproved":true,"mapType":0},)"
         R"({"name":"Easy","stars":2,"id":1,"downloads":0,"playCount":0,"likes":0,"dislikes":0}])"},
        {"ChangeLobbyMods",
         [] { SA::Lobby::ChangeMods(7, "Ann", ModEnum::NoFail | ModEnum::DoubleTime | ModEnum::NoArrows); },
         R"([7,"Ann",137])"},
        {"ChangeReadyState", [&] { Keep(SA::Lobby::ChangeReadyState(7, "Ann", ReadyState::Ready)); }, R"([7,"Ann",1])"},
        {"OnLobbyStartDownloading", [] { SA::Lobby::OnStartDownloading(7, "Ann"); }, R"([7,"Ann"])"},
        {"OnLobbyDownloadProgress", [] { SA::Lobby::OnDownloadProgress(7, "Ann", 42); }, R"([7,"Ann",42])"},
        {"OnLobbyDownloaded", [] { SA::Lobby::OnDownloaded(7, "Ann"); }, R"([7,"Ann"])"},
        {"SendLobbyPlayerMessage", [&] { SA::Lobby::SendChatMessage(7, lobbyMessage); },
         R"([7,{"playerNick":"Ann","message":"hi"}])"},
        {"OnLobbyPlayerStartTyping", [] { SA::Lobby::StartTyping(7, "Ann"); }, R"([7,"Ann"])"},
        {"OnLobbyPlayerStopTyping", [] { SA::Lobby::StopTyping(7, "Ann"); }, R"([7,"Ann"])"},
        {"OnMultiplayerStartGame", [] { SA::Multiplayer::StartGame(7); }, "[7]"},
        {"OnMultiplayerPlayerLoaded", [] { SA::Multiplayer::OnLoaded(7, "Ann"); }, R"([7,"Ann"])"},
        {"OnMultiplayerAreAllPlayersLoaded", [&] { Keep(SA::Multiplayer::AreAllLoaded(7)); }, "[7]"},
        {"OnMultiplayerScoreUpdate", [] { SA::Multiplayer::ScoreUpdate(7, "Ann", 1234.56f, 3); },
         R"([7,"Ann",1234.56,3])"},
        {"OnMultiplayerPlayerAliveChanged", [] { SA::Multiplayer::AliveChanged(7, "Ann", false); },
         R"([7,"Ann",false])"},
        {"OnMultiplayerPlayerFinished", [] { SA::Multiplayer::OnFinished(7, "Ann", SampleReplay()); },
         WithReplay(R"([7,"Ann",)", "]")},
        {"OnMultiplayerPlayerLeft", [] { SA::Multiplayer::LeftGame(7, "Ann"); }, R"([7,"Ann"])"},
    };
    // Raise this number along with the table. A row inserted before the tutorial one also shifts
    // the fixed index used at the end of the test.
    ASSERT_EQ(rows.size(), 65u);

    // Drops whatever connecting left in the log, so that entry i belongs to row i.
    server->ClearLog();
    // All calls are started back to back without pumping, so many are pending together and each
    // answer has to find its own task.
    for (const Row& row : rows) row.call();
    // Calls arrive in the order they were made, so once the last row's target is there the earlier
    // ones are too.
    ASSERT_TRUE(server->WaitForCall("OnMultiplayerPlayerLeft"));
    ASSERT_TRUE(PumpUntil([&] {
        // Each pass starts from the first task again, so result() can run several times on a
        // finished one.
        for (auto& done : tasks)
            if (!done()) return false;
        return true;
    })) << "every awaited call ends with its answer";

    auto calls = Invocations();
    // Stops the test before calls[i] could run past the end, and also catches a method that sends
    // twice.
    ASSERT_EQ(calls.size(), rows.size());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].target);
        EXPECT_EQ(calls[i].target, rows[i].target);
        // Text comparison also pins the number format: the float 1234.56f must appear as 1234.56,
        // not as the longer digits it gets when widened to double.
        EXPECT_EQ(platform::json::Dump(calls[i].arguments), rows[i].arguments);
        ASSERT_TRUE(calls[i].invocationId.has_value()) << "even a call nobody waits for carries an id";
        // insert reports false for an id already in the set, so two calls sharing an id fail here.
        EXPECT_TRUE(ids.insert(*calls[i].invocationId).second);
    }
    // "Tutorial_Played" gets one string, whose text is the JSON object.
    ASSERT_TRUE(calls[34].arguments[0].is_string());
    // The index 34 is the zero-based position of the tutorial row in the table.
    EXPECT_TRUE(platform::json::Parse(calls[34].arguments[0].get<std::string>()).is_object());
}

// Makes five calls one after another, each starting after the previous answer has arrived. Results
// go into the caller's variables by reference, so those must outlive the task. An error from the
// first four calls is not caught here and comes out of task.result() in the test.
engine::Task<void> AwaitResults(std::shared_ptr<LobbyRecord>& lobby, std::vector<LeaderboardItem>& rows,
                                GameNet::StringDictionary& easy, std::shared_ptr<PurchaseModel>& bought,
                                std::string& renameError) {
    lobby = co_await SA::Lobby::GetLobby(7);
    rows = co_await SA::Account::GetMapLeaderboard("A-B", "m");
    easy = co_await SA::Tutorial::GetEasyMaps();
    bought = co_await SA::Shop::TryBuyPurchase("Ann", 12);
    try {
        co_await SA::Lobby::Rename(7, "Room");
    } catch (const platform::signalr::HubError& e) {
        // Copies the text, because the exception object is gone once the handler ends.
        renameError = e.what();
    }
}

// Feeds hand-written JSON through the awaited calls and checks the decoded records, including
// sparse objects, out-of-range numbers, an empty result and a server error.
TEST_F(ServerActionsTest, AwaitedResultsArriveAsTheirRecords) {
    Connect();
    LogInAs("Ann");
    Answer("GetLobby", Json::parse(R"({"name":"Room","id":7,"password":"  ","isPlaying":true,
        "selectedMap":{"author":"A","name":"B","mapperNick":"m","mapType":2},
        "selectedDifficulty":{"name":"Hard","stars":5,"id":3},
        "players":[{"player":{"nick":"Ann"},"slotIndex":4,"isHost":true,"state":2,"mods":1028},
                   {"player":{"nick":"Bo"}}],"hasPassword":true})"));
    Answer("GetMapLeaderboard", Json::parse(R"([{"nick":"Bo","place":9,"slicedCount":3,"missedCount":1,"rp":2.5,
        "score":1000.75,"grade":6,"mods":2},{"nick":"Ann"}])"));
    Answer("Tutorial_EasyMaps", Json::parse(R"({"Z-Last":"m1","A-First":"m2"})"));
    Answer("Shop_TryBuy");  // null: refused
    // The handler throws instead of replying; the client's await then throws a HubError carrying
    // this text.
    server->methods().Register("RenameLobby", [](gameserver::HubCall&) -> gameserver::HubReply {
        throw gameserver::HubError("Only the host may rename the lobby.");
    });

    std::shared_ptr<LobbyRecord> lobby;
    std::vector<LeaderboardItem> rows;
    GameNet::StringDictionary easy;
    // Starts as a real object so that the null checked at the end must come from the server's
    // empty answer.
    auto bought = std::make_shared<PurchaseModel>();
    std::string renameError;
    auto task = AwaitResults(lobby, rows, easy, bought, renameError);
    ASSERT_TRUE(PumpUntil([&] { return task.isDone(); }));
    // Rethrows an error that ended the coroutine early; otherwise the checks below would run on
    // variables that were never filled.
    task.result();

    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->Name, "Room");
    EXPECT_FALSE(lobby->HasPassword()) << "blanks are no password, whatever the server computed";
    EXPECT_TRUE(lobby->IsPlaying);
    ASSERT_NE(lobby->SelectedMap, nullptr);
    EXPECT_EQ(lobby->SelectedMap->MapperNick, "m");
    EXPECT_EQ(lobby->SelectedMap->MapType, ProjectManagement::GroupType::Tutorial);
    ASSERT_TRUE(lobby->SelectedDifficulty);
    EXPECT_EQ(lobby->SelectedDifficulty->stars, 5);
    ASSERT_EQ(lobby->Players.size(), 2u);
    EXPECT_EQ(lobby->Players[0]->SlotIndex, 4);
    EXPECT_TRUE(lobby->Players[0]->IsHost);
    EXPECT_EQ(lobby->Players[0]->State, ReadyState::Downloading);
    // 1028 is 1024 + 4. The value must come through whole, without being masked down to the
    // modifiers this client has names for.
    EXPECT_EQ(static_cast<int>(lobby->Players[0]->Mods), 1028) << "a newer server's modifier bit is kept";
    // Compares pointers: the lookup has to return the list's own entry, not a copy of it.
    EXPECT_EQ(lobby->FindPlayer("Bo"), lobby->Players[1]);

    ASSERT_EQ(rows.size(), 2u);
    // The place comes from the JSON field and not from the position in the list, which would give
    // 1 here.
    EXPECT_EQ(rows[0].Place, 9);
    EXPECT_EQ(rows[0].RP, 2.5);
    EXPECT_EQ(rows[0].Score, 1000.75);
    // The answer carries grade 6, which must read as Unknown without the rest of the row being
    // lost.
    EXPECT_EQ(rows[0].Grade, Ranking::Grade::Unknown);
    // 3 sliced and 1 missed give 3/4. The other row has neither count, so it divides 0 by 0, and
    // NaN needs isnan because it never equals itself.
    EXPECT_FLOAT_EQ(rows[0].Accuracy(), 0.75f);
    EXPECT_TRUE(std::isnan(rows[1].Accuracy()));

    ASSERT_EQ(easy.Entries.size(), 2u);
    EXPECT_EQ(easy.Entries[0], (GameNet::StringPair{"Z-Last", "m1"})) << "in the server's order";
    EXPECT_EQ(*easy.Find("A-First"), "m2");
    EXPECT_EQ(bought, nullptr);
    // Searches for the message inside the text, so wording added around it does not matter.
    EXPECT_NE(renameError.find("Only the host may rename the lobby."), std::string::npos) << renameError;
}

// Nobody logs in here. Calls without a result are skipped with a log line, while awaited ones come
// back as tasks that have already failed, so that the caller learns of it.
TEST_F(ServerActionsTest, CallsForTheOwnPlayerAreNotMadeForAGuest) {
    Connect();
    server->ClearLog();
    SA::Friends::GetFriends("Ann");
    SA::Shop::SyncCoins("Ann", 5);
    auto buy = SA::Shop::TryBuyPurchase("Ann", 12);
    auto leave = SA::Lobby::Leave("Ann", 7);
    // There has been no pumping since the calls, so these tasks can be done only because they were
    // refused locally.
    ASSERT_TRUE(buy.isDone() && leave.isDone()) << "refused at once";
    EXPECT_THROW(buy.result(), platform::signalr::HubError);
    EXPECT_THROW(leave.result(), platform::signalr::HubError);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Info, "net", "Not sent while nobody is logged in: Friends_GetFriends"));

    // Calls a guest makes still go out: the log-in itself, and any player's public page.
    SA::Account::LogIn("Ann", "pw");
    SA::Account::View("Bo");
    ASSERT_TRUE(server->WaitForCall("Accounts_View"));
    auto calls = Invocations();
    // Exactly two entries since the log was cleared also proves that none of the four refused
    // calls reached the server; they would have come before these.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, "Accounts_LogIn");
    EXPECT_EQ(calls[1].target, "Accounts_View");
}

// Follows the stamp in Payload::PrevInGameTimeUpdate through its states: untouched for a guest,
// set by the first call after login, and moved on only when a report is sent.
TEST_F(ServerActionsTest, ThePlayTimeReport) {
    Connect();
    server->ClearLog();
    auto reports = [&] { return InvocationsOf("Accounts_UpdateInGameTime"); };
    // Moves the clock off zero, since a stamp of 0 means that none has been set.
    Step(1, 5.0);

    SA::UpdateInGameTime();
    EXPECT_EQ(Payload::PrevInGameTimeUpdate, 0.0f) << "a guest neither stamps nor reports";

    LogInAs("Ann");
    SA::UpdateInGameTime();
    EXPECT_FLOAT_EQ(Payload::PrevInGameTimeUpdate, 5.0f) << "the first call only stamps";

    struct Case {
        double after;  // seconds since the stamp
        int sent;      // -1: nothing
    };
    // Halves go to the even neighbour (stamps on whole and half seconds keep the sums exact).
    for (Case c : {Case{29.4, -1}, Case{30.5, 30}, Case{31.5, 32}, Case{29.4, -1}, Case{29.6, 30}}) {
        // The limit of 30 applies to the rounded seconds: 29.4 becomes 29 and is held back, while
        // 29.6 becomes 30 and is sent.
        SCOPED_TRACE(c.after);
        server->ClearLog();
        double stamp = Payload::PrevInGameTimeUpdate;
        // Steps by the difference, because a held-back case advances the clock but leaves the
        // stamp. After 29.4 without a report, the 30.5 case needs a step of just 1.1.
        Step(1, c.after - (engine::Time::realtimeAsDouble() - stamp));
        SA::UpdateInGameTime();
        if (c.sent < 0) {
            EXPECT_EQ(Payload::PrevInGameTimeUpdate, stamp);
            // Gives a wrongly sent report time to arrive; checking at once would pass even if one
            // were on its way.
            PumpFor(50ms);
            EXPECT_TRUE(reports().empty());
            continue;
        }
        // The stamp moves to the present time, not by the seconds reported. After the 30.5 case it
        // goes from 5 to 35.5 although 30 was sent, so the half second is not carried over.
        EXPECT_FLOAT_EQ(Payload::PrevInGameTimeUpdate, static_cast<float>(engine::Time::realtimeAsDouble()));
        ASSERT_TRUE(server->WaitForCall("Accounts_UpdateInGameTime"));
        EXPECT_EQ(platform::json::Dump(reports().at(0).arguments), "[\"Ann\"," + std::to_string(c.sent) + "]");
    }
}

}  // namespace
