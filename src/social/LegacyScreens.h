#pragma once
// The screens of the older HTTP account pages, built in code into the parent the menu gives them:
// the account page (with its full leaderboard and the rows' action list over it), the log-in and
// sign-up panel, and the button that opens one or the other. Every builder returns its screen's
// component, closed.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"

class AccountManager;
class AuthManager;

namespace social {

// The page over the whole parent.
AccountManager* BuildLegacyAccountPage(engine::Transform* parent);

// The panel over the whole parent. Its component stays active while the panel is closed, so the
// log-in from the saved session at start comes through; the page's log-out button is its own.
AuthManager* BuildLegacyAuthPanel(engine::Transform* parent, AccountManager* manager);

// A round button that opens the own page, or the panel for a guest.
engine::ui::Button* BuildLegacyAccountButton(engine::Transform* parent, AuthManager* auth, float diameter = 104);

}  // namespace social
