// Negotiation over HTTP(S) with its redirects, and opening the hub's WebSocket, TLS with the
// peer's certificate and host name checked.
#include "platform/signalr/HubSession.h"

namespace platform::signalr {

namespace {

// The limit is 1048576 bytes. A longer reply makes the read in Exchange fail, which ends the
// negotiation with a HubError.
constexpr std::size_t kMaxNegotiateBody = 1u << 20;
// The loop in Negotiate counts from 0 up to and including this value, so it sends at most 101
// requests: the first one and 100 that follow redirects.
constexpr int kMaxRedirects = 100;
constexpr const char* kUserAgent = "Korvane hub client";

std::string Describe(const error_code& ec) { return ec.message(); }

}  // namespace

// Sets no deadline of its own: the caller must have armed the stream's expiry, which then also
// covers this write and read. A template, so that the TLS and the plain branch of NegotiateRequest
// share it.
template <typename Stream>
asio::awaitable<http::response<http::string_body>> HubConnection::Impl::Exchange(
    Stream& stream, const HubUrl& hub, http::request<http::string_body>& request) {
    error_code ec;
    co_await http::async_write(stream, request, Await(ec));
    if (ec) throw HubError("negotiation with " + hub.hostHeader() + " failed: " + Describe(ec));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Has to be set before the read starts, since the parser enforces it while the body arrives.
    parser.body_limit(kMaxNegotiateBody);
    co_await http::async_read(stream, buffer, parser, Await(ec));
    if (ec) throw HubError("negotiation with " + hub.hostHeader() + " failed: " + Describe(ec));
    co_return parser.release();
}

// Makes one POST on a connection of its own and returns whatever the server answered; judging the
// status is left to Negotiate. Failures to resolve, connect, shake hands or exchange are thrown as
// HubError.
asio::awaitable<http::response<http::string_body>> HubConnection::Impl::NegotiateRequest(const HubUrl& hub,
                                                                                         const std::string& token) {
    std::chrono::milliseconds timeout;
    {
        // The lock covers only the copy. Its block ends before the first co_await, so the mutex is
        // not held while the coroutine is suspended.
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
        // The server name travels in the first TLS message, so it has to be set before the
        // handshake. Likewise the verify callback below is consulted during the handshake.
        if (!SSL_set_tlsext_host_name(stream.native_handle(), hub.host.c_str()))
            throw HubError("cannot set the TLS server name " + hub.host);
        stream.set_verify_callback(ssl::host_name_verification(hub.host));
        // This is one point in time shared by connect, handshake, write and read. With 30 s
        // allowed and 10 s spent connecting, 20 s remain for the rest.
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

// Follows redirects until a server names a connection, then returns that server's address with the
// connection token. The string behind accessToken is read and may be replaced here, so it must
// outlive the coroutine; afterwards it holds the token that belongs to the returned address.
asio::awaitable<std::pair<HubUrl, std::string>> HubConnection::Impl::Negotiate(std::string* accessToken) {
    HubUrl hub = ParseHubUrl(url);
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        auto response = co_await NegotiateRequest(hub, *accessToken);
        // Redirects arrive in the body of a 200 reply, so an HTTP 3xx status counts as a failure
        // too.
        if (response.result() != http::status::ok)
            throw HubError("negotiation with " + hub.hostHeader() + hub.path + " answered " +
                           std::to_string(response.result_int()) + " " + std::string(response.reason()));
        NegotiateReply reply = DecodeNegotiateReply(response.body());
        if (!reply.redirectUrl.empty()) {
            // The new address is checked before it replaces hub, so no request and no token goes
            // to an address that is refused.
            HubUrl next = ParseHubUrl(reply.redirectUrl);
            // The address alone: a redirect's query may carry a secret.
            if (!IsAllowedHubUrl(next))
                throw HubError("negotiation with " + hub.hostHeader() + hub.path +
                               " was redirected to the unencrypted " + next.hostHeader() + next.path +
                               ", which is refused: " + kPlainHttpRefused);
            hub = std::move(next);
            // A redirect without a token keeps the one used so far.
            if (!reply.accessToken.empty()) *accessToken = reply.accessToken;
            continue;
        }
        // Tested only here because a redirect reply is decoded without its transport list.
        if (!reply.webSocketsText)
            throw HubError("the server at " + hub.hostHeader() + " offers no WebSocket transport with text frames");
        co_return std::make_pair(hub, reply.connectionToken);
    }
    throw HubError("negotiation was redirected more than " + std::to_string(kMaxRedirects) + " times");
}

// Builds the socket inside the session and leaves it ready for hub messages. If the session
// finishes meanwhile, it may return normally without setting socketOpen, so a return without an
// exception does not prove that the socket is open. The hub reference must stay valid until the
// coroutine ends.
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
    // The session can be finished while this coroutine is suspended, so the flag is read again
    // after the wait, before a stream is created.
    if (s->finished) co_return;

    if (hub.secure) {
        // The stream is stored in the session before connecting, not kept as a local, because
        // WithSocket and the session need it after this coroutine ends. One of tls and plain is
        // filled, depending on the URL.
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
    // Calls and pings are small and want to leave at once.
    s->WithSocket([](auto& ws) {
        // Failing to set the option only costs latency, so the error is dropped.
        error_code ignored;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
    });

    std::string target = SocketTarget(hub, connectionToken);
    std::string host = hub.hostHeader();
    std::string bearer = accessToken.empty() ? std::string() : "Bearer " + accessToken;
    websocket::response_type response;
    co_await s->WithSocket([&](auto& ws) {
        // The WebSocket layer brings its own timer. The deadline set for connecting must be
        // switched off, or it would later cut an open connection.
        beast::get_lowest_layer(ws).expires_never();
        // Only the opening handshake is limited here. There is no idle limit and no
        // WebSocket-level ping, as silence is handled by the hub protocol's pings and server
        // time-out.
        websocket::stream_base::timeout limits{timeout, websocket::stream_base::none(), false};
        ws.set_option(limits);
        // Must be set before the handshake, whose request it edits. The stream keeps the
        // decorator, so bearer is captured by value.
        ws.set_option(websocket::stream_base::decorator([bearer](websocket::request_type& request) {
            request.set(http::field::user_agent, kUserAgent);
            if (!bearer.empty()) request.set(http::field::authorization, bearer);
        }));
        ws.read_message_max(64u << 20);
        // Outgoing messages are sent as text frames, the format Negotiate insisted on.
        ws.text(true);
        return ws.async_handshake(response, host, target, Await(ec));
    });
    if (ec) {
        // The server did answer in this case, so response holds its status, which says more than
        // the error code.
        if (ec == websocket::error::upgrade_declined)
            throw HubError("the hub socket at " + host + hub.path + " was refused with " +
                           std::to_string(response.result_int()) + " " + std::string(response.reason()));
        throw HubError("the hub socket at " + host + hub.path + " failed: " + Describe(ec));
    }
    s->socketOpen = true;
}

}  // namespace platform::signalr
