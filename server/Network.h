#pragma once
// The server's sockets: one listener on one network thread, HTTP requests handed to the routes,
// WebSocket upgrades to the hub. The only part of the server that touches Beast.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gameserver {

class Hub;
class HttpRoutes;

class Network {
public:
    // `hubPath` is the path of the hub ("/GameHub"); its "/negotiate" goes to the hub too.
    Network(Hub& hub, const HttpRoutes& routes, std::string hubPath);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Binds and starts the network thread; throws std::runtime_error when it cannot listen.
    void Start(const std::string& host, uint16_t port);
    // Cuts every socket and joins the thread.
    void Stop();
    uint16_t port() const;

    void Post(std::function<void()> action);
    bool OnNetworkThread() const;

    struct Impl;  // the sessions in Network.cpp reach the shared state through it

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
