/*
 * Holds the table from method name to handler and gives a handler its view of one call: checked
 * arguments, the account on the connection and a way to answer later. Argument failures become
 * HubError texts that name the method and the argument. The table is locked and may be changed
 * while others look methods up, whereas a call object borrows its connection and arguments and
 * must not outlive the invocation.
 */
#include "server/HubMethods.h"

#include "server/Hub.h"
#include "server/HubConnection.h"

namespace gameserver {
namespace pj = platform::json;

void DeferredReply::Answer(HubReply reply) {
    // The exchange returns the previous value, so of several threads or copies answering together
    // only the first gets through. A default-constructed reply has no hub and does nothing.
    if (!hub_ || !answered_ || answered_->exchange(true)) return;
    hub_->Answer(connection_, invocationId_, reply);
}

HubCall::HubCall(Hub& hub, HubConnection& connection, std::string target, const Json& arguments,
                 std::optional<std::string> invocationId)
    : hub_(hub),
      connection_(connection),
      target_(std::move(target)),
      arguments_(arguments),
      invocationId_(std::move(invocationId)) {}

const std::string& HubCall::connectionId() const { return connection_.id(); }
const std::optional<std::string>& HubCall::account() const { return connection_.account(); }
void HubCall::BindAccount(std::string nick) { connection_.BindAccount(std::move(nick)); }
void HubCall::ClearAccount() { connection_.BindAccount(std::nullopt); }
bool HubCall::ActsFor(std::string_view nick) const {
    // The match is exact, and a guest acts for nobody, not even for an empty nick.
    return connection_.account().has_value() && *connection_.account() == nick;
}

const Json& HubCall::Arg(std::size_t i) const {
    // Index 2 with two arguments present throws "expects at least 3 arguments".
    if (!arguments_.is_array() || i >= arguments_.size())
        throw HubError("'" + target_ + "' expects at least " + std::to_string(i + 1) + " arguments.");
    return arguments_[i];
}

std::string HubCall::StringArg(std::size_t i) const {
    const Json& value = Arg(i);
    // Null reads as an empty string here; the other typed readers hand it to their converter.
    if (value.is_null()) return {};
    try {
        return pj::AsString(value, "argument " + std::to_string(i + 1));
    } catch (const pj::JsonError& e) {
        throw HubError(std::string("'") + target_ + "': " + e.what());
    }
}

int64_t HubCall::IntArg(std::size_t i) const {
    try {
        return pj::AsInt64(Arg(i), "argument " + std::to_string(i + 1));
    } catch (const pj::JsonError& e) {
        throw HubError(std::string("'") + target_ + "': " + e.what());
    }
}

double HubCall::NumberArg(std::size_t i) const {
    try {
        return pj::AsDouble(Arg(i), "argument " + std::to_string(i + 1));
    } catch (const pj::JsonError& e) {
        throw HubError(std::string("'") + target_ + "': " + e.what());
    }
}

bool HubCall::BoolArg(std::size_t i) const {
    try {
        return pj::AsBool(Arg(i), "argument " + std::to_string(i + 1));
    } catch (const pj::JsonError& e) {
        throw HubError(std::string("'") + target_ + "': " + e.what());
    }
}

DeferredReply HubCall::Defer() {
    DeferredReply reply;
    reply.hub_ = &hub_;
    // A weak reference, so an outstanding answer does not keep a closed connection alive.
    reply.connection_ = connection_.weak_from_this();
    reply.invocationId_ = invocationId_;
    // Copies of this reply share the flag, but a second Defer on the same call would get its own.
    reply.answered_ = std::make_shared<std::atomic<bool>>(false);
    return reply;
}

void HubMethods::Register(std::string name, HubHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[std::move(name)] = std::move(handler);
}

void HubMethods::RegisterForNick(std::string name, std::size_t nickArgument, HubHandler handler) {
    Register(std::move(name), [nickArgument, handler = std::move(handler)](HubCall& call) {
        // Read on each invocation, so a login or logout takes effect from the next call. A missing
        // nick throws before the handler runs.
        std::string nick = call.StringArg(nickArgument);
        if (!call.ActsFor(nick)) return HubReply::Error(NotYourAccountError(nick));
        return handler(call);
    });
}

void HubMethods::Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    handlers_.erase(name);
}

std::optional<HubHandler> HubMethods::Find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return std::nullopt;
    // Returns a copy, so the handler runs without the lock, may itself register or remove methods,
    // and survives being replaced meanwhile.
    return it->second;
}

std::string HubMethods::NotYourAccountError(std::string_view nick) {
    return "This connection is not logged in as '" + std::string(nick) + "'.";
}

}  // namespace gameserver
