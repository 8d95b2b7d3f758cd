// The game's one hub connection against the local game server: creation through Configure,
// delivery of server events on the main thread to live subscribers only, the log lines,
// reconnection after closes and refusals, quit, and the configuration file.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "net/HubCalls.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/Subscriptions.h"
#include "server/GameServer.h"
#include "server/TestMethods.h"

using namespace std::chrono_literals;
using engine::Dispatcher;
using GameNet::NetCore;
using InGame::Multiplayer::NetConfigurationModel;
using platform::signalr::ConnectionState;
using Json = platform::json::Json;

namespace {

// Runs the static NetCore against a real GameServer inside the test process, with the test body
// standing in for the game's main thread. Configure only queues work, so a test drains the
// dispatcher, through PumpUntil or whole engine frames, until the effect shows in a handler, in
// the log or at the server. Handlers write into locals of the test body, which must therefore
// outlive the last drain that can run them. The connection works on threads of its own, so a test
// waits for a state, a log line or a count before it pushes, closes or compares.
class NetCoreTest : public testing_support::EngineTest {
protected:
    // The address is read from a server that is already running, and NetCore gets its
    // configuration before the test body can call Configure.
    void SetUp() override {
        EngineTest::SetUp();
        server = std::make_unique<gameserver::GameServer>();
        gameserver::AddTestMethods(server->methods());
        server->Start();
        NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        NetCore::SetConfig(config);
        // SetUp and the test body run on the same thread, so this is the id of the thread that
        // drains the dispatcher.
        mainThread = std::this_thread::get_id();
    }
    // Goes down in the reverse order of SetUp: the client side first, while its server still
    // exists, then the server, then the engine.
    void TearDown() override {
        NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // The frame loop of these tests: drains the dispatcher until `done` holds.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            // Draining before the check lets the condition see what the handlers of this very pass
            // have done.
            Dispatcher::Drain();
            if (done()) return true;
            // The pause leaves the connection's threads time to queue more work without spinning
            // the processor.
            std::this_thread::sleep_for(2ms);
        }
        // What comes true during the last pause is not looked at again, so a limit needs some
        // slack beyond the expected time.
        return false;
    }
    // The condition never holds, so this drains for the whole time. Tests use it to show that
    // something does not happen, where there is no event to wait for.
    void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    // Waits for one open connection at the server and takes the last in its list, which after a
    // reconnect has another id than before. A wait that fails is recorded but does not end the
    // test, so an empty list has to be handled: it gives an empty id. Nothing is drained here.
    std::string ConnectionId() {
        EXPECT_TRUE(server->WaitForOpenConnections(1));
        auto all = server->connections();
        return all.empty() ? std::string() : all.back().id;
    }

    // Counts log lines, not occurrences: the comparison adds 0 or 1 for each line, even if the
    // fragment stands in it twice.
    std::size_t Lines(std::string_view fragment) {
        std::size_t n = 0;
        for (const auto& line : log().lines()) n += line.text.find(fragment) != std::string::npos;
        return n;
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::thread::id mainThread;
};

TEST_F(NetCoreTest, TheFirstConfigureCreatesTheConnectionBeforeItsCallbackRuns) {
    int connects = 0;
    bool fullReady = false;
    bool connectionExistedInCallback = false;
    NetCore::Configure([&] {
        // Noted inside the callback because the connection exists later in any case; only here can
        // the test tell that creation came first.
        connectionExistedInCallback = NetCore::conn() != nullptr;
        NetCore::OnConnect.Subscribe([&] { ++connects; });
        NetCore::OnFullReady.Subscribe([&] { fullReady = true; });
    });
    // No drain has run yet, so the work that Configure queued cannot have created anything.
    EXPECT_EQ(NetCore::conn(), nullptr) << "nothing happens before the dispatcher's pass";
    ASSERT_TRUE(PumpUntil([&] { return connects == 1; }));
    EXPECT_TRUE(connectionExistedInCallback);
    EXPECT_TRUE(fullReady);
    EXPECT_EQ(NetCore::State(), ConnectionState::Connected);
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
    // Ten minutes is the limit in force when nobody has called SetServerTimeout.
    EXPECT_EQ(NetCore::conn()->serverTimeout(), std::chrono::minutes(10));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "> Create HubConnection with " + server->hubUrl()));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "[ Connected ]"));
    EXPECT_EQ(NetCore::Url_Hub(), server->baseUrl() + "/GameHub");
    EXPECT_EQ(NetCore::ConnType(), NetCore::ConnectionType::Local);

    // A second scene's Configure makes no second connection.
    NetCore::Configure([] {});
    // Long enough for the second Configure to have its pass and for a second connection to show in
    // the log and at the server.
    PumpFor(100ms);
    EXPECT_EQ(Lines("> Create HubConnection with "), 1u);
    EXPECT_EQ(server->connections().size(), 1u);
}

TEST_F(NetCoreTest, ServerEventsRunOnTheMainThreadOnlyForLiveSubscribers) {
    // Held by pointer so that the test can end the owner's life halfway through while the rest
    // goes on.
    auto screen = std::make_unique<engine::OwnerToken>();
    std::vector<int> online;
    std::vector<std::string> logIns;
    bool offMainThread = false;
    NetCore::Configure([&] {
        auto subs = NetCore::Subs();
        subs->OnOnlineChange.Subscribe(*screen, [&](int n) {
            // Collected with |=, so a single call on another thread keeps the flag set whatever
            // the later calls do.
            offMainThread |= std::this_thread::get_id() != mainThread;
            online.push_back(n);
        });
        // Subscribed without an owner, so it outlives the screen and can tell the test later that
        // events still arrive.
        subs->Accounts_OnLogIn.Subscribe([&](std::shared_ptr<OperationMessage> message) {
            // A message that is null or carries no account gives \"?\" instead of a null
            // dereference.
            logIns.push_back(message && message->Account ? message->Account->Nick : "?");
        });
    });
    ASSERT_TRUE(PumpUntil([] { return NetCore::State() == ConnectionState::Connected; }));
    std::string id = ConnectionId();

    server->Push(id, "OnOnlineChange", Json::array({12}));
    Json message = Json::parse(R"({"type":2,"message":"ok","account":{"nick":"Ann","coins":-1}})");
    server->Push(id, "Accounts_OnLogIn", Json::array({message}));
    ASSERT_TRUE(PumpUntil([&] { return online.size() == 1 && logIns.size() == 1; }));
    EXPECT_EQ(online.front(), 12);
    EXPECT_EQ(logIns.front(), "Ann");
    EXPECT_FALSE(offMainThread);

    // The owner is gone (its screen destroyed): an event that arrives now reaches nobody.
    screen.reset();
    server->Push(id, "OnOnlineChange", Json::array({13}));
    // Sent after the event that nobody should get. Once logIns reaches 2, the 13 sent before it
    // has had its turn, so online still holding one entry is a result and not just an early look.
    server->Push(id, "Accounts_OnLogIn", Json::array({message}));
    ASSERT_TRUE(PumpUntil([&] { return logIns.size() == 2; }));
    EXPECT_EQ(online.size(), 1u);
}

// Filled by the coroutine through a reference, so it has to live until the task is done. The
// thread flag starts true and is combined with &= after each await: one resumption on a wrong
// thread leaves it false for good.
struct CallOutcome {
    int sum = 0;
    std::string nick;
    std::string error;
    bool resumedOnMainThread = true;
};

// Makes a call with a plain result, one with an object and one that fails, each resumed by the
// test's pumping. Only HubError from the last call is caught here; any other exception ends the
// coroutine and comes out of task.result() in the test.
engine::Task<void> CallThree(CallOutcome& out, std::thread::id mainThread) {
    // JSON values are built outside the co_await expressions (GCC 12 refuses them inside).
    Json add = Json::array({2, 3});
    // The key is in capitals on purpose: the test expects Nick to be filled from it, so names are
    // matched without regard to case.
    Json echo = Json::array({Json::parse(R"({"NICK":"Ann","coins":5})")});
    Json fail = Json::array({"not enough coins"});
    out.sum = co_await GameNet::InvokeHub<int>("Test_Add", add);
    out.resumedOnMainThread &= std::this_thread::get_id() == mainThread;
    auto account = co_await GameNet::InvokeHub<std::shared_ptr<NetCore::Subscriptions::AccountData>>("Test_Echo", echo);
    out.nick = account ? account->Nick : "null";
    out.resumedOnMainThread &= std::this_thread::get_id() == mainThread;
    try {
        co_await GameNet::InvokeHub("Test_Fail", fail);
    } catch (const platform::signalr::HubError& e) {
        out.error = e.what();
    }
    // The failed call is checked as well, since an error must come back to the main thread just as
    // a result does.
    out.resumedOnMainThread &= std::this_thread::get_id() == mainThread;
}

TEST_F(NetCoreTest, AwaitedCallsResumeOnTheMainThreadWithResultOrError) {
    // No Configure has run, so there is no connection and the task is finished before any drain.
    // The failure waits inside it until result() is called.
    auto early = GameNet::InvokeHub<int>("Test_Add", Json::array({1, 1}));
    ASSERT_TRUE(early.isDone()) << "without a connection a call fails at once";
    EXPECT_THROW(early.result(), platform::signalr::HubError);

    NetCore::Configure([] {});
    ASSERT_TRUE(PumpUntil([] { return NetCore::State() == ConnectionState::Connected; }));
    CallOutcome out;
    auto task = CallThree(out, mainThread);
    // The coroutine can only go on while this thread drains, so a plain blocking wait on the task
    // would never end.
    ASSERT_TRUE(PumpUntil([&] { return task.isDone(); }));
    // Rethrows whatever escaped the coroutine, so an unexpected error is not mistaken for a wrong
    // sum.
    task.result();
    EXPECT_EQ(out.sum, 5);
    EXPECT_EQ(out.nick, "Ann");
    EXPECT_NE(out.error.find("not enough coins"), std::string::npos) << out.error;
    EXPECT_TRUE(out.resumedOnMainThread);
    // A send has no answer to await, so the test asks the server whether the call arrived.
    GameNet::SendToHub("Test_Note", Json::array({1}));
    ASSERT_TRUE(server->WaitForCall("Test_Note"));
}

TEST_F(NetCoreTest, AnEventWithoutSubscriberIsDroppedAndAnArrivedOneSurvivesAConfigure) {
    std::vector<int> online;
    NetCore::Configure([] {});
    // The state turns Connected on the connection's thread a moment before the end of the start
    // is queued for the main thread; this test counts the queue, so it waits for that end too.
    ASSERT_TRUE(PumpUntil([&] { return log().Contains("[ Connected ]"); }));
    std::string id = ConnectionId();
    // Sleeps up to 5000 times for 1 ms and never drains, so the queue stays just as the
    // connection's thread left it and pendingCount can be compared exactly.
    auto waitWithoutPumping = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
        return done();
    };

    server->Push(id, "OnOnlineChange", Json::array({1}));
    server->Push(id, "Test_Marker");  // nobody handles it: its log line says that 1 has arrived too
    ASSERT_TRUE(waitWithoutPumping([&] { return log().Contains("Test_Marker"); }));
    EXPECT_EQ(Dispatcher::pendingCount(), 0u) << "nothing is queued for an event nobody wants";

    // An event that has arrived keeps its subscribers even when a Configure comes before the pass.
    NetCore::Subs()->OnOnlineChange.Subscribe([&](int n) { online.push_back(n); });
    // The subscriber exists now, so this event is queued, unlike the first one: the count goes
    // from 0 to 1.
    server->Push(id, "OnOnlineChange", Json::array({2}));
    ASSERT_TRUE(waitWithoutPumping([] { return Dispatcher::pendingCount() == 1; }));
    // Queued behind the event, so the drain hands 2 to the old subscriber before the registry is
    // replaced.
    NetCore::Configure([] {});
    Dispatcher::Drain();
    EXPECT_EQ(online, (std::vector<int>{2}));
    server->Push(id, "OnOnlineChange", Json::array({3}));
    // An event without a subscriber leaves nothing to wait for, so the test drains for a fixed
    // time instead.
    PumpFor(100ms);
    EXPECT_EQ(online, (std::vector<int>{2})) << "the new registry has no subscriber";
}

// A menu component that configures the connection at its start, as the game's screens do.
class OnlineScreen : public engine::Component {
public:
    // Both pointers are borrowed from the test and used each time a handler runs, so their targets
    // must outlive the last event the component can get.
    OnlineScreen(std::string who, std::vector<std::string>* got, int* logIns)
        : who_(std::move(who)), got_(got), logIns_(logIns) {}
    // The component passes itself as the owner of its subscriptions. The handlers use this, so
    // they must stop when it is destroyed.
    void Start() override {
        NetCore::Configure([this] {
            NetCore::Subs()->OnOnlineChange.Subscribe(this, [this](int) { got_->push_back(who_); });
            // Does nothing when run; it is there to be counted through subscriberCount.
            NetCore::OnConnect.Subscribe(this, [] {});
            NetCore::OnLogIn.Subscribe(this, [this] { ++*logIns_; });
        });
    }

private:
    std::string who_;
    std::vector<std::string>* got_;
    int* logIns_;
};

TEST_F(NetCoreTest, ConfigureInOneFrameKeepsBothAndALaterOneResetsTheEarlier) {
    std::vector<std::string> got;
    int logIns = 0;
    // Steps whole engine frames instead of only draining, because the components' Start belongs to
    // the frame. It gives up after 5000 frames, 2 ms apart, which is at least 10 seconds.
    auto stepUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    // Two components start in the same frame: both resets happen before either callback runs.
    engine::GameObject* first = engine::GameObject::Create("chat");
    first->AddComponent<OnlineScreen>("first", &got, &logIns);
    engine::GameObject::Create("friends")->AddComponent<OnlineScreen>("second", &got, &logIns);
    Step();
    ASSERT_TRUE(stepUntil([] { return NetCore::State() == ConnectionState::Connected; }));
    std::string id = ConnectionId();
    server->Push(id, "OnOnlineChange", Json::array({1}));
    ASSERT_TRUE(stepUntil([&] { return got.size() == 2; }));
    // Both handlers got the one event, in the order in which they subscribed.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));

    // A third one starts a frame later: the earlier registry subscriptions stop, the account
    // events stay, and a destroyed component's handlers never run again.
    got.clear();
    engine::GameObject::Create("lobby")->AddComponent<OnlineScreen>("late", &got, &logIns);
    Step();
    server->Push(id, "OnOnlineChange", Json::array({2}));
    ASSERT_TRUE(stepUntil([&] { return !got.empty(); }));
    // Waiting stops at the first entry, so a few more frames give a leftover handler of the
    // earlier screens the chance to show itself.
    Step(5);
    EXPECT_EQ(got, (std::vector<std::string>{"late"}));
    // Three screens have subscribed to OnConnect, yet only the late one is left: the later
    // Configure clears this event too.
    EXPECT_EQ(NetCore::OnConnect.subscriberCount(), 1u);
    NetCore::OnLogIn.Invoke();
    // OnLogIn keeps its subscribers across a Configure, so first, second and late each add one: 0
    // + 3 = 3.
    EXPECT_EQ(logIns, 3);
    engine::Destroy(first);
    // Destroy is followed by a frame so that the component is gone before the event is raised
    // again.
    Step();
    NetCore::OnLogIn.Invoke();
    // Two owners are left, so the count goes from 3 to 5 and not to 6.
    EXPECT_EQ(logIns, 5);
}

TEST_F(NetCoreTest, ACloseWithOrWithoutErrorIsLoggedAndRetriedAtOnce) {
    std::atomic<int> disconnects{0};
    std::vector<int> attemptsSeenOnConnect;
    NetCore::Configure([&] {
        NetCore::OnDisconnect.Subscribe([&] { ++disconnects; });
        // The attempt count has to be read in the handler: it is back at 0 once the connection is
        // established, as the end of the test checks.
        NetCore::OnConnect.Subscribe([&] { attemptsSeenOnConnect.push_back(NetCore::ReconnectAttempt()); });
    });
    ASSERT_TRUE(PumpUntil([&] { return attemptsSeenOnConnect.size() == 1; }));

    server->Close(ConnectionId());
    ASSERT_TRUE(PumpUntil([&] { return attemptsSeenOnConnect.size() == 2; }));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Conn closed due to "));
    EXPECT_EQ(disconnects.load(), 1);

    // Makes sure that the new connection is open at the server, so that the last one in the list
    // is the one to close.
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    server->Close(server->connections().back().id, std::string("Maintenance"));
    ASSERT_TRUE(PumpUntil([&] { return attemptsSeenOnConnect.size() == 3; }));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info,
                               "Conn closed due to the server closed the connection with an error: Maintenance"));
    EXPECT_EQ(disconnects.load(), 2);
    // The first connection needed no retry. Each close then counts one attempt, and the last value
    // is 1 and not 2 because the successful reconnect in between set the count back.
    EXPECT_EQ(attemptsSeenOnConnect, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
    // Each retry got through the first time, so no failed start may be logged: a close and a
    // refused start have different lines.
    EXPECT_EQ(Lines("Connection failed: "), 0u);
}

// A banner of the menu: nothing but an owner for subscriptions.
class Banner : public engine::Component {};

TEST_F(NetCoreTest, CloseHandlersRunOnTheMainThreadAndOnlyWhileTheirOwnerLives) {
    std::vector<std::string> ran;
    bool offMainThread = false;
    engine::GameObject* kept = engine::GameObject::Create("banner");
    engine::GameObject* gone = engine::GameObject::Create("old banner");
    NetCore::Configure([&] {
        // Each handler gets a Banner of its own as owner. The name is copied into the handler
        // because the loop's variables are gone long before a close runs it.
        for (auto [object, name] : {std::pair{kept, "kept"}, std::pair{gone, "gone"}})
            NetCore::OnDisconnect.Subscribe(object->AddComponent<Banner>(), [&, name = std::string(name)] {
                offMainThread |= std::this_thread::get_id() != mainThread;
                ran.push_back(name);
            });
    });
    ASSERT_TRUE(PumpUntil([&] { return log().Contains("[ Connected ]"); }));

    server->Close(ConnectionId());
    // The close counts the next attempt right after it has queued the handlers: once the count
    // moves, they wait in the queue, and one owner goes before the main thread gets to them.
    for (int i = 0; i < 5000 && NetCore::ReconnectAttempt() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(NetCore::ReconnectAttempt(), 1);
    // Takes effect at once, without a frame. A drain before this point would run both handlers and
    // the test would prove nothing.
    engine::DestroyImmediate(gone);
    ASSERT_TRUE(PumpUntil([&] { return !ran.empty(); }));
    // The wait ended with the first handler that ran; this leaves time for the other one, which
    // should stay silent.
    PumpFor(50ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(offMainThread);
}

TEST_F(NetCoreTest, ARefusedStartIsRetriedEvery2SecondsUntilTheServerIsBack) {
    // The configured address contains this port, so the test checks later that the restarted
    // server has the same one. Otherwise the retries would go to the wrong place.
    uint16_t port = server->port();
    server->Stop();  // connections are refused now
    std::vector<std::chrono::steady_clock::time_point> reconnects;
    std::vector<int> attempts;
    bool connected = false;
    NetCore::Configure([&] {
        NetCore::OnReconnect.Subscribe([&] {
            reconnects.push_back(std::chrono::steady_clock::now());
            attempts.push_back(NetCore::ReconnectAttempt());
        });
        NetCore::OnConnect.Subscribe([&] { connected = true; });
    });
    ASSERT_TRUE(PumpUntil([&] { return reconnects.size() == 3; }, 15s));
    // The first notice still sees 0, so the count goes up only after the subscribers have been
    // told of the attempt.
    EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2}));
    // Three notices give two gaps. The limit is a little under 2 seconds because the times are
    // taken when the main thread reaches the handler, and a late first notice shortens the gap
    // after it.
    for (std::size_t i = 1; i < reconnects.size(); ++i)
        EXPECT_GE(reconnects[i] - reconnects[i - 1], 1900ms) << "attempt " << i;
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Connection failed: platform::signalr::HubError: "));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "[ Reconnecting ]"));

    server->Start();
    ASSERT_EQ(server->port(), port);
    // Longer than one 2 second pause, so at least one attempt falls into the time after the
    // server's return.
    ASSERT_TRUE(PumpUntil([&] { return connected; }, 5s));
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
}

TEST_F(NetCoreTest, TheGameSurvivesTheServerGoingAwayAndComingBack) {
    int connects = 0;
    std::atomic<int> disconnects{0};
    int reconnects = 0;
    NetCore::Configure([&] {
        NetCore::OnConnect.Subscribe([&] { ++connects; });
        NetCore::OnDisconnect.Subscribe([&] { ++disconnects; });
        NetCore::OnReconnect.Subscribe([&] { ++reconnects; });
    });
    ASSERT_TRUE(PumpUntil([&] { return connects == 1; }));
    uint16_t port = server->port();
    server->Stop();  // sockets cut without a Close message, then nothing listens
    ASSERT_TRUE(PumpUntil([&] { return reconnects >= 1; }));
    // Failed retries are not disconnects: the one lost connection gives one notice, however many
    // attempts follow.
    EXPECT_EQ(disconnects.load(), 1);
    // Not an exact number, since attempts go on for as long as the server is away.
    EXPECT_GE(NetCore::ReconnectAttempt(), 1);
    server->Start();
    ASSERT_EQ(server->port(), port);
    ASSERT_TRUE(PumpUntil([&] { return connects == 2; }, 5s));
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
    std::string id = ConnectionId();
    std::vector<int> online;
    // No Configure has come in between, so this is still the registry from before the loss; the
    // event shows that the new connection feeds it.
    NetCore::Subs()->OnOnlineChange.Subscribe([&](int n) { online.push_back(n); });
    server->Push(id, "OnOnlineChange", Json::array({4}));
    ASSERT_TRUE(PumpUntil([&] { return !online.empty(); }));
}

TEST_F(NetCoreTest, LinesThroughLogWaitForTheInternetButDirectOnesDoNot) {
    // Being unreachable holds back only some log lines here. The attempts go on, as the wait for
    // OnReconnect shows.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    server->Stop();
    int reconnects = 0;
    NetCore::Configure([&] { NetCore::OnReconnect.Subscribe([&] { ++reconnects; }); });
    ASSERT_TRUE(PumpUntil([&] { return reconnects == 1; }));
    EXPECT_TRUE(log().Contains("> Create HubConnection with "));
    EXPECT_TRUE(log().Contains("Connection failed: "));
    // This line goes through the log that waits for the internet, while the two above are written
    // directly.
    EXPECT_FALSE(log().Contains("[ Reconnecting ]"));
}

TEST_F(NetCoreTest, AFailingOnConnectSubscriberIsNotAFailedStart) {
    bool second = false;
    NetCore::Configure([&] {
        // Thrown while the main thread runs the handlers, when the connection already stands. It
        // has to end as an error line and must not reach the code that handles a failed start.
        NetCore::OnConnect.Subscribe([] { throw std::runtime_error("screen broke"); });
        NetCore::OnConnect.Subscribe([&] { second = true; });
    });
    ASSERT_TRUE(PumpUntil([] { return NetCore::State() == ConnectionState::Connected; }));
    // The state turns Connected before the handlers have run, so this gives the exception, and a
    // wrong retry after it, time to appear.
    PumpFor(100ms);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "screen broke"));
    EXPECT_EQ(Lines("Connection failed: "), 0u);
    EXPECT_EQ(Lines("[ Reconnecting ]"), 0u);
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
    EXPECT_EQ(NetCore::State(), ConnectionState::Connected);
}

TEST_F(NetCoreTest, ATimeOutAfterSilenceClosesAndReconnects) {
    // Set before Configure so that the connection is created with the short limit.
    NetCore::SetServerTimeout(300ms);
    int connects = 0;
    NetCore::Configure([&] { NetCore::OnConnect.Subscribe([&] { ++connects; }); });
    ASSERT_TRUE(PumpUntil([&] { return connects == 1; }));
    gameserver::HubFaults faults;
    faults.stall = gameserver::Stall::Hub;
    // Set only after the connection stands, so the silence meets a running connection and not its
    // start.
    server->SetFaults(faults);
    ASSERT_TRUE(PumpUntil([&] { return log().Contains("Conn closed due to the server sent nothing for 300 ms"); }));
    // Ended before the wait for the reconnect; otherwise the next connection would meet the same
    // silence.
    server->ClearFaults();
    ASSERT_TRUE(PumpUntil([&] { return connects == 2; }));
}

TEST_F(NetCoreTest, QuittingStopsTheConnectionAndSchedulesNoAttempt) {
    int connects = 0;
    NetCore::Configure([&] { NetCore::OnConnect.Subscribe([&] { ++connects; }); });
    ASSERT_TRUE(PumpUntil([&] { return connects == 1; }));
    engine::Application::Quit();
    // After Quit an attempt is turned down even when asked for directly.
    EXPECT_FALSE(NetCore::TryReconnect());
    ASSERT_TRUE(PumpUntil([&] { return log().Contains("Conn closed due to "); }));
    EXPECT_TRUE(server->WaitForOpenConnections(0));
    // A close is otherwise retried at once, so 300 ms is ample for an unwanted attempt to show.
    PumpFor(300ms);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(NetCore::ReconnectAttempt(), 0);
    EXPECT_EQ(server->connections().size(), 0u);
}

TEST_F(NetCoreTest, PlainHttpIsRefusedForAnyHostButThisMachine) {
    NetConfigurationModel config;
    config.ServerUrl = "http://game.example.com";
    NetCore::SetConfig(config);
    bool ran = false;
    NetCore::Configure([&] { ran = true; });
    PumpFor(50ms);
    // The callback runs even though the connection was refused, so code inside a Configure
    // callback may find conn() null.
    EXPECT_TRUE(ran);
    EXPECT_EQ(NetCore::conn(), nullptr);
    EXPECT_TRUE(log().Contains(
        engine::LogLevel::Error,
        "Refusing to connect to http://game.example.com: plain http is allowed only for a loopback host"));
    EXPECT_EQ(NetCore::State(), ConnectionState::Disconnected);
}

TEST_F(NetCoreTest, TheRegistryHasTheFortyTwoServerEventsInOrder) {
    std::vector<std::string> names;
    // Only the names are collected; their order is the order in which the registry lists its
    // fields.
    NetCore::Subscriptions::ForEachField([&](const char* name, auto) { names.push_back(name); });
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names.front(), "OnTest");
    // The fixed positions 0, 13, 23 and 41 catch a moved or inserted field that the count alone
    // would miss: one added at the front would push this name to 14.
    EXPECT_EQ(names[13], "Accounts_ChangePassword");
    EXPECT_EQ(names[23], "OnLobbyMapChange");
    EXPECT_EQ(names.back(), "OnMultiplayerPlayerLeft");
}

TEST_F(NetCoreTest, TheNetworkConfigurationFile) {
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(NetConfigurationModel().ServerUrl.rfind("https://", 0), 0u) << "the default address is secure";
    struct Case {
        const char* text;
        NetCore::ConnectionType type;
        const char* url;  // null: the default
        bool errorLogged;
    };
    // A missing file is normal and logs nothing. The type may be a number or a name, and keys
    // match in any case. A value out of range, a wrong type or broken JSON gives the defaults and
    // an error line.
    const Case cases[] = {
        {nullptr, NetCore::ConnectionType::Production, nullptr, false},
        {R"({"ServerType":1})", NetCore::ConnectionType::Local, nullptr, false},
        {R"({"ServerType":"Development","ServerUrl":"http://127.0.0.1:5000"})", NetCore::ConnectionType::Development,
         "http://127.0.0.1:5000", false},
        {R"({"servertype":2,"serverurl":"https://my.server"})", NetCore::ConnectionType::Development,
         "https://my.server", false},
        {R"({"ServerType":9})", NetCore::ConnectionType::Production, nullptr, true},
        {R"({"ServerUrl":5})", NetCore::ConnectionType::Production, nullptr, true},
        {"{broken", NetCore::ConnectionType::Production, nullptr, true},
    };
    std::string path = dataPath() + NetConfigurationModel::kFileName;
    for (const Case& c : cases) {
        // Removes what the case before has written; the case without a text needs the file to be
        // absent.
        std::remove(path.c_str());
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before Read opens it.
        if (c.text) std::ofstream(path) << c.text;
        // Without this an error line from an earlier case would count for this one.
        log().Clear();
        NetConfigurationModel model = NetConfigurationModel::Read(path);
        EXPECT_EQ(model.ServerType, c.type) << (c.text ? c.text : "no file");
        EXPECT_EQ(model.ServerUrl, c.url ? c.url : NetConfigurationModel::DefaultServerUrl()) << (c.text ? c.text : "");
        // Compared with ==, so a case without an error also fails if the line does appear.
        EXPECT_EQ(log().Contains(engine::LogLevel::Error, "Error on reading netconfig\n"), c.errorLogged)
            << (c.text ? c.text : "no file");
    }
}

}  // namespace
