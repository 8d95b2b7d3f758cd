#pragma once
// The local game server: the hub at "/GameHub" and the game's HTTP endpoints on one loopback
// port. Tests run it in-process; the executable korvane-server runs it for the game and for
// scripts. Its test control (call log, pushed events, closes, faults) is reachable in-process
// through hub() and, when ServerOptions::controlRoutes is set, over HTTP under "/__control/".
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Hub.h"
#include "server/HubConnection.h"
#include "server/HubMethods.h"
#include "server/HttpRoutes.h"
#include "server/db/Store.h"
#include "server/domain/GameDomain.h"

namespace gameserver {

class Network;
namespace legacy {
class LegacyAccountPages;
}

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: a free port, read back with port()
    HubTimings timings;
    bool controlRoutes = false;
    // Keep the log of calls and requests; off in a server for play, which has no use for it and
    // should not hold what players sent.
    bool callLog = true;
    // The server's data folder, which holds its database (see ServerData.h). Empty: a database in
    // memory that ends with the server.
    std::string dataPath;
    // The game behind the hub methods: password cost, worker threads, the shop's table.
    DomainOptions game;
    // False: the hub's game methods are not served at all (unknown to the hub), for tests of a
    // client that answer its calls themselves through the test control.
    bool serveGame = true;
};

class GameServer {
public:
    static constexpr const char* kHubPath = "/GameHub";

    explicit GameServer(ServerOptions options = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Listens and starts the network thread; throws std::runtime_error when it cannot listen.
    void Start();
    // Cuts every connection (no Close message) and stops. Start may follow and comes back on the
    // same port, which is how a test lets the server go away and come back.
    void Stop();
    bool running() const;

    uint16_t port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"
    std::string hubUrl() const;   // baseUrl() + "/GameHub"
    const ServerOptions& options() const { return options_; }

    HubMethods& methods() { return methods_; }
    HttpRoutes& routes() { return routes_; }
    Hub& hub() { return hub_; }
    // The server's database, open from construction to destruction (across Stop and Start).
    db::Store& store() { return *store_; }
    // The game behind the hub; only with ServerOptions::serveGame (throws std::logic_error
    // otherwise).
    GameDomain& game();
    bool servesGame() const { return game_ != nullptr; }

    // --- test control; every call is safe from any thread except the network thread's handlers,
    // which use hub() directly.
    std::vector<ReceivedCall> calls() const { return hub_.calls(); }
    std::vector<ReceivedRequest> requests() const { return hub_.requests(); }
    void ClearLog() { hub_.ClearLog(); }
    bool WaitForCall(const std::string& target, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForCall(const std::function<bool(const ReceivedCall&)>& match,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<ConnectionInfo> connections() const { return hub_.ConnectionSnapshot(); }
    // Waits until `count` connections have finished their handshake; false after `timeout`.
    bool WaitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Server events: false / 0 when no such connection is open.
    bool Push(const std::string& connectionId, const std::string& target, Json arguments = Json::array());
    std::size_t PushAll(const std::string& target, Json arguments = Json::array());
    // A server invocation that expects the client's completion (logged as a call of type 3).
    bool Invoke(const std::string& connectionId, const std::string& target, Json arguments,
                const std::string& invocationId);
    // Frames sent exactly as given: split or batched messages, unknown types, broken text.
    bool SendRawFrames(const std::string& connectionId, const std::vector<std::string>& frames);
    bool Close(const std::string& connectionId, std::optional<std::string> error = std::nullopt,
               bool allowReconnect = false);
    bool Drop(const std::string& connectionId);
    void CloseAll(std::optional<std::string> error = std::nullopt);
    // Ties a connection to an account as a log-in does (none: a guest again).
    bool BindAccount(const std::string& connectionId, std::optional<std::string> nick);

    void SetFaults(HubFaults faults) { hub_.SetFaults(std::move(faults)); }
    void ClearFaults() { hub_.SetFaults({}); }
    HubFaults faults() const { return hub_.faults(); }

private:
    template <typename F>
    auto OnConnection(const std::string& connectionId, F&& action) -> bool;

    ServerOptions options_;
    std::unique_ptr<db::Store> store_;
    HubMethods methods_;
    HttpRoutes routes_;
    Hub hub_;
    std::unique_ptr<GameDomain> game_;
    std::shared_ptr<legacy::LegacyAccountPages> legacy_;
    std::unique_ptr<Network> network_;
};

// The routes under "/__control/" that drive the test control over HTTP (see ControlRoutes.cpp).
void AddControlRoutes(GameServer& server);

}  // namespace gameserver
