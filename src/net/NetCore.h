#pragma once
// The one hub connection of the process, its configuration, the registry through which server
// events reach the main thread, and the connection and account events.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "net/NetEvent.h"
#include "platform/signalr/HubConnection.h"

namespace InGame::Multiplayer {
class NetConfigurationModel;
}

namespace GameNet {

class NetCore {
public:
    enum class ConnectionType : int { Production = 0, Local = 1, Development = 2 };
    class Subscriptions;
    class ServerActions;

    // Replaces the registry and the four connection events for the calling scene, then on the
    // dispatcher's next pass creates the connection if missing, runs `config` and raises OnFullReady.
    static void Configure(std::function<void()> config);
    static void OnSceneLoad();
    static void CreateConnection();
    static void BuildConnection();
    static void SubcribeOnServerCalls();
    static void Connect();
    static void Reconnect(bool force);
    // Information log, only while the internet is reachable.
    static void Log(const std::string& msg);

    static std::string Url_Server();
    static std::string Url_Hub();
    static platform::signalr::ConnectionState State();
    static ConnectionType ConnType();
    static InGame::Multiplayer::NetConfigurationModel Config();
    static void SetConfig(const InGame::Multiplayer::NetConfigurationModel& config);
    static std::shared_ptr<Subscriptions> Subs();
    static bool TryReconnect();
    static int ReconnectAttempt();

    // Silence from the server after which the connection closes; applied when it is built.
    static std::chrono::milliseconds ServerTimeout();
    static void SetServerTimeout(std::chrono::milliseconds timeout);

    // The connection itself, or null before the first creation.
    static platform::signalr::HubConnection* conn();

    // Subscriptions belong to their owner (Subscribe(this, ...) in a component): one whose
    // component has gone never runs. That matters most for OnLogIn and OnLogOut, which Configure
    // keeps, so screens of an earlier scene would otherwise still be called.
    static engine::Event<> OnConnect;     // main thread, after each successful start
    static engine::Event<> OnDisconnect;  // main thread, after each close (queued by the close)
    static engine::Event<> OnReconnect;   // main thread, when a failed start is about to be retried
    static engine::Event<> OnFullReady;   // main thread, after each Configure callback
    static engine::Event<> OnLogIn;       // kept across Configure
    static engine::Event<> OnLogOut;      // kept across Configure

    // Stops and drops the connection and returns every field to its start-up value (tests).
    static void ResetForTests();
};

}  // namespace GameNet
