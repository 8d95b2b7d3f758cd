/*
 * A blocking client over asynchronous Beast operations, without a thread of its own: RunUntil
 * drives a private context on the caller's thread until a handler sets its flag or time runs out.
 * Connect chains Negotiate, Open and the protocol handshake, after which ReadMessage splits frames
 * into messages. Nothing progresses between calls. A read that timed out stays pending across
 * them, so the teardown has to let it finish before the stream is destroyed.
 */
#include <utility>  // before Asio: GCC 12 with C++20 needs it

#include "server/RawHubClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>

#include "platform/serial/Json.h"

namespace gameserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct RawHubClient::Impl {
    Impl(uint16_t p, std::string h, std::chrono::milliseconds t) : port(p), host(std::move(h)), timeout(t) {}

    uint16_t port;
    std::string host;
    std::chrono::milliseconds timeout;
    asio::io_context ioc;
    std::optional<websocket::stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer;
    // Pending means a read was started and its result not yet taken; done means its handler has
    // run. Both set together, they mark a result waiting for the next Read.
    bool readPending = false;
    bool readDone = false;
    beast::error_code readError;
    bool isClosed = false;
    std::optional<int> code;
    std::deque<std::string> messages;  // hub messages read but not yet asked for

    // Runs the context until `done` or the time-out; false on time-out.
    template <typename Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            // A context that has run out of work counts as stopped, and without the restart the
            // next run would return at once.
            ioc.restart();
            // One handler at a time, so the condition is tested after each and the deadline stays
            // fixed however many run.
            ioc.run_one_for(deadline - now);
        }
        return true;
    }

    bool ConnectTcp(beast::tcp_stream& stream) {
        beast::error_code ec;
        tcp::endpoint endpoint(asio::ip::make_address(host), port);
        bool done = false;
        stream.expires_after(timeout);
        stream.async_connect(endpoint, [&](beast::error_code e) {
            ec = e;
            done = true;
        });
        // The extra second lets the stream's own time-out fire first: with 5 s the connect fails
        // at 5 s, and its handler still finds these locals within the 6 s allowed here.
        if (!RunUntil([&] { return done; }, timeout + std::chrono::seconds(1))) return false;
        return !ec;
    }
};

RawHubClient::RawHubClient(uint16_t port, std::string host, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>(port, std::move(host), timeout)) {}

RawHubClient::~RawHubClient() { Abort(); }

// Uses a connection of its own for each call, separate from the WebSocket. A failure to connect, a
// time-out or a broken exchange returns the Response as it was constructed.
RawHubClient::Response RawHubClient::Request(const std::string& method, const std::string& target,
                                             const std::string& body,
                                             const std::vector<std::pair<std::string, std::string>>& headers) {
    Response response;
    beast::tcp_stream stream(impl_->ioc);
    if (!impl_->ConnectTcp(stream)) return response;
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, impl_->host + ":" + std::to_string(impl_->port));
    // Applied after Host, so a caller's header can replace it.
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    request.keep_alive(false);

    bool done = false;
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::response<http::string_body> answer;
    stream.expires_after(impl_->timeout);
    http::async_write(stream, request, [&](beast::error_code e, std::size_t) {
        if (e) {
            ec = e;
            done = true;
            return;
        }
        // Reading starts only once the request is fully written. The handlers use the locals by
        // reference, which holds because this function waits for them.
        http::async_read(stream, buffer, answer, [&](beast::error_code e2, std::size_t) {
            ec = e2;
            done = true;
        });
    });
    if (!impl_->RunUntil([&] { return done; }, impl_->timeout + std::chrono::seconds(1))) {
        // Closing cancels the operation, and the second wait lets its handler run while the locals
        // it writes to still exist.
        stream.close();
        impl_->RunUntil([&] { return done; }, std::chrono::seconds(1));
        return response;
    }
    if (ec) return response;
    response.status = static_cast<int>(answer.result_int());
    response.body = answer.body();
    return response;
}

// Returns 101 for an open socket, the server's HTTP status for a declined upgrade, and 0 when no
// answer came.
int RawHubClient::Open(const std::string& target) {
    auto& impl = *impl_;
    impl.ws.emplace(impl.ioc);
    impl.isClosed = false;
    impl.code.reset();
    // Messages left over from an earlier socket must not be taken for answers on this one.
    impl.messages.clear();
    if (!impl.ConnectTcp(beast::get_lowest_layer(*impl.ws))) return 0;
    websocket::response_type answer;
    bool done = false;
    beast::error_code ec;
    beast::get_lowest_layer(*impl.ws).expires_after(impl.timeout);
    impl.ws->async_handshake(answer, impl.host + ":" + std::to_string(impl.port), target, [&](beast::error_code e) {
        ec = e;
        done = true;
    });
    if (!impl.RunUntil([&] { return done; }, impl.timeout + std::chrono::seconds(1))) {
        Abort();
        return 0;
    }
    if (ec) {
        // Only a declined upgrade carries the server's answer; a time-out or a cut has none.
        int status = ec == websocket::error::upgrade_declined ? static_cast<int>(answer.result_int()) : 0;
        impl.ws.reset();
        impl.isClosed = true;
        return status;
    }
    // The handshake's deadline is lifted, or it would cut a later read that waits longer.
    beast::get_lowest_layer(*impl.ws).expires_never();
    return 101;
}

bool RawHubClient::Send(const std::string& text) {
    auto& impl = *impl_;
    if (!impl.ws || impl.isClosed) return false;
    bool done = false;
    beast::error_code ec;
    impl.ws->text(true);
    impl.ws->async_write(asio::buffer(text), [&](beast::error_code e, std::size_t) {
        ec = e;
        done = true;
    });
    // A pending read may finish during this wait; its result stays in the buffer for the next
    // Read.
    if (!impl.RunUntil([&] { return done; }, impl.timeout)) return false;
    return !ec;
}

std::optional<std::string> RawHubClient::Read(std::chrono::milliseconds timeout) {
    auto& impl = *impl_;
    if (!impl.ws || impl.isClosed) return std::nullopt;
    // A read that timed out stays pending: cancelling one would tear the WebSocket down.
    if (!impl.readPending) {
        impl.readPending = true;
        impl.readDone = false;
        // Captures only the long-lived state and no locals, since the handler may run inside a
        // later call.
        impl.ws->async_read(impl.buffer, [&impl](beast::error_code e, std::size_t) {
            impl.readError = e;
            impl.readDone = true;
        });
    }
    // A time-out also returns nothing but leaves closed() false, which tells it apart from an
    // ended connection.
    if (!impl.RunUntil([&] { return impl.readDone; }, timeout)) return std::nullopt;
    impl.readPending = false;
    if (impl.readError) {
        impl.isClosed = true;
        // Only a close frame brings a code; after a cut connection closeCode() stays empty.
        if (impl.readError == websocket::error::closed) impl.code = static_cast<int>(impl.ws->reason().code);
        return std::nullopt;
    }
    std::string text = beast::buffers_to_string(impl.buffer.data());
    impl.buffer.consume(impl.buffer.size());
    return text;
}

bool RawHubClient::closed() const { return impl_->isClosed; }
std::optional<int> RawHubClient::closeCode() const { return impl_->code; }

void RawHubClient::Close() {
    auto& impl = *impl_;
    if (!impl.ws || impl.isClosed) return;
    bool done = false;
    impl.ws->async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    // Waits for the pending read too, because the close ends it and its handler writes into this
    // state.
    impl.RunUntil([&] { return done && (!impl.readPending || impl.readDone); }, impl.timeout);
    impl.isClosed = true;
    Abort();
}

void RawHubClient::Abort() {
    auto& impl = *impl_;
    if (!impl.ws) return;
    beast::error_code ignored;
    // Closing the socket makes a pending read fail, so the wait below has a handler to run before
    // the stream is destroyed.
    beast::get_lowest_layer(*impl.ws).socket().close(ignored);
    // Let cancelled handlers run while their captures are alive.
    impl.RunUntil([&] { return !impl.readPending || impl.readDone; }, std::chrono::seconds(1));
    impl.readPending = false;
    impl.isClosed = true;
    impl.ws.reset();
}

// Returns the token that Open needs in its query, or an empty string when the request fails or the
// reply is not valid JSON. The connection id is kept as well, and copied out if asked for.
std::string RawHubClient::Negotiate(std::string* connectionId) {
    Response answer = Request("POST", "/GameHub/negotiate?negotiateVersion=1");
    if (answer.status != 200) return {};
    try {
        auto reply = platform::json::Parse(answer.body);
        std::string token;
        platform::json::Read(reply, "connectionToken", token);
        std::string id;
        platform::json::Read(reply, "connectionId", id);
        connectionId_ = id;
        if (connectionId) *connectionId = id;
        return token;
    } catch (const platform::json::JsonError&) {
        return {};
    }
}

bool RawHubClient::Connect() {
    std::string token = Negotiate();
    if (token.empty()) return false;
    if (Open("/GameHub?id=" + token) != 101) return false;
    // The character 0x1e ends each hub message, the handshake included. ReadMessage strips it, so
    // a successful answer compares equal to plain "{}".
    if (!Send(std::string("{\"protocol\":\"json\",\"version\":1}") + '\x1e')) return false;
    auto answer = ReadMessage(-1, impl_->timeout);
    return answer && *answer == "{}";
}

// Returns the next message of the given type, or of whatever type when it is negative. Others are
// dropped on the way: asked for type 1 with types 6, 1 and 3 queued, it discards 6, returns 1 and
// leaves 3 for the next call.
std::optional<std::string> RawHubClient::ReadMessage(int type, std::chrono::milliseconds timeout) {
    auto& impl = *impl_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        while (!impl.messages.empty()) {
            std::string message = std::move(impl.messages.front());
            impl.messages.pop_front();
            if (type < 0) return message;  // the handshake answer has no type
            try {
                int32_t found = 0;
                if (platform::json::Read(platform::json::Parse(message), "type", found) && found == type)
                    return message;
            } catch (const platform::json::JsonError&) {}
        }
        auto now = std::chrono::steady_clock::now();
        // Queued messages are looked at before the clock, so a time-out of zero still returns one
        // that is already there.
        if (now >= deadline) return std::nullopt;
        auto frame = Read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
        if (!frame) return std::nullopt;
        std::size_t start = 0;
        while (true) {
            // A frame may carry several messages: for "ab", 0x1e, "c", 0x1e the cuts fall at 2 and
            // 4, giving "ab" and "c".
            auto end = frame->find('\x1e', start);
            if (end == std::string::npos) break;
            impl.messages.push_back(frame->substr(start, end - start));
            start = end + 1;
        }
    }
}

}  // namespace gameserver
