// The server over real loopback sockets, driven by the bare test client.
#include <gtest/gtest.h>

#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "server/TestMethods.h"
#include "TestSupport.h"

using namespace gameserver;
using namespace std::chrono_literals;
namespace pj = platform::json;

namespace {

// Each message on the hub ends with this byte. Text sent with Send must carry it, or the server
// keeps waiting for the rest; what ReadMessage returns is compared without it, while Read returns
// a frame with the byte still in place.
const std::string RS = "\x1e";
// For tests that open the socket step by step with Open and so have to send the handshake
// themselves; the others get a finished connection from Connected.
const std::string Handshake = std::string(R"({"protocol":"json","version":1})") + RS;

// Gives each test its own running server with the test methods registered, and clients that reach
// it through its port. Client returns one that has done nothing yet, for tests about negotiation
// or the socket; Connected returns one that is ready for calls. The client learns of a finished
// connection by its own socket, so tests that then act on the server's list of connections first
// call WaitForOpenConnections.
class GameServerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ServerOptions options;
        // Short, so that the ping test sees a ping well within its 5 s wait. Pings may therefore
        // turn up between other messages, which is why most tests ask ReadMessage for one message
        // type.
        options.timings.keepAlive = 200ms;
        options.timings.clientTimeout = 5s;
        options.controlRoutes = true;
        server = std::make_unique<GameServer>(options);
        // Registered before Start, so that the methods are there before the first client can call
        // them.
        AddTestMethods(server->methods());
        server->Start();
    }
    void TearDown() override {
        // The server goes first, while what the base fixture set up still stands.
        server.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<RawHubClient> Client() { return std::make_unique<RawHubClient>(server->port()); }

    // Uses EXPECT_TRUE because the ASSERT macros only work in functions that return void. After a
    // failed connect the client is still returned, and the test goes on with it.
    std::unique_ptr<RawHubClient> Connected() {
        auto client = Client();
        EXPECT_TRUE(client->Connect());
        return client;
    }

    std::unique_ptr<GameServer> server;
};

TEST_F(GameServerTest, NegotiateAnswersVersionOneWithAnIdAndASecretToken) {
    auto client = Client();
    auto answer = client->Request("POST", "/GameHub/negotiate?negotiateVersion=1");
    ASSERT_EQ(answer.status, 200);
    Json reply = pj::Parse(answer.body);
    EXPECT_EQ(reply["negotiateVersion"], 1);
    EXPECT_FALSE(reply["connectionId"].get<std::string>().empty());
    // The two must differ: the id names the connection on the server, while the token is what
    // opens the socket.
    EXPECT_NE(reply["connectionToken"], reply["connectionId"]);
    EXPECT_EQ(reply["availableTransports"].dump(),
              R"([{"transport":"WebSockets","transferFormats":["Text","Binary"]}])");
    // Negotiation is a POST; the path exists, so another verb gets 405 and not 404.
    EXPECT_EQ(client->Request("GET", "/GameHub/negotiate").status, 405);
}

TEST_F(GameServerTest, VersionZeroNegotiationUsesTheConnectionIdOnTheSocket) {
    auto client = Client();
    Json reply = pj::Parse(client->Request("POST", "/GameHub/negotiate").body);
    EXPECT_EQ(reply["negotiateVersion"], 0);
    EXPECT_FALSE(reply.contains("connectionToken"));
    // A version 0 answer has no token, so the connection id itself goes into the id parameter.
    ASSERT_EQ(client->Open("/GameHub?id=" + reply["connectionId"].get<std::string>()), 101);
    ASSERT_TRUE(client->Send(Handshake));
    EXPECT_EQ(client->ReadMessage(-1, 5s), "{}");
}

TEST_F(GameServerTest, SocketsAreRefusedForUnknownIdsAndForASecondSocketOnOneId) {
    auto first = Client();
    std::string token = first->Negotiate();
    EXPECT_EQ(Client()->Open("/GameHub?id=nosuchtoken"), 404);
    ASSERT_EQ(first->Open("/GameHub?id=" + token), 101);
    // The token is known but its socket is already open, so this is a conflict (409), unlike the
    // unknown token above (404).
    EXPECT_EQ(Client()->Open("/GameHub?id=" + token), 409);
    // By now the token has been in two socket requests, one accepted and one refused, and neither
    // may leave it in the log.
    for (const auto& request : server->requests()) EXPECT_EQ(request.target.find(token), std::string::npos);
    EXPECT_EQ(server->requests().back().target, "/GameHub?id=(hidden)");
    // Without an id there is nothing to look up, so the request itself is wrong: 400, not 404.
    EXPECT_EQ(Client()->Request("GET", "/GameHub").status, 400);
}

TEST_F(GameServerTest, InvocationsOverTheSocketBatchedAndSplit) {
    auto client = Connected();
    // Two messages in one frame: each must get its own answer, and the failing second call must
    // not disturb the first.
    ASSERT_TRUE(client->Send(R"({"type":1,"invocationId":"0","target":"Test_Add","arguments":[1,2]})" + RS +
                             R"({"type":1,"invocationId":"1","target":"Test_Fail","arguments":["no"]})" + RS));
    EXPECT_EQ(client->ReadMessage(3, 5s), R"({"type":3,"invocationId":"0","result":3})");
    EXPECT_EQ(client->ReadMessage(3, 5s), R"({"type":3,"invocationId":"1","error":"no"})");
    std::string split = R"({"type":1,"invocationId":"2","target":"Test_Echo","arguments":["é"]})" + RS;
    // The first 25 characters end right after "invocationId": and hold no separator, so the server
    // has to keep them until the second frame completes the message.
    ASSERT_TRUE(client->Send(split.substr(0, 25)));
    ASSERT_TRUE(client->Send(split.substr(25)));
    EXPECT_EQ(client->ReadMessage(3, 5s), R"({"type":3,"invocationId":"2","result":"é"})");
}

TEST_F(GameServerTest, TheServerPingsAnIdleConnectionAndCountsTheClientsPings) {
    auto client = Connected();
    EXPECT_EQ(client->ReadMessage(6, 5s), R"({"type":6})");
    ASSERT_TRUE(client->Send(R"({"type":6})" + RS));
    // The ping is handled on the server some time after Send returns, so the test waits for the
    // count. The size is checked first because all[0] must not be read from an empty list.
    EXPECT_TRUE(server->hub().WaitUntil(
        [](const std::vector<ConnectionInfo>& all) { return all.size() == 1 && all[0].pingsReceived == 1; }, 5s));
}

TEST_F(GameServerTest, EventsReachOneConnectionAnAccountOrAll) {
    auto ann = Connected();
    auto bo = Connected();
    ASSERT_TRUE(server->WaitForOpenConnections(2));
    // Binds from the server's side, without a login call; only Ann's connection gets an account.
    ASSERT_TRUE(server->BindAccount(ann->connectionId(), std::string("Ann")));
    ASSERT_TRUE(server->Push(bo->connectionId(), "OnTest"));
    EXPECT_EQ(bo->ReadMessage(1, 5s), R"({"type":1,"target":"OnTest","arguments":[]})");
    server->hub().Run([&] { server->hub().PushToAccount("Ann", "OnOnlineChange", Json::array({5})); });
    EXPECT_EQ(ann->ReadMessage(1, 5s), R"({"type":1,"target":"OnOnlineChange","arguments":[5]})");
    // The result is the number of connections reached, here both.
    EXPECT_EQ(server->PushAll("OnOnlineChange", Json::array({6})), 2u);
    EXPECT_EQ(ann->ReadMessage(1, 5s), R"({"type":1,"target":"OnOnlineChange","arguments":[6]})");
    // Bo's next event is the 6. Had the push to Ann's account reached him as well, the 5 would
    // have come first.
    EXPECT_EQ(bo->ReadMessage(1, 5s), R"({"type":1,"target":"OnOnlineChange","arguments":[6]})");
    EXPECT_FALSE(server->Push("gone", "OnTest"));
}

TEST_F(GameServerTest, RawFramesGoOutExactlyAsGiven) {
    auto client = Connected();
    ASSERT_TRUE(
        server->SendRawFrames(client->connectionId(), {R"({"type":1,"tar)", R"(get":"A","arguments":[]})" + RS}));
    // Read returns a single frame, so this shows that the server neither joined the two pieces nor
    // added a separator to the first.
    EXPECT_EQ(client->Read(5s), R"({"type":1,"tar)");
    EXPECT_EQ(client->Read(5s), R"(get":"A","arguments":[]})" + RS);
}

TEST_F(GameServerTest, CloseSendsCloseAndEndsTheSocketCleanly) {
    // Runs once without an error and once with one, since the close message has an error field
    // only in the second case.
    for (const std::optional<std::string>& error : {std::optional<std::string>(), std::optional<std::string>("Bye")}) {
        auto client = Connected();
        ASSERT_TRUE(server->WaitForOpenConnections(1));
        ASSERT_TRUE(server->Close(client->connectionId(), error));
        auto close = client->ReadMessage(7, 5s);
        ASSERT_TRUE(close.has_value());
        EXPECT_EQ(*close, error ? R"({"type":7,"error":"Bye"})" : R"({"type":7})");
        EXPECT_FALSE(client->Read(5s).has_value());
        EXPECT_TRUE(client->closed());
        // 1000 is the WebSocket code for a normal closure, so the socket ended with a close frame
        // after the hub's own close message.
        EXPECT_EQ(client->closeCode(), 1000);
    }
}

TEST_F(GameServerTest, DropCutsTheSocketWithoutACloseMessage) {
    auto client = Connected();
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    ASSERT_TRUE(server->Drop(client->connectionId()));
    EXPECT_FALSE(client->ReadMessage(7, 5s).has_value());
    EXPECT_TRUE(client->closed());
    // A close code travels in a close frame. A cut socket sends none, which tells a drop from a
    // close.
    EXPECT_FALSE(client->closeCode().has_value());
}

TEST_F(GameServerTest, AClientThatLeavesIsRemoved) {
    auto client = Connected();
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    client->Close();
    // The server notices the departure in its own time, so the test waits for the list to become
    // empty.
    EXPECT_TRUE(server->hub().WaitUntil([](const std::vector<ConnectionInfo>& all) { return all.empty(); }, 5s));
}

TEST_F(GameServerTest, FaultsRefuseNegotiationTheSocketOrTheHandshake) {
    HubFaults faults;
    faults.negotiateStatus = 503;
    server->SetFaults(faults);
    EXPECT_EQ(Client()->Request("POST", "/GameHub/negotiate?negotiateVersion=1").status, 503);

    // SetFaults is given a whole set, so the struct is emptied between steps; otherwise the 503
    // from the first step would still be set here.
    faults = {};
    faults.negotiateError = "Come back later";
    server->SetFaults(faults);
    EXPECT_EQ(Client()->Request("POST", "/GameHub/negotiate?negotiateVersion=1").body,
              R"({"error":"Come back later"})");

    faults = {};
    faults.socketStatus = 403;
    server->SetFaults(faults);
    auto client = Client();
    // Negotiation must still work under this fault, since the token is needed to get as far as the
    // socket.
    std::string token = client->Negotiate();
    EXPECT_EQ(client->Open("/GameHub?id=" + token), 403);

    faults = {};
    faults.handshakeError = "No handshakes";
    server->SetFaults(faults);
    client = Client();
    token = client->Negotiate();
    // The socket opens normally; only the reply to a valid handshake is replaced by the error.
    ASSERT_EQ(client->Open("/GameHub?id=" + token), 101);
    ASSERT_TRUE(client->Send(Handshake));
    EXPECT_EQ(client->ReadMessage(-1, 5s), R"({"error":"No handshakes"})");
}

TEST_F(GameServerTest, ARedirectIsAnsweredUntilTheNegotiationCarriesItsToken) {
    HubFaults faults;
    // The server redirects to itself, so only the bearer token tells a client that followed the
    // redirect from one that has just arrived.
    faults.redirectUrl = server->hubUrl();
    faults.redirectToken = "tok";
    server->SetFaults(faults);
    auto client = Client();
    EXPECT_EQ(client->Request("POST", "/GameHub/negotiate?negotiateVersion=1").body,
              R"({"url":")" + server->hubUrl() + R"(","accessToken":"tok"})");
    auto answer =
        client->Request("POST", "/GameHub/negotiate?negotiateVersion=1", "", {{"Authorization", "Bearer tok"}});
    EXPECT_TRUE(pj::Parse(answer.body).contains("connectionToken"));
    EXPECT_EQ(server->requests().back().authorization, "Bearer tok");
}

TEST_F(GameServerTest, AStalledServerLeavesEachStepUnanswered) {
    HubFaults faults;
    faults.stall = Stall::Negotiation;
    server->SetFaults(faults);
    // With the client's own limit at 300 ms, the unanswered steps end quickly. A status of 0 means
    // that no answer came.
    RawHubClient quick(server->port(), "127.0.0.1", 300ms);
    EXPECT_EQ(quick.Request("POST", "/GameHub/negotiate?negotiateVersion=1").status, 0);

    // The faults are lifted to get a token, because each later step needs a good negotiation
    // before the stall is set.
    server->ClearFaults();
    std::string token = quick.Negotiate();
    faults.stall = Stall::Socket;
    server->SetFaults(faults);
    EXPECT_EQ(quick.Open("/GameHub?id=" + token), 0);

    server->ClearFaults();
    token = quick.Negotiate();
    faults.stall = Stall::Handshake;
    server->SetFaults(faults);
    // This stall begins only after the upgrade, so the socket still opens and just the handshake
    // reply is missing.
    ASSERT_EQ(quick.Open("/GameHub?id=" + token), 101);
    ASSERT_TRUE(quick.Send(Handshake));
    EXPECT_FALSE(quick.ReadMessage(-1, 300ms).has_value());
}

TEST_F(GameServerTest, TheServerComesBackOnItsPortAfterAStop) {
    auto client = Connected();
    uint16_t port = server->port();
    server->Stop();
    // Stop ends open sockets too, so the old client sees its connection close and a new one is
    // needed after Start.
    EXPECT_FALSE(client->ReadMessage(1, 5s).has_value());
    EXPECT_TRUE(client->closed());
    EXPECT_EQ(Client()->Request("POST", "/GameHub/negotiate?negotiateVersion=1").status, 0);
    server->Start();
    EXPECT_EQ(server->port(), port);
    auto again = Connected();
    EXPECT_TRUE(server->WaitForOpenConnections(1));
}

TEST_F(GameServerTest, EveryGameEndpointIsRoutedAndUnknownPathsAre404) {
    auto client = Client();
    // The older account pages that the game never calls are still stubs; every other game
    // endpoint answers for itself.
    const std::vector<std::string> served = {
        "/Account/OnGameLaunch", "/Account/OnMapPlayed",         "/Account/Login",          "/Account/Register",
        "/Account/ViewAccount",  "/Account/getshortleaderboard", "/Account/GetLeaderboard", "/Account/GetAvatar",
        "/Account/SetAvatar",    "/Account/UpdateInGameTime"};
    for (const auto& path : GameEndpointPaths()) {
        SCOPED_TRACE(path);
        // A path counts as a stub when it begins with /Account/ and is not in the list:
        // /Account/Login is served, and a path outside /Account/ is never legacy.
        bool legacy = path.rfind("/Account/", 0) == 0 && std::find(served.begin(), served.end(), path) == served.end();
        // One nick is not enough for many endpoints, so the status may well be a refusal; the test
        // only tells stubs (501) from real handlers.
        int status = client->Request("GET", path + "?nick=a").status;
        if (legacy)
            EXPECT_EQ(status, 501);
        else
            EXPECT_NE(status, 501);
    }
    EXPECT_EQ(client->Request("GET", "/database/getmessage").status, 200);  // paths ignore case
    EXPECT_EQ(client->Request("GET", "/Nothing/Here").status, 404);
    EXPECT_EQ(server->requests().back().target, "/Nothing/Here");
}

TEST_F(GameServerTest, QueryValuesAreDecoded) {
    server->routes().Add("/Echo", HttpSyncHandler([](const HttpRequest& request) {
                             return HttpResponse::Text(request.Query("trackname").value_or("?") + "|" +
                                                       request.Query("nick").value_or("?"));
                         }));
    // %26 becomes & only after the query has been split, or trackname would end at A. The +
    // becomes a space, and %amp%, which is no valid escape, stays as it is.
    EXPECT_EQ(Client()->Request("GET", "/Echo?trackname=A%26B+C&nick=%amp%").body, "A&B C|%amp%");
}

TEST_F(GameServerTest, TheControlRoutesDriveTheHubFromAnotherProcess) {
    auto client = Connected();
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    auto control = Client();
    std::string id = client->connectionId();
    EXPECT_EQ(control->Request("POST", "/__control/bind", R"({"connectionId":")" + id + R"(","nick":"Ann"})").status,
              200);
    ASSERT_TRUE(client->Send(R"({"type":1,"invocationId":"0","target":"Test_ActFor","arguments":["Ann"]})" + RS));
    // Test_ActFor works for Ann only because the control route has bound this connection to her.
    EXPECT_EQ(client->ReadMessage(3, 5s), R"({"type":3,"invocationId":"0","result":"Ann"})");

    Json connections = pj::Parse(control->Request("GET", "/__control/connections").body);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0]["account"], "Ann");
    Json calls = pj::Parse(control->Request("GET", "/__control/calls").body);
    // Only the client's hub call is listed; the bind above came in over HTTP and is not a call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["target"], "Test_ActFor");
    EXPECT_EQ(calls[0]["account"], "Ann");

    EXPECT_EQ(control
                  ->Request("POST", "/__control/push",
                            R"({"connectionId":")" + id + R"(","target":"OnTest","arguments":[1]})")
                  .status,
              200);
    EXPECT_EQ(client->ReadMessage(1, 5s), R"({"type":1,"target":"OnTest","arguments":[1]})");
    EXPECT_EQ(control->Request("POST", "/__control/push", R"({"connectionId":"nobody","target":"OnTest"})").status,
              404);
    // A missing target or connection is a bad request (400), while a well-formed push to an
    // unknown connection is 404.
    EXPECT_EQ(control->Request("POST", "/__control/push", R"({"arguments":[]})").status, 400);
    EXPECT_EQ(control->Request("POST", "/__control/faults", R"({"stall":"sideways"})").status, 400);

    EXPECT_EQ(control->Request("POST", "/__control/close", R"({"connectionId":")" + id + R"(","error":"x"})").status,
              200);
    EXPECT_EQ(client->ReadMessage(7, 5s), R"({"type":7,"error":"x"})");
    // The control's own requests stay out of the log.
    for (const auto& request : server->requests()) EXPECT_EQ(request.target.find("/__control/"), std::string::npos);
}

TEST(GameServerOptionsTest, ControlRoutesExistOnlyWhenAskedFor) {
    GameServer plain;
    // The routes are settled on construction, so neither server has to be started.
    EXPECT_FALSE(plain.routes().Has("/__control/push"));
    ServerOptions options;
    options.controlRoutes = true;
    GameServer controlled(options);
    EXPECT_TRUE(controlled.routes().Has("/__control/push"));
}

}  // namespace

namespace {

TEST(GameServerOptionsTest, AServerForPlayKeepsNoLogOfWhatClientsSent) {
    ServerOptions options;
    options.callLog = false;
    GameServer server(options);
    AddTestMethods(server.methods());
    server.Start();
    RawHubClient client(server.port());
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(
        client.Send(std::string(R"({"type":1,"invocationId":"0","target":"Test_Echo","arguments":["pass"]})") + RS));
    // Waiting for the answer proves that the call was handled, so the empty logs below cannot
    // merely be early.
    EXPECT_TRUE(client.ReadMessage(3, 5s).has_value());
    EXPECT_TRUE(server.calls().empty());
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
