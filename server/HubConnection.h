#pragma once
// One client's hub connection on the server side: the handshake, the record-separated message
// stream in both directions, keep-alive pings and the client time-out. It knows nothing of
// sockets: text arrives through Receive and leaves through its HubTransport, and time passes
// through Tick, so it runs the same over a real WebSocket and in a unit test.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial/Json.h"

namespace gameserver {

using platform::json::Json;
using Clock = std::chrono::steady_clock;

class Hub;

// The socket under a connection. Calls come on the network thread only.
class HubTransport {
public:
    virtual ~HubTransport() = default;
    // One WebSocket text frame.
    virtual void SendFrame(std::string text) = 0;
    // A clean close (status 1000) once the frames queued before it have gone out.
    virtual void CloseAfterSending() = 0;
    // Cuts the socket at once.
    virtual void Abort() = 0;
};

struct HubTimings {
    std::chrono::milliseconds keepAlive{15000};
    std::chrono::milliseconds clientTimeout{30000};
    std::chrono::milliseconds handshakeTimeout{15000};
};

class HubConnection : public std::enable_shared_from_this<HubConnection> {
public:
    HubConnection(Hub& hub, std::string connectionId, HubTimings timings, Clock::time_point now);

    const std::string& id() const { return id_; }
    const std::optional<std::string>& account() const { return account_; }
    void BindAccount(std::optional<std::string> nick) { account_ = std::move(nick); }

    bool handshakeDone() const { return state_ == State::Open; }
    bool closed() const { return state_ == State::Closed; }
    std::size_t pingsReceived() const { return pingsReceived_; }
    std::size_t messagesReceived() const { return messagesReceived_; }
    // Received bytes the reader has looked through for message ends; each byte once.
    std::size_t bytesSearched() const { return bytesSearched_; }

    void Attach(HubTransport* transport) { transport_ = transport; }

    // Text of one received frame; a message may span frames and a frame may hold several.
    void Receive(std::string_view text, Clock::time_point now);
    // Keep-alive and time-outs; the network layer calls it a few times per keep-alive interval.
    void Tick(Clock::time_point now);
    // The socket has gone (closed by the client or cut).
    void SocketClosed();

    // Outgoing messages. `Send*` do nothing before the handshake or after the close.
    void SendInvocation(const std::string& target, const Json& arguments,
                        const std::optional<std::string>& invocationId = std::nullopt);
    void SendCompletion(const std::string& invocationId, const Json* result, const std::string* error);
    void SendPing();
    void SendRawFrame(std::string text);
    // Sends Close (with the error when given) and closes the socket.
    void Close(const std::optional<std::string>& error, bool allowReconnect = false);
    // Cuts the socket without a Close message.
    void Drop();

    // While muted nothing leaves the connection: no pings, answers or events (a stalled server).
    void SetMuted(bool muted) { muted_ = muted; }

private:
    enum class State { AwaitingHandshake, Open, Closed };

    void HandleHandshake(std::string_view message);
    void HandleMessage(std::string_view message);
    void ProtocolError(const std::string& why);
    void Write(std::string frame);
    void Finish();

    Hub& hub_;
    std::string id_;
    HubTimings timings_;
    std::optional<std::string> account_;
    HubTransport* transport_ = nullptr;
    State state_ = State::AwaitingHandshake;
    std::string pending_;  // the unterminated tail of the received text
    Clock::time_point opened_;
    Clock::time_point lastReceived_;
    Clock::time_point lastSent_;
    std::size_t pingsReceived_ = 0;
    std::size_t messagesReceived_ = 0;
    std::size_t bytesSearched_ = 0;
    bool muted_ = false;
};

// The record separator that ends every hub message.
inline constexpr char kRecordSeparator = '\x1e';

}  // namespace gameserver
