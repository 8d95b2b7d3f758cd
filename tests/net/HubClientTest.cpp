// Our hub client against the local game server over loopback: negotiation, the socket, the
// handshake, calls, server events, keep-alive, time-outs, closes and restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "platform/signalr/HubConnection.h"
#include "server/GameServer.h"
#include "server/TestMethods.h"

using namespace std::chrono_literals;
using platform::signalr::ConnectionState;
using platform::signalr::HubConnection;
using platform::signalr::HubConnectionOptions;
using platform::signalr::HubError;
using platform::signalr::Json;

namespace {

// The JSON hub protocol ends each message with this byte, not with the end of a socket frame.
// Tests that send raw frames append it themselves, which lets them cut one message across frames
// or pack several into one.
const std::string RS = "\x1e";

// What the closed callback saw, for the test thread to wait on.
class ClosedProbe {
public:
    // The callback keeps a pointer to this probe, so the probe has to outlive the connection.
    // Several connections may be attached to one probe; their closes then share one list and one
    // count.
    void Attach(HubConnection& c) {
        c.OnClosed([this](std::exception_ptr error) {
            std::lock_guard lock(mutex_);
            errors_.push_back(platform::signalr::ErrorMessage(error));
            changed_.notify_all();
        });
    }
    // The message of the n-th close ("" for a close without error), or nullopt after `timeout`.
    std::optional<std::string> Wait(std::size_t n = 1, std::chrono::milliseconds timeout = 10s) {
        // `n` counts from 1 over all closes since the probe was made, not since the last wait. The
        // predicate is tested before sleeping, so a close that came before this call is found at
        // once.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return errors_.size() >= n; })) return std::nullopt;
        return errors_[n - 1];
    }
    // A test reads this before it provokes a close and then waits for the count plus one, so that
    // earlier closes are not mistaken for the new one.
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return errors_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> errors_;
};

// Collects what server-event handlers received, in order.
class Inbox {
public:
    // Handlers may run on another thread than the test, hence the lock around the list and the
    // wake-up for `WaitFor`.
    void Put(std::string item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        changed_.notify_all();
    }
    // True means at least `n` items, false means the time ran out. Surplus items do not show here,
    // so tests compare the whole of `items()` afterwards.
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return items_.size() >= n; });
    }
    // Returns a copy made under the lock, so the caller can compare it while handlers may still be
    // adding.
    std::vector<std::string> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> items_;
};

// Blocks until the start has ended and turns its exception into text, with "" for success.
// Comparing with "" makes a failing test print the reason instead of only reporting a throw.
std::string StartError(HubConnection& c) {
    try {
        c.Start().get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class HubClientTest : public testing_support::EngineTest {
protected:
    // The test methods are registered before the server starts, so they are there for the first
    // connection. The server is built anew for every test, so faults and logs do not carry over.
    void SetUp() override {
        EngineTest::SetUp();
        gameserver::ServerOptions options;
        options.timings.keepAlive = 5s;
        server = std::make_unique<gameserver::GameServer>(options);
        gameserver::AddTestMethods(server->methods());
        server->Start();
    }
    // The test body has returned by now, so clients held in its local variables are already gone.
    // The server goes before the base fixture, in the reverse order of `SetUp`.
    void TearDown() override {
        server.reset();
        EngineTest::TearDown();
    }

    // Gives a client that is not started yet, so a test can register handlers first. Each client
    // made here reports to the same `closed` probe, so a test with two clients sees the closes of
    // both in one count.
    std::unique_ptr<HubConnection> Client(HubConnectionOptions options = {}) {
        auto c = std::make_unique<HubConnection>(server->hubUrl(), options);
        closed.Attach(*c);
        return c;
    }

    // ASSERT macros cannot be used in a function that returns a value, so a time-out is only
    // recorded here and the empty list is handled by returning "". A restarted client has a new
    // connection, so tests ask again after each start.
    std::string OnlyConnectionId() {
        EXPECT_TRUE(server->WaitForOpenConnections(1));
        auto all = server->connections();
        return all.empty() ? std::string() : all.front().id;
    }

    std::unique_ptr<gameserver::GameServer> server;
    ClosedProbe closed;
};

TEST_F(HubClientTest, CallsEndWithTheirResultTheirErrorOrNothing) {
    auto c = Client();
    ASSERT_EQ(StartError(*c), "");
    EXPECT_EQ(c->state(), ConnectionState::Connected);

    EXPECT_EQ(c->Invoke("Test_Add", Json::array({2, 40})).get(), 42);
    EXPECT_EQ(c->Invoke("Test_Echo", Json::array({Json{{"nick", "Ann"}, {"coins", -1}}})).get()["nick"], "Ann");
    // A method without a result still completes its future, with JSON null.
    EXPECT_TRUE(c->Invoke("Test_Nothing", Json::array()).get().is_null());
    try {
        // The server's refusal comes out of the future as a HubError carrying the server's text.
        // Without the failure on the next line, a call that wrongly succeeded would pass
        // unnoticed.
        c->Invoke("Test_Fail", Json::array({"no coins"})).get();
        ADD_FAILURE() << "the call should fail";
    } catch (const HubError& e) {
        EXPECT_NE(std::string(e.what()).find("no coins"), std::string::npos) << e.what();
    }

    // A call nobody waits for still carries an id, and its completion is taken in quietly.
    c->Send("Test_Note", Json::array({"x"}));
    // Nothing is returned to wait on, so the test waits for the server to have received the call
    // before it reads the list of calls.
    ASSERT_TRUE(server->WaitForCall("Test_Note"));
    std::set<std::string> ids;
    for (const auto& call : server->calls()) {
        ASSERT_TRUE(call.invocationId) << call.target;
        ids.insert(*call.invocationId);
    }
    // Four invokes and one send have gone out by now. If two shared an id, the set would be
    // smaller than the list, and a completion could end the wrong call.
    EXPECT_EQ(ids.size(), server->calls().size()) << "ids are unique per connection";
    // This round trip gives the completion of the unawaited call time to arrive before the log is
    // searched for a complaint about it.
    EXPECT_EQ(c->Invoke("Test_Add", Json::array({1, 1})).get(), 2);
    EXPECT_FALSE(log().Contains("unknown call"));
}

// The three bad events are sent before the three good ones on the same connection. Once the last
// good one has arrived the bad ones have been dealt with, so an exact match of the inbox shows
// they never reached a handler.
TEST_F(HubClientTest, ServerEventsReachTheirHandlersDecodedAndBadOnesAreDropped) {
    auto c = Client();
    Inbox inbox;
    c->On<int>("OnOnlineChange", std::function<void(int)>([&](int n) { inbox.Put("online " + std::to_string(n)); }));
    c->On<std::string, float, int>(
        "OnMultiplayerScoreUpdate",
        std::function<void(std::string, float, int)>([&](std::string nick, float score, int combo) {
            // `std::to_string` prints a float with six decimals, so a score of 1.5 is expected
            // below as "1.500000".
            inbox.Put(nick + " " + std::to_string(score) + " " + std::to_string(combo));
        }));
    c->On<>("OnTest", std::function<void()>([&] { inbox.Put("test"); }));
    ASSERT_EQ(StartError(*c), "");
    std::string id = OnlyConnectionId();

    server->Push(id, "OnOnlineChange", Json::array({"seven"}));  // wrong type
    server->Push(id, "OnOnlineChange", Json::array({1, 2}));     // wrong count
    server->Push(id, "NoSuchEvent", Json::array({1}));           // nobody listens
    server->Push(id, "OnOnlineChange", Json::array({7}));
    server->Push(id, "OnMultiplayerScoreUpdate", Json::array({"Ann", 1.5, 3}));
    server->Push(id, "OnTest");
    ASSERT_TRUE(inbox.WaitFor(3));
    EXPECT_EQ(inbox.items(), (std::vector<std::string>{"online 7", "Ann 1.500000 3", "test"}));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "OnOnlineChange"));
    EXPECT_TRUE(log().Contains("NoSuchEvent"));
    // An event that cannot be delivered costs only itself; the connection has to stay up.
    EXPECT_EQ(c->state(), ConnectionState::Connected);
}

TEST_F(HubClientTest, SplitBatchedAndUnknownFramesLeaveTheReceiveLoopRunning) {
    auto c = Client();
    Inbox inbox;
    c->On<int>("OnOnlineChange", std::function<void(int)>([&](int n) { inbox.Put(std::to_string(n)); }));
    ASSERT_EQ(StartError(*c), "");
    std::string id = OnlyConnectionId();

    std::string one = R"({"type":1,"target":"OnOnlineChange","arguments":[1]})" + RS;
    std::string two = R"({"type":1,"target":"OnOnlineChange","arguments":[2]})" + RS;
    std::string three = R"({"type":1,"target":"OnOnlineChange","arguments":[3]})" + RS;
    // The cuts fall inside the key "type", after `{"typ`, and inside the event name, after
    // `OnOnl`. No piece is valid JSON alone, so the client has to gather text until the separator
    // arrives.
    ASSERT_TRUE(server->SendRawFrames(id, {one.substr(0, 5), one.substr(5, 20), one.substr(25)}));
    // One frame with four messages: an event, a type the client does not know, a completion for a
    // call it never made, and another event. The last event arrives only if the two in the middle
    // did not stop the loop.
    ASSERT_TRUE(server->SendRawFrames(
        id, {two + R"({"type":99,"future":true})" + RS + R"({"type":3,"invocationId":"77","result":1})" + RS + three}));
    ASSERT_TRUE(inbox.WaitFor(3));
    EXPECT_EQ(inbox.items(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "unknown call 77"));
    // An unknown message type is skipped without a log line, unlike the unknown call, which gets a
    // warning.
    EXPECT_FALSE(log().Contains("99"));
    EXPECT_EQ(c->Invoke("Test_Add", Json::array({1, 2})).get(), 3);
}

// A text nested `levels` arrays deep.
std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(HubClientTest, AnAnswerThatCannotBeReadEndsItsCallOrTheConnection) {
    // The handler puts its reply off and nothing here ever supplies it, so the call stays pending
    // until the test writes an answer by hand or the connection closes.
    server->methods().Register("Test_Later", [](gameserver::HubCall&) { return gameserver::HubReply::Later(); });
    auto c = Client();
    ASSERT_EQ(StartError(*c), "");
    std::string id = OnlyConnectionId();
    // Returns only when the server has seen the call, so a handwritten answer cannot overtake it.
    // Invocation ids count up from "0" on each connection, which is why the caller can name the id
    // beforehand. `id` is captured by reference, so the helper follows the reconnects further
    // down.
    auto waitingCall = [&](const std::string& invocationId) {
        auto future = c->Invoke("Test_Later", Json::array());
        EXPECT_TRUE(server->WaitForCall([&](const gameserver::ReceivedCall& call) {
            return call.connectionId == id && call.invocationId == invocationId;
        }));
        return future;
    };
    // The two texts for a time-out and for a success match none of the expected messages, so they
    // show up as plain failures. `get()` uses up the future, so each call can be asked only once.
    auto errorOf = [](std::future<Json>& call) -> std::string {
        if (call.wait_for(10s) != std::future_status::ready) return "still waiting";
        try {
            call.get();
        } catch (const HubError& e) {
            return e.what();
        }
        return "no error";
    };

    // An answer to a known call that breaks the protocol ends that call; the connection stays.
    auto both = waitingCall("0");
    auto numericError = waitingCall("1");
    // Both answers have a readable id, so the client can tell which call to fail. The first has a
    // result and an error together, which the protocol forbids; the second has a number where the
    // error text belongs.
    ASSERT_TRUE(server->SendRawFrames(id, {R"({"type":3,"invocationId":"0","result":1,"error":"x"})" + RS,
                                           R"({"type":3,"invocationId":"1","error":5})" + RS}));
    EXPECT_NE(errorOf(both).find("cannot be read: completion carries both"), std::string::npos);
    EXPECT_NE(errorOf(numericError).find("cannot be read: member 'error' is not a string"), std::string::npos);
    EXPECT_EQ(c->Invoke("Test_Add", Json::array({1, 2})).get(), 3);
    EXPECT_EQ(c->state(), ConnectionState::Connected);

    // One that names no call we can find closes the connection with the protocol error, and the
    // calls still waiting fail with it: nothing waits for ever.
    struct Case {
        const char* name;
        std::string answer;
        const char* why;
    };
    // The call that waits in each round has the id "0", and none of these answers can be tied to
    // it: an id of the wrong type, a message nested too deep to be parsed, and text that is no
    // JSON at all.
    const Case cases[] = {
        {"a numeric id", R"({"type":3,"invocationId":4,"result":1})", "member 'invocationId' is not a string"},
        {"200000 levels", R"({"type":3,"invocationId":"4","result":)" + Nested(200'000) + "}", "nested more than"},
        {"not JSON", "{broken", "not valid JSON"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Only the first round finds the client still connected from the part above. Later rounds
        // begin after the bad answer has closed it.
        if (c->state() == ConnectionState::Connected) c->Stop();
        // The old connection has to be gone from the server first, or `OnlyConnectionId` could
        // return the old id instead of the new one.
        ASSERT_TRUE(server->WaitForOpenConnections(0));
        ASSERT_EQ(StartError(*c), "");
        id = OnlyConnectionId();
        auto waiting = waitingCall("0");
        // Taken after the restart and before the bad answer, so the wait below is for the close
        // that this answer causes, not for the one from `Stop`.
        std::size_t closes = closed.count();
        ASSERT_TRUE(server->SendRawFrames(id, {test.answer + RS}));
        auto error = closed.Wait(closes + 1);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("the server sent a message that cannot be read"), std::string::npos) << *error;
        EXPECT_NE(error->find(test.why), std::string::npos) << *error;
        EXPECT_NE(errorOf(waiting).find("closed"), std::string::npos);
        ASSERT_TRUE(server->WaitForOpenConnections(0));
    }
}

TEST_F(HubClientTest, VersionZeroNegotiationAndARedirectWithItsToken) {
    gameserver::HubFaults faults;
    faults.negotiateVersion = 0;
    server->SetFaults(faults);
    auto c = Client();
    ASSERT_EQ(StartError(*c), "");
    EXPECT_EQ(c->Invoke("Test_Add", Json::array({1, 2})).get(), 3);
    c->Stop();

    faults = {};
    faults.redirectUrl = server->hubUrl();
    faults.redirectToken = "tok";
    server->SetFaults(faults);
    // Forgets the first client's requests, so the indexes below count from the redirected client's
    // first negotiation.
    server->ClearLog();
    auto redirected = Client();
    ASSERT_EQ(StartError(*redirected), "");
    auto requests = server->requests();
    // The redirect leads back to the same hub, so one log holds the whole path: a negotiation
    // without a token, a second one with it, then the socket. The token has to go along in the
    // header of both later requests.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].authorization);
    EXPECT_EQ(requests[1].authorization, "Bearer tok");
    EXPECT_EQ(requests[2].method, "GET") << "the socket";
    EXPECT_EQ(requests[2].authorization, "Bearer tok");
    EXPECT_EQ(requests[2].target.find("tok"), std::string::npos) << "the socket carries the connection token";
    EXPECT_EQ(redirected->Invoke("Test_Add", Json::array({2, 2})).get(), 4);
}

TEST_F(HubClientTest, RefusedStartsFailWithTheReasonAndTheNextStartWorks) {
    struct Case {
        const char* name;
        gameserver::HubFaults faults;
        const char* expected;
    };
    // Each case starts from default faults and sets just one, so a refusal can have only that
    // cause.
    std::vector<Case> cases(5);
    cases[0] = {"negotiate status", {}, "503"};
    cases[0].faults.negotiateStatus = 503;
    cases[1] = {"negotiate error", {}, "Come back later"};
    cases[1].faults.negotiateError = "Come back later";
    cases[2] = {"socket 404", {}, "refused with 404"};
    cases[2].faults.socketStatus = 404;
    cases[3] = {"socket 409", {}, "refused with 409"};
    cases[3].faults.socketStatus = 409;
    cases[4] = {"handshake error", {}, "refused the hub handshake: No handshakes"};
    cases[4].faults.handshakeError = "No handshakes";

    // One client goes through all the refusals, so each start also shows that the failure before
    // it left the client able to start again.
    auto c = Client();
    for (const Case& test : cases) {
        server->SetFaults(test.faults);
        std::string error = StartError(*c);
        EXPECT_NE(error.find(test.expected), std::string::npos) << test.name << ": " << error;
        EXPECT_EQ(c->state(), ConnectionState::Disconnected) << test.name;
        // The assertion covers both the call and `get()`, so it holds whether the error is thrown
        // at once or delivered through the future.
        EXPECT_THROW(c->Invoke("Test_Add", Json::array({1, 1})).get(), HubError) << test.name;
    }
    server->ClearFaults();
    ASSERT_EQ(StartError(*c), "");
    EXPECT_EQ(closed.count(), 0u) << "a start that failed was never up, so nothing closed";
}

TEST_F(HubClientTest, TheOlderServerFamilyEndlessAndUnencryptedRedirectsAreRefusedClearly) {
    // The client asks for `/negotiate` below its own address, so a route under another path can
    // play a different server. These clients are built directly because `Client()` always uses the
    // hub's address.
    server->routes().Add(
        "/Old/negotiate", gameserver::HttpSyncHandler([](const gameserver::HttpRequest&) {
            return gameserver::HttpResponse::Text(
                R"({"Url":"/signalr","ConnectionToken":"x","ConnectionId":"y","ProtocolVersion":"1.5"})");
        }));
    HubConnection c(server->baseUrl() + "/Old");
    EXPECT_NE(StartError(c).find("older, incompatible hub protocol"), std::string::npos);

    // Raised in the server's handler and read by the test thread, hence atomic.
    std::atomic<int> asked{0};
    std::string loop = server->baseUrl() + "/Loop";
    server->routes().Add(
        "/Loop/negotiate", gameserver::HttpSyncHandler([&](const gameserver::HttpRequest&) {
            ++asked;
            return gameserver::HttpResponse::Text(R"({"url":")" + loop + R"(","accessToken":"again"})");
        }));
    HubConnection looping(loop);
    EXPECT_NE(StartError(looping).find("redirected more than 100 times"), std::string::npos);
    // The first request plus 100 followed redirects make 101. The redirect in the last answer is
    // refused, so no further request is sent.
    EXPECT_EQ(asked.load(), 101);

    // Plain http elsewhere than this machine would carry the players' passwords in the clear,
    // wherever the address came from. Nothing is sent there.
    HubConnectionOptions quick;
    // Keeps the test short should the client try to connect to one of these hosts after all.
    quick.requestTimeout = 2s;
    for (const char* target : {"http://192.0.2.1:5000/GameHub?token=secret", "ws://game.example.com/GameHub"}) {
        SCOPED_TRACE(target);
        gameserver::HubFaults faults;
        faults.redirectUrl = target;
        server->SetFaults(faults);
        server->ClearLog();
        HubConnection redirected(server->hubUrl(), quick);
        std::string error = StartError(redirected);
        EXPECT_NE(error.find("plain http is allowed only for a loopback host"), std::string::npos) << error;
        // The redirect address may carry a token in its query, and error texts end up in logs, so
        // the message must not repeat it.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        // The one request is the negotiation that returned the redirect.
        EXPECT_EQ(server->requests().size(), 1u);
    }
}

TEST_F(HubClientTest, AHandshakeWithoutAnswerTimesOut) {
    gameserver::HubFaults faults;
    faults.stall = gameserver::Stall::Handshake;
    server->SetFaults(faults);
    HubConnectionOptions options;
    options.handshakeTimeout = 300ms;
    auto c = Client(options);
    EXPECT_NE(StartError(*c).find("did not answer the hub handshake within 300 ms"), std::string::npos);
    EXPECT_EQ(c->state(), ConnectionState::Disconnected);
}

TEST_F(HubClientTest, ASilentServerIsClosedWithATimeOutAndPendingCallsFail) {
    HubConnectionOptions options;
    options.serverTimeout = 400ms;
    auto c = Client(options);
    ASSERT_EQ(StartError(*c), "");
    // Set only after the start, because the handshake needs a server that still answers. From here
    // on the client hears nothing, and its 400 ms run out with the call below pending.
    gameserver::HubFaults faults;
    faults.stall = gameserver::Stall::Hub;
    server->SetFaults(faults);
    auto pending = c->Invoke("Test_Add", Json::array({1, 1}));
    auto error = closed.Wait();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("sent nothing for 400 ms"), std::string::npos) << *error;
    try {
        pending.get();
        ADD_FAILURE() << "a call pending at the close should fail";
    } catch (const HubError& e) {
        EXPECT_NE(std::string(e.what()).find("closed"), std::string::npos);
    }
    EXPECT_EQ(c->state(), ConnectionState::Disconnected);
}

TEST_F(HubClientTest, ServerClosesWithAndWithoutErrorAndACutSocket) {
    auto c = Client();
    ASSERT_EQ(StartError(*c), "");
    ASSERT_TRUE(server->Close(OnlyConnectionId()));
    // A time-out gives nullopt, which is not equal to "", so a missing callback fails here and is
    // not taken for a clean close.
    EXPECT_EQ(closed.Wait(1), "");

    ASSERT_TRUE(server->WaitForOpenConnections(0));
    ASSERT_EQ(StartError(*c), "");
    ASSERT_TRUE(server->Close(OnlyConnectionId(), std::string("Server is going down")));
    // The probe's count runs on over the restarts of this client, so the three closes in this test
    // are numbers 1, 2 and 3.
    auto withError = closed.Wait(2);
    ASSERT_TRUE(withError);
    EXPECT_NE(withError->find("Server is going down"), std::string::npos) << *withError;

    ASSERT_TRUE(server->WaitForOpenConnections(0));
    ASSERT_EQ(StartError(*c), "");
    ASSERT_TRUE(server->Drop(OnlyConnectionId()));
    auto cut = closed.Wait(3);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->empty()) << "a socket cut without a close is an error";
}

TEST_F(HubClientTest, StopWaitsForNothingAndLeavesTheClientReady) {
    auto c = Client();
    ASSERT_EQ(StartError(*c), "");
    server->ClearLog();
    c->Stop();
    EXPECT_EQ(c->state(), ConnectionState::Disconnected);
    EXPECT_EQ(closed.Wait(1), "");
    EXPECT_TRUE(server->WaitForOpenConnections(0));

    // A stop during a start that hangs in negotiation ends that start at once.
    gameserver::HubFaults faults;
    faults.stall = gameserver::Stall::Negotiation;
    server->SetFaults(faults);
    auto starting = c->Start();
    // Gives the start time to reach the stalled negotiation, so the stop meets a request in
    // progress and not a start that has hardly begun.
    std::this_thread::sleep_for(100ms);
    c->Stop();
    EXPECT_EQ(starting.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(starting.get(), HubError);
    // Still the one close from the first stop. A start that was broken off had no connection to
    // lose, so it reports through its future alone.
    EXPECT_EQ(closed.count(), 1u);

    server->ClearFaults();
    ASSERT_EQ(StartError(*c), "");
    EXPECT_EQ(c->Invoke("Test_Add", Json::array({20, 1})).get(), 21);
}

// The stalled negotiation keeps the first start unfinished for as long as the test needs, so the
// second one overlaps it without any timing. The second must be refused without disturbing the
// first, which the Connecting state shows.
TEST_F(HubClientTest, OneStartAtATime) {
    gameserver::HubFaults faults;
    faults.stall = gameserver::Stall::Negotiation;
    server->SetFaults(faults);
    auto c = Client();
    auto first = c->Start();
    std::string second = StartError(*c);
    EXPECT_NE(second.find("not disconnected"), std::string::npos) << second;
    EXPECT_EQ(c->state(), ConnectionState::Connecting);
    // Nothing else in this test would release the stalled start, so `first.get()` relies on this
    // stop to end it.
    c->Stop();
    EXPECT_THROW(first.get(), HubError);
}

TEST_F(HubClientTest, PingsGoOutAfterSendSilenceAndServerInvocationsAreAnswered) {
    HubConnectionOptions options;
    options.keepAliveInterval = 100ms;
    auto c = Client(options);
    c->On<>("OnTest", std::function<void()>([] {}));
    ASSERT_EQ(StartError(*c), "");
    std::string id = OnlyConnectionId();
    // The test sends nothing meanwhile, so the pings come from the keep-alive alone. At one per
    // 100 ms, four need about 400 ms, and the 5 s leave room for a slow machine.
    ASSERT_TRUE(server->hub().WaitUntil(
        [](const std::vector<gameserver::ConnectionInfo>& all) { return !all.empty() && all[0].pingsReceived >= 4; },
        5s));

    ASSERT_TRUE(server->Invoke(id, "OnTest", Json::array(), "srv-1"));
    ASSERT_TRUE(server->Invoke(id, "NoSuchEvent", Json::array(), "srv-2"));
    // Type 3 is a completion, here one that the client sends to the server. The invocation without
    // a handler was sent last, so its answer is the one to wait for.
    ASSERT_TRUE(server->WaitForCall(
        [](const gameserver::ReceivedCall& call) { return call.type == 3 && call.invocationId == "srv-2"; }));
    std::map<std::string, std::optional<std::string>> answers;  // invocation id -> error
    for (const auto& call : server->calls())
        if (call.type == 3 && call.invocationId) answers.emplace(*call.invocationId, call.error);
    // Checked before the lookups below, because `operator[]` would add an empty entry for a
    // missing id, and that would look like an answer without an error.
    ASSERT_TRUE(answers.count("srv-1")) << "the handled invocation was answered";
    ASSERT_TRUE(answers.count("srv-2")) << "the unhandled invocation was answered";
    EXPECT_FALSE(answers["srv-1"]);
    ASSERT_TRUE(answers["srv-2"]);
    EXPECT_NE(answers["srv-2"]->find("NoSuchEvent"), std::string::npos) << *answers["srv-2"];
}

TEST_F(HubClientTest, AStopRightBeforeTheProcessEndsStillClosesCleanly) {
    // As quitting does: stop, then the object goes at once. Several rounds, because a cut close
    // lost only some of the time.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto c = Client();
        ASSERT_EQ(StartError(*c), "");
        // Read while the connection is open, because the server is asked about this very socket
        // after the client object is gone.
        std::string id = OnlyConnectionId();
        c->Stop();
        c.reset();
        // 1000 is the WebSocket code for a normal close. It arrives only if the close was really
        // sent before the client object was destroyed.
        EXPECT_EQ(server->hub().WaitForSocketEnd(id, 5s), 1000) << "1006 is a cut socket";
        ASSERT_TRUE(server->WaitForOpenConnections(0));
    }
}

}  // namespace
