#pragma once
// Accounts in the database and the account records made from them. A player's own record holds
// everything (e-mail, friends, notifications, coins, purchases); the record of another player
// holds only what a profile shows. No record carries a password or its hash.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "net/records/AccountRecords.h"
#include "platform/serial/Json.h"
#include "server/db/Store.h"

namespace gameserver {

using KorvaneServer::Multiplayer::Accounts::AccountData;
using KorvaneServer::Multiplayer::Accounts::AccountRole;

// Nicks of the accounts logged in on an open connection now.
using OnlineNicks = std::set<std::string>;

struct AccountRow {
    int64_t id = 0;
    std::string nick;
    std::string passwordHash;
    std::string email;
    std::string country;
    AccountRole role = AccountRole::Player;
    std::optional<int64_t> coins;  // none: the server holds no coin count yet
    int64_t inGameTicks = 0, signUpTicks = 0, lastLoginTicks = 0, lastActiveTicks = 0;
    int64_t plays = 0;
    double allScore = 0, rp = 0;
    int64_t hits = 0, misses = 0, maxCombo = 0;
    int64_t ss = 0, s = 0, a = 0, b = 0, c = 0, d = 0;
};

// Nicks match regardless of ASCII letter case: "Ann" and "ann" are one account.
std::optional<AccountRow> FindAccount(db::Session& session, std::string_view nick);
std::optional<AccountRow> FindAccountById(db::Session& session, int64_t id);

AccountData PublicAccount(db::Session& session, const AccountRow& row, const OnlineNicks& online);
AccountData OwnAccount(db::Session& session, const AccountRow& row, const OnlineNicks& online);

// The record's JSON as the hub sends it: without the password member.
platform::json::Json AccountJson(const AccountData& account);

// Checks of what a player types at sign-up; each returns the failure's localisation key, or
// empty when the value is fine.
std::string NickProblem(std::string_view nick);
std::string PasswordProblem(std::string_view password);
std::string EmailProblem(std::string_view email);  // empty addresses are fine
std::string CountryProblem(std::string_view country);

// Characters (code points) of UTF-8 text.
std::size_t CodePoints(std::string_view text);

}  // namespace gameserver
