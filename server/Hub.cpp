/*
 * Keeps the hub's connections from negotiation to close and passes their calls to the registered
 * methods. Negotiate issues an id and a token, AdmitSocket trades the token for a connection,
 * Invoked runs the handler and Reply sends its completion, and Closed forgets the connection. The
 * maps of connections and pending tokens have no lock: code touching them belongs on the network
 * thread or inside Run. Logs and faults are under mutex_ instead, and each new log entry signals
 * changed_ to wake the waiting methods.
 */
#include "server/Hub.h"

#include <openssl/rand.h>

#include <future>
#include <thread>

#include "engine/core/Log.h"

namespace gameserver {
namespace pj = platform::json;

namespace {

// Connection ids are public and tokens are secret; both come from the system's random source.
std::string RandomId() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[16];
    // Failing here is better than going on with bytes that could be guessed, since the result also
    // serves as a secret token.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a connection id");
    std::string id;
    // The alphabet has 64 characters, so the low six bits index it evenly: four of the 256 byte
    // values lead to each character. Sixteen characters carry 96 random bits, and none of them
    // needs escaping in a URL.
    for (unsigned char b : bytes) id += alphabet[b & 63];
    return id;
}

Json Transports() {
    Json formats = Json::array({"Text", "Binary"});
    Json transport = Json::object();
    transport["transport"] = "WebSockets";
    transport["transferFormats"] = formats;
    return Json::array({transport});
}

}  // namespace

Hub::Hub(HubMethods& methods, HubTimings timings) : methods_(methods), timings_(timings) {}

Hub::~Hub() = default;

// Both functions change under one lock, so Run picks up a matching pair.
void Hub::SetExecutor(Executor post, std::function<bool()> onNetworkThread) {
    std::lock_guard lock(executorMutex_);
    post_ = std::move(post);
    onNetworkThread_ = std::move(onNetworkThread);
}

// Runs the action on the network thread and waits for it. Without an executor (before Start, after
// Stop) it runs on the caller's thread. It also runs in place when the caller is the network
// thread, which would otherwise wait for itself.
void Hub::Run(const std::function<void()>& action) {
    Executor post;
    std::function<bool()> onNetworkThread;
    {
        // The copies let the lock go before the action runs, so an action may call Run again
        // without blocking on executorMutex_.
        std::lock_guard lock(executorMutex_);
        post = post_;
        onNetworkThread = onNetworkThread_;
    }
    if (!post || (onNetworkThread && onNetworkThread())) {
        action();
        return;
    }
    // Shared, because the posted function may still need the promise after the wait below has
    // given up, and because std::function needs a target it can copy, which a promise is not.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    post([action, done] {
        action();
        done->set_value();
    });
    // The network thread answers at once unless it is stopping; then the action is skipped.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        engine::Log::Error("server", "The server's network thread did not run a control action");
}

// No value means that the request gets no answer at all. The faults are tried in a fixed order,
// and only a request that passes them all takes up a token.
std::optional<HttpResponse> Hub::Negotiate(const HttpRequest& request) {
    // One copy serves the whole request, so a SetFaults from another thread cannot mix two sets of
    // faults.
    HubFaults f = faults();
    if (f.stall == Stall::Negotiation) return std::nullopt;
    if (request.method != "POST") return HttpResponse::Text("Negotiation needs POST", 405);
    if (f.negotiateStatus) return HttpResponse::Text("Negotiation refused", f.negotiateStatus);
    if (!f.negotiateError.empty()) {
        Json answer = Json::object();
        answer["error"] = f.negotiateError;
        return HttpResponse::JsonBody(answer);
    }
    // A client that comes back with the token it was given passes this check, so a redirect to
    // this same server does not go round in circles.
    if (!f.redirectUrl.empty() && request.Header("authorization") != "Bearer " + f.redirectToken) {
        Json answer = Json::object();
        answer["url"] = f.redirectUrl;
        answer["accessToken"] = f.redirectToken;
        return HttpResponse::JsonBody(answer);
    }
    int version = 0;
    // An absent, empty or "0" version means 0, and any other text means 1: "7" gives 1. A version
    // set by the faults overrides this, but the answer still reports only 0 or 1.
    if (auto asked = request.Query("negotiateVersion")) version = *asked == "0" || asked->empty() ? 0 : 1;
    if (f.negotiateVersion) version = *f.negotiateVersion;

    std::string id = RandomId();
    // In version 0 the public id doubles as the token; from version 1 on, the socket must present
    // a separate secret one.
    std::string token = version >= 1 ? RandomId() : id;
    pendingTokens_[token] = id;
    // Negotiations whose socket never came must not pile up.
    if (pendingTokens_.size() > 10000) pendingTokens_.erase(pendingTokens_.begin());

    Json answer = Json::object();
    answer["negotiateVersion"] = version >= 1 ? 1 : 0;
    answer["connectionId"] = id;
    if (version >= 1) answer["connectionToken"] = token;
    answer["availableTransports"] = Transports();
    return HttpResponse::JsonBody(answer);
}

// The result carries one of three outcomes: a stall, an HTTP status to refuse with, or the new
// connection, already entered in the maps.
Hub::Admission Hub::AdmitSocket(const std::string& token) {
    HubFaults f = faults();
    Admission admission;
    if (f.stall == Stall::Socket) {
        admission.stall = true;
        return admission;
    }
    if (f.socketStatus) {
        admission.status = f.socketStatus;
        return admission;
    }
    std::string id;
    if (token.empty()) {
        id = RandomId();  // a client that skipped negotiation
    } else if (auto pending = pendingTokens_.find(token); pending != pendingTokens_.end()) {
        id = pending->second;
        // A token admits one socket. Used again, it falls to the branch below: 409 while its
        // connection lives, 404 once that is gone or if the token was not known.
        pendingTokens_.erase(pending);
    } else {
        for (const auto& [liveId, liveToken] : tokenOfConnection_) {
            if (liveToken == token) {
                admission.status = 409;
                return admission;
            }
        }
        admission.status = 404;
        return admission;
    }
    auto connection = std::make_shared<HubConnection>(*this, id, timings_, Clock::now());
    connections_[id] = connection;
    // Kept for the 409 check above; a client that skipped negotiation has its id as token.
    tokenOfConnection_[id] = token.empty() ? id : token;
    admission.connection = std::move(connection);
    return admission;
}

void Hub::Closed(HubConnection& connection) {
    std::string id = connection.id();
    // Only the call that really removes the entry tells the listener, so a connection closed twice
    // is reported once.
    bool known = connections_.erase(id) > 0;
    tokenOfConnection_.erase(id);
    if (known && closedListener_) closedListener_(id, connection.account());
}

void Hub::SocketEnded(const std::string& connectionId, int status) {
    // With logging off nothing is recorded, so a WaitForSocketEnd for this socket runs into its
    // timeout.
    if (!logging_) return;
    std::lock_guard lock(mutex_);
    socketEnds_.push_back({connectionId, status});
    changed_.notify_all();
}

void Hub::LogRequest(const HttpRequest& request) {
    if (!logging_) return;
    // The socket's id is the connection's secret token, and the older account pages carry the
    // password in the query: the log keeps only that there was one.
    auto secret = [](const std::string& key) { return key == "id" || key == "password"; };
    std::string target = request.target;
    // A target without these keys is logged as sent. Otherwise it is rebuilt from the decoded
    // pairs, so "/GameHub?id=abc&x=%41" becomes "/GameHub?id=(hidden)&x=A".
    if (request.Query("id") || request.Query("password")) {
        target = request.path + "?";
        for (std::size_t i = 0; i < request.query.size(); ++i) {
            const auto& [key, value] = request.query[i];
            target += (i ? "&" : "") + key + "=" + (secret(key) ? std::string("(hidden)") : value);
        }
    }
    ReceivedRequest entry{request.method, target, request.Header("authorization"), request.body};
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(entry));
    changed_.notify_all();
}

void Hub::Invoked(HubConnection& connection, const std::string& target, const Json& arguments,
                  const std::optional<std::string>& invocationId) {
    // Logged before the lookup, so tests also see calls to methods the hub does not know.
    if (logging_) {
        ReceivedCall call = CallFrom(connection, 1);
        call.target = target;
        call.arguments = arguments;
        call.invocationId = invocationId;
        LogCall(std::move(call));
    }
    auto handler = methods_.Find(target);
    if (!handler) {
        Reply(connection, invocationId, HubReply::Error("Unknown hub method '" + target + "'."));
        return;
    }
    HubCall call(*this, connection, target, arguments, invocationId);
    HubReply reply = HubReply::Nothing();
    // The text of a HubError is meant for the client and goes out as it is. Any other exception is
    // written to the server log, and the client gets a general message without the details.
    try {
        reply = (*handler)(call);
    } catch (const HubError& e) {
        reply = HubReply::Error(e.what());
    } catch (const std::exception& e) {
        engine::Log::Error("server", "Hub method " + target + " failed: " + e.what());
        reply = HubReply::Error("An error occurred on the server while invoking '" + target + "'.");
    }
    Reply(connection, invocationId, reply);
}

void Hub::Reply(HubConnection& connection, const std::optional<std::string>& invocationId, const HubReply& reply) {
    // A call without an id asked for no answer.
    if (!invocationId) return;
    switch (reply.kind()) {
        case HubReply::Kind::Nothing:
            // A completion with neither result nor error still tells the client that its call has
            // ended.
            connection.SendCompletion(*invocationId, nullptr, nullptr);
            break;
        case HubReply::Kind::Value:
            connection.SendCompletion(*invocationId, &reply.value(), nullptr);
            break;
        case HubReply::Kind::Error:
            connection.SendCompletion(*invocationId, nullptr, &reply.error());
            break;
        // Nothing is sent yet: the call stays open on the client until Answer delivers the real
        // reply.
        case HubReply::Kind::Later:
            break;
    }
}

// Delivers a reply that was put off with Later, from whatever thread the work ended on; Run brings
// it to the network thread. The weak pointer does not keep a closed connection alive, and if it is
// gone the reply is dropped.
void Hub::Answer(const std::weak_ptr<HubConnection>& connection, const std::optional<std::string>& invocationId,
                 const HubReply& reply) {
    Run([&] {
        if (auto live = connection.lock()) Reply(*live, invocationId, reply);
    });
}

void Hub::Completed(HubConnection& connection, const std::string& invocationId, const Json& result,
                    const std::optional<std::string>& error) {
    if (!logging_) return;
    ReceivedCall call = CallFrom(connection, 3);
    // The target stays empty, since a completion names only the invocation it answers; waits have
    // to match on type 3 and this id.
    call.invocationId = invocationId;
    call.result = result;
    call.error = error;
    LogCall(std::move(call));
}

ReceivedCall Hub::CallFrom(const HubConnection& connection, int type) {
    ReceivedCall call;
    call.connectionId = connection.id();
    // The account as of this moment; a later log-in does not change entries already logged.
    call.account = connection.account();
    call.type = type;
    return call;
}

void Hub::LogCall(ReceivedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    changed_.notify_all();
}

std::optional<std::string> Hub::handshakeError() const {
    std::lock_guard lock(mutex_);
    if (faults_.handshakeError.empty()) return std::nullopt;
    return faults_.handshakeError;
}

bool Hub::handshakeStalled() const {
    std::lock_guard lock(mutex_);
    return faults_.stall == Stall::Handshake;
}

bool Hub::muted() const {
    std::lock_guard lock(mutex_);
    return faults_.stall == Stall::Hub;
}

// Does not switch threads itself, so the caller must be on the network thread or inside Run.
// Unlike PushAll and PushToAccount, it does not ask whether the handshake is done.
bool Hub::Push(const std::string& connectionId, const std::string& target, const Json& arguments) {
    auto connection = Find(connectionId);
    if (!connection) return false;
    connection->SendInvocation(target, arguments);
    return true;
}

std::size_t Hub::PushToAccount(const std::string& nick, const std::string& target, const Json& arguments) {
    std::size_t count = 0;
    // One account may have several connections; the ids are collected first, so the map is not
    // being walked while messages go out.
    for (const auto& id : ConnectionsOf(nick)) count += Push(id, target, arguments) ? 1 : 0;
    return count;
}

std::size_t Hub::PushAll(const std::string& target, const Json& arguments) {
    std::size_t count = 0;
    for (const auto& connection : Connections()) {
        if (!connection->handshakeDone()) continue;
        connection->SendInvocation(target, arguments);
        ++count;
    }
    return count;
}

std::shared_ptr<HubConnection> Hub::Find(const std::string& connectionId) const {
    auto it = connections_.find(connectionId);
    return it == connections_.end() ? nullptr : it->second;
}

// The copied shared pointers keep each connection alive and the caller's loop valid even if Closed
// removes entries meanwhile.
std::vector<std::shared_ptr<HubConnection>> Hub::Connections() const {
    std::vector<std::shared_ptr<HubConnection>> all;
    all.reserve(connections_.size());
    for (const auto& [id, connection] : connections_) all.push_back(connection);
    return all;
}

std::vector<std::string> Hub::ConnectionsOf(const std::string& nick) const {
    std::vector<std::string> ids;
    for (const auto& [id, connection] : connections_)
        if (connection->handshakeDone() && connection->account() == nick) ids.push_back(id);
    return ids;
}

void Hub::SetFaults(HubFaults faults) {
    // The whole set is replaced, so a fault left at its default in the new set is switched off.
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

HubFaults Hub::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

std::vector<ReceivedCall> Hub::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<ReceivedRequest> Hub::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<SocketEnd> Hub::socketEnds() const {
    std::lock_guard lock(mutex_);
    return socketEnds_;
}

std::optional<int> Hub::WaitForSocketEnd(const std::string& connectionId, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<int> status;
    // The condition is tested before the first wait, so an end already logged returns at once. If
    // the id was logged more than once, the latest status wins.
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& end : socketEnds_)
            if (end.connectionId == connectionId) status = end.status;
        return status.has_value();
    });
    return status;
}

void Hub::ClearLog() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    requests_.clear();
    socketEnds_.clear();
}

// Looks at the whole log, so an older call can satisfy it at once; use ClearLog first to wait for
// a new one. match runs with mutex_ held and must not call hub methods that take it, such as
// calls() or faults(). Called on the network thread, it would hold up the very calls it waits for.
bool Hub::WaitForCall(const std::function<bool(const ReceivedCall&)>& match, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        for (const auto& call : calls_)
            if (match(call)) return true;
        return false;
    });
}

std::vector<ConnectionInfo> Hub::ConnectionSnapshot() const {
    std::vector<ConnectionInfo> infos;
    // The cast is needed because Run is not const; the action itself only reads.
    const_cast<Hub*>(this)->Run([&] {
        for (const auto& [id, connection] : connections_) {
            infos.push_back({id, connection->account(), connection->handshakeDone() && !connection->closed(),
                             connection->pingsReceived(), connection->messagesReceived()});
        }
    });
    return infos;
}

bool Hub::WaitUntil(const std::function<bool(const std::vector<ConnectionInfo>&)>& condition,
                    std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (true) {
        // Polled every 5 ms, since Closed does not signal changed_. The condition runs on the
        // caller's thread without a lock and is tested at least once, even with a timeout of zero.
        if (condition(ConnectionSnapshot())) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Hub::AbortAll() {
    for (const auto& connection : Connections()) connection->Drop();
    // A token negotiated before the stop is then refused with 404 after a restart, and the client
    // has to negotiate again.
    pendingTokens_.clear();
}

}  // namespace gameserver
