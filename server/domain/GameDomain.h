#pragma once
// The game behind the hub's methods: accounts, play time, coins and purchases, plays with their
// leaderboards, friends and notifications, the chat and the tutorial, kept in the server's
// database, and the multiplayer lobbies, kept in memory. Each hub method's work runs as a job off the network thread, a
// connection's jobs in the order they came; its events go out after the work has committed and before its completion.
//
// The account rule: a call that names the acting player is refused unless its connection is
// logged in as that player. Nick and role of what the server relays come from the account.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/HubMethods.h"
#include "server/JobQueue.h"
#include "server/db/Store.h"
#include "server/domain/Accounts.h"
#include "server/domain/Lobbies.h"
#include "server/domain/Mailbox.h"
#include "server/domain/Secrets.h"
#include "server/domain/Shop.h"

namespace gameserver {

class Hub;

struct DomainOptions {
    PasswordCost passwordCost;
    // Worker threads for the methods' work; 0 runs it on the network thread (and inline where
    // no network runs: the fuzz target).
    std::size_t workers = std::max(4u, std::thread::hardware_concurrency());
    // Threads for password hashes. Argon2id is bound by memory bandwidth: on the development
    // machine four hashes side by side give the most log-ins per second (about 75 under load).
    std::size_t passwordWorkers = 4;
    // The shop's item table; empty: "shop/SODB.json" in the game's assets.
    std::string shopCatalogue;
    // How often at most everyone hears the number of players online: at a thousand players, a
    // push to all at every log-in would be a million messages. 0: at once, from the thread that
    // saw the change (where no network runs).
    std::chrono::milliseconds onlineBroadcast{1000};
};

// What a method's work sees of its call.
class CallContext {
public:
    CallContext(std::string target, std::string connectionId, Json arguments, std::optional<std::string> account);

    const std::string& target() const { return target_; }
    const std::string& connectionId() const { return connectionId_; }
    // The account logged in on the connection when the work started; none for a guest.
    const std::optional<std::string>& account() const { return account_; }

    // --- arguments; a missing, extra or mistyped one throws HubError naming it
    void ExpectCount(std::size_t count) const;
    void ExpectCount(std::size_t least, std::size_t most) const;
    std::size_t ArgumentCount() const;
    std::string Text(std::size_t i, std::size_t maxBytes) const;          // a string; null refused
    std::string OptionalText(std::size_t i, std::size_t maxBytes) const;  // null is ""
    int32_t Int(std::size_t i) const;
    double Number(std::size_t i) const;  // finite
    bool Bool(std::size_t i) const;
    std::vector<bool> Flags(std::size_t i, std::size_t maxCount) const;  // null is empty
    const Json& Object(std::size_t i) const;
    // The account rule: argument i names the acting player; returns it when this connection is
    // logged in as exactly that nick, otherwise throws HubError.
    std::string Acting(std::size_t i) const;
    void RequireActing(const std::string& nick) const;

    // --- events, sent in this order after the work has succeeded
    void ToCaller(std::string target, Json arguments);
    void ToAccount(std::string nick, std::string target, Json arguments);
    void ToConnections(std::vector<std::string> ids, std::string target, Json arguments);
    // Logs this connection in as `nick` (before the events go out).
    void LogInAs(std::string nick) { logIn_ = std::move(nick); }

    // Slow work without the database (a password hash): `slow` runs on the password threads,
    // then `then` as the rest of the call, before the connection's next call. Return its result.
    HubReply Slow(std::function<void()> slow, std::function<HubReply(CallContext&)> then);

    // The rest of the call, on the network thread after the connection's earlier calls: `step`
    // changes state kept there (the lobbies) and adds its events, which go out with its answer in
    // the same step, so everyone hears of the changes in the order they were made. Return its
    // result.
    HubReply OnNetworkThread(std::function<HubReply(CallContext&)> step);

private:
    friend class GameDomain;
    struct Event {
        enum class To { Caller, Account, Connections } to;
        std::string nick;
        std::vector<std::string> ids;
        std::string target;
        Json arguments;
    };
    const Json& Arg(std::size_t i) const;
    [[noreturn]] void Fail(std::size_t i, const std::string& why) const;

    std::string target_;
    std::string connectionId_;
    Json arguments_;
    std::optional<std::string> account_;
    std::vector<Event> events_;
    std::optional<std::string> logIn_;
    std::function<void()> slow_;
    std::function<HubReply(CallContext&)> then_;
    std::function<HubReply(CallContext&)> networkStep_;
    uint64_t logInsSeen_ = 0;  // the connection's log-ins done when the call came
};

class GameDomain {
public:
    GameDomain(Hub& hub, HubMethods& methods, db::Store& store, DomainOptions options);
    ~GameDomain();
    GameDomain(const GameDomain&) = delete;
    GameDomain& operator=(const GameDomain&) = delete;

    // Waits for the work under way and refuses new calls (the server stops); Resume takes them
    // again.
    void Drain();
    void Resume();

    // --- for the server and its test control
    Mailbox& mailbox() { return mailbox_; }
    const ShopCatalogue& shop() const { return shop_; }
    // False when there is no such account.
    bool SetRole(const std::string& nick, AccountRole role);
    // The maps the tutorial offer asks for: `kind` "tutorial", "easy" or "hard", each map as
    // (track name, mapper nick), replacing that kind's list.
    void SetStarterMaps(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& maps);
    // What the maps database knows, which the game server plugs in: whether a map is approved
    // (ranking points count only there; without a check every map counts), and a player's avatar
    // picture (without a source nobody has one). Called outside any transaction.
    void SetApprovalCheck(std::function<bool(const std::string& trackname, const std::string& mapper)> check);
    void SetAvatarSource(std::function<std::vector<uint8_t>(const std::string& nick)> source);

    // The hub tells when a connection has gone.
    void ConnectionClosed(const std::string& connectionId, const std::optional<std::string>& account);

    // Nicks logged in on an open connection (network thread through the hub).
    OnlineNicks Online();

private:
    using Work = std::function<HubReply(CallContext&)>;
    // Registers a method whose work runs as a job of its connection.
    void Serve(const std::string& name, Work work);
    void RunJob(const std::shared_ptr<CallContext>& context, DeferredReply reply, const Work& work);
    // The work's answer, its failure turned into an error answer that sends no events.
    HubReply Answer(CallContext& context, const Work& work);
    void Finish(const std::shared_ptr<CallContext>& context, DeferredReply reply, HubReply answer);
    // A connection logged in or left: the connection that logged in hears the number of players
    // online at once, everyone else with the next broadcast. Network thread.
    void OnlineCountMayHaveChanged(const std::string* alsoTo);
    // Pushes "OnOnlineChange" to everyone when the number differs from the last one pushed.
    // Network thread.
    void BroadcastOnlineCount();
    std::size_t CountOnline() const;
    void Tick();
    int64_t Now() const;
    bool Approved(const std::string& trackname, const std::string& mapper);
    std::vector<uint8_t> Avatar(const std::string& nick);

    void AddAccountMethods();
    void AddSocialMethods();
    void AddChatMethods();
    void AddPlayMethods();
    void AddShopMethods();
    void AddTutorialMethods();
    void AddLobbyMethods();

    Hub& hub_;
    HubMethods& methods_;
    db::Store& store_;
    DomainOptions options_;
    ShopCatalogue shop_;
    Mailbox mailbox_;

    std::mutex hooksMutex_;
    std::function<bool(const std::string&, const std::string&)> approved_;
    std::function<std::vector<uint8_t>(const std::string&)> avatars_;

    // Chat groups joined, by group name: the connections in it. Guarded by chatMutex_.
    std::mutex chatMutex_;
    std::map<std::string, std::set<std::string>> chatMembers_;

    Lobbies lobbies_;  // changed on the network thread

    int64_t broadcastCount_ = -1;  // network thread
    std::atomic<bool> onlineChanged_{false};
    // Log-ins done by each connection's calls and the nick of the last: a call that came before
    // an earlier call of its connection logged in acts as that account. Network thread writes.
    std::mutex logInsMutex_;
    std::unordered_map<std::string, std::pair<uint64_t, std::string>> logIns_;
    std::mutex tickMutex_;  // held while the ticker pushes, so Drain can wait for it
    std::condition_variable tickWake_;
    bool tickStop_ = false;
    bool tickPaused_ = false;
    std::thread ticker_;
    JobQueue passwords_;
    JobQueue jobs_;  // last: stops before the rest goes
};

}  // namespace gameserver
