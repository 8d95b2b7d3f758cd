#pragma once
// The hub at "/GameHub": negotiation, the table of live connections with the account each one
// has logged in as, dispatch of invocations to the method registry, events to one connection,
// to an account or to all, and the switches and call log that tests drive.
//
// Threads: the hub lives on the server's network thread. The functions marked "any thread" hop
// onto it and wait; everything else is called there (by the network layer and by handlers).
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/HttpRoutes.h"
#include "server/HubConnection.h"
#include "server/HubMethods.h"

namespace gameserver {

// Where the server stops answering, for tests of a client that waits on a silent server.
enum class Stall {
    None,
    Negotiation,  // negotiate requests get no answer
    Socket,       // WebSocket upgrades get no answer
    Handshake,    // handshakes get no answer
    Hub,          // the hub sends nothing at all: no handshake answers, pings, answers or events
};

// Faults a test switches on. A default value means normal service.
struct HubFaults {
    int negotiateStatus = 0;              // answer negotiate with this HTTP status
    std::string negotiateError;           // answer negotiate with {"error": ...}
    std::optional<int> negotiateVersion;  // answer as this negotiate version whatever is asked
    std::string redirectUrl;              // answer negotiate with a redirect to this URL ...
    std::string redirectToken;            // ... unless it carries "Authorization: Bearer <token>"
    int socketStatus = 0;                 // refuse WebSocket upgrades with this HTTP status
    std::string handshakeError;           // answer handshakes with this error
    Stall stall = Stall::None;
};

// One message a client sent: an invocation, or a completion answering a server invocation.
struct ReceivedCall {
    std::string connectionId;
    std::optional<std::string> account;  // the connection's account when it arrived
    int type = 1;                        // 1 invocation, 3 completion
    std::string target;
    Json arguments = Json::array();
    std::optional<std::string> invocationId;
    Json result;                       // completions: the result, null when none
    std::optional<std::string> error;  // completions: the error
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::optional<std::string> authorization;
    std::string body;
};

// How a hub socket ended: the status of the close the client sent (1000 for a clean goodbye,
// 1005 for a close without status), 1000 for a close the server made, or 1006 for a socket that
// was cut without a close.
struct SocketEnd {
    std::string connectionId;
    int status = 1006;
};

struct ConnectionInfo {
    std::string id;
    std::optional<std::string> account;
    bool open = false;  // handshake done and not closed
    std::size_t pingsReceived = 0;
    std::size_t messagesReceived = 0;
};

class Hub {
public:
    using Executor = std::function<void(std::function<void()>)>;

    Hub(HubMethods& methods, HubTimings timings);
    ~Hub();

    // --- wiring by the network layer
    void SetExecutor(Executor post, std::function<bool()> onNetworkThread);
    HubTimings timings() const { return timings_; }

    // A negotiate request; none while negotiation is stalled.
    std::optional<HttpResponse> Negotiate(const HttpRequest& request);

    struct Admission {
        int status = 101;  // 101 accepted; otherwise the HTTP status of the refusal
        bool stall = false;
        std::shared_ptr<HubConnection> connection;
    };
    // A WebSocket upgrade to the hub with the query id (empty when the client skipped negotiation).
    Admission AdmitSocket(const std::string& id);
    void Closed(HubConnection& connection);
    // Told (on the network thread) of every connection that has gone, with its account.
    using ClosedListener =
        std::function<void(const std::string& connectionId, const std::optional<std::string>& account)>;
    void SetClosedListener(ClosedListener listener) { closedListener_ = std::move(listener); }
    // The socket under `connectionId` has ended; kept with the call log.
    void SocketEnded(const std::string& connectionId, int status);

    void LogRequest(const HttpRequest& request);

    // --- used by connections
    void Invoked(HubConnection& connection, const std::string& target, const Json& arguments,
                 const std::optional<std::string>& invocationId);
    void Completed(HubConnection& connection, const std::string& invocationId, const Json& result,
                   const std::optional<std::string>& error);
    std::optional<std::string> handshakeError() const;
    bool handshakeStalled() const;
    bool muted() const;

    // --- events (network thread; through ServerControl from elsewhere)
    bool Push(const std::string& connectionId, const std::string& target, const Json& arguments);
    std::size_t PushToAccount(const std::string& nick, const std::string& target, const Json& arguments);
    std::size_t PushAll(const std::string& target, const Json& arguments);
    std::shared_ptr<HubConnection> Find(const std::string& connectionId) const;
    std::vector<std::shared_ptr<HubConnection>> Connections() const;
    // Ids of the open connections logged in as `nick`.
    std::vector<std::string> ConnectionsOf(const std::string& nick) const;

    // Runs `action` on the network thread and waits for it (at once when already there or when
    // the network is not running). Any thread.
    void Run(const std::function<void()>& action);

    // --- faults and log (any thread)
    // Whether calls and requests are kept (they hold what clients sent, passwords included).
    // Set before the server starts.
    void SetLogging(bool on) { logging_ = on; }
    void SetFaults(HubFaults faults);
    HubFaults faults() const;
    std::vector<ReceivedCall> calls() const;
    std::vector<ReceivedRequest> requests() const;
    std::vector<SocketEnd> socketEnds() const;
    // How the socket of `connectionId` ended; nothing when it has not ended within `timeout`.
    std::optional<int> WaitForSocketEnd(const std::string& connectionId, std::chrono::milliseconds timeout);
    void ClearLog();
    // Waits until the call log holds a call that `match` accepts; false after `timeout`.
    bool WaitForCall(const std::function<bool(const ReceivedCall&)>& match, std::chrono::milliseconds timeout);
    // Waits until `condition` over the connection table holds; false after `timeout`.
    bool WaitUntil(const std::function<bool(const std::vector<ConnectionInfo>&)>& condition,
                   std::chrono::milliseconds timeout);
    std::vector<ConnectionInfo> ConnectionSnapshot() const;

    // Closes every connection's socket at once (the server is stopping).
    void AbortAll();

    // Answers a call of `connection` after its handler returned.
    void Answer(const std::weak_ptr<HubConnection>& connection, const std::optional<std::string>& invocationId,
                const HubReply& reply);

private:
    // One entry of the call log, for the control interface.
    static ReceivedCall CallFrom(const HubConnection& connection, int type);
    void LogCall(ReceivedCall call);
    void Reply(HubConnection& connection, const std::optional<std::string>& invocationId, const HubReply& reply);
    void SnapshotChanged();
    std::string NewId();

    HubMethods& methods_;
    HubTimings timings_;
    mutable std::mutex executorMutex_;  // the network layer sets these while others may Run
    Executor post_;
    std::function<bool()> onNetworkThread_;
    bool logging_ = true;
    ClosedListener closedListener_;

    // network thread only
    std::map<std::string, std::string> pendingTokens_;                   // connection token -> connection id
    std::map<std::string, std::shared_ptr<HubConnection>> connections_;  // by id
    std::map<std::string, std::string> tokenOfConnection_;               // id -> token

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    HubFaults faults_;
    std::vector<ReceivedCall> calls_;
    std::vector<ReceivedRequest> requests_;
    std::vector<SocketEnd> socketEnds_;
    std::vector<ConnectionInfo> snapshot_;
    uint64_t counter_ = 0;
};

}  // namespace gameserver
