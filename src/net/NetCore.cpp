#include "net/NetCore.h"

#include <atomic>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/DatabaseManager.h"
#include "net/NetConfigurationModel.h"
#include "net/Payload.h"
#include "net/Subscriptions.h"
#include "platform/signalr/HubUrl.h"

namespace GameNet {

using platform::signalr::ConnectionState;
using platform::signalr::HubConnection;

engine::Event<> NetCore::OnConnect;
engine::Event<> NetCore::OnDisconnect;
engine::Event<> NetCore::OnReconnect;
engine::Event<> NetCore::OnFullReady;
engine::Event<> NetCore::OnLogIn;
engine::Event<> NetCore::OnLogOut;

namespace {

constexpr std::chrono::milliseconds kRetryDelay{2000};
constexpr std::chrono::minutes kDefaultServerTimeout{10};

struct CoreState {
    // Made once on the main thread and never replaced, so other threads may read the pointer.
    std::unique_ptr<HubConnection> conn;
    std::atomic<HubConnection*> connPtr{nullptr};
    // The registry is swapped whole; the receive thread reads whichever one is current.
    std::atomic<std::shared_ptr<NetCore::Subscriptions>> subs{std::make_shared<NetCore::Subscriptions>()};
    std::mutex configMutex;
    InGame::Multiplayer::NetConfigurationModel config;
    std::atomic<bool> tryReconnect{true};
    std::atomic<int> reconnectAttempt{0};
    std::atomic<bool> quitListenerAdded{false};
    std::atomic<int64_t> serverTimeoutMs{std::chrono::milliseconds(kDefaultServerTimeout).count()};
};

CoreState& S() {
    static CoreState state;
    return state;
}

void ListenForQuit() {
    if (S().quitListenerAdded.exchange(true)) return;
    engine::Application::AddQuitListener([] {
        S().tryReconnect = false;
        if (HubConnection* c = S().connPtr.load()) c->Stop();
    });
}

// Subscriber failures are the subscriber's own: they are logged and never stop the connection's
// own steps (scheduling the next attempt above all).
void RaiseGuarded(const engine::Event<>& event, const char* name) {
    try {
        event.Invoke();
    } catch (const std::exception& e) {
        engine::Log::Error("net", std::string("A subscriber of ") + name + " failed: " + e.what());
    } catch (...) {
        engine::Log::Error("net", std::string("A subscriber of ") + name + " failed");
    }
}

bool ServerUrlAllowed(const std::string& url, std::string* why) {
    try {
        if (platform::signalr::IsAllowedHubUrl(platform::signalr::ParseHubUrl(url))) return true;
        *why = platform::signalr::kPlainHttpRefused;
    } catch (const std::exception& e) {
        *why = e.what();
    }
    return false;
}

template <typename... Args>
void Register(HubConnection& connection, const char* name, NetEvent<Args...> NetCore::Subscriptions::*field) {
    const bool needsAccount = NetCore::Subscriptions::NeedsAccount(name);
    connection.On<Args...>(
        name, std::function<void(Args...)>([field, name, needsAccount](Args... args) {
            // The registry of this moment, not of registration time; the
            // subscribers are taken now, so a later Configure cannot cancel an
            // event that has already arrived.
            std::shared_ptr<NetCore::Subscriptions> subs = NetCore::Subs();
            auto subscribers = ((*subs).*field).TakeSnapshot();
            if (subscribers.empty()) return;
            engine::Dispatcher::Enqueue([subscribers = std::move(subscribers), name, needsAccount, args...] {
                if (needsAccount && !Payload::Account) {
                    engine::Log::Info("net", std::string("Dropped ") + name + ": nobody is logged in");
                    return;
                }
                subscribers.Invoke(args...);
            });
        }));
}

void AfterStart(std::exception_ptr error) {
    HubConnection* c = S().connPtr.load();
    if (!error && c && c->state() == ConnectionState::Connected) {
        NetCore::Log("[ Connected ]");
        RaiseGuarded(NetCore::OnConnect, "OnConnect");
        S().reconnectAttempt = 0;
        return;
    }
    if (error) engine::Log::Info("net", "Connection failed: " + platform::signalr::DescribeError(error));
    NetCore::Log("[ Reconnecting ]");
    if (engine::Application::isQuitting()) return;
    RaiseGuarded(NetCore::OnReconnect, "OnReconnect");
    NetCore::Reconnect(false);
}

}  // namespace

void NetCore::Configure(std::function<void()> config) {
    ListenForQuit();
    S().subs.store(std::make_shared<Subscriptions>());
    OnFullReady.Clear();
    OnConnect.Clear();
    OnDisconnect.Clear();
    OnReconnect.Clear();
    OnSceneLoad();
    engine::Dispatcher::Enqueue([config = std::move(config)] {
        if (config) config();
        OnFullReady.Invoke();
    });
}

void NetCore::OnSceneLoad() {
    engine::Dispatcher::Enqueue([] {
        if (!S().connPtr.load()) CreateConnection();
    });
}

void NetCore::CreateConnection() {
    BuildConnection();
    if (!S().connPtr.load()) return;
    SubcribeOnServerCalls();
    Connect();
}

void NetCore::BuildConnection() {
    if (S().connPtr.load()) return;
    std::string hub = Url_Hub();
    engine::Log::Info("net", "> Create HubConnection with " + hub);
    std::string why;
    if (!ServerUrlAllowed(Url_Server(), &why)) {
        engine::Log::Error("net", "Refusing to connect to " + Url_Server() + ": " + why);
        return;
    }
    platform::signalr::HubConnectionOptions options;
    options.serverTimeout = ServerTimeout();
    auto connection = std::make_unique<HubConnection>(hub, options);
    connection->OnClosed([](std::exception_ptr error) {
        engine::Log::Info("net", "Conn closed due to " + platform::signalr::ErrorMessage(error));
        // The subscribers are screens: on the main thread, where screens are destroyed, a handler
        // is checked against its owner and run without a destruction in between. Queued before
        // the new attempt, so it still comes first.
        engine::Dispatcher::Enqueue([] { RaiseGuarded(OnDisconnect, "OnDisconnect"); });
        Reconnect(true);
    });
    S().connPtr.store(connection.get());
    S().conn = std::move(connection);
}

void NetCore::SubcribeOnServerCalls() {
    S().subs.store(std::make_shared<Subscriptions>());
    HubConnection* c = S().connPtr.load();
    if (!c) return;
    Subscriptions::ForEachField([c](const char* name, auto field) { Register(*c, name, field); });
}

void NetCore::Connect() {
    HubConnection* c = S().connPtr.load();
    if (!c || !S().tryReconnect) return;  // nothing starts once the game is quitting
    // A start under way or a live connection needs no second start; starting it anyway would
    // fail and keep failing every 2 s while the connection is fine.
    if (c->state() != ConnectionState::Disconnected) return;
    c->Start([](std::exception_ptr error) { engine::Dispatcher::Enqueue([error] { AfterStart(error); }); });
}

void NetCore::Reconnect(bool force) {
    if (!S().tryReconnect) return;
    auto next = [] {
        if (!S().tryReconnect) return;
        ++S().reconnectAttempt;
        engine::Dispatcher::Enqueue([] { Connect(); });
    };
    if (force) {
        next();
        return;
    }
    // The wait must not hold up the main thread: the connection's own thread keeps the time.
    if (HubConnection* c = S().connPtr.load()) c->RunAfter(kRetryDelay, next);
}

void NetCore::Log(const std::string& msg) {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) return;
    engine::Log::Info("net", msg);
}

std::string NetCore::Url_Server() {
    std::lock_guard lock(S().configMutex);
    return S().config.ServerUrl;
}

std::string NetCore::Url_Hub() { return Url_Server() + "/GameHub"; }

ConnectionState NetCore::State() {
    HubConnection* c = S().connPtr.load();
    return c ? c->state() : ConnectionState::Disconnected;
}

NetCore::ConnectionType NetCore::ConnType() {
    std::lock_guard lock(S().configMutex);
    return S().config.ServerType;
}

InGame::Multiplayer::NetConfigurationModel NetCore::Config() {
    std::lock_guard lock(S().configMutex);
    return S().config;
}

void NetCore::SetConfig(const InGame::Multiplayer::NetConfigurationModel& config) {
    std::lock_guard lock(S().configMutex);
    S().config = config;
}

std::shared_ptr<NetCore::Subscriptions> NetCore::Subs() { return S().subs.load(); }

bool NetCore::TryReconnect() { return S().tryReconnect; }

int NetCore::ReconnectAttempt() { return S().reconnectAttempt; }

std::chrono::milliseconds NetCore::ServerTimeout() { return std::chrono::milliseconds(S().serverTimeoutMs.load()); }

void NetCore::SetServerTimeout(std::chrono::milliseconds timeout) {
    S().serverTimeoutMs = timeout.count();
    if (HubConnection* c = S().connPtr.load()) c->SetServerTimeout(timeout);
}

HubConnection* NetCore::conn() { return S().connPtr.load(); }

void NetCore::ResetForTests() {
    CoreState& s = S();
    s.tryReconnect = false;
    std::unique_ptr<HubConnection> old = std::move(s.conn);
    s.connPtr.store(nullptr);
    old.reset();
    s.subs.store(std::make_shared<Subscriptions>());
    {
        std::lock_guard lock(s.configMutex);
        s.config = InGame::Multiplayer::NetConfigurationModel();
    }
    for (engine::Event<>* e : {&OnConnect, &OnDisconnect, &OnReconnect, &OnFullReady, &OnLogIn, &OnLogOut}) e->Clear();
    s.reconnectAttempt = 0;
    s.quitListenerAdded = false;
    s.serverTimeoutMs = std::chrono::milliseconds(kDefaultServerTimeout).count();
    s.tryReconnect = true;
}

namespace {
const engine::StaticServices::Registration registration("hub connection owner", engine::StaticServices::Stage::Game,
                                                        &NetCore::ResetForTests);
// The maps layer reaches the server's address through this source, not through the hub's layer.
const bool mapsServerUrl = (DatabaseManagement::DatabaseManager::SetServerUrlSource(&NetCore::Url_Server), true);
}  // namespace

}  // namespace GameNet
