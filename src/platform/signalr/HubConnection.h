#pragma once
// A hub client: negotiation, one WebSocket (TLS with peer and host-name checks for https/wss), the
// JSON hub protocol with calls, completions, server invocations, keep-alive pings and a server
// time-out. All network work runs on one thread owned by the connection; every callback (start,
// call completion, server handler, closed) runs on that thread and must return quickly.
//
// The object outlives its connections: after a close or a stop it is ready for the next start.
// Destroyed from another thread, it waits for its thread, and no callback runs afterwards;
// destroyed from one of its own callbacks, it lets its thread wind down on its own.
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/signalr/HubArguments.h"
#include "platform/signalr/HubProtocol.h"

namespace platform::signalr {

enum class ConnectionState { Disconnected, Connecting, Connected };

struct HubConnectionOptions {
    std::chrono::milliseconds handshakeTimeout{15000};
    std::chrono::milliseconds keepAliveInterval{15000};
    // Silence from the server after which the connection closes with an error.
    std::chrono::milliseconds serverTimeout{30000};
    // Limit for each step of a start: resolve, connect, TLS, negotiate, socket upgrade.
    std::chrono::milliseconds requestTimeout{30000};
    // Sent as a Bearer token with negotiation and the socket; a redirect may replace it.
    std::string accessToken;
    // A certificate authority to trust besides the system's (a private or test server).
    std::string extraCaFile;
};

// The end of a call: the server's result (null for a call without one), or an error.
struct InvokeResult {
    std::optional<std::string> error;
    Json result;
    bool ok() const { return !error; }
};

using InvokeCallback = std::function<void(InvokeResult)>;
using StartCallback = std::function<void(std::exception_ptr error)>;
using ClosedCallback = std::function<void(std::exception_ptr error)>;
using RawHandler = std::function<void(const Json& arguments)>;

// "type: message" of an exception, for log lines.
std::string DescribeError(std::exception_ptr error);
// The message alone; empty for a null pointer.
std::string ErrorMessage(std::exception_ptr error);

class HubConnection {
public:
    explicit HubConnection(std::string url, HubConnectionOptions options = {});
    ~HubConnection();
    HubConnection(const HubConnection&) = delete;
    HubConnection& operator=(const HubConnection&) = delete;

    const std::string& url() const;
    void SetServerTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds serverTimeout() const;

    // Starts negotiation and the socket; `done` gets null on success. Only one start at a time:
    // starting a connection that is not disconnected fails at once.
    void Start(StartCallback done);
    // The same as a future (tests, tools, benchmarks).
    std::future<void> Start();
    // Closes: the state is Disconnected on return, a start under way fails at once, pending calls
    // fail, and the closed callback runs (without error) if the connection had been up. Waits
    // until the socket has closed, so that the goodbye and the close handshake reach the server
    // even when the process exits right after: at once for a start under way, at most the 2 s
    // close guard for a peer that does not answer or a send that hangs, and not at all when called
    // from one of the connection's own callbacks.
    void Stop();

    ConnectionState state() const;

    // Any thread. Every call carries an invocation id and ends in `done`, also when the server
    // answers with an error, the connection is not up, or it closes before the answer.
    void Invoke(std::string target, Json arguments, InvokeCallback done);
    std::future<Json> Invoke(std::string target, Json arguments);
    // A call nobody waits for; its completion is received and dropped.
    void Send(std::string target, Json arguments);

    // Handlers for server invocations, by target name (set before starting). A typed handler gets
    // its arguments decoded; an invocation whose arguments do not fit is logged and dropped.
    void On(std::string target, RawHandler handler);
    template <typename... Args>
    void On(std::string target, std::function<void(Args...)> handler) {
        On(target, RawHandler([target, handler = std::move(handler)](const Json& arguments) {
               if (arguments.size() != sizeof...(Args))
                   throw HubError("'" + target + "' expects " + std::to_string(sizeof...(Args)) +
                                  " arguments but received " + std::to_string(arguments.size()));
               CallDecoded(handler, arguments, target, std::index_sequence_for<Args...>{});
           }));
    }

    void OnClosed(ClosedCallback callback);

    // Runs `action` on the connection's thread after `delay`; used for waits that must not block
    // the main thread. The action is dropped if the connection is destroyed first.
    void RunAfter(std::chrono::milliseconds delay, std::function<void()> action);

    struct Impl;

private:
    template <typename... Args, std::size_t... I>
    static void CallDecoded(const std::function<void(Args...)>& handler, const Json& arguments,
                            const std::string& target, std::index_sequence<I...>) {
        handler(DecodeArgument<std::decay_t<Args>>(arguments[I], target + " argument " + std::to_string(I))...);
    }

    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::signalr
