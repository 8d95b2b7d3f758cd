#pragma once
// The sign-in window built in code: log-in and sign-up in one window over the parent, and the
// restore page beside it. Linked to the account session, closed.
#include "engine/core/Transform.h"

namespace Multiplayer::Accounts {
class AccountUI;
}
namespace KorvaneServer::Multiplayer::Accounts {
class AccountSignUI;
}

namespace social {

KorvaneServer::Multiplayer::Accounts::AccountSignUI* BuildSignInWindow(engine::Transform* parent,
                                                                       Multiplayer::Accounts::AccountUI* account);

}  // namespace social
