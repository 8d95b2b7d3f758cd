#pragma once
// A bare client for the server's own tests and benchmarks: plain HTTP requests and a WebSocket
// that sends and reads exactly the frames it is given, so tests can speak the hub protocol
// wrongly on purpose. Blocking calls, each with a time-out. It is not the game's hub client.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gameserver {

class RawHubClient {
public:
    struct Response {
        int status = 0;  // 0: no answer (refused connection or time-out)
        std::string body;
    };

    explicit RawHubClient(uint16_t port, std::string host = "127.0.0.1",
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~RawHubClient();
    RawHubClient(const RawHubClient&) = delete;
    RawHubClient& operator=(const RawHubClient&) = delete;

    // One request on a connection of its own.
    Response Request(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::vector<std::pair<std::string, std::string>>& headers = {});

    // WebSocket upgrade to `target`: 101 when open, otherwise the server's status (0: no answer).
    int Open(const std::string& target);
    bool Send(const std::string& text);
    // The next frame's text; none after `timeout` or when the socket has closed.
    std::optional<std::string> Read(std::chrono::milliseconds timeout);
    // True once the server has closed the socket; with the close code it sent, when clean.
    bool closed() const;
    std::optional<int> closeCode() const;
    // Clean close (1000) and waits for the server's answer.
    void Close();
    // Cuts the socket.
    void Abort();

    // Hub steps: negotiate (version 1) and return the connection token (empty on failure), open
    // the socket with it and do the handshake; true when the server answered "{}".
    std::string Negotiate(std::string* connectionId = nullptr);
    bool Connect();
    const std::string& connectionId() const { return connectionId_; }
    // Reads frames until one holds a message whose "type" is `type`, and returns that message's
    // text (without the separator); other messages are skipped.
    std::optional<std::string> ReadMessage(int type, std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string connectionId_;
};

}  // namespace gameserver
