// Every server event pushed by the local game server reaches its registry field on the main thread
// with its arguments decoded into their types; events nobody knows, events whose arguments do not
// fit and account events for a guest are dropped.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>

#include "HubFixture.h"
#include "net/Payload.h"
#include "net/Subscriptions.h"

using namespace std::chrono_literals;
using GameNet::NetCore;
using GameNet::Payload;
using Json = platform::json::Json;
using Subs = GameNet::NetCore::Subscriptions;

namespace {

// Texts of decoded values, written out by hand, so that a value read wrong shows as a wrong text
// whatever the records' own JSON writers do.
std::string Show(const std::string& s) { return "\"" + s + "\""; }
// A string literal would also land here, because pointer to bool ranks above the conversion to
// std::string. Pass a std::string to get quoted text.
std::string Show(bool b) { return b ? "true" : "false"; }
std::string Show(int v) { return std::to_string(v); }
// Gives the shortest text that reads back as the same float: 1234.56f shows as 1234.56, where
// std::to_string would give 1234.560059.
std::string Show(float v) {
    char text[32];
    // to_chars writes no terminating zero, so the end pointer is needed to build the string.
    auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}
// The # tells an enum from a plain int in the expected texts. Printing the number instead of a
// name also covers combined flags such as #137.
template <typename E>
requires std::is_enum_v<E> std::string Show(E e) { return "#" + std::to_string(static_cast<int64_t>(e)); }
// Being no template, this wins over the general vector overload further down. to_string promotes
// the byte to int, so it prints as a number and not as a character.
std::string Show(const std::vector<uint8_t>& bytes) {
    std::string out = "bytes";
    for (uint8_t b : bytes) out += ":" + std::to_string(b);
    return out;
}
std::string Show(const Subs::AccountData& a) {
    return "account(" + a.Nick + "," + std::to_string(a.Coins) + "," + Show(a.Role) + ",friends " +
           std::to_string(a.Friends.size()) + ")";
}
// The account is optional in these messages; an absent one shows as "none".
std::string Show(const OperationMessage& m) {
    return "op(" + Show(m.Type) + "," + m.Message + "," + (m.Account ? Show(*m.Account) : "none") + ")";
}
std::string Show(const Subs::NotificationInfo& n) {
    return "note(" + std::to_string(n.Id) + "," + Show(n.Type) + "," + n.TargetNick + "," + n.RequesterNick + ")";
}
// A replay can come without a map, so the pointer is tested before the track name is asked for.
std::string Show(const Subs::ReplayData& r) {
    return "replay(" + r.Nick + "," + Show(r.Score) + "," + Show(r.Grade) + "," + Show(r.Mods) + "," +
           (r.Map ? r.Map->Trackname() : "no map") + ")";
}
std::string Show(const ChatGroupData& g) { return "group(" + g.Name + ")"; }
std::string Show(const Subs::LobbyPlayer& p) {
    return "member(" + p.Player.Nick + "," + std::to_string(p.SlotIndex) + "," + Show(p.IsHost) + "," + Show(p.State) +
           "," + Show(p.Mods) + ")";
}
std::string Show(const Subs::BasicMapData& m) {
    return "map(" + m.Author + "," + m.Name + "," + m.MapperNick + "," + Show(m.IsApproved) + "," + Show(m.MapType) +
           ")";
}
std::string Show(const Subs::DifficultyInfo& d) {
    return "difficulty(" + d.name + "," + std::to_string(d.stars) + "," + std::to_string(d.id) + ")";
}
std::string Show(const Subs::LobbyPlayerChatMessage& m) { return "says(" + m.PlayerNick + "," + m.Message + ")"; }
std::string Show(const Subs::LobbySystemChatMessage& m) {
    return "system(" + m.PlayerNick + "," + Show(m.MessageType) + ")";
}
// The overloads for the records have to stand above these templates. The inner Show call sees what
// is declared before it, and argument-dependent lookup does not reach into this unnamed namespace
// for types from elsewhere.
template <typename T>
std::string Show(const std::shared_ptr<T>& p) {
    return p ? Show(*p) : "null";
}
template <typename T>
std::string Show(const std::optional<T>& o) {
    return o ? Show(*o) : "null";
}
template <typename T>
std::string Show(const std::vector<T>& items) {
    std::string out = "[";
    // A length above 1 means something already follows the bracket, so a space goes in between. An
    // empty list gives [].
    for (const auto& item : items) out += (out.size() > 1 ? " " : "") + Show(item);
    return out + "]";
}

// Turns deliveries into text: every registry field gets a handler that records its arguments under
// the event's name. The tests then push raw JSON from the server, pump the main thread, and
// compare the recorded texts.
class ServerEventsTest : public testing_support::HubTest {
protected:
    // Subscribes to every field: each delivery leaves the text of its arguments under its name.
    void SubscribeAll() {
        auto subs = NetCore::Subs();
        // Passes each field's name together with a pointer to that member. The fields take
        // different argument types, hence the generic lambdas.
        Subs::ForEachField([&](const char* name, auto field) {
            ((*subs).*field).Subscribe([this, name](const auto&... args) {
                // Stays true once set, so one delivery on a wrong thread is enough to fail the
                // check at the end of the test.
                offMainThread |= std::this_thread::get_id() != mainThread;
                // The arguments are joined in order with single spaces. An event without arguments
                // still records an empty text, which is how its arrival is noticed.
                std::string text;
                ((text += (text.empty() ? "" : " ") + Show(args)), ...);
                got[name].push_back(text);
            });
        });
    }

    // Event name to the texts of its deliveries, in order. Indexing with [] creates an entry even
    // when it is just a read, which matters wherever the size is checked.
    std::map<std::string, std::vector<std::string>> got;
    bool offMainThread = false;
};

TEST_F(ServerEventsTest, EachEventArrivesDecodedIntoItsTypes) {
    std::string id = Connect([this] { SubscribeAll(); });
    Payload::Account = std::make_shared<Subs::AccountData>();  // the account events need a player

    // Shared by several rows, along with the two texts below, so changing a value here means
    // changing the expected texts of all of those rows.
    const std::string account = R"({"nick":"Bo","coins":-1,"role":2,"friends":[{"nick":"Cy"}],"inGameTime":"x"})";
    const std::string member = R"({"player":{"nick":"Bo"},"slotIndex":3,"isHost":true,"state":1,"mods":66})";
    const std::string replay =
        R"({"map":{"group":{"author":"A","name":"B"},"nick":"m"},"nick":"Bo","score":99.5,"grade":1,"mods":5})";
    struct Row {
        const char* event;
        std::string arguments;
        const char* decoded;
    };
    // Must follow the registry's field order. Some rows write keys with a capital ("Type", "Name")
    // and must decode like the others. Fields left out take defaults, as in
    // account(Bob,0,#0,friends 0). OnJoinGroup and OnSendChatMessage carry JSON inside one string,
    // which is handed on as text. The four base64 characters "iVBO" become the three bytes 137, 80
    // and 78.
    const Row rows[] = {
        {"OnTest", "[]", ""},
        {"Accounts_OnLogIn", R"([{"type":2,"message":"LoggedIn","account":)" + account + "}]",
         "op(#2,LoggedIn,account(Bo,-1,#2,friends 1))"},
        {"Accounts_OnSignUp", R"([{"Type":0,"Message":"NickTaken"}])", "op(#0,NickTaken,none)"},
        {"Accounts_OnSearch", "[[" + account + R"(,{"nick":"Bob"}]])",
         "[account(Bo,-1,#2,friends 1) account(Bob,0,#0,friends 0)]"},
        {"Accounts_OnView", "[" + account + "]", "account(Bo,-1,#2,friends 1)"},
        {"Accounts_OnChangeEmail", R"([{"type":1,"message":"WrongCode"}])", "op(#1,WrongCode,none)"},
        {"Accounts_OnChangePassword", R"([{"type":2,"message":"Changed"}])", "op(#2,Changed,none)"},
        {"Accounts_OnConfirmRestore", "[true]", "true"},
        {"OnOnlineChange", "[12]", "12"},
        {"OnJoinGroup", R"(["[{\"nick\":\"Bo\",\"message\":\"hi\"}]"])", R"("[{"nick":"Bo","message":"hi"}]")"},
        {"OnGetGroups", R"([[{"name":"main"},{"Name":"help"}]])", "[group(main) group(help)]"},
        {"OnSendChatMessage", R"(["{\"nick\":\"Bo\"}"])", R"("{"nick":"Bo"}")"},
        {"Accounts_OnGetAvatar", R"(["iVBO"])", "bytes:137:80:78"},
        {"Accounts_ChangePassword", R"(["Bo","a","b"])", R"("Bo" "a" "b")"},
        {"Accounts_OnGetBestReplays", "[[" + replay + "]]", "[replay(Bo,99.5,#1,#5,A-B)]"},
        {"Friends_OnGetFriends", "[[" + account + "]]", "[account(Bo,-1,#2,friends 1)]"},
        {"Notification_OnSend", R"([{"id":4,"type":0,"targetNick":"Ann","requesterNick":"Bo"}])", "note(4,#0,Ann,Bo)"},
        {"OnLobbyPlayerJoin", "[" + member + "]", "member(Bo,3,true,#1,#66)"},
        {"OnLobbyPlayerLeave", "[" + member + "]", "member(Bo,3,true,#1,#66)"},
        {"OnLobbyHostChange", "[" + member + "]", "member(Bo,3,true,#1,#66)"},
        {"OnLobbyPlayerKick", R"([{"player":{"nick":"Cy"}}])", "member(Cy,0,false,#0,#0)"},
        {"OnHostStartChangingMap", "[]", ""},
        {"OnHostCancelChangingMap", "[]", ""},
        {"OnLobbyMapChange",
         R"([{"author":"A","name":"B","mapperNick":"m","isApproved":true,"mapType":0},{"name":"Hard","stars":4,"id":9}])",
         "map(A,B,m,true,#0) difficulty(Hard,4,9)"},
        {"OnRemotePlayerReadyStateChange", R"(["Bo",3])", R"("Bo" #3)"},
        {"OnRemotePlayerModsChange", R"(["Bo",137])", R"("Bo" #137)"},
        {"OnRemotePlayerStartDownloading", R"(["Bo"])", R"("Bo")"},
        {"OnRemotePlayerDownloadProgress", R"(["Bo",42])", R"("Bo" 42)"},
        {"OnRemotePlayerDownloaded", R"(["Bo"])", R"("Bo")"},
        {"OnLobbyRename", R"(["Room"])", R"("Room")"},
        {"OnLobbyChangePassword", R"(["secret"])", R"("secret")"},
        {"OnLobbyPlayStatusChanged", "[false]", "false"},
        {"OnLobbyPlayerMessage", R"([{"playerNick":"Bo","message":"gl"}])", "says(Bo,gl)"},
        {"OnLobbySystemMessage", R"([{"playerNick":"Bo","messageType":7}])", "system(Bo,#7)"},
        {"OnLobbyPlayerStartTyping", R"(["Bo"])", R"("Bo")"},
        {"OnLobbyPlayerStopTyping", R"(["Bo"])", R"("Bo")"},
        {"OnMultiplayerGameStart", "[]", ""},
        {"OnMultiplayerPlayersLoaded", "[]", ""},
        {"OnMultiplayerScoreUpdate", R"(["Bo",1234.56,7])", R"("Bo" 1234.56 7)"},
        {"OnMultiplayerPlayerFinished", R"(["Bo",)" + replay + "]", R"("Bo" replay(Bo,99.5,#1,#5,A-B))"},
        {"OnMultiplayerPlayerAliveChanged", R"(["Bo",false])", R"("Bo" false)"},
        {"OnMultiplayerPlayerLeft", R"(["Bo"])", R"("Bo")"},
    };
    std::vector<std::string> names;
    Subs::ForEachField([&](const char* name, auto) { names.push_back(name); });
    // An event added to the registry without a row here fails at this point, before the loop below
    // uses one index for both lists.
    ASSERT_EQ(std::size(rows), names.size());

    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(rows[i].event, names[i]) << "the table follows the registry's order";
        ASSERT_TRUE(server->Push(id, rows[i].event, Json::parse(rows[i].arguments)));
    }
    // Counts distinct names, so it waits until each event has arrived at least once. Nothing may
    // index got before this, or the count would be reached too early.
    ASSERT_TRUE(PumpUntil([&] { return got.size() == names.size(); }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        // Exactly one delivery: an event that also reached another event's field would show up
        // there as a second text.
        ASSERT_EQ(got[row.event].size(), 1u);
        EXPECT_EQ(got[row.event][0], row.decoded);
    }
    EXPECT_FALSE(offMainThread);
}

// Pushes four events that must be dropped and then a valid one, showing that a bad event neither
// stops the connection nor blocks those behind it.
TEST_F(ServerEventsTest, UnknownAndMalformedEventsAreDroppedAndTheNextOnesStillArrive) {
    std::string id = Connect([this] { SubscribeAll(); });
    server->Push(id, "OnSomethingNew", Json::array({1}));
    // A text where an int is expected; the valid push at the end uses the same event, so the drop
    // concerns this message and not the handler.
    server->Push(id, "OnOnlineChange", Json::array({"many"}));
    // The state must be a number on the wire; its name does not decode, and that drops the whole
    // event, not just the field.
    server->Push(id, "OnLobbyPlayerJoin", Json::parse(R"([{"player":{"nick":"Bo"},"state":"Ready"}])"));
    // One argument more than the event takes also counts as a misfit; the extra one is not simply
    // ignored.
    server->Push(id, "OnLobbyRename", Json::array({"Room", "extra"}));
    server->Push(id, "OnOnlineChange", Json::array({5}));
    // Events come in the order they were pushed, so the arrival of the last one means the four
    // before it have been dealt with.
    ASSERT_TRUE(PumpUntil([&] { return !got["OnOnlineChange"].empty(); }));
    PumpFor(50ms);
    // The one entry is OnOnlineChange, which the wait above has already created by indexing.
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(got["OnOnlineChange"], (std::vector<std::string>{"5"}));
    EXPECT_TRUE(log().Contains("OnSomethingNew"));
    EXPECT_TRUE(log().Contains("OnOnlineChange"));
    EXPECT_TRUE(log().Contains("OnLobbyPlayerJoin"));
    EXPECT_TRUE(log().Contains("OnLobbyRename"));
}

TEST_F(ServerEventsTest, AccountEventsForAGuestAreDroppedWithALine) {
    std::string id = Connect([this] { SubscribeAll(); });
    server->Push(id, "Friends_OnGetFriends", Json::parse(R"([[{"nick":"Cy"}]])"));
    server->Push(id, "Notification_OnSend", Json::parse(R"([{"id":1}])"));
    // Its argument is a plain string with no account in it, yet the event is still held back from
    // a guest.
    server->Push(id, "OnJoinGroup", Json::array({"[]"}));
    server->Push(id, "OnOnlineChange", Json::array({3}));
    ASSERT_TRUE(PumpUntil([&] { return !got["OnOnlineChange"].empty(); }));
    EXPECT_EQ(got.size(), 1u) << "only the event that needs no account";
    for (const char* event : {"Friends_OnGetFriends", "Notification_OnSend", "OnJoinGroup"})
        EXPECT_TRUE(
            log().Contains(engine::LogLevel::Info, "net", std::string("Dropped ") + event + ": nobody is logged in"))
            << event;

    // The same subscription now delivers without a new connection, so the account is looked up
    // when an event arrives and not when the handler is registered.
    Payload::Account = std::make_shared<Subs::AccountData>();
    server->Push(id, "Friends_OnGetFriends", Json::parse(R"([[{"nick":"Cy"}]])"));
    ASSERT_TRUE(PumpUntil([&] { return !got["Friends_OnGetFriends"].empty(); }));
}

}  // namespace
