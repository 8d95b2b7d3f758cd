#pragma once
// Hub methods that exist only for protocol checks (the JavaScript client check, the benchmarks,
// scripts). The executable registers them with --control; the game never calls them.
//   Test_Add(a, b)            -> a + b
//   Test_Echo(value)          -> value
//   Test_Nothing()            -> a completion without result
//   Test_Fail(message)        -> an error with that message
//   Test_Note(...)            -> nothing; a target for calls sent without waiting
//   Test_PushBack(target, ...) pushes the event `target` with the other arguments to the caller
//   Test_ActFor(nick)         -> nick, refused unless the connection is logged in as nick
#include "server/HubMethods.h"

namespace gameserver {

void AddTestMethods(HubMethods& methods);

}  // namespace gameserver
