#pragma once
// One player's hub connection for the server's tests, on the bare test client: calls that wait
// for their completion, and the events that arrive meanwhile kept until a test asks for them.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/serial/Json.h"
#include "server/RawHubClient.h"

namespace server_test {

using platform::json::Json;
using namespace std::chrono_literals;

class HubPlayer {
public:
    struct Completion {
        Json result;
        std::optional<std::string> error;
        bool answered = false;
    };

    explicit HubPlayer(uint16_t port) : client_(port) { connected_ = client_.Connect(); }

    bool connected() const { return connected_; }
    const std::string& id() const { return client_.connectionId(); }

    // An invocation with an id; waits for its completion (answered false after the time-out).
    Completion Call(const std::string& target, Json arguments = Json::array(),
                    std::chrono::milliseconds timeout = 10s) {
        return Await(Send(target, std::move(arguments)), timeout);
    }

    // Sends an invocation without waiting; its id, for Await.
    std::string Send(const std::string& target, Json arguments) {
        std::string invocation = std::to_string(next_++);
        Json message = Json::object();
        message["type"] = 1;
        message["invocationId"] = invocation;
        message["target"] = target;
        message["arguments"] = std::move(arguments);
        client_.Send(platform::json::Dump(message) + '\x1e');
        return invocation;
    }

    Completion Await(const std::string& invocation, std::chrono::milliseconds timeout = 10s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!completions_.count(invocation)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || !ReadFrame(left)) return {};
        }
        Completion done = completions_[invocation];
        completions_.erase(invocation);
        return done;
    }

    // The result of a call that must succeed.
    Json Result(const std::string& target, Json arguments = Json::array()) {
        Completion done = Call(target, std::move(arguments));
        EXPECT_TRUE(done.answered) << target << " got no completion";
        EXPECT_FALSE(done.error.has_value()) << target << ": " << done.error.value_or("");
        return done.result;
    }

    // The error of a call that must fail.
    std::string Error(const std::string& target, Json arguments = Json::array()) {
        Completion done = Call(target, std::move(arguments));
        EXPECT_TRUE(done.answered) << target << " got no completion";
        EXPECT_TRUE(done.error.has_value()) << target << " succeeded";
        return done.error.value_or("");
    }

    // The arguments of the next event `target` (events of other targets stay queued).
    std::optional<Json> Event(const std::string& target, std::chrono::milliseconds timeout = 10s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if ((*it)["target"] == target) {
                    Json arguments = (*it)["arguments"];
                    events_.erase(it);
                    return arguments;
                }
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || !ReadFrame(left)) return std::nullopt;
        }
    }

    // The first argument of the next event `target`, which must come.
    Json EventArgument(const std::string& target) {
        auto arguments = Event(target);
        EXPECT_TRUE(arguments.has_value()) << "no event " << target;
        if (!arguments || arguments->empty()) return Json();
        return (*arguments)[0];
    }

    // True when no event `target` is queued or arrives within `wait`.
    bool NoEvent(const std::string& target, std::chrono::milliseconds wait = 300ms) {
        return !Event(target, wait).has_value();
    }

    // Sign-up and log-in as the game does them; the operation message of the answer.
    Json SignUp(const std::string& nick, const std::string& password, const std::string& email = "",
                const std::string& country = "Norway") {
        Result("Accounts_SignUp", Json::array({nick, password, country, email}));
        return EventArgument("Accounts_OnSignUp");
    }
    Json LogIn(const std::string& nick, const std::string& password) {
        Result("Accounts_LogIn", Json::array({nick, password}));
        return EventArgument("Accounts_OnLogIn");
    }
    // Signs up and logs in; the account record of the log-in.
    Json Join(const std::string& nick, const std::string& password = "secret", const std::string& email = "") {
        EXPECT_EQ(SignUp(nick, password, email)["type"], 2);
        Json op = LogIn(nick, password);
        EXPECT_EQ(op["type"], 2) << op.dump();
        return op["account"];
    }

private:
    bool ReadFrame(std::chrono::milliseconds timeout) {
        auto frame = client_.Read(timeout);
        if (!frame) return false;
        pending_ += *frame;
        std::size_t end;
        while ((end = pending_.find('\x1e')) != std::string::npos) {
            Json message = platform::json::Parse(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            int type = message.value("type", 0);
            if (type == 1) {
                events_.push_back(std::move(message));
            } else if (type == 3) {
                Completion done;
                done.answered = true;
                if (message.contains("result")) done.result = message["result"];
                if (message.contains("error")) done.error = message["error"].get<std::string>();
                completions_[message["invocationId"].get<std::string>()] = std::move(done);
            }
        }
        return true;
    }

    gameserver::RawHubClient client_;
    bool connected_ = false;
    int next_ = 0;
    std::string pending_;
    std::deque<Json> events_;
    std::map<std::string, Completion> completions_;
};

}  // namespace server_test
