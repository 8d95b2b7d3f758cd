#pragma once
// The older account pages under "/Account/": log-in, sign-up, account views, the two rating
// lists, avatars and the play-time report, answered as plain text and JSON on the accounts of the
// hub (one account, one password hash). A reply that holds "[ERR]" is an error; the text after
// "[ERR] " says why.
//
// The log-in and sign-up carry the password in the query of a GET, as the game has always sent
// them; the server never writes a password anywhere and checks it only against the account's
// Argon2id hash. A page that acts for a nick (avatar, play time, plays) does so only with that
// nick's password. Password checks run on threads of their own, never on the network thread.
#include <memory>
#include <string>

#include "server/JobQueue.h"
#include "server/db/Migrations.h"
#include "server/db/Store.h"
#include "server/domain/Secrets.h"

namespace gameserver {
class GameServer;
}

namespace gameserver::legacy {

// The pages' own table: the play time the older pages count, beside the hub's.
db::SchemaModule LegacySchema();

// Lines of the short rating list: the top four, then four around the player.
inline constexpr int kShortListRows = 4;
// Rows of the full rating list.
inline constexpr int kLeaderboardRows = 100;
// Most seconds one play-time report may add: the game reports every 30 s.
inline constexpr int kMostReportedSeconds = 24 * 60 * 60;

// The pages and the threads their password checks run on.
class LegacyAccountPages {
public:
    LegacyAccountPages(db::Store& store, PasswordCost cost);
    // Waits for the checks under way (their replies go out) and refuses new ones; Resume takes
    // them again. The server drains before its sockets go.
    void Drain() { checks_.Drain(); }
    void Resume() { checks_.Resume(); }

    db::Store& store() { return store_; }
    const PasswordCost& cost() const { return cost_; }
    JobQueue& checks() { return checks_; }

private:
    db::Store& store_;
    PasswordCost cost_;
    JobQueue checks_;
};

// Replaces the stubs of the older account pages with the pages on the server's store.
std::shared_ptr<LegacyAccountPages> AddLegacyAccountRoutes(GameServer& server);

// A time span as the pages write it: "[d.]hh:mm:ss", from .NET ticks (negative spans are 0).
std::string FormatTimeSpan(int64_t ticks);

}  // namespace gameserver::legacy
