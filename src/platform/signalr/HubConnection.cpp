// The connection's life: start, the hub handshake, reading, writing, keep-alive, time-out, close.
#include "platform/signalr/HubSession.h"

#include <typeinfo>

#include "engine/core/Log.h"

namespace platform::signalr {

namespace {
std::string Describe(const error_code& ec) { return ec.message(); }

// How long a stop waits for the close handshake; past the close guard, so only a stuck thread
// makes it run out.
constexpr std::chrono::milliseconds kCloseGuard{2000};
constexpr std::chrono::milliseconds kStopWait{3000};

// A null handler is normal, as Send passes none. An exception from the handler is logged and stops
// here, so the loop in Finish goes on to the remaining calls.
void EndCall(const InvokeCallback& done, InvokeResult result) {
    if (!done) return;
    try {
        done(std::move(result));
    } catch (const std::exception& e) {
        engine::Log::Error("hub", std::string("Hub client: a call's completion handler failed: ") + e.what());
    }
}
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
void HubConnection::Impl::BeginSession(uint64_t gen, StartCallback done) {
    auto s = std::make_shared<Session>(io);
    s->generation = gen;
    s->startDone = std::move(done);
    // Start took gen on the caller's thread and this runs later on the connection's, so a Stop may
    // have raised the counter in between. Such a start ends here, before there is a session for
    // Stop to find.
    if (!IsCurrent(*s)) {
        CompleteStart(*s, std::make_exception_ptr(HubError("the hub connection was stopped before it was up")));
        return;
    }
    session = s;
    asio::co_spawn(io, RunStart(s), asio::detached);
}

// Runs the start callback once at most: the field is emptied before the call, so when both Finish
// and the catch block of RunStart get here, the second finds nothing to do.
void HubConnection::Impl::CompleteStart(Session& s, std::exception_ptr error) {
    StartCallback done = std::move(s.startDone);
    s.startDone = nullptr;
    if (!done) return;
    try {
        done(error);
    } catch (const std::exception& e) {
        engine::Log::Error("hub", std::string("Hub client: the start callback failed: ") + e.what());
    }
}

// Negotiates, opens the socket, exchanges the hub handshake and starts the three loops of the live
// connection. Holding s by value keeps the session alive across every co_await. Finish may have
// run during a wait; it has then completed the start callback, so a plain co_return is enough.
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
        // Closing the transport is what ends the pending read. The flag is set first because that
        // read then fails with an ordinary socket error; the loop below tests the flag before ec
        // to name the real cause.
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
        // One read may bring part of a record or several. The loop goes on until the first is
        // complete, and s->reader has to hold the unfinished part because the buffer is emptied
        // each round.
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
            // Stop raises the generation before its posted Finish gets to run. Setting Connected
            // here would overwrite its Disconnected; the Finish still to come completes the start
            // callback.
            if (s->generation != generation || s->finished) co_return;
            state = ConnectionState::Connected;
        }
        s->connected = true;
        // Set before the loops start, since KeepAlive and WatchServer count their first wait from
        // these times.
        s->lastSent = s->lastReceived = Clock::now();
        Queue(s, EncodePing());
        asio::co_spawn(io, ReadLoop(s), asio::detached);
        asio::co_spawn(io, KeepAlive(s), asio::detached);
        asio::co_spawn(io, WatchServer(s), asio::detached);
        // The callback runs before any server message is handled. Records that came along with the
        // handshake answer follow, from index 1; no co_await lies in between, so ReadLoop cannot
        // deliver a later one ahead of them.
        CompleteStart(*s, nullptr);
        for (std::size_t i = 1; i < records.size() && !s->finished; ++i) HandleRecord(s, records[i]);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        s->handshakeTimer.cancel();
        // A session that Finish has ended is left alone. Otherwise the state is reset for the
        // current generation only, because a later Start may already have set Connecting for its
        // own.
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
                // The peer closed with a close frame. Status 1000 leaves error null, so the closed
                // handler sees an ordinary end; another status becomes an error with the code and,
                // if given, the reason.
                auto reason = s->WithSocket([](auto& ws) { return ws.reason(); });
                if (reason.code != websocket::close_code::normal)
                    error = std::make_exception_ptr(
                        HubError("the hub socket closed with status " + std::to_string(reason.code) +
                                 (reason.reason.empty()
                                      ? std::string()
                                      : " (" + std::string(reason.reason.data(), reason.reason.size()) + ")")));
            } else {
                error = std::make_exception_ptr(HubError("the hub connection was lost: " + Describe(ec)));
            }
            Finish(s, error, false);
            co_return;
        }
        // Counted for each read, before it is decoded: a ping or half a record is enough to hold
        // off WatchServer.
        s->lastReceived = Clock::now();
        records.clear();
        try {
            s->reader.Feed(beast::buffers_to_string(buffer.data()), records);
        } catch (const HubError& e) {
            engine::Log::Error("hub", std::string("Hub client: ") + e.what());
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
        UnreadableMessage(s, record, e.what());
        return;
    }
    switch (message.type) {
        case int(MessageType::Invocation):
            HandleInvocation(s, message);
            break;
        case int(MessageType::Completion): {
            auto it = s->pending.find(*message.invocationId);
            if (it == s->pending.end()) {
                engine::Log::Warning("hub",
                                     "Hub client: dropped a completion for the unknown call " + *message.invocationId);
                break;
            }
            // The entry leaves the map before the handler runs, so a second completion with the
            // same id is treated as unknown and the handler cannot run twice.
            InvokeCallback done = std::move(it->second);
            s->pending.erase(it);
            InvokeResult result;
            result.error = message.error;
            if (message.hasResult) result.result = std::move(message.result);
            EndCall(done, std::move(result));
            break;
        }
        case int(MessageType::Ping):
            break;
        case int(MessageType::Close):
            s->serverCloseError =
                message.error
                    ? std::optional<std::string>("the server closed the connection with an error: " + *message.error)
                    : std::nullopt;
            Finish(s, s->serverCloseError ? std::make_exception_ptr(HubError(*s->serverCloseError)) : nullptr, false);
            break;
        case int(MessageType::StreamItem):
        case int(MessageType::StreamInvocation):
        case int(MessageType::CancelInvocation):
            engine::Log::Warning("hub", "Hub client: dropped a stream message; this game uses no streams");
            break;
        default:
            break;  // a message type from a newer server: skipped on purpose
    }
}

// A broken answer to a call we know ends that call with the reason. Anything else that cannot be
// read may have been any message, an answer among them, so the conversation cannot be trusted
// any more: the connection closes with the protocol error, which fails every pending call.
void HubConnection::Impl::UnreadableMessage(const std::shared_ptr<Session>& s, const std::string& record,
                                            const std::string& why) {
    if (auto id = CompletionIdOf(record)) {
        auto it = s->pending.find(*id);
        // With the id of a known call, that call alone fails and the connection stays. A
        // completion for an id not in pending falls through to the close below.
        if (it != s->pending.end()) {
            engine::Log::Warning("hub", "Hub client: the answer to call " + *id + " cannot be read: " + why);
            InvokeCallback done = std::move(it->second);
            s->pending.erase(it);
            InvokeResult result;
            result.error = "the server's answer cannot be read: " + why;
            EndCall(done, std::move(result));
            return;
        }
    }
    engine::Log::Error(
        "hub", "Hub client: the server sent a message that cannot be read (" + why + "); closing the connection");
    Finish(s, std::make_exception_ptr(HubError("the server sent a message that cannot be read: " + why)), false);
}

void HubConnection::Impl::HandleInvocation(const std::shared_ptr<Session>& s, HubMessage& message) {
    // Copied out so that it runs without the mutex: a handler may call On or SetServerTimeout,
    // which take the same lock.
    RawHandler handler;
    {
        std::lock_guard lock(mutex);
        auto it = handlers.find(message.target);
        if (it != handlers.end()) handler = it->second;
    }
    std::optional<std::string> failure;
    if (!handler) {
        engine::Log::Warning("hub", "Hub client: no handler for the server method '" + message.target + "'");
        failure = "Client did not provide a handler for '" + message.target + "'.";
    } else {
        try {
            handler(message.arguments);
        } catch (const std::exception& e) {
            engine::Log::Error("hub", "Hub client: the handler of '" + message.target + "' failed: " + e.what());
            failure = "The client failed to handle '" + message.target + "'.";
        }
    }
    // Without an id there is no call to answer. With one the server gets a completion even when
    // the handler is missing or failed, so it is not left waiting.
    if (message.invocationId) {
        Json none;
        Queue(s, EncodeCompletion(*message.invocationId, &none, failure ? &*failure : nullptr));
    }
}

// Appends a message and makes sure that one WriteLoop is running, since a websocket stream allows
// one write at a time. A finished session refuses messages except while closing, which lets the
// goodbye from Finish through.
void HubConnection::Impl::Queue(const std::shared_ptr<Session>& s, std::string text) {
    if (s->finished && !s->closing) return;
    s->outbox.push_back(std::move(text));
    s->lastSent = Clock::now();
    if (!s->writing) {
        s->writing = true;
        asio::co_spawn(io, WriteLoop(s), asio::detached);
    }
}

// Drains outbox in order, then carries out the close if one was asked for. As the close comes
// last, messages queued earlier and the goodbye go out before it.
asio::awaitable<void> HubConnection::Impl::WriteLoop(std::shared_ptr<Session> s) {
    error_code ec;
    while (!s->outbox.empty()) {
        // One message per frame: measured against the local server, joining queued messages
        // into one frame made many calls in flight slower, not faster.
        std::string text = std::move(s->outbox.front());
        s->outbox.pop_front();
        co_await s->WithSocket([&](auto& ws) { return ws.async_write(asio::buffer(text), Await(ec)); });
        if (ec) {
            // What is left cannot be sent. If the session was already closing, as when the goodbye
            // fails, Finish has done its part and just the transport remains to be closed.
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
        // Cleared before the wait so that the close is started once. When the wait is over, the
        // guard timer has nothing left to cut.
        s->socketOpen = false;
        co_await s->WithSocket([&](auto& ws) { return ws.async_close(websocket::close_code::normal, Await(ec)); });
        s->closeGuardTimer.cancel();
        s->CloseTransport();
    }
}

// Sends a ping after a full interval without sending. Messages do not move the timer; the loop
// checks again on waking. With an interval of 15 s and sends at 0 and 10 s, it wakes at 15 s,
// finds 5 s passed and waits on until 25 s.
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

// The same check on waking as in KeepAlive, for the receiving side. The limit is read once when
// the loop starts, so a later SetServerTimeout affects the next session and not this one.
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

// Ends a session for whoever asks first; later calls return at once. `stopping` is true when we
// are the ones leaving. The order counts: the state, the start of the close and the pending calls
// come before the closed handler, which thus finds the connection down and may start it anew.
void HubConnection::Impl::Finish(const std::shared_ptr<Session>& s, std::exception_ptr error, bool stopping) {
    if (s->finished) return;
    s->finished = true;
    s->keepAliveTimer.cancel();
    s->timeoutTimer.cancel();
    s->handshakeTimer.cancel();
    {
        std::lock_guard lock(mutex);
        // After Stop the generation has moved on, and a new Start may have set Connecting; an old
        // session must not touch that.
        if (s->generation == generation) state = ConnectionState::Disconnected;
    }
    // s must be the caller's own pointer, not a reference to `session`, or this reset would empty
    // it under the code below.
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
        // Must come before Queue, which refuses a finished session that is not closing.
        s->closing = true;
        if (stopping) Queue(s, EncodeClose());
        // A running WriteLoop sees `closing` once outbox is empty and closes the socket itself.
        // Otherwise one is started, even with nothing to send, to do the close.
        if (!s->writing) {
            s->writing = true;
            asio::co_spawn(io, WriteLoop(s), asio::detached);
        }
        s->closeGuardTimer.expires_after(kCloseGuard);
        s->closeGuardTimer.async_wait([s](error_code ec) {
            if (!ec) s->CloseTransport();
        });
    }

    auto calls = std::move(s->pending);
    s->pending.clear();
    for (auto& [id, done] : calls) {
        InvokeResult result;
        result.error = "the call was cancelled because the hub connection closed";
        EndCall(done, std::move(result));
    }

    ClosedCallback closedCallback;
    {
        std::lock_guard lock(mutex);
        // Copied so that the handler runs without the mutex; it may call Start, Stop or OnClosed,
        // which lock it.
        closedCallback = closed;
    }
    if (closedCallback) {
        try {
            closedCallback(error);
        } catch (const std::exception& e) {
            engine::Log::Error("hub", std::string("Hub client: the closed handler failed: ") + e.what());
        }
    }
}

// Unlike Stop, this makes no close handshake: io.stop() lets run() return without working off the
// queue, so tasks still waiting there do not run.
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
    // The destructor may run inside a callback on the connection's own thread. A thread cannot
    // join itself, so it is detached and ends once the callback has returned.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else if (thread.joinable())
        thread.join();
}

HubConnection::HubConnection(std::string url, HubConnectionOptions options)
    : impl_(std::make_shared<Impl>(std::move(url), std::move(options))) {
    // The thread shares ownership of Impl, so io outlives run() even when the connection is
    // destroyed from a callback and the thread is detached.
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
        // Test and change lie under one lock, so of two Starts at the same moment one is refused.
        // The new generation marks this attempt, and later checks compare against it.
        if (impl_->state != ConnectionState::Disconnected) {
            refused = true;
        } else {
            impl_->state = ConnectionState::Connecting;
            gen = ++impl_->generation;
        }
    }
    if (refused) {
        impl_->Post([done = std::move(done)] {
            if (done) done(std::make_exception_ptr(HubError("cannot start a hub connection that is not disconnected")));
        });
        return;
    }
    // A raw pointer is enough, since the thread that runs the task owns Impl; a shared_ptr in the
    // queue of Impl's own io would form a cycle.
    impl_->Post(
        [impl = impl_.get(), gen, done = std::move(done)]() mutable { impl->BeginSession(gen, std::move(done)); });
}

// The promise is shared because a callback holding one by value could not be copied. Waiting for
// the future on the connection's thread would block the thread that has to fulfil it.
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
    auto socketClosed = std::make_shared<std::promise<void>>();
    std::future<void> closedFuture = socketClosed->get_future();
    impl_->Post([impl = impl_.get(), socketClosed] {
        auto s = impl->session;
        if (!s) {
            socketClosed->set_value();
            return;
        }
        impl->Finish(s, nullptr, true);
        // The transport may be closed already, as for a session that was not yet connected. A
        // connected one can still have its close handshake ahead, so the promise is left in
        // closeWaiters.
        if (s->transportClosed)
            socketClosed->set_value();
        else
            s->closeWaiters.push_back(socketClosed);
    });
    // A process that exits right after the stop (quitting does) would otherwise cut the close
    // handshake, and the server would see a connection lost (1006) instead of a goodbye (1000).
    // The close guard of Finish bounds the wait; from a callback on our own thread there is none.
    if (impl_->thread.get_id() != std::this_thread::get_id()) closedFuture.wait_for(kStopWait);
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
        // Entered before the message is queued, so the completion finds it. A null done is entered
        // too: the answer to a Send then matches a known call instead of raising the unknown-call
        // warning.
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

void HubConnection::Send(std::string target, Json arguments) {
    Invoke(std::move(target), std::move(arguments), nullptr);
}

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
        // The delay counts from here, on the connection's thread. The wait handler holds the timer
        // itself, since destroying a timer cancels its wait. The action belongs to no session and
        // runs after a Stop as well.
        auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
        timer->async_wait([timer, action = std::move(action)](error_code ec) {
            if (ec) return;
            try {
                action();
            } catch (const std::exception& e) {
                engine::Log::Error("hub", std::string("Hub client: a delayed action failed: ") + e.what());
            }
        });
    });
}

}  // namespace platform::signalr
