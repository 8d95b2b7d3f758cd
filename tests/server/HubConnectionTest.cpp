// The hub's protocol on one connection, with a recording transport and a hand-driven clock:
// exact about frames, pings and time-outs without waiting on a real one.
#include <gtest/gtest.h>

#include "server/Hub.h"
#include "server/TestMethods.h"
#include "TestSupport.h"

using namespace gameserver;
using namespace std::chrono_literals;

namespace {

// JSON does not allow this control character unescaped inside a string, so splitting at it can
// never cut a message in two.
const std::string RS = "\x1e";

// Takes the place of the socket and only records what the connection asks for: the frames in
// order, and whether it ended by a clean close or an abort. The flags never go back to false by
// themselves; Fresh assigns a new object for that.
class RecordingTransport : public HubTransport {
public:
    void SendFrame(std::string text) override { frames.push_back(std::move(text)); }
    void CloseAfterSending() override { closedCleanly = true; }
    void Abort() override { aborted = true; }

    // Every message sent so far, split at the separators, as JSON.
    std::vector<Json> Messages() const {
        std::vector<Json> out;
        for (const auto& frame : frames) {
            std::size_t start = 0;
            // One frame may hold several messages. Text after the last separator is left out, so a
            // frame with {} and its separator followed by an unfinished message counts as one.
            for (auto end = frame.find('\x1e'); end != std::string::npos; end = frame.find('\x1e', start)) {
                out.push_back(platform::json::Parse(frame.substr(start, end - start)));
                start = end + 1;
            }
        }
        return out;
    }
    std::vector<std::string> frames;
    bool closedCleanly = false;
    bool aborted = false;
};

// Runs one HubConnection without a network or waiting. Tests pass text and a time to Receive, move
// time on with Tick, and then look at what the transport recorded. Fresh builds the hub and an
// unattached connection, then attaches the transport; Handshake takes it to the state where calls
// are accepted. Tests that close the connection must call Fresh before they can go on.
class HubConnectionTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Fresh();
    }

    // A new hub with one connection that has not done its handshake.
    void Fresh() {
        // Let go before its hub is replaced and its transport is overwritten.
        connection.reset();
        transport = RecordingTransport();
        // The methods outlive each hub made here, so one that a test registered would otherwise
        // still be there for the next.
        methods.Remove("Test_Bind");
        // Written out because the tests that call Tick count on exactly these limits: 15 s to a
        // ping, 30 s to a time-out and 15 s for the handshake.
        timings.keepAlive = 15s;
        timings.clientTimeout = 30s;
        timings.handshakeTimeout = 15s;
        hub = std::make_unique<Hub>(methods, timings);
        // The hub already exists at this point and still finds these methods, which is also why
        // tests can register more of their own later.
        AddTestMethods(methods);
        auto admission = hub->AdmitSocket("");
        connection = admission.connection;
        // The connection gets the address of the member, so the transport must stay in place;
        // Fresh assigns into it and does not make another.
        connection->Attach(&transport);
    }

    void Handshake() {
        connection->Receive(R"({"protocol":"json","version":1})" + RS, t0);
        // A failed ASSERT leaves only this helper, and the calling test would go on.
        ASSERT_TRUE(connection->handshakeDone());
        // Drops the {} reply, so that the frame counts in the tests start at zero.
        transport.frames.clear();
    }

    HubTimings timings;
    HubMethods methods;
    std::unique_ptr<Hub> hub;
    std::shared_ptr<HubConnection> connection;
    RecordingTransport transport;
    // Taken when the fixture is built, so it is never later than the moment the connection was
    // made.
    Clock::time_point t0 = Clock::now();
};

TEST_F(HubConnectionTest, HandshakeIsAnsweredWithAnEmptyObjectAndMayShareItsFrame) {
    // The call sits behind the handshake in the same frame. What follows the first separator must
    // not be lost, and the call is handled at once with its own reply frame.
    connection->Receive(R"({"protocol":"json","version":1})" + RS +
                            R"({"type":1,"invocationId":"0","target":"Test_Add","arguments":[1,2]})" + RS,
                        t0);
    ASSERT_EQ(transport.frames.size(), 2u);
    EXPECT_EQ(transport.frames[0], "{}" + RS);
    EXPECT_EQ(transport.frames[1], R"({"type":3,"invocationId":"0","result":3})" + RS);
}

TEST_F(HubConnectionTest, HandshakeSplitOverFramesWaitsForItsEnd) {
    // Without a separator the handshake is neither complete nor wrong, so there is no reply yet.
    connection->Receive(R"({"protocol":"js)", t0);
    EXPECT_TRUE(transport.frames.empty());
    connection->Receive(R"(on","version":1})" + RS, t0);
    ASSERT_EQ(transport.frames.size(), 1u);
    EXPECT_EQ(transport.frames[0], "{}" + RS);
}

TEST_F(HubConnectionTest, BadHandshakesAreAnsweredWithAnErrorAndClosed) {
    struct Case {
        std::string handshake;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"protocol":"messagepack","version":1})", "The protocol 'messagepack' is not supported."},
             {R"({"protocol":"json","version":2})", "version 2"},
             {R"(not json)", "could not be read"},
         }) {
        SCOPED_TRACE(c.handshake);
        // The case before this one ended with a closed connection, so each needs a new one.
        Fresh();
        connection->Receive(c.handshake + RS, t0);
        auto messages = transport.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // The default of an empty string makes a reply without an error field fail the search and
        // not throw.
        EXPECT_NE(messages[0].value("error", "").find(c.error), std::string::npos) << messages[0].dump();
        // Closed after sending, not aborted, so that the client still receives the reason.
        EXPECT_TRUE(transport.closedCleanly);
        EXPECT_TRUE(connection->closed());
    }
}

TEST_F(HubConnectionTest, InvocationsAreAnsweredWithResultErrorOrNothing) {
    Handshake();
    // Five calls in one frame. Calls that fail are answered like the others and do not stop the
    // ones behind them or close the connection.
    connection->Receive(R"({"type":1,"invocationId":"1","target":"Test_Echo","arguments":[{"nick":"Ann"}]})" + RS +
                            R"({"type":1,"invocationId":"2","target":"Test_Fail","arguments":["Nope"]})" + RS +
                            R"({"type":1,"invocationId":"3","target":"Test_Nothing","arguments":[]})" + RS +
                            R"({"type":1,"invocationId":"4","target":"Missing","arguments":[]})" + RS +
                            R"({"type":1,"invocationId":"5","target":"Test_Add","arguments":["x"]})" + RS,
                        t0);
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].dump(), R"({"type":3,"invocationId":"1","result":{"nick":"Ann"}})");
    EXPECT_EQ(m[1].dump(), R"({"type":3,"invocationId":"2","error":"Nope"})");
    // A method that returns nothing still completes its call, with neither a result nor an error.
    EXPECT_EQ(m[2].dump(), R"({"type":3,"invocationId":"3"})");
    EXPECT_EQ(m[3].dump(), R"({"type":3,"invocationId":"4","error":"Unknown hub method 'Missing'."})");
    EXPECT_NE(m[4].value("error", "").find("Test_Add"), std::string::npos);
}

TEST_F(HubConnectionTest, AnInvocationWithoutIdIsLoggedButNotAnswered) {
    Handshake();
    connection->Receive(R"({"type":1,"target":"Test_Note","arguments":["hello"]})" + RS, t0);
    // Without an id the client expects no reply, so the log is the only place where the call
    // shows.
    EXPECT_TRUE(transport.frames.empty());
    auto calls = hub->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, "Test_Note");
    EXPECT_FALSE(calls[0].invocationId.has_value());
    EXPECT_EQ(calls[0].arguments[0], "hello");
}

TEST_F(HubConnectionTest, AMessageSplitOverThreeFramesIsAnsweredOnceWhole) {
    Handshake();
    std::string message = R"({"type":1,"invocationId":"7","target":"Test_Add","arguments":[20,22]})" + RS;
    connection->Receive(message.substr(0, 10), t0);
    // The pieces are 10 characters, 30 characters and the rest; the second cut falls inside the
    // method name, after the T of Test_Add. Nothing may be answered until the separator arrives in
    // the third.
    connection->Receive(message.substr(10, 30), t0);
    EXPECT_TRUE(transport.frames.empty());
    connection->Receive(message.substr(40), t0);
    ASSERT_EQ(transport.Messages().size(), 1u);
    EXPECT_EQ(transport.Messages()[0]["result"], 42);
}

TEST_F(HubConnectionTest, UnknownTypesAndCancelsAreIgnoredAndPingsCounted) {
    Handshake();
    // Type 99 is unknown, type 5 cancels a call that is not running, and type 6 is a ping. None of
    // them gets a reply, and none closes the connection.
    connection->Receive(R"({"type":99,"whatever":true})" + RS + R"({"type":5,"invocationId":"1"})" + RS +
                            R"({"type":6})" + RS + R"({"type":6})" + RS,
                        t0);
    EXPECT_TRUE(transport.frames.empty());
    EXPECT_FALSE(connection->closed());
    EXPECT_EQ(connection->pingsReceived(), 2u);
}

TEST_F(HubConnectionTest, StreamingIsRefusedWithAnError) {
    Handshake();
    // Type 4 asks for a stream, even though Test_Echo exists as an ordinary method; the refusal is
    // a single message.
    connection->Receive(R"({"type":4,"invocationId":"1","target":"Test_Echo","arguments":[1]})" + RS, t0);
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].contains("error"));
}

// `levels` arrays inside each other around `inner`.
std::string Nested(int levels, const std::string& inner = "1") {
    // Nested(2) gives [[1]].
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The short cases are cut-off JSON, an array where an object belongs, a missing type, a call
// without arguments and a type given as a string. The deep ones must be refused as well: code that
// calls itself once per level could run out of stack on them. Unlike a failed call, each of these
// ends the connection.
TEST_F(HubConnectionTest, UnreadableMessagesCloseTheConnectionWithAnError) {
    // The last two are nested 200000 levels deep: a completion, and a call whose arguments the
    // call log would copy.
    for (const std::string& bad :
         {std::string("{\"type\":1,"), std::string("[1,2]"), std::string(R"({"target":"x"})"),
          std::string(R"({"type":1,"target":"X"})"), std::string(R"({"type":"1"})"),
          R"({"type":3,"invocationId":"s1","result":)" + Nested(200'000) + "}",
          R"({"type":1,"invocationId":"1","target":"Test_Echo","arguments":)" + Nested(200'000) + "}"}) {
        // The nested cases are over 400000 characters long, so only the start goes into the trace.
        SCOPED_TRACE(bad.substr(0, 60));
        Fresh();
        Handshake();
        connection->Receive(bad + RS, t0);
        auto m = transport.Messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0]["type"], 7);
        EXPECT_TRUE(m[0].contains("error"));
        EXPECT_TRUE(transport.closedCleanly);
        EXPECT_TRUE(connection->closed());
        EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "cannot read"));
    }
}

TEST_F(HubConnectionTest, ValuesUpToTheNestingLimitAreServedAndDeeperOnesNamed) {
    Handshake();
    // The message object and the arguments array are two levels of the 128.
    std::string deepest = Nested(126);
    connection->Receive(R"({"type":1,"invocationId":"1","target":"Test_Echo","arguments":[)" + deepest + "]}" + RS, t0);
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(platform::json::Dump(m[0]["result"]), deepest);

    // 127 levels plus the message object and the arguments array make 129, one above the limit.
    connection->Receive(R"({"type":1,"invocationId":"2","target":"Test_Echo","arguments":[)" + Nested(127) + "]}" + RS,
                        t0);
    m = transport.Messages();
    ASSERT_EQ(m.size(), 2u);
    // The first reply is still recorded, so the close message is the second entry.
    EXPECT_EQ(m[1]["type"], 7);
    EXPECT_NE(m[1].value("error", "").find("nested more than 128 levels"), std::string::npos) << m[1].dump();
    EXPECT_TRUE(connection->closed());
}

TEST_F(HubConnectionTest, ALongMessageInSmallFramesIsSearchedOnce) {
    Handshake();
    std::string text(1 << 20, 'x');
    std::string message = R"({"type":1,"invocationId":"9","target":"Test_Echo","arguments":[")" + text + "\"]}" + RS;
    // The handshake has been counted already, so only the growth from here on is compared.
    std::size_t before = connection->bytesSearched();
    // The message is 1048644 bytes long, so it arrives in 1025 frames, and only the last holds the
    // separator.
    for (std::size_t at = 0; at < message.size(); at += 1024) connection->Receive(message.substr(at, 1024), t0);
    // Searching the kept tail again with every frame would look through about 512 MiB here.
    EXPECT_EQ(connection->bytesSearched() - before, message.size());
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]["result"], text);
}

TEST_F(HubConnectionTest, PingsGoOutAfterTheKeepAliveOfSilenceOnly) {
    Handshake();
    // Sending takes no time argument, so the silence is counted from the real clock and not from
    // t0. At 14 s the keep-alive of 15 s has not passed.
    connection->Tick(Clock::now() + 14s);
    EXPECT_TRUE(transport.frames.empty());
    // The clock is read after the handshake reply went out, so at least the full 15 s have passed
    // by this tick.
    connection->Tick(Clock::now() + 15s);
    ASSERT_EQ(transport.frames.size(), 1u);
    EXPECT_EQ(transport.frames[0], R"({"type":6})" + RS);
}

TEST_F(HubConnectionTest, AClientSilentForTheTimeOutIsClosedWithAnError) {
    Handshake();
    auto later = t0 + 29s;
    connection->Receive(R"({"type":6})" + RS, later);  // any message resets the time-out
    // This is t0 + 58 s, long past the first limit of t0 + 30 s; the connection stays open only
    // because the ping at 29 s started the count again.
    connection->Tick(later + 29s);
    EXPECT_FALSE(connection->closed());
    connection->Tick(later + 30s);
    EXPECT_TRUE(connection->closed());
    auto m = transport.Messages();
    ASSERT_FALSE(m.empty());
    // Only the last message is checked, because the earlier tick was also beyond the keep-alive
    // and may have sent a ping.
    EXPECT_EQ(m.back()["type"], 7);
    EXPECT_NE(m.back().value("error", "").find("sent nothing"), std::string::npos);
    EXPECT_TRUE(transport.closedCleanly);
}

TEST_F(HubConnectionTest, ASocketWithoutHandshakeIsCutAfterItsTimeOut) {
    // The connection was made at t0 or later, so at most 14 of its 15 s have passed.
    connection->Tick(t0 + 14s);
    EXPECT_FALSE(transport.aborted);
    connection->Tick(Clock::now() + 15s);
    // Before the handshake the client cannot expect hub messages, so the socket is aborted without
    // a close message.
    EXPECT_TRUE(transport.aborted);
    EXPECT_TRUE(transport.frames.empty());
}

TEST_F(HubConnectionTest, ServerCloseCarriesTheErrorOnlyWhenThereIsOne) {
    Handshake();
    connection->Close(std::nullopt);
    EXPECT_EQ(transport.frames.back(), R"({"type":7})" + RS);
    Fresh();
    Handshake();
    // The second argument adds allowReconnect to the message; the first close above left it out.
    connection->Close(std::string("Going down"), true);
    EXPECT_EQ(transport.frames.back(), R"({"type":7,"error":"Going down","allowReconnect":true})" + RS);
    EXPECT_TRUE(transport.closedCleanly);
    // A closed connection leaves the hub's list at once, without waiting for the transport to
    // report the end.
    EXPECT_TRUE(hub->Connections().empty());
}

TEST_F(HubConnectionTest, AClientCloseMessageEndsTheConnection) {
    Handshake();
    connection->Receive(R"({"type":7})" + RS, t0);
    EXPECT_TRUE(connection->closed());
    EXPECT_TRUE(transport.closedCleanly);
    EXPECT_TRUE(hub->Connections().empty());
}

TEST_F(HubConnectionTest, ServerInvocationsAndTheirCompletions) {
    Handshake();
    connection->SendInvocation("OnOnlineChange", Json::array({3}));
    // The id asks the client for a completion. The first invocation has none and expects no
    // answer.
    connection->SendInvocation("Ask", Json::array(), std::string("s1"));
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].dump(), R"({"type":1,"target":"OnOnlineChange","arguments":[3]})");
    EXPECT_EQ(m[1].dump(), R"({"type":1,"invocationId":"s1","target":"Ask","arguments":[]})");
    connection->Receive(R"({"type":3,"invocationId":"s1","result":"yes"})" + RS, t0);
    auto calls = hub->calls();
    ASSERT_EQ(calls.size(), 1u);
    // A completion from the client goes into the same log as calls, with type 3, and its id ties
    // it to the invocation sent above.
    EXPECT_EQ(calls[0].type, 3);
    EXPECT_EQ(calls[0].invocationId, "s1");
    EXPECT_EQ(calls[0].result, "yes");
}

TEST_F(HubConnectionTest, AStalledHubSendsNothing) {
    Handshake();
    HubFaults faults;
    faults.stall = Stall::Hub;
    hub->SetFaults(faults);
    connection->Receive(R"({"type":1,"invocationId":"1","target":"Test_Add","arguments":[1,1]})" + RS, t0);
    // 20 s is past the keep-alive, so without the stall a ping would go out here, besides the
    // result of the call.
    connection->Tick(Clock::now() + 20s);
    EXPECT_TRUE(transport.frames.empty());
    // The stall only holds back what is sent; the call is still read and logged. Receive has
    // already returned, so a wait of 0 ms is enough.
    EXPECT_TRUE(hub->WaitForCall([](const ReceivedCall& c) { return c.target == "Test_Add"; }, 0ms));
}

TEST_F(HubConnectionTest, AForcedHandshakeErrorRefusesAGoodHandshake) {
    HubFaults faults;
    faults.handshakeError = "Not today";
    hub->SetFaults(faults);
    // A handshake that would otherwise succeed, so the error can only come from the fault.
    connection->Receive(R"({"protocol":"json","version":1})" + RS, t0);
    ASSERT_EQ(transport.Messages().size(), 1u);
    EXPECT_EQ(transport.Messages()[0].dump(), R"({"error":"Not today"})");
    EXPECT_TRUE(connection->closed());
}

TEST_F(HubConnectionTest, CallsForAnotherNickAreRefusedUntilTheConnectionIsThatAccount) {
    Handshake();
    methods.Register("Test_Bind", [](HubCall& call) {
        call.BindAccount(call.StringArg(0));
        return HubReply::Nothing();
    });
    // The connection has no account yet, so acting for any nick is refused.
    connection->Receive(R"({"type":1,"invocationId":"1","target":"Test_ActFor","arguments":["Ann"]})" + RS, t0);
    connection->Receive(R"({"type":1,"invocationId":"2","target":"Test_Bind","arguments":["Bo"]})" + RS, t0);
    // Being bound is not enough: the account is Bo, so a call for Ann is still refused with the
    // same error.
    connection->Receive(R"({"type":1,"invocationId":"3","target":"Test_ActFor","arguments":["Ann"]})" + RS, t0);
    connection->Receive(R"({"type":1,"invocationId":"4","target":"Test_ActFor","arguments":["Bo"]})" + RS, t0);
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].value("error", ""), HubMethods::NotYourAccountError("Ann"));
    EXPECT_EQ(m[2].value("error", ""), HubMethods::NotYourAccountError("Ann"));
    EXPECT_EQ(m[3]["result"], "Bo");
    // The log entry names the account the connection had been bound to, not one taken from the
    // arguments.
    EXPECT_EQ(hub->calls().back().account, "Bo");
    EXPECT_EQ(hub->ConnectionsOf("Bo"), std::vector<std::string>{connection->id()});
}

TEST_F(HubConnectionTest, ADeferredReplyAnswersLaterAndOnlyOnce) {
    Handshake();
    DeferredReply later;
    methods.Register("Test_Later", [&later](HubCall& call) {
        // The reply object is kept outside the handler, so it can be answered after the handler
        // has returned. HubReply::Later tells the hub to send nothing for now.
        later = call.Defer();
        return HubReply::Later();
    });
    connection->Receive(R"({"type":1,"invocationId":"9","target":"Test_Later","arguments":[]})" + RS, t0);
    EXPECT_TRUE(transport.frames.empty());
    later.Answer(HubReply::Value(Json(true)));
    // The second answer is dropped: the client would otherwise get two completions for id 9.
    later.Answer(HubReply::Value(Json(false)));
    ASSERT_EQ(transport.Messages().size(), 1u);
    EXPECT_EQ(transport.Messages()[0].dump(), R"({"type":3,"invocationId":"9","result":true})");
}

TEST_F(HubConnectionTest, AHandlerThatThrowsIsAnsweredWithAGenericErrorAndLogged) {
    Handshake();
    methods.Register("Test_Throw", [](HubCall&) -> HubReply { throw std::runtime_error("secret detail"); });
    connection->Receive(R"({"type":1,"invocationId":"1","target":"Test_Throw","arguments":[]})" + RS, t0);
    auto m = transport.Messages();
    ASSERT_EQ(m.size(), 1u);
    // The text of the exception may hold internals, so the client gets a general error and the
    // detail goes only to the log.
    EXPECT_EQ(m[0]["error"].get<std::string>().find("secret"), std::string::npos);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "secret detail"));
}

}  // namespace
