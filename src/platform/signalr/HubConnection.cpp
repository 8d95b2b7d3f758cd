// Beast and Asio live in this file only; the header shows none of them.
#include <utility>  // before Asio: GCC 12 with C++20 needs it first

#include "platform/signalr/HubConnection.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Log.h"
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

namespace {

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
constexpr std::size_t kMaxNegotiateBody = 1u << 20;
constexpr int kMaxRedirects = 100;
constexpr const char* kUserAgent = "Korvane hub client";

auto Await(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

std::string Describe(const error_code& ec) { return ec.message(); }

}  // namespace

std::string DescribeError(std::exception_ptr error) {
    if (!error) return std::string();
    try {
        std::rethrow_exception(error);
    } catch (const HubError& e) {
        return std::string("platform::signalr::HubError: ") + e.what();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string ErrorMessage(std::exception_ptr error) {
    if (!error) return std::string();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// One started connection: from negotiation to its close. Touched only on the connection's thread.
struct Session : std::enable_shared_from_this<Session> {
    explicit Session(asio::io_context& io)
        : keepAliveTimer(io), timeoutTimer(io), handshakeTimer(io), closeGuardTimer(io) {}

    uint64_t generation = 0;
    StartCallback startDone;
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
    Clock::time_point lastSent{};
    Clock::time_point lastReceived{};
    asio::steady_timer keepAliveTimer;
    asio::steady_timer timeoutTimer;
    asio::steady_timer handshakeTimer;
    asio::steady_timer closeGuardTimer;

    template <typename F>
    decltype(auto) WithSocket(F&& f) {
        if (tls) return f(*tls);
        return f(*plain);
    }

    void CloseTransport() {
        if (tls) beast::get_lowest_layer(*tls).close();
        if (plain) beast::get_lowest_layer(*plain).close();
    }
};

struct HubConnection::Impl {
    Impl(std::string hubUrl, HubConnectionOptions opts)
        : sslContext(ssl::context::tls_client), work(asio::make_work_guard(io)), url(std::move(hubUrl)),
          options(std::move(opts)) {
        sslContext.set_default_verify_paths();
        if (!options.extraCaFile.empty()) {
            error_code ec;
            sslContext.load_verify_file(options.extraCaFile, ec);
            if (ec) engine::Log::Error("Hub client: cannot load the certificate authority " + options.extraCaFile);
        }
        sslContext.set_verify_mode(ssl::verify_peer);
    }

    // Declared first so that the sockets that io still holds at destruction go before it.
    ssl::context sslContext;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::thread thread;
    const std::string url;

    mutable std::mutex mutex;  // options, handlers, closed, state transitions, generation
    HubConnectionOptions options;
    std::unordered_map<std::string, RawHandler> handlers;
    ClosedCallback closed;
    std::atomic<ConnectionState> state{ConnectionState::Disconnected};
    uint64_t generation = 0;

    std::shared_ptr<Session> session;  // the connection's thread only

    bool IsCurrent(const Session& s) {
        std::lock_guard lock(mutex);
        return s.generation == generation;
    }

    void BeginSession(uint64_t gen, StartCallback done);
    asio::awaitable<void> RunStart(std::shared_ptr<Session> s);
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
    void CompleteStart(Session& s, std::exception_ptr error);
    void Finish(const std::shared_ptr<Session>& s, std::exception_ptr error, bool stopping);
    void Shutdown();

    template <typename F>
    void Post(F&& f) {
        asio::post(io, std::forward<F>(f));
    }
};

void HubConnection::Impl::BeginSession(uint64_t gen, StartCallback done) {
    auto s = std::make_shared<Session>(io);
    s->generation = gen;
    s->startDone = std::move(done);
    if (!IsCurrent(*s)) {
        CompleteStart(*s, std::make_exception_ptr(HubError("the hub connection was stopped before it was up")));
        return;
    }
    session = s;
    asio::co_spawn(io, RunStart(s), asio::detached);
}

void HubConnection::Impl::CompleteStart(Session& s, std::exception_ptr error) {
    StartCallback done = std::move(s.startDone);
    s.startDone = nullptr;
    if (!done) return;
    try {
        done(error);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Hub client: the start callback failed: ") + e.what());
    }
}

template <typename Stream>
asio::awaitable<http::response<http::string_body>> HubConnection::Impl::Exchange(
    Stream& stream, const HubUrl& hub, http::request<http::string_body>& request) {
    error_code ec;
    co_await http::async_write(stream, request, Await(ec));
    if (ec) throw HubError("negotiation with " + hub.hostHeader() + " failed: " + Describe(ec));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxNegotiateBody);
    co_await http::async_read(stream, buffer, parser, Await(ec));
    if (ec) throw HubError("negotiation with " + hub.hostHeader() + " failed: " + Describe(ec));
    co_return parser.release();
}

asio::awaitable<http::response<http::string_body>> HubConnection::Impl::NegotiateRequest(const HubUrl& hub,
                                                                               const std::string& token) {
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(mutex);
        timeout = options.requestTimeout;
    }
    http::request<http::string_body> request{http::verb::post, NegotiateTarget(hub), 11};
    request.set(http::field::host, hub.hostHeader());
    request.set(http::field::user_agent, kUserAgent);
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    request.content_length(0);

    error_code ec;
    tcp::resolver resolver(io);
    auto endpoints = co_await resolver.async_resolve(hub.host, hub.port, Await(ec));
    if (ec) throw HubError("cannot resolve " + hub.host + ": " + Describe(ec));

    if (hub.secure) {
        beast::ssl_stream<beast::tcp_stream> stream(io, sslContext);
        if (!SSL_set_tlsext_host_name(stream.native_handle(), hub.host.c_str()))
            throw HubError("cannot set the TLS server name " + hub.host);
        stream.set_verify_callback(ssl::host_name_verification(hub.host));
        beast::get_lowest_layer(stream).expires_after(timeout);
        co_await beast::get_lowest_layer(stream).async_connect(endpoints, Await(ec));
        if (ec) throw HubError("cannot connect to " + hub.hostHeader() + ": " + Describe(ec));
        co_await stream.async_handshake(ssl::stream_base::client, Await(ec));
        if (ec) throw HubError("TLS with " + hub.hostHeader() + " failed: " + Describe(ec));
        auto response = co_await Exchange(stream, hub, request);
        beast::get_lowest_layer(stream).close();
        co_return response;
    }
    beast::tcp_stream stream(io);
    stream.expires_after(timeout);
    co_await stream.async_connect(endpoints, Await(ec));
    if (ec) throw HubError("cannot connect to " + hub.hostHeader() + ": " + Describe(ec));
    auto response = co_await Exchange(stream, hub, request);
    stream.close();
    co_return response;
}

asio::awaitable<std::pair<HubUrl, std::string>> HubConnection::Impl::Negotiate(std::string* accessToken) {
    HubUrl hub = ParseHubUrl(url);
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        auto response = co_await NegotiateRequest(hub, *accessToken);
        if (response.result() != http::status::ok)
            throw HubError("negotiation with " + hub.hostHeader() + hub.path + " answered " +
                           std::to_string(response.result_int()) + " " + std::string(response.reason()));
        NegotiateReply reply = DecodeNegotiateReply(response.body());
        if (!reply.redirectUrl.empty()) {
            hub = ParseHubUrl(reply.redirectUrl);
            if (!reply.accessToken.empty()) *accessToken = reply.accessToken;
            continue;
        }
        if (!reply.webSocketsText)
            throw HubError("the server at " + hub.hostHeader() + " offers no WebSocket transport with text frames");
        co_return std::make_pair(hub, reply.connectionToken);
    }
    throw HubError("negotiation was redirected more than " + std::to_string(kMaxRedirects) + " times");
}

asio::awaitable<void> HubConnection::Impl::OpenSocket(std::shared_ptr<Session> s, const HubUrl& hub,
                                                      std::string connectionToken, std::string accessToken) {
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(mutex);
        timeout = options.requestTimeout;
    }
    error_code ec;
    tcp::resolver resolver(io);
    auto endpoints = co_await resolver.async_resolve(hub.host, hub.port, Await(ec));
    if (ec) throw HubError("cannot resolve " + hub.host + ": " + Describe(ec));
    if (s->finished) co_return;

    if (hub.secure) {
        s->tls = std::make_unique<TlsSocket>(io, sslContext);
        auto& stream = s->tls->next_layer();
        if (!SSL_set_tlsext_host_name(stream.native_handle(), hub.host.c_str()))
            throw HubError("cannot set the TLS server name " + hub.host);
        stream.set_verify_callback(ssl::host_name_verification(hub.host));
        beast::get_lowest_layer(stream).expires_after(timeout);
        co_await beast::get_lowest_layer(stream).async_connect(endpoints, Await(ec));
        if (ec) throw HubError("cannot connect to " + hub.hostHeader() + ": " + Describe(ec));
        co_await stream.async_handshake(ssl::stream_base::client, Await(ec));
        if (ec) throw HubError("TLS with " + hub.hostHeader() + " failed: " + Describe(ec));
    } else {
        s->plain = std::make_unique<PlainSocket>(io);
        beast::get_lowest_layer(*s->plain).expires_after(timeout);
        co_await beast::get_lowest_layer(*s->plain).async_connect(endpoints, Await(ec));
        if (ec) throw HubError("cannot connect to " + hub.hostHeader() + ": " + Describe(ec));
    }
    if (s->finished) co_return;

    std::string target = SocketTarget(hub, connectionToken);
    std::string host = hub.hostHeader();
    std::string bearer = accessToken.empty() ? std::string() : "Bearer " + accessToken;
    websocket::response_type response;
    co_await s->WithSocket([&](auto& ws) {
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout limits{timeout, websocket::stream_base::none(), false};
        ws.set_option(limits);
        ws.set_option(websocket::stream_base::decorator([bearer](websocket::request_type& request) {
            request.set(http::field::user_agent, kUserAgent);
            if (!bearer.empty()) request.set(http::field::authorization, bearer);
        }));
        ws.read_message_max(64u << 20);
        ws.text(true);
        return ws.async_handshake(response, host, target, Await(ec));
    });
    if (ec) {
        if (ec == websocket::error::upgrade_declined)
            throw HubError("the hub socket at " + host + hub.path + " was refused with " +
                           std::to_string(response.result_int()) + " " + std::string(response.reason()));
        throw HubError("the hub socket at " + host + hub.path + " failed: " + Describe(ec));
    }
    s->socketOpen = true;
}

asio::awaitable<void> HubConnection::Impl::RunStart(std::shared_ptr<Session> s) {
    std::chrono::milliseconds handshakeTimeout;
    std::string token;
    {
        std::lock_guard lock(mutex);
        handshakeTimeout = options.handshakeTimeout;
        token = options.accessToken;
    }
    try {
        auto [hub, connectionToken] = co_await Negotiate(&token);
        if (s->finished) co_return;
        co_await OpenSocket(s, hub, connectionToken, token);
        if (s->finished) co_return;

        // The hub handshake: our request, then the server's answer within the time limit.
        s->handshakeTimer.expires_after(handshakeTimeout);
        s->handshakeTimer.async_wait([s](error_code ec) {
            if (ec || s->connected || s->finished) return;
            s->handshakeTimedOut = true;
            s->CloseTransport();
        });
        std::string request = EncodeHandshakeRequest();
        error_code ec;
        co_await s->WithSocket([&](auto& ws) { return ws.async_write(asio::buffer(request), Await(ec)); });
        if (ec) throw HubError("sending the hub handshake failed: " + Describe(ec));

        std::vector<std::string> records;
        beast::flat_buffer buffer;
        while (records.empty()) {
            co_await s->WithSocket([&](auto& ws) { return ws.async_read(buffer, Await(ec)); });
            if (s->handshakeTimedOut)
                throw HubError("the server did not answer the hub handshake within " +
                               std::to_string(handshakeTimeout.count()) + " ms");
            if (ec) throw HubError("the socket closed during the hub handshake: " + Describe(ec));
            s->reader.Feed(beast::buffers_to_string(buffer.data()), records);
            buffer.consume(buffer.size());
        }
        if (auto refusal = DecodeHandshakeAnswer(records.front()))
            throw HubError("the server refused the hub handshake: " + *refusal);
        s->handshakeTimer.cancel();

        {
            std::lock_guard lock(mutex);
            if (s->generation != generation || s->finished) co_return;
            state = ConnectionState::Connected;
        }
        s->connected = true;
        s->lastSent = s->lastReceived = Clock::now();
        Queue(s, EncodePing());
        asio::co_spawn(io, ReadLoop(s), asio::detached);
        asio::co_spawn(io, KeepAlive(s), asio::detached);
        asio::co_spawn(io, WatchServer(s), asio::detached);
        CompleteStart(*s, nullptr);
        for (std::size_t i = 1; i < records.size() && !s->finished; ++i) HandleRecord(s, records[i]);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        s->handshakeTimer.cancel();
        if (!s->finished) {
            s->finished = true;
            s->CloseTransport();
            std::lock_guard lock(mutex);
            if (s->generation == generation) state = ConnectionState::Disconnected;
        }
        if (session == s) session.reset();
        CompleteStart(*s, error);
    }
}

asio::awaitable<void> HubConnection::Impl::ReadLoop(std::shared_ptr<Session> s) {
    beast::flat_buffer buffer;
    std::vector<std::string> records;
    for (;;) {
        error_code ec;
        co_await s->WithSocket([&](auto& ws) { return ws.async_read(buffer, Await(ec)); });
        if (s->finished) co_return;
        if (ec) {
            std::exception_ptr error;
            if (s->serverCloseError) {
                error = std::make_exception_ptr(HubError(*s->serverCloseError));
            } else if (ec == websocket::error::closed) {
                auto reason = s->WithSocket([](auto& ws) { return ws.reason(); });
                if (reason.code != websocket::close_code::normal)
                    error = std::make_exception_ptr(
                        HubError("the hub socket closed with status " + std::to_string(reason.code) +
                                 (reason.reason.empty() ? std::string() : " (" + std::string(reason.reason.data(), reason.reason.size()) + ")")));
            } else {
                error = std::make_exception_ptr(HubError("the hub connection was lost: " + Describe(ec)));
            }
            Finish(s, error, false);
            co_return;
        }
        s->lastReceived = Clock::now();
        records.clear();
        try {
            s->reader.Feed(beast::buffers_to_string(buffer.data()), records);
        } catch (const HubError& e) {
            engine::Log::Error(std::string("Hub client: ") + e.what());
            Finish(s, std::current_exception(), false);
            co_return;
        }
        buffer.consume(buffer.size());
        for (const std::string& record : records) {
            if (s->finished) co_return;
            HandleRecord(s, record);
        }
    }
}

void HubConnection::Impl::HandleRecord(const std::shared_ptr<Session>& s, const std::string& record) {
    HubMessage message;
    try {
        message = DecodeMessage(record);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Hub client: dropped a malformed message: ") + e.what());
        return;
    }
    switch (message.type) {
        case int(MessageType::Invocation):
            HandleInvocation(s, message);
            break;
        case int(MessageType::Completion): {
            auto it = s->pending.find(*message.invocationId);
            if (it == s->pending.end()) {
                engine::Log::Warning("Hub client: dropped a completion for the unknown call " + *message.invocationId);
                break;
            }
            InvokeCallback done = std::move(it->second);
            s->pending.erase(it);
            InvokeResult result;
            result.error = message.error;
            if (message.hasResult) result.result = std::move(message.result);
            if (done) {
                try {
                    done(std::move(result));
                } catch (const std::exception& e) {
                    engine::Log::Error(std::string("Hub client: a call's completion handler failed: ") + e.what());
                }
            }
            break;
        }
        case int(MessageType::Ping):
            break;
        case int(MessageType::Close):
            s->serverCloseError =
                message.error ? std::optional<std::string>("the server closed the connection with an error: " +
                                                           *message.error)
                              : std::nullopt;
            Finish(s, s->serverCloseError ? std::make_exception_ptr(HubError(*s->serverCloseError)) : nullptr, false);
            break;
        case int(MessageType::StreamItem):
        case int(MessageType::StreamInvocation):
        case int(MessageType::CancelInvocation):
            engine::Log::Warning("Hub client: dropped a stream message; this game uses no streams");
            break;
        default:
            break;  // a message type from a newer server: skipped on purpose
    }
}

void HubConnection::Impl::HandleInvocation(const std::shared_ptr<Session>& s, HubMessage& message) {
    RawHandler handler;
    {
        std::lock_guard lock(mutex);
        auto it = handlers.find(message.target);
        if (it != handlers.end()) handler = it->second;
    }
    std::optional<std::string> failure;
    if (!handler) {
        engine::Log::Warning("Hub client: no handler for the server method '" + message.target + "'");
        failure = "Client did not provide a handler for '" + message.target + "'.";
    } else {
        try {
            handler(message.arguments);
        } catch (const std::exception& e) {
            engine::Log::Error("Hub client: the handler of '" + message.target + "' failed: " + e.what());
            failure = "The client failed to handle '" + message.target + "'.";
        }
    }
    if (message.invocationId) {
        Json none;
        Queue(s, EncodeCompletion(*message.invocationId, &none, failure ? &*failure : nullptr));
    }
}

void HubConnection::Impl::Queue(const std::shared_ptr<Session>& s, std::string text) {
    if (s->finished && !s->closing) return;
    s->outbox.push_back(std::move(text));
    s->lastSent = Clock::now();
    if (!s->writing) {
        s->writing = true;
        asio::co_spawn(io, WriteLoop(s), asio::detached);
    }
}

asio::awaitable<void> HubConnection::Impl::WriteLoop(std::shared_ptr<Session> s) {
    error_code ec;
    while (!s->outbox.empty()) {
        // Everything queued meanwhile goes out as one frame: the protocol allows several
        // messages per frame, and under load this saves a write per call.
        std::string text = std::move(s->outbox.front());
        s->outbox.pop_front();
        while (!s->outbox.empty() && text.size() < (64u << 10)) {
            text += s->outbox.front();
            s->outbox.pop_front();
        }
        co_await s->WithSocket([&](auto& ws) { return ws.async_write(asio::buffer(text), Await(ec)); });
        if (ec) {
            s->outbox.clear();
            s->writing = false;
            if (!s->finished)
                Finish(s, std::make_exception_ptr(HubError("sending to the hub failed: " + Describe(ec))), false);
            s->CloseTransport();
            co_return;
        }
    }
    s->writing = false;
    if (s->closing && s->socketOpen) {
        s->socketOpen = false;
        co_await s->WithSocket(
            [&](auto& ws) { return ws.async_close(websocket::close_code::normal, Await(ec)); });
        s->closeGuardTimer.cancel();
        s->CloseTransport();
    }
}

asio::awaitable<void> HubConnection::Impl::KeepAlive(std::shared_ptr<Session> s) {
    std::chrono::milliseconds interval;
    {
        std::lock_guard lock(mutex);
        interval = options.keepAliveInterval;
    }
    while (!s->finished) {
        s->keepAliveTimer.expires_at(s->lastSent + interval);
        error_code ec;
        co_await s->keepAliveTimer.async_wait(Await(ec));
        if (s->finished) co_return;
        if (Clock::now() - s->lastSent >= interval) Queue(s, EncodePing());
    }
}

asio::awaitable<void> HubConnection::Impl::WatchServer(std::shared_ptr<Session> s) {
    std::chrono::milliseconds limit;
    {
        std::lock_guard lock(mutex);
        limit = options.serverTimeout;
    }
    while (!s->finished) {
        s->timeoutTimer.expires_at(s->lastReceived + limit);
        error_code ec;
        co_await s->timeoutTimer.async_wait(Await(ec));
        if (s->finished) co_return;
        if (Clock::now() - s->lastReceived >= limit) {
            Finish(s,
                   std::make_exception_ptr(HubError("the server sent nothing for " + std::to_string(limit.count()) +
                                                    " ms; the connection timed out")),
                   false);
            co_return;
        }
    }
}

void HubConnection::Impl::Finish(const std::shared_ptr<Session>& s, std::exception_ptr error, bool stopping) {
    if (s->finished) return;
    s->finished = true;
    s->keepAliveTimer.cancel();
    s->timeoutTimer.cancel();
    s->handshakeTimer.cancel();
    {
        std::lock_guard lock(mutex);
        if (s->generation == generation) state = ConnectionState::Disconnected;
    }
    if (session == s) session.reset();

    if (!s->connected) {
        // Still starting: the start fails, nothing was up to be closed.
        s->CloseTransport();
        CompleteStart(*s, std::make_exception_ptr(HubError("the hub connection was stopped before it was up")));
        return;
    }

    // Say goodbye when we are the ones leaving, then close the socket cleanly; a guard timer cuts
    // a peer that does not answer the close.
    if (s->socketOpen) {
        s->closing = true;
        if (stopping) Queue(s, EncodeClose());
        if (!s->writing) {
            s->writing = true;
            asio::co_spawn(io, WriteLoop(s), asio::detached);
        }
        s->closeGuardTimer.expires_after(std::chrono::seconds(2));
        s->closeGuardTimer.async_wait([s](error_code ec) {
            if (!ec) s->CloseTransport();
        });
    }

    auto calls = std::move(s->pending);
    s->pending.clear();
    for (auto& [id, done] : calls) {
        if (!done) continue;
        InvokeResult result;
        result.error = "the call was cancelled because the hub connection closed";
        try {
            done(std::move(result));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Hub client: a call's completion handler failed: ") + e.what());
        }
    }

    ClosedCallback closedCallback;
    {
        std::lock_guard lock(mutex);
        closedCallback = closed;
    }
    if (closedCallback) {
        try {
            closedCallback(error);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Hub client: the closed handler failed: ") + e.what());
        }
    }
}

void HubConnection::Impl::Shutdown() {
    {
        std::lock_guard lock(mutex);
        handlers.clear();
        closed = nullptr;
        ++generation;
        state = ConnectionState::Disconnected;
    }
    work.reset();
    io.stop();
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else if (thread.joinable())
        thread.join();
}

HubConnection::HubConnection(std::string url, HubConnectionOptions options)
    : impl_(std::make_shared<Impl>(std::move(url), std::move(options))) {
    impl_->thread = std::thread([self = impl_] { self->io.run(); });
}

HubConnection::~HubConnection() {
    std::shared_ptr<Impl> impl = std::move(impl_);
    impl->Shutdown();
}

const std::string& HubConnection::url() const { return impl_->url; }

void HubConnection::SetServerTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(impl_->mutex);
    impl_->options.serverTimeout = timeout;
}

std::chrono::milliseconds HubConnection::serverTimeout() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->options.serverTimeout;
}

void HubConnection::Start(StartCallback done) {
    uint64_t gen = 0;
    bool refused = false;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->state != ConnectionState::Disconnected) {
            refused = true;
        } else {
            impl_->state = ConnectionState::Connecting;
            gen = ++impl_->generation;
        }
    }
    if (refused) {
        impl_->Post([done = std::move(done)] {
            if (done)
                done(std::make_exception_ptr(
                    HubError("cannot start a hub connection that is not disconnected")));
        });
        return;
    }
    impl_->Post([impl = impl_.get(), gen, done = std::move(done)]() mutable { impl->BeginSession(gen, std::move(done)); });
}

std::future<void> HubConnection::Start() {
    auto promise = std::make_shared<std::promise<void>>();
    auto future = promise->get_future();
    Start([promise](std::exception_ptr error) {
        if (error)
            promise->set_exception(error);
        else
            promise->set_value();
    });
    return future;
}

void HubConnection::Stop() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->generation;
        impl_->state = ConnectionState::Disconnected;
    }
    impl_->Post([impl = impl_.get()] {
        if (auto s = impl->session) impl->Finish(s, nullptr, true);
    });
}

ConnectionState HubConnection::state() const { return impl_->state.load(); }

void HubConnection::Invoke(std::string target, Json arguments, InvokeCallback done) {
    impl_->Post([impl = impl_.get(), target = std::move(target), arguments = std::move(arguments),
                 done = std::move(done)]() mutable {
        auto s = impl->session;
        if (!s || !s->connected || s->finished) {
            InvokeResult result;
            result.error = "cannot call '" + target + "' while the hub connection is not connected";
            if (done) done(std::move(result));
            return;
        }
        std::string id = std::to_string(s->nextInvocationId++);
        s->pending.emplace(id, std::move(done));
        impl->Queue(s, EncodeInvocation(id, target, arguments));
    });
}

std::future<Json> HubConnection::Invoke(std::string target, Json arguments) {
    auto promise = std::make_shared<std::promise<Json>>();
    auto future = promise->get_future();
    Invoke(std::move(target), std::move(arguments), [promise](InvokeResult result) {
        if (result.error)
            promise->set_exception(std::make_exception_ptr(HubError(*result.error)));
        else
            promise->set_value(std::move(result.result));
    });
    return future;
}

void HubConnection::Send(std::string target, Json arguments) { Invoke(std::move(target), std::move(arguments), nullptr); }

void HubConnection::On(std::string target, RawHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handlers[std::move(target)] = std::move(handler);
}

void HubConnection::OnClosed(ClosedCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->closed = std::move(callback);
}

void HubConnection::RunAfter(std::chrono::milliseconds delay, std::function<void()> action) {
    impl_->Post([impl = impl_.get(), delay, action = std::move(action)]() mutable {
        auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
        timer->async_wait([timer, action = std::move(action)](error_code ec) {
            if (ec) return;
            try {
                action();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("Hub client: a delayed action failed: ") + e.what());
            }
        });
    });
}

}  // namespace platform::signalr
