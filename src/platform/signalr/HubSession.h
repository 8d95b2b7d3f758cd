/*
 * Keeps a hub connection's state in two layers: Impl holds what outlasts a single connection (the
 * io_context, the TLS settings, options, handlers), and Session holds what belongs to one
 * connection (its socket, timers, outgoing text and waiting calls). Work enters through Post,
 * which queues it on the io_context, and the coroutines that run there take the Session as a
 * shared_ptr, so it lives as long as one of them is suspended. Impl's mutex guards the members
 * named beside it, while the session pointer belongs to the connection's thread. Generation
 * numbers tell a current Session from one that has been replaced.
 */
#pragma once
// The inside of HubConnection, shared by its two source files (the connection's life in
// HubConnection.cpp, negotiation and opening the socket in HubNegotiation.cpp). Only these two
// files include it: it brings in Beast and Asio.
#include <utility>  // before Asio: GCC 12 with C++20 needs it first

// Asio 1.74's coroutine frames use their own sized operator delete, which GCC 12 takes for a
// mismatch at every coroutine of these files.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "platform/signalr/HubConnection.h"
#include "platform/signalr/HubUrl.h"

namespace platform::signalr {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// A failed operation fills `ec` instead of throwing out of the co_await. Only a reference is kept,
// so `ec` must outlive the operation, and it has to be looked at after each await before the next
// one overwrites it.
inline auto Await(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

struct Session : std::enable_shared_from_this<Session> {
    explicit Session(asio::io_context& io)
        : keepAliveTimer(io), timeoutTimer(io), handshakeTimer(io), closeGuardTimer(io) {}

    // IsCurrent compares this with Impl::generation; once the two differ, this session is no
    // longer the current one.
    uint64_t generation = 0;
    StartCallback startDone;
    // At most one of the two sockets is meant to be in use: WithSocket prefers `tls` and otherwise
    // dereferences `plain` without a check.
    std::unique_ptr<PlainSocket> plain;
    std::unique_ptr<TlsSocket> tls;
    bool socketOpen = false;
    bool connected = false;
    bool finished = false;
    bool closing = false;
    bool writing = false;
    bool handshakeTimedOut = false;
    std::optional<std::string> serverCloseError;
    RecordReader reader;
    std::deque<std::string> outbox;
    std::unordered_map<std::string, InvokeCallback> pending;
    uint64_t nextInvocationId = 0;
    // Both times start at the clock's epoch, not at the present, so an interval measured before
    // they are set would be meaninglessly long.
    Clock::time_point lastSent{};
    Clock::time_point lastReceived{};
    asio::steady_timer keepAliveTimer;
    asio::steady_timer timeoutTimer;
    asio::steady_timer handshakeTimer;
    asio::steady_timer closeGuardTimer;

    // Calls `f` with whichever socket exists, so one must have been created before. `f` is
    // compiled for both stream types and must return the same type for both, or the return type
    // cannot be deduced.
    template <typename F>
    decltype(auto) WithSocket(F&& f) {
        if (tls) return f(*tls);
        return f(*plain);
    }

    // Stops that wait for the socket to be closed (see HubConnection::Stop).
    std::vector<std::shared_ptr<std::promise<void>>> closeWaiters;
    // Set once CloseTransport has run. A waiter added after that is not released by the call
    // already made, so this has to be consulted before waiting.
    bool transportClosed = false;

    // Closes the TCP layer directly, with no WebSocket close frame or TLS shutdown; operations
    // pending on the socket end with an error. It may be called again: the waiters are cleared
    // after being released, because setting the same promise twice would throw.
    void CloseTransport() {
        if (tls) beast::get_lowest_layer(*tls).close();
        if (plain) beast::get_lowest_layer(*plain).close();
        transportClosed = true;
        for (auto& waiter : closeWaiters) waiter->set_value();
        closeWaiters.clear();
    }
};

struct HubConnection::Impl {
    Impl(std::string hubUrl, HubConnectionOptions opts)
        : sslContext(ssl::context::tls_client),
          work(asio::make_work_guard(io)),
          url(std::move(hubUrl)),
          options(std::move(opts)) {
        sslContext.set_default_verify_paths();
        if (!options.extraCaFile.empty()) {
            error_code ec;
            // The overload with an error code does not throw: a file that cannot be loaded is
            // logged, and construction goes on with the system's default authorities.
            sslContext.load_verify_file(options.extraCaFile, ec);
            if (ec)
                engine::Log::Error("hub", "Hub client: cannot load the certificate authority " + options.extraCaFile);
        }
        // Makes the TLS handshake fail when the server's certificate does not chain to one of the
        // authorities loaded above.
        sslContext.set_verify_mode(ssl::verify_peer);
    }

    // Declared first so that the sockets that io still holds at destruction go before it.
    ssl::context sslContext;
    asio::io_context io;
    // Keeps io.run() from returning while nothing is queued, as between two connections; it must
    // be released or io stopped before the thread can end.
    asio::executor_work_guard<asio::io_context::executor_type> work;
    // Must be joined before Impl is destroyed, since destroying a joinable std::thread terminates
    // the program.
    std::thread thread;
    // Never changes after construction, so it can be read without the mutex.
    const std::string url;

    mutable std::mutex mutex;  // options, handlers, closed, state transitions, generation
    HubConnectionOptions options;
    std::unordered_map<std::string, RawHandler> handlers;
    ClosedCallback closed;
    std::atomic<ConnectionState> state{ConnectionState::Disconnected};
    uint64_t generation = 0;

    std::shared_ptr<Session> session;  // the connection's thread only

    // Locks the mutex, which is not recursive, so it must not be called with the mutex held. The
    // answer can be outdated as soon as it returns.
    bool IsCurrent(const Session& s) {
        std::lock_guard lock(mutex);
        return s.generation == generation;
    }

    void BeginSession(uint64_t gen, StartCallback done);
    asio::awaitable<void> RunStart(std::shared_ptr<Session> s);
    // `hub` is a reference, and the coroutine frame does not copy what it refers to: the caller
    // must keep the address alive until the awaitable has finished.
    asio::awaitable<void> OpenSocket(std::shared_ptr<Session> s, const HubUrl& hub, std::string connectionToken,
                                     std::string accessToken);
    asio::awaitable<std::pair<HubUrl, std::string>> Negotiate(std::string* accessToken);
    template <typename Stream>
    asio::awaitable<http::response<http::string_body>> Exchange(Stream& stream, const HubUrl& hub,
                                                                http::request<http::string_body>& request);
    asio::awaitable<http::response<http::string_body>> NegotiateRequest(const HubUrl& hub, const std::string& token);

    asio::awaitable<void> ReadLoop(std::shared_ptr<Session> s);
    asio::awaitable<void> WriteLoop(std::shared_ptr<Session> s);
    asio::awaitable<void> KeepAlive(std::shared_ptr<Session> s);
    asio::awaitable<void> WatchServer(std::shared_ptr<Session> s);

    void Queue(const std::shared_ptr<Session>& s, std::string text);
    void HandleRecord(const std::shared_ptr<Session>& s, const std::string& record);
    void HandleInvocation(const std::shared_ptr<Session>& s, HubMessage& message);
    void UnreadableMessage(const std::shared_ptr<Session>& s, const std::string& record, const std::string& why);
    void CompleteStart(Session& s, std::exception_ptr error);
    void Finish(const std::shared_ptr<Session>& s, std::exception_ptr error, bool stopping);
    void Shutdown();

    // `f` never runs inside this call, even on the connection's own thread; it is queued for
    // whichever thread runs io, so whatever it captures must still be valid then.
    template <typename F>
    void Post(F&& f) {
        asio::post(io, std::forward<F>(f));
    }
};

}  // namespace platform::signalr
