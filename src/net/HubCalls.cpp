/*
 * Hands hub calls to the connection NetCore holds and turns each completion into the end of a
 * task. Without a connection SendToHub drops the call, while InvokeHub, going through
 * InvokeOnConnection, gets an error back and its task fails instead of waiting.
 */
#include "net/HubCalls.h"

namespace GameNet {

void SendToHub(std::string target, HubArgs arguments) {
    if (auto* c = NetCore::conn()) c->Send(std::move(target), std::move(arguments));
}

namespace detail {

void InvokeOnConnection(std::string target, HubArgs arguments, platform::signalr::InvokeCallback done) {
    auto* c = NetCore::conn();
    if (!c) {
        platform::signalr::InvokeResult result;
        result.error = "cannot call '" + target + "' before the hub connection exists";
        // Runs inside this call, so whatever the callback uses must be ready beforehand.
        done(std::move(result));
        return;
    }
    c->Invoke(std::move(target), std::move(arguments), std::move(done));
}

}  // namespace detail

engine::Task<void> InvokeHub(std::string target, HubArgs arguments) {
    engine::TaskCompletionSource<void> source;
    detail::InvokeOnConnection(std::move(target), std::move(arguments),
                               [source](platform::signalr::InvokeResult answer) {
                                   if (answer.error)
                                       source.SetException(platform::signalr::HubError(*answer.error));
                                   else
                                       source.SetResult();
                               });
    return source.task();
}

}  // namespace GameNet
