#pragma once
// The hub's methods: a registry from method name to handler. A handler gets the call (its
// connection, the account logged in on it, the arguments) and answers with a result, an error,
// nothing, or later through a deferred reply. Every handler runs on the server's network thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/serial/Json.h"

namespace gameserver {

using platform::json::Json;

class Hub;
class HubConnection;

// Thrown by a handler to answer its call with this error text. Any other exception is answered
// with a generic error and logged, so no server internals reach the client.
class HubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a handler answers.
class HubReply {
public:
    enum class Kind { Nothing, Value, Error, Later };

    static HubReply Nothing() { return HubReply(Kind::Nothing); }
    static HubReply Value(Json value) {
        HubReply r(Kind::Value);
        r.value_ = std::move(value);
        return r;
    }
    static HubReply Error(std::string message) {
        HubReply r(Kind::Error);
        r.error_ = std::move(message);
        return r;
    }
    // The handler has taken a DeferredReply and answers through it.
    static HubReply Later() { return HubReply(Kind::Later); }

    Kind kind() const { return kind_; }
    const Json& value() const { return value_; }
    const std::string& error() const { return error_; }

private:
    explicit HubReply(Kind kind) : kind_(kind) {}
    Kind kind_;
    Json value_;
    std::string error_;
};

// Answers a call after its handler has returned. Safe to use from any thread; answers once (later
// uses do nothing). A reply to a connection that has gone is dropped.
class DeferredReply {
public:
    DeferredReply() = default;
    void Answer(HubReply reply);
    bool valid() const { return hub_ != nullptr; }

private:
    friend class HubCall;
    Hub* hub_ = nullptr;
    std::weak_ptr<HubConnection> connection_;
    std::optional<std::string> invocationId_;
    std::shared_ptr<std::atomic<bool>> answered_;
};

// One invocation as a handler sees it.
class HubCall {
public:
    HubCall(Hub& hub, HubConnection& connection, std::string target, const Json& arguments,
            std::optional<std::string> invocationId);

    const std::string& target() const { return target_; }
    const Json& arguments() const { return arguments_; }
    const std::optional<std::string>& invocationId() const { return invocationId_; }
    const std::string& connectionId() const;

    // The account that logged in on this connection; none for a guest.
    const std::optional<std::string>& account() const;
    void BindAccount(std::string nick);
    void ClearAccount();
    // True when the connection is logged in as `nick`.
    bool ActsFor(std::string_view nick) const;

    // Argument i of the expected type; a missing or mistyped argument throws HubError.
    std::string StringArg(std::size_t i) const;
    int64_t IntArg(std::size_t i) const;
    double NumberArg(std::size_t i) const;
    bool BoolArg(std::size_t i) const;
    const Json& Arg(std::size_t i) const;

    // The whole hub, to push events to other connections.
    Hub& hub() { return hub_; }

    DeferredReply Defer();

private:
    Hub& hub_;
    HubConnection& connection_;
    std::string target_;
    const Json& arguments_;
    std::optional<std::string> invocationId_;
};

using HubHandler = std::function<HubReply(HubCall&)>;

class HubMethods {
public:
    // Adds or replaces a method.
    void Register(std::string name, HubHandler handler);

    // A method that acts for the player named by its string argument `nickArgument`: the call is
    // refused unless the connection is logged in as that nick.
    void RegisterForNick(std::string name, std::size_t nickArgument, HubHandler handler);

    void Remove(const std::string& name);
    std::optional<HubHandler> Find(const std::string& name) const;

    // The error text of a call refused because it acts for another account.
    static std::string NotYourAccountError(std::string_view nick);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, HubHandler> handlers_;
};

}  // namespace gameserver
