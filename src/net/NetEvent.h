#pragma once
// A registry field: an engine event (subscriptions tied to an owner, so a handler whose object or
// component has gone never runs). The hub's delivery takes its snapshot when a server event
// arrives and runs it on the main thread later, so a registry reset in between does not cancel an
// event that has arrived.
#include "engine/core/Event.h"

namespace GameNet {

template <typename... Args>
using NetEvent = engine::Event<Args...>;

}  // namespace GameNet
