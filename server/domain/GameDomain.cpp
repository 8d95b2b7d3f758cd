/*
 * Turns a hub call into a queued job and brings its result back to the network thread. Serve wraps
 * a call in a CallContext and queues it under its connection. RunJob runs the work through Answer,
 * moves a slow part to the password threads and resumes on the connection's queue. Finish applies
 * the network step, the log-in and the collected events, and answers last. Work records its events
 * and log-in in the context, so a failure can drop them before anyone hears of them. The rest
 * keeps the online count, cleans up after closed connections and holds the plugged-in hooks.
 */
#include "server/domain/GameDomain.h"

#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "net/records/RecordJson.h"
#include "server/Hub.h"

namespace gameserver {

namespace pj = platform::json;

CallContext::CallContext(std::string target, std::string connectionId, Json arguments,
                         std::optional<std::string> account)
    : target_(std::move(target)),
      connectionId_(std::move(connectionId)),
      arguments_(std::move(arguments)),
      account_(std::move(account)) {}

void CallContext::Fail(std::size_t i, const std::string& why) const {
    throw HubError("'" + target_ + "': argument " + std::to_string(i + 1) + " " + why + ".");
}

// Arguments that are not an array count as none, so a method taking 0 arguments accepts a call
// that carries null.
void CallContext::ExpectCount(std::size_t count) const {
    std::size_t given = arguments_.is_array() ? arguments_.size() : 0;
    if (given != count)
        throw HubError("'" + target_ + "' takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") +
                       ", not " + std::to_string(given) + ".");
}

void CallContext::ExpectCount(std::size_t least, std::size_t most) const {
    if (least == most) return ExpectCount(least);
    std::size_t given = ArgumentCount();
    if (given < least || given > most)
        throw HubError("'" + target_ + "' takes " + std::to_string(least) + " to " + std::to_string(most) +
                       " arguments, not " + std::to_string(given) + ".");
}

std::size_t CallContext::ArgumentCount() const { return arguments_.is_array() ? arguments_.size() : 0; }

const Json& CallContext::Arg(std::size_t i) const {
    if (!arguments_.is_array() || i >= arguments_.size()) Fail(i, "is missing");
    return arguments_[i];
}

std::string CallContext::Text(std::size_t i, std::size_t maxBytes) const {
    const Json& value = Arg(i);
    if (value.is_null()) Fail(i, "is null");
    if (!value.is_string()) Fail(i, "should be a string");
    const auto& text = value.get_ref<const std::string&>();
    // The limit counts UTF-8 bytes, not characters, and the limit itself still passes: six
    // two-byte letters fit in 12 bytes.
    if (text.size() > maxBytes) Fail(i, "is longer than " + std::to_string(maxBytes) + " bytes");
    return text;
}

std::string CallContext::OptionalText(std::size_t i, std::size_t maxBytes) const {
    if (Arg(i).is_null()) return {};
    return Text(i, maxBytes);
}

int32_t CallContext::Int(std::size_t i) const {
    try {
        return pj::AsInt32(Arg(i), "a whole number");
    } catch (const pj::JsonError& e) {
        Fail(i, std::string("is not ") + e.what());
    }
}

double CallContext::Number(std::size_t i) const {
    const Json& value = Arg(i);
    if (!value.is_number()) Fail(i, "is not a number");
    double number = value.get<double>();
    if (!std::isfinite(number)) Fail(i, "is not a finite number");
    return number;
}

bool CallContext::Bool(std::size_t i) const {
    const Json& value = Arg(i);
    if (!value.is_boolean()) Fail(i, "is not true or false");
    return value.get<bool>();
}

std::vector<bool> CallContext::Flags(std::size_t i, std::size_t maxCount) const {
    const Json& value = Arg(i);
    if (value.is_null()) return {};
    if (!value.is_array()) Fail(i, "should be a list of true and false");
    if (value.size() > maxCount) Fail(i, "has more than " + std::to_string(maxCount) + " entries");
    std::vector<bool> flags;
    for (const auto& item : value) {
        if (!item.is_boolean()) Fail(i, "should hold only true and false");
        flags.push_back(item.get<bool>());
    }
    return flags;
}

const Json& CallContext::Object(std::size_t i) const {
    const Json& value = Arg(i);
    if (!value.is_object()) Fail(i, "should be an object");
    return value;
}

void CallContext::RequireActing(const std::string& nick) const {
    // An exact comparison, unlike the database's case-blind one: a connection logged in as "Ann"
    // may not act as "ann". A guest fails for any nick.
    if (!account_ || *account_ != nick) throw HubError(HubMethods::NotYourAccountError(nick));
}

std::string CallContext::Acting(std::size_t i) const {
    std::string nick = Text(i, 256);
    RequireActing(nick);
    return nick;
}

// Stores both parts; RunJob picks them up once the work has returned and ignores this placeholder
// answer. It looks for a slow part just once, so `then` cannot ask for another.
HubReply CallContext::Slow(std::function<void()> slow, std::function<HubReply(CallContext&)> then) {
    slow_ = std::move(slow);
    then_ = std::move(then);
    return HubReply::Later();
}

HubReply CallContext::OnNetworkThread(std::function<HubReply(CallContext&)> step) {
    networkStep_ = std::move(step);
    return HubReply::Later();
}

void CallContext::ToCaller(std::string target, Json arguments) {
    events_.push_back({Event::To::Caller, {}, {}, std::move(target), std::move(arguments)});
}

void CallContext::ToAccount(std::string nick, std::string target, Json arguments) {
    events_.push_back({Event::To::Account, std::move(nick), {}, std::move(target), std::move(arguments)});
}

void CallContext::ToConnections(std::vector<std::string> ids, std::string target, Json arguments) {
    events_.push_back({Event::To::Connections, {}, std::move(ids), std::move(target), std::move(arguments)});
}

// No workers means no password threads either. Otherwise passwords_ gets at least one: 8 workers
// with passwordWorkers = 0 give 1.
GameDomain::GameDomain(Hub& hub, HubMethods& methods, db::Store& store, DomainOptions options)
    : hub_(hub),
      methods_(methods),
      store_(store),
      options_(std::move(options)),
      shop_(
          ShopCatalogue::Load(options_.shopCatalogue.empty() ? ShopCatalogue::DefaultPath() : options_.shopCatalogue)),
      passwords_(options_.workers ? std::max<std::size_t>(1, options_.passwordWorkers) : 0),
      jobs_(options_.workers) {
    AddAccountMethods();
    AddSocialMethods();
    AddChatMethods();
    AddPlayMethods();
    AddShopMethods();
    AddTutorialMethods();
    AddLobbyMethods();
    // Started last, since Tick uses members that must be complete. With an interval of 0 there is
    // no ticker and OnlineCountMayHaveChanged broadcasts by itself.
    if (options_.onlineBroadcast.count() > 0) ticker_ = std::thread([this] { Tick(); });
}

GameDomain::~GameDomain() {
    jobs_.Drain();
    passwords_.Drain();
    {
        // The flag changes under the mutex so that the ticker cannot test it, miss the
        // notification and then sleep a whole interval.
        std::lock_guard lock(tickMutex_);
        tickStop_ = true;
    }
    tickWake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void GameDomain::Drain() {
    // The connections' work first: a log-in under way still needs its password thread.
    jobs_.Drain();
    passwords_.Drain();
    std::lock_guard lock(tickMutex_);
    tickPaused_ = true;
}

void GameDomain::Resume() {
    {
        std::lock_guard lock(tickMutex_);
        tickPaused_ = false;
    }
    // The password threads open before the jobs: a log-in that found them still closed would hash
    // on its job thread.
    passwords_.Resume();
    jobs_.Resume();
}

void GameDomain::Tick() {
    std::unique_lock lock(tickMutex_);
    while (!tickStop_) {
        tickWake_.wait_for(lock, options_.onlineBroadcast, [this] { return tickStop_; });
        if (tickStop_) break;
        // The pause is tested first, so a change noted while paused stays marked for after Resume.
        // The mark is cleared before counting, so a change during the broadcast sets it anew.
        if (!tickPaused_ && onlineChanged_.exchange(false)) hub_.Run([this] { BroadcastOnlineCount(); });
    }
}

int64_t GameDomain::Now() const { return GameNet::UtcNowTicks(); }

void GameDomain::Serve(const std::string& name, Work work) {
    // Calls of the method share one copy of the work, and jobs of different connections may run it
    // at once, so per-call state belongs in the context.
    auto shared = std::make_shared<const Work>(std::move(work));
    methods_.Register(name, [this, name, shared](HubCall& call) {
        auto context = std::make_shared<CallContext>(name, call.connectionId(), call.arguments(), call.account());
        {
            std::lock_guard lock(logInsMutex_);
            if (auto it = logIns_.find(call.connectionId()); it != logIns_.end())
                context->logInsSeen_ = it->second.first;
        }
        // Taken before Submit because the job may run, and even answer, before Submit returns.
        DeferredReply reply = call.Defer();
        bool taken =
            jobs_.Submit(call.connectionId(), [this, context, reply, shared] { RunJob(context, reply, *shared); });
        if (!taken) return HubReply::Error("The server is stopping.");
        return HubReply::Later();
    });
}

void GameDomain::RunJob(const std::shared_ptr<CallContext>& context, DeferredReply reply, const Work& work) {
    // The account as it stands now: an earlier call of this connection may have logged it in
    // after this one came.
    {
        std::lock_guard lock(logInsMutex_);
        // With no entry at arrival logInsSeen_ is 0. Once an earlier call has logged in, the count
        // is 1, the two differ and this call acts as the new nick.
        if (auto it = logIns_.find(context->connectionId());
            it != logIns_.end() && it->second.first != context->logInsSeen_)
            context->account_ = it->second.second;
    }
    HubReply answer = Answer(*context, work);
    if (!context->slow_) {
        Finish(context, reply, std::move(answer));
        return;
    }
    // The connection's later calls wait for the rest of this one, which comes back from the
    // password threads.
    auto hold = std::make_shared<JobQueue::Hold>(jobs_.HoldCurrent());
    auto slow = std::move(context->slow_);
    // A moved-from std::function may still test as set, so it is cleared by hand.
    context->slow_ = nullptr;
    // An empty `failure` means the slow part succeeded. The rest of the call then runs through
    // Answer again, so that its exceptions become error replies too.
    auto then = [this, context, reply](const std::string& failure) {
        HubReply rest = HubReply::Nothing();
        if (failure.empty()) {
            rest = Answer(*context, [](CallContext& c) { return c.then_(c); });
        } else {
            engine::Log::Error("server", "Hub method " + context->target() + " failed: " + failure);
            rest = HubReply::Error("An error occurred on the server while invoking '" + context->target() + "'.");
        }
        Finish(context, reply, std::move(rest));
    };
    // An exception is turned into text because the rest of the call may run later on another
    // thread. An empty what() would read as success, hence the substitute word.
    auto run = [slow, hold, then] {
        std::string failure;
        try {
            slow();
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty()) failure = "failure";
        }
        // A valid hold puts the rest back on the connection's queue, ahead of its waiting calls;
        // without one it runs right here.
        if (hold->valid())
            hold->Then([then, failure] { then(failure); });
        else
            then(failure);
    };
    // When the queue refuses, as during a stop, the slow part runs on this thread so that the call
    // still gets its answer.
    if (!passwords_.Submit(context->connectionId(), run)) run();
}

// A HubError's text goes to the caller as written. Another standard exception is logged and the
// caller gets a general message, so database details stay on the server. Both paths clear what the
// work recorded; otherwise Finish would send events or bind a log-in for a failed call.
HubReply GameDomain::Answer(CallContext& context, const Work& work) {
    try {
        return work(context);
    } catch (const HubError& e) {
        context.events_.clear();
        context.logIn_.reset();
        context.slow_ = nullptr;
        context.networkStep_ = nullptr;
        return HubReply::Error(e.what());
    } catch (const std::exception& e) {
        engine::Log::Error("server", "Hub method " + context.target() + " failed: " + e.what());
        context.events_.clear();
        context.logIn_.reset();
        context.slow_ = nullptr;
        context.networkStep_ = nullptr;
        return HubReply::Error("An error occurred on the server while invoking '" + context.target() + "'.");
    }
}

void GameDomain::Finish(const std::shared_ptr<CallContext>& context, DeferredReply reply, HubReply answer) {
    auto shared = std::make_shared<HubReply>(std::move(answer));
    hub_.Run([this, context, reply, shared]() mutable {
        // Runs before the log-in and the event loop because it can add to both. If it fails,
        // Answer also clears what the earlier work had queued, and the loop sends nothing.
        if (auto step = std::exchange(context->networkStep_, nullptr)) *shared = Answer(*context, step);
        auto connection = hub_.Find(context->connectionId());
        // A connection that closed meanwhile is not logged in, which also avoids a logIns_ entry
        // for a connection whose clean-up may be over.
        if (context->logIn_ && connection) {
            connection->BindAccount(*context->logIn_);
            {
                std::lock_guard lock(logInsMutex_);
                auto& [count, nick] = logIns_[context->connectionId()];
                ++count;
                nick = *context->logIn_;
            }
            OnlineCountMayHaveChanged(&context->connectionId());
        }
        for (auto& event : context->events_) {
            switch (event.to) {
                case CallContext::Event::To::Caller:
                    if (connection) connection->SendInvocation(event.target, event.arguments);
                    break;
                case CallContext::Event::To::Account:
                    hub_.PushToAccount(event.nick, event.target, event.arguments);
                    break;
                case CallContext::Event::To::Connections:
                    for (const auto& id : event.ids) hub_.Push(id, event.target, event.arguments);
                    break;
            }
        }
        reply.Answer(*shared);
    });
}

// A set, so a player on two connections appears once. The result is read as soon as Run returns,
// so Run must have finished the lambda by then.
OnlineNicks GameDomain::Online() {
    auto nicks = std::make_shared<OnlineNicks>();
    hub_.Run([this, nicks] {
        for (const auto& connection : hub_.Connections())
            if (connection->handshakeDone() && !connection->closed() && connection->account())
                nicks->insert(*connection->account());
    });
    return *nicks;
}

std::size_t GameDomain::CountOnline() const {
    OnlineNicks nicks;
    for (const auto& connection : hub_.Connections())
        if (connection->handshakeDone() && !connection->closed() && connection->account())
            nicks.insert(*connection->account());
    return nicks.size();
}

void GameDomain::OnlineCountMayHaveChanged(const std::string* alsoTo) {
    if (alsoTo) hub_.Push(*alsoTo, "OnOnlineChange", Json::array({int64_t(CountOnline())}));
    if (options_.onlineBroadcast.count() > 0)
        onlineChanged_ = true;
    else
        BroadcastOnlineCount();
}

void GameDomain::BroadcastOnlineCount() {
    int64_t count = int64_t(CountOnline());
    // Compares with the last number sent, so a log-in and a log-out within one interval (5, 6, 5)
    // push nothing. The starting -1 lets the first count through, even 0.
    if (count == broadcastCount_) return;
    broadcastCount_ = count;
    hub_.PushAll("OnOnlineChange", Json::array({count}));
}

// Must run on the network thread, where the lobbies and the online count are kept. A guest's
// clean-up ends after the lobbies, as it changes neither the count nor an account.
void GameDomain::ConnectionClosed(const std::string& connectionId, const std::optional<std::string>& account) {
    {
        std::lock_guard lock(logInsMutex_);
        logIns_.erase(connectionId);
    }
    {
        std::lock_guard lock(chatMutex_);
        for (auto& [group, members] : chatMembers_) members.erase(connectionId);
    }
    LobbyEvents left;
    lobbies_.ConnectionClosed(connectionId, left);
    for (const auto& event : left)
        for (const auto& id : event.to) hub_.Push(id, event.target, event.arguments);
    if (!account) return;
    OnlineCountMayHaveChanged(nullptr);
    std::string nick = *account;
    auto remember = [this, nick] {
        try {
            store_.Write([&](db::Session& s) {
                s.Execute("UPDATE accounts SET last_active_ticks = ? WHERE nick = ?", {Now(), nick});
            });
        } catch (const std::exception& e) {
            engine::Log::Error("server", "Could not keep when " + nick + " was last active: " + e.what());
        }
    };
    // After the connection's own work; at once while the server stops.
    if (!jobs_.Submit(connectionId, remember)) remember();
}

bool GameDomain::SetRole(const std::string& nick, AccountRole role) {
    return store_.Write([&](db::Session& s) {
        return s.Execute("UPDATE accounts SET role = ? WHERE nick = ?", {int32_t(role), nick}) > 0;
    });
}

void GameDomain::SetStarterMaps(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& maps) {
    store_.Write([&](db::Session& s) {
        s.Execute("DELETE FROM starter_maps WHERE kind = ?", {kind});
        // Positions follow the given order from 0. A track named twice replaces its earlier row:
        // A, B, A leaves B at 1 and A at 2, so positions may have gaps.
        int32_t position = 0;
        for (const auto& [trackname, mapper] : maps)
            s.Execute("INSERT OR REPLACE INTO starter_maps (kind, trackname, mapper, position) VALUES (?, ?, ?, ?)",
                      {kind, trackname, mapper, position++});
    });
}

void GameDomain::SetApprovalCheck(std::function<bool(const std::string&, const std::string&)> check) {
    std::lock_guard lock(hooksMutex_);
    approved_ = std::move(check);
}

void GameDomain::SetAvatarSource(std::function<std::vector<uint8_t>(const std::string&)> source) {
    std::lock_guard lock(hooksMutex_);
    avatars_ = std::move(source);
}

bool GameDomain::Approved(const std::string& trackname, const std::string& mapper) {
    // The check is copied under the lock and called outside it, so a slow one does not block the
    // setters and one that calls them does not deadlock.
    std::function<bool(const std::string&, const std::string&)> check;
    {
        std::lock_guard lock(hooksMutex_);
        check = approved_;
    }
    return !check || check(trackname, mapper);
}

std::vector<uint8_t> GameDomain::Avatar(const std::string& nick) {
    std::function<std::vector<uint8_t>(const std::string&)> source;
    {
        std::lock_guard lock(hooksMutex_);
        source = avatars_;
    }
    return source ? source(nick) : std::vector<uint8_t>{};
}

}  // namespace gameserver
