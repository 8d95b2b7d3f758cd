#pragma once
// The three ways the game calls a hub method, over the one connection of NetCore:
//   SendToHub       sent without waiting; lost without notice while the connection is not up
//   InvokeHub       a task that ends when the server's completion arrives
//   InvokeHub<T>    the same, with the result decoded as T
// The tasks fail with platform::signalr::HubError when the server reports an error, when the
// connection is not up or does not exist yet, or when it closes before the answer. Awaiting
// resumes on the awaiting thread (the main thread for the game's screens).
#include <string>
#include <utility>

#include "engine/core/Task.h"
#include "net/NetCore.h"
#include "platform/signalr/HubArguments.h"

namespace GameNet {

using HubArgs = platform::json::Json;

void SendToHub(std::string target, HubArgs arguments);

namespace detail {
// Completes `done` on the network thread with the completion, or at once without a connection.
void InvokeOnConnection(std::string target, HubArgs arguments, platform::signalr::InvokeCallback done);
}  // namespace detail

engine::Task<void> InvokeHub(std::string target, HubArgs arguments);

template <typename T>
engine::Task<T> InvokeHub(std::string target, HubArgs arguments) {
    engine::TaskCompletionSource<T> source;
    detail::InvokeOnConnection(target, std::move(arguments), [source, target](platform::signalr::InvokeResult answer) {
        if (answer.error) {
            source.SetException(platform::signalr::HubError(*answer.error));
            return;
        }
        try {
            source.SetResult(platform::signalr::DecodeArgument<T>(answer.result, "the result of " + target));
        } catch (...) {
            source.SetException(std::current_exception());
        }
    });
    return source.task();
}

}  // namespace GameNet
