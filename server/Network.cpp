// Beast stays in this file: the listener, HTTP sessions and the WebSocket under each hub connection.
#include <utility>  // before Asio: GCC 12 with C++20 needs it

#include "server/Network.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "platform/text/AsciiCase.h"
#include "server/Hub.h"
#include "server/HttpRoutes.h"

namespace gameserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Bounds an HTTP body and also a single WebSocket message.
constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;  // map archives and pictures are uploaded

HttpRequest Convert(const http::request<http::string_body>& request) {
    HttpRequest out;
    out.method = std::string(request.method_string());
    out.target = std::string(request.target());
    SplitTarget(out.target, out.path, out.query);
    for (const auto& field : request) {
        std::string name(field.name_string());
        // Names are lower-cased here so that later look-ups need not care how the client wrote
        // them. A repeated header keeps its separate entries.
        out.headers.emplace_back(platform::text::ToLowerAscii(name), std::string(field.value()));
    }
    out.body = request.body();
    return out;
}

std::chrono::milliseconds TickInterval(const HubTimings& t) {
    auto shortest = std::min({t.keepAlive, t.clientTimeout, t.handshakeTimeout});
    // A quarter of the shortest time-out keeps the delay in noticing it small. The clamp bounds
    // the timer's rate: 2000 ms gives 500, 10 ms gives 2 and is raised to 5, 10 s gives 2500 and
    // is cut to 1000.
    return std::clamp(shortest / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
}

}  // namespace

// State shared by the listener and the sessions. While the network thread runs, the sessions and
// the held list are touched there, which is why they have no lock; other threads come in through
// Post.
struct Network::Impl {
    Impl(Hub& h, const HttpRoutes& r, std::string path) : hub(h), routes(r), hubPath(std::move(path)) {}

    Hub& hub;
    const HttpRoutes& routes;
    std::string hubPath;
    asio::io_context ioc{1};
    // Keeps run() from returning when no operation is pending; Start creates it and Stop drops it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    // Atomic because OnNetworkThread may read it from another thread while the network thread sets
    // it.
    std::atomic<std::thread::id> threadId{};
    uint16_t port = 0;
    // Requests the server holds without answer (stalled); kept so their sockets stay open.
    std::vector<std::shared_ptr<void>> held;

    void Accept();
};

namespace {

// One upgraded socket, joined to its hub connection. Pending reads, writes and timer waits hold a
// shared_ptr to the session, so it lives until the last handler has run. The connection gets only
// a raw pointer, and Closed tells it when the socket has ended.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession>, public HubTransport {
public:
    WebSocketSession(tcp::socket socket, std::shared_ptr<HubConnection> connection, Hub& hub)
        : ws_(std::move(socket)),
          ticker_(ws_.get_executor()),
          connection_(std::move(connection)),
          hub_(hub),
          tick_(TickInterval(hub.timings())) {}

    void Accept(http::request<http::string_body> request) {
        // The TCP stream's own timer is switched off because the WebSocket layer keeps the
        // time-outs from here on, including the one for the handshake.
        beast::get_lowest_layer(ws_).expires_never();
        auto options = websocket::stream_base::timeout::suggested(beast::role_type::server);
        options.idle_timeout = websocket::stream_base::none();  // the hub keeps its own time-outs
        ws_.set_option(options);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "korvane-server"); }));
        ws_.read_message_max(kMaxRequestBody);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                self->Closed();
                return;
            }
            // The transport is attached before reading and ticking begin, so the first message or
            // tick already finds it there.
            self->connection_->Attach(self.get());
            self->Read();
            self->Tick();
        });
    }

    void SendFrame(std::string text) override {
        if (closed_ || closeRequested_) return;
        // Beast allows one write at a time. Frames therefore queue, and writing_ tells whether a
        // running chain of writes will pick this one up.
        outbox_.push_back(std::move(text));
        if (!writing_) WriteNext();
    }

    void CloseAfterSending() override {
        if (closed_ || closeRequested_) return;
        // Frames already queued still go out: with two waiting, both are sent and WriteNext then
        // starts the close. SendFrame drops later ones.
        closeRequested_ = true;
        if (!writing_) CloseNow();
    }

    void Abort() override {
        if (closed_) return;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
        // Reported at once, without a closing handshake. Operations still pending end with an
        // error, and their own calls to Closed then do nothing.
        Closed();
    }

private:
    void Read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::closed) {
                    auto code = self->ws_.reason().code;
                    // A close frame without a code is reported as 1005, the protocol's number for
                    // "no status received".
                    self->endStatus_ = code == websocket::close_code::none ? 1005 : int(code);
                }
                self->Closed();
                return;
            }
            std::string text = beast::buffers_to_string(self->buffer_.data());
            // The text is copied and the buffer emptied first, or the next message would be
            // appended to this one.
            self->buffer_.consume(self->buffer_.size());
            self->connection_->Receive(text, Clock::now());
            // Receive may have ended the session, and then no new read may start.
            if (!self->closed_) self->Read();
        });
    }

    void WriteNext() {
        if (outbox_.empty()) {
            writing_ = false;
            if (closeRequested_) CloseNow();
            return;
        }
        writing_ = true;
        ws_.text(true);
        // The write refers to the string in the queue, so it stays at the front until the handler
        // removes it. Adding at the back of a deque leaves that string where it is.
        ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->outbox_.pop_front();
            if (ec) {
                self->writing_ = false;
                self->Closed();
                return;
            }
            self->WriteNext();
        });
    }

    void CloseNow() {
        // A close may be asked for from CloseAfterSending or at the end of the writes; closing_
        // keeps a second async_close from starting.
        if (closed_ || closing_) return;
        closing_ = true;
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code ec) {
            // Only a completed closing handshake counts as a normal end.
            if (!ec) self->endStatus_ = 1000;
            beast::get_lowest_layer(self->ws_).close();
            self->Closed();
        });
    }

    void Tick() {
        ticker_.expires_after(tick_);
        ticker_.async_wait([self = shared_from_this()](beast::error_code ec) {
            // Closed cancels the timer, which arrives here as an error and ends the chain. The
            // flag covers a wait that had already expired when it was cancelled.
            if (ec || self->closed_) return;
            self->connection_->Tick(Clock::now());
            if (!self->closed_) self->Tick();
        });
    }

    void Closed() {
        // A failed read or write, a finished close and Abort can all lead here for one socket. The
        // flag is set before the calls below, so the end is reported once even if they come back
        // into this session.
        if (closed_) return;
        closed_ = true;
        ticker_.cancel();
        hub_.SocketEnded(connection_->id(), endStatus_);
        connection_->SocketClosed();
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    asio::steady_timer ticker_;
    std::shared_ptr<HubConnection> connection_;
    Hub& hub_;
    std::chrono::milliseconds tick_;
    int endStatus_ = 1006;  // cut, until a close says otherwise
    std::deque<std::string> outbox_;
    bool writing_ = false;
    // Three stages that only go forward: closeRequested_ refuses new frames, closing_ means the
    // closing handshake has begun, and closed_ means the end has been reported.
    bool closeRequested_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

// Serves one HTTP connection in a circle of Read, Handle and Write for as long as it is kept
// alive. Between requests the pending operation owns the session; while an answer is outstanding,
// the shared held list does.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Network::Impl& net, tcp::socket socket) : net_(net), stream_(std::move(socket)) {}

    void Read() {
        // A parser serves a single message, so each request gets a new one. The buffer stays, as
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(kMaxRequestBody);
        // The limit covers the wait for a request on a kept-alive connection as well as its whole
        // upload.
        stream_.expires_after(std::chrono::minutes(5));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->Shutdown();
                return;
            }
            self->Handle(self->parser_->release());
        });
    }

private:
    void Handle(http::request<http::string_body> request) {
        // Remembered here because the answer may be written long after the request is gone.
        keepAlive_ = request.keep_alive();
        version_ = request.version();
        HttpRequest converted = Convert(request);
        const bool control = converted.path.rfind("/__control/", 0) == 0;
        if (!control) net_.hub.LogRequest(converted);

        if (websocket::is_upgrade(request)) {
            Upgrade(std::move(request), converted);
            return;
        }
        if (platform::text::EqualsIgnoringCase(converted.path, net_.hubPath + "/negotiate")) {
            auto answer = net_.hub.Negotiate(converted);
            // No answer means the hub wants the client to wait: the socket stays open and silent.
            if (!answer) {
                Hold();
                return;
            }
            Write(std::move(*answer));
            return;
        }
        if (platform::text::EqualsIgnoringCase(converted.path, net_.hubPath)) {
            Write(HttpResponse::Text("The hub is reached over WebSockets only", 400));
            return;
        }
        // A weak reference lets the route keep its callback without keeping the session: after
        // Stop has cleared the held list, a late answer finds nothing and is dropped.
        std::weak_ptr<HttpSession> weak = weak_from_this();
        auto executor = stream_.get_executor();
        net_.routes.Dispatch(converted, [weak, executor](HttpResponse response) {
            // Posting brings an answer from another thread to the network thread. It also delays
            // an immediate answer until Hold below has run; written directly, it would call
            // Release first and the session would then stay in the list.
            asio::post(executor, [weak, response = std::move(response)]() mutable {
                if (auto self = weak.lock()) self->Write(std::move(response));
            });
        });
        // The route may answer later: the pending write keeps the session, the hold until then.
        Hold();
    }

    void Upgrade(http::request<http::string_body> request, const HttpRequest& converted) {
        if (!platform::text::EqualsIgnoringCase(converted.path, net_.hubPath)) {
            Write(HttpResponse::Text("Not found", 404));
            return;
        }
        auto admission = net_.hub.AdmitSocket(converted.Query("id").value_or(""));
        if (admission.stall) {
            Hold();
            return;
        }
        if (admission.status != 101) {
            // A refused upgrade ends the connection once the answer is written.
            keepAlive_ = false;
            std::string text = admission.status == 404   ? "No connection with that id"
                               : admission.status == 409 ? "The connection already has a socket"
                                                         : "The socket is refused";
            Write(HttpResponse::Text(text, admission.status));
            return;
        }
        stream_.expires_never();
        // The socket changes owner. This session starts no further operation and goes away when
        // the current handler returns.
        auto session =
            std::make_shared<WebSocketSession>(stream_.release_socket(), std::move(admission.connection), net_.hub);
        session->Accept(std::move(request));
    }

    void Hold() {
        if (!held_) {
            held_ = true;
            stream_.expires_never();
            // With no operation pending, nothing else would keep the session and its socket alive;
            // the deadline is lifted because the wait has no fixed length.
            net_.held.push_back(shared_from_this());
        }
    }

    void Release() {
        if (!held_) return;
        held_ = false;
        auto& held = net_.held;
        auto me = shared_from_this();
        held.erase(std::remove(held.begin(), held.end(), std::shared_ptr<void>(me)), held.end());
    }

    void Write(HttpResponse response) {
        // The message must outlive this call, so the write's handler shares ownership of it.
        auto message = std::make_shared<http::response<http::string_body>>();
        message->version(version_);
        message->result(static_cast<unsigned>(response.status));
        message->set(http::field::server, "korvane-server");
        message->set(http::field::content_type, response.contentType);
        // Set after the two defaults, so a route's own header of the same name replaces them.
        for (const auto& [name, value] : response.headers) message->set(name, value);
        message->keep_alive(keepAlive_);
        message->body() = std::move(response.body);
        // Derives the length header from the body, so it has to follow the body's assignment.
        message->prepare_payload();
        // Taken before Release, which gives up the held list's reference to this session.
        auto self = shared_from_this();
        Release();
        stream_.expires_after(std::chrono::seconds(30));
        http::async_write(stream_, *message, [self, message](beast::error_code ec, std::size_t) {
            if (ec || !self->keepAlive_) {
                self->Shutdown();
                return;
            }
            self->Read();
        });
    }

    void Shutdown() {
        beast::error_code ignored;
        // Only the sending side is shut, so the client sees the end of the answer; the socket
        // itself closes with the session.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    Network::Impl& net_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = true;
    unsigned version_ = 11;
    bool held_ = false;
};

}  // namespace

void Network::Impl::Accept() {
    acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
        // Stop closes the acceptor, which ends the accept chain here.
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: try again shortly instead of spinning.
            engine::Log::Warning("server", "The game server could not accept a connection: " + ec.message());
            // The timer's own handler holds it, or it would be destroyed, and its wait cancelled,
            // at the end of this block.
            auto retry = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(100));
            retry->async_wait([this, retry](beast::error_code) {
                if (acceptor.is_open()) Accept();
            });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        // Nothing stores the session; the handler of its first read keeps it alive.
        std::make_shared<HttpSession>(*this, std::move(socket))->Read();
        Accept();
    });
}

Network::Network(Hub& hub, const HttpRoutes& routes, std::string hubPath)
    : impl_(std::make_unique<Impl>(hub, routes, std::move(hubPath))) {}

Network::~Network() { Stop(); }

void Network::Start(const std::string& host, uint16_t port) {
    beast::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address(host, ec), port);
    if (ec) throw std::runtime_error("cannot listen on " + host + ": " + ec.message());
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Steps run only while none has failed, so the error thrown is the first one. Address reuse
    // has to be set before bind to have an effect.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    // Asked of the socket, since port 0 lets the system choose one.
    impl_->port = acceptor.local_endpoint().port();
    impl_->work.emplace(impl_->ioc.get_executor());
    // The first accept is queued before the thread exists, so the two cannot race.
    impl_->Accept();
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->threadId = std::this_thread::get_id();
        impl->ioc.run();
    });
}

void Network::Stop() {
    // Does nothing before Start or on a second call, which lets the destructor call it freely.
    if (!impl_->thread.joinable()) return;
    std::promise<void> done;
    // Sockets and sessions belong to the network thread, so they are cut there while this thread
    // waits. Calling Stop on the network thread would make it wait for itself.
    asio::post(impl_->ioc, [this, &done] {
        beast::error_code ignored;
        impl_->acceptor.close(ignored);
        impl_->hub.AbortAll();
        impl_->held.clear();
        done.set_value();
    });
    done.get_future().wait();
    impl_->work.reset();
    // Ends run() even if operations are still pending.
    impl_->ioc.stop();
    impl_->thread.join();
    impl_->threadId = std::thread::id();
}

uint16_t Network::port() const { return impl_->port; }

// The action is queued even when the caller is on the network thread; it does not run inside this
// call.
void Network::Post(std::function<void()> action) { asio::post(impl_->ioc, std::move(action)); }

bool Network::OnNetworkThread() const { return impl_->threadId.load() == std::this_thread::get_id(); }

}  // namespace gameserver
