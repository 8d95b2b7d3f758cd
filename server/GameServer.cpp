/*
 * Joins the hub, the route table, the store and the game into one server and gives tests a grip on
 * its live connections. The constructor wires handlers and routes without listening. Start opens
 * the port and hands the hub an executor that posts to the network thread; Stop drains the work,
 * closes the network and takes the executor away, while store, routes and game stay for another
 * Start. The control methods that act on connections go through hub_.Run, so they use the network
 * thread while the server runs and the caller's thread otherwise.
 */
#include "server/GameServer.h"

#include "server/Network.h"
#include "server/ServerData.h"
#include "server/legacy/LegacyAccountPages.h"
#include "server/maps/MapsCatalogue.h"
#include "server/maps/MapsRoutes.h"

namespace gameserver {

// Members initialize in order of declaration: options_ already holds the moved value when store_
// and hub_ read it, and hub_ can keep a reference to methods_ because that one is built earlier
// and destroyed later.
GameServer::GameServer(ServerOptions options)
    : options_(std::move(options)), store_(OpenServerStore(options_.dataPath)), hub_(methods_, options_.timings) {
    hub_.SetLogging(options_.callLog);
    if (options_.serveGame) {
        game_ = std::make_unique<GameDomain>(hub_, methods_, *store_, options_.game);
        hub_.SetClosedListener([game = game_.get()](const std::string& id, const std::optional<std::string>& account) {
            game->ConnectionClosed(id, account);
        });
        // Plays earn points on the maps the maps database approved; avatars are the uploaded ones.
        auto catalogue = std::make_shared<maps::MapsCatalogue>(*store_);
        game_->SetApprovalCheck([catalogue](const std::string& trackname, const std::string& mapper) {
            auto map = catalogue->Map(trackname, mapper);
            // A map that is not found, or has no IsApproved field, counts as not approved.
            return map && map->value("IsApproved", false);
        });
        game_->SetAvatarSource([catalogue](const std::string& nick) {
            return catalogue->Picture(nick, maps::PictureKind::Avatar).value_or(std::vector<uint8_t>{});
        });
    }
    // Add replaces the handler of an equal path, so the stubs go in first: added later, they would
    // put their 501 over a real handler.
    AddGameEndpointStubs(routes_);
    maps::AddMapsRoutes(*this);
    legacy_ = legacy::AddLegacyAccountRoutes(*this);
    if (options_.controlRoutes) AddControlRoutes(*this);
}

GameServer::~GameServer() {
    Stop();
    // game_ is destroyed before hub_, and the listener holds a raw pointer to it, so the hub must
    // forget the listener first.
    hub_.SetClosedListener(nullptr);
}

void GameServer::Start() {
    if (network_) return;
    if (game_) game_->Resume();
    legacy_->Resume();
    auto network = std::make_unique<Network>(hub_, routes_, kHubPath);
    // If this throws, network_ is still null and no executor is set, so running() stays false.
    network->Start(options_.host, options_.port);
    Network* raw = network.get();
    hub_.SetExecutor([raw](std::function<void()> action) { raw->Post(std::move(action)); },
                     [raw] { return raw->OnNetworkThread(); });
    // A restart comes back on the same port, so a client's stored URL stays right.
    options_.port = network->port();
    network_ = std::move(network);
}

void GameServer::Stop() {
    if (!network_) return;
    // The work under way answers its calls while the sockets are still there.
    if (game_) game_->Drain();
    legacy_->Drain();
    network_->Stop();
    // The executor holds a raw pointer to the network, so it goes before the network is destroyed.
    hub_.SetExecutor(nullptr, nullptr);
    network_.reset();
}

GameDomain& GameServer::game() {
    if (!game_) throw std::logic_error("this server does not serve the game");
    return *game_;
}

bool GameServer::running() const { return network_ != nullptr; }

uint16_t GameServer::port() const { return network_ ? network_->port() : options_.port; }

std::string GameServer::baseUrl() const { return "http://" + options_.host + ":" + std::to_string(port()); }

std::string GameServer::hubUrl() const { return baseUrl() + kHubPath; }

bool GameServer::WaitForCall(const std::string& target, std::chrono::milliseconds timeout) {
    // Type 1 marks calls made by the client; completions are logged as type 3 and do not match
    // here.
    return hub_.WaitForCall([&](const ReceivedCall& call) { return call.type == 1 && call.target == target; }, timeout);
}

bool GameServer::WaitForCall(const std::function<bool(const ReceivedCall&)>& match, std::chrono::milliseconds timeout) {
    return hub_.WaitForCall(match, timeout);
}

bool GameServer::WaitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) {
    return hub_.WaitUntil(
        [count](const std::vector<ConnectionInfo>& all) {
            std::size_t open = 0;
            for (const auto& c : all) open += c.open ? 1 : 0;
            // More connections than asked for also satisfy the wait.
            return open >= count;
        },
        timeout);
}

// Lookup and action share one Run, so both happen on the same thread. True means the id was in the
// hub's map, even if its handshake is still under way.
template <typename F>
auto GameServer::OnConnection(const std::string& connectionId, F&& action) -> bool {
    bool found = false;
    hub_.Run([&] {
        if (auto connection = hub_.Find(connectionId)) {
            found = true;
            action(*connection);
        }
    });
    return found;
}

bool GameServer::Push(const std::string& connectionId, const std::string& target, Json arguments) {
    return OnConnection(connectionId, [&](HubConnection& c) { c.SendInvocation(target, arguments); });
}

std::size_t GameServer::PushAll(const std::string& target, Json arguments) {
    std::size_t count = 0;
    hub_.Run([&] { count = hub_.PushAll(target, arguments); });
    return count;
}

bool GameServer::Invoke(const std::string& connectionId, const std::string& target, Json arguments,
                        const std::string& invocationId) {
    return OnConnection(connectionId, [&](HubConnection& c) { c.SendInvocation(target, arguments, invocationId); });
}

bool GameServer::SendRawFrames(const std::string& connectionId, const std::vector<std::string>& frames) {
    return OnConnection(connectionId, [&](HubConnection& c) {
        for (const auto& frame : frames) c.SendRawFrame(frame);
    });
}

bool GameServer::Close(const std::string& connectionId, std::optional<std::string> error, bool allowReconnect) {
    return OnConnection(connectionId, [&](HubConnection& c) { c.Close(error, allowReconnect); });
}

bool GameServer::Drop(const std::string& connectionId) {
    return OnConnection(connectionId, [&](HubConnection& c) { c.Drop(); });
}

void GameServer::CloseAll(std::optional<std::string> error) {
    hub_.Run([&] {
        // Connections() returns a copy, so a connection leaving the map during the loop does not
        // disturb it.
        for (const auto& connection : hub_.Connections()) connection->Close(error);
    });
}

bool GameServer::BindAccount(const std::string& connectionId, std::optional<std::string> nick) {
    return OnConnection(connectionId, [&](HubConnection& c) { c.BindAccount(nick); });
}

}  // namespace gameserver
