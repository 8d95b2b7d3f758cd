/*
 * Turns stored accounts into the data players see, and checks the text that sign-up and account
 * changes bring in. A lookup reads a fixed column list into an AccountRow; PublicAccount adds
 * counts from other tables, OwnAccount puts the private fields and lists on top, and AccountJson
 * drops the password keys on the way out. The builders query the session they are given, so the
 * row should come from the same transaction if the figures are to agree. The text checks need no
 * database and return an empty string when all is well, otherwise a short problem name.
 */
#include "server/domain/Accounts.h"

#include <cmath>
#include <limits>

namespace gameserver {

namespace {

// RowToAccount reads these columns by position, from id at 0 to d at 22: a column inserted in the
// middle shifts all that follow. The text stops after the table name so that callers can append
// their own WHERE.
constexpr const char* kSelectAccount =
    "SELECT id, nick, password_hash, email, country, role, coins, in_game_ticks, sign_up_ticks, last_login_ticks,"
    " last_active_ticks, plays, all_score, rp, hits, misses, max_combo, ss, s, a, b, c, d FROM accounts";

AccountRow RowToAccount(const db::Row& r) {
    AccountRow a;
    a.id = r.Int(0);
    a.nick = r.Text(1);
    a.passwordHash = r.Text(2);
    a.email = r.Text(3);
    a.country = r.Text(4);
    a.role = AccountRole(r.Int(5));
    // The one column whose null is kept apart from 0; OwnAccount later sends the unset value as
    // -1.
    if (!r.IsNull(6)) a.coins = r.Int(6);
    a.inGameTicks = r.Int(7);
    a.signUpTicks = r.Int(8);
    a.lastLoginTicks = r.Int(9);
    a.lastActiveTicks = r.Int(10);
    a.plays = r.Int(11);
    a.allScore = r.Real(12);
    a.rp = r.Real(13);
    a.hits = r.Int(14);
    a.misses = r.Int(15);
    a.maxCombo = r.Int(16);
    a.ss = r.Int(17);
    a.s = r.Int(18);
    a.a = r.Int(19);
    a.b = r.Int(20);
    a.c = r.Int(21);
    a.d = r.Int(22);
    return a;
}

// Clamps instead of wrapping, so a count of 3000000000 is shown as 2147483647 and not as a
// negative number.
int32_t To32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. Infinities and NaN
// become 0. The bounds lie just inside the int64 range, about 9.223e18, so llround is never given
// a value it cannot represent.
int64_t Whole(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return std::llround(v);
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(std::string_view text) {
    // The bytes are read as unsigned, so the bytes of UTF-8 letters, 0x80 and up, do not turn
    // negative and pass for control characters.
    for (unsigned char c : text)
        if (IsControl(c)) return true;
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<AccountRow> FindAccount(db::Session& session, std::string_view nick) {
    auto row = session.QueryOne(std::string(kSelectAccount) + " WHERE nick = ?", {nick});
    if (!row) return std::nullopt;
    return RowToAccount(*row);
}

std::optional<AccountRow> FindAccountById(db::Session& session, int64_t id) {
    auto row = session.QueryOne(std::string(kSelectAccount) + " WHERE id = ?", {id});
    if (!row) return std::nullopt;
    return RowToAccount(*row);
}

AccountData PublicAccount(db::Session& session, const AccountRow& row, const OnlineNicks& online) {
    AccountData a;
    a.Id = To32(row.id);
    a.Nick = row.nick;
    a.Role = row.role;
    a.InGameTimeTicks = row.inGameTicks;
    a.SignUpTimeUtcTicks = row.signUpTicks;
    a.LastLoginTimeUtcTicks = row.lastLoginTicks;
    // A player with an open connection is active now, whatever was last stored.
    a.LastActiveTimeUtcTicks = online.count(row.nick) ? GameNet::UtcNowTicks() : row.lastActiveTicks;
    a.Country = row.country;
    a.AllScore = Whole(row.allScore);
    a.RP = Whole(row.rp);
    // The place is one more than the number of accounts with a higher rp, so equals share it: 300,
    // 200, 200, 100 give places 1, 2, 2, 4. Someone who has never played keeps the field's
    // default.
    if (row.plays > 0)
        a.PlaceInRanking =
            To32(1 + session.QueryInt("SELECT COUNT(*) FROM accounts WHERE rp > ?", {row.rp}).value_or(0));
    a.MaxCombo = To32(row.maxCombo);
    a.Hits = To32(row.hits);
    a.Misses = To32(row.misses);
    a.SS = To32(row.ss);
    a.S = To32(row.s);
    a.A = To32(row.a);
    a.B = To32(row.b);
    a.C = To32(row.c);
    a.D = To32(row.d);
    a.PublishedMapsPlayed =
        To32(session.QueryInt("SELECT COUNT(*) FROM replays WHERE mapper = ?", {row.nick}).value_or(0));
    // The maps module's tables, whose schema steps run before these.
    a.MapsPublished = To32(session.QueryInt("SELECT COUNT(*) FROM maps WHERE nick = ?", {row.nick}).value_or(0));
    // SUM over no rows is null in SQL; COALESCE turns that into 0 for a player without maps.
    a.PublishedMapsLiked = To32(session
                                    .QueryInt("SELECT COALESCE(SUM(d.likes), 0) FROM map_difficulties d"
                                              " JOIN maps m ON m.id = d.map_id WHERE m.nick = ?",
                                              {row.nick})
                                    .value_or(0));
    return a;
}

AccountData OwnAccount(db::Session& session, const AccountRow& row, const OnlineNicks& online) {
    AccountData a = PublicAccount(session, row, online);
    a.Email = row.email;
    a.Coins = row.coins ? To32(*row.coins) : -1;
    // Friends are built by PublicAccount, so their e-mail, coins and own friends are not filled
    // in. Each costs up to four more queries: 50 friends mean up to 200 inside this transaction.
    for (const auto& f : session.Query(std::string(kSelectAccount) +
                                           " WHERE id IN (SELECT friend_id FROM friendships WHERE account_id = ?)"
                                           " ORDER BY nick",
                                       {row.id}))
        a.Friends.push_back(PublicAccount(session, RowToAccount(f), online));
    for (const auto& n : session.Query(
             "SELECT id, type, requester_nick FROM notifications WHERE target_id = ? ORDER BY id", {row.id})) {
        Notifications::NotificationInfo info;
        info.Id = To32(n.Int(0));
        info.Type = Notifications::NotificationType(n.Int(1));
        info.TargetNick = row.nick;
        info.RequesterNick = n.Text(2);
        a.Notifications.push_back(std::move(info));
    }
    // Always a list, empty at first: the shop buys into it before its migration has run.
    a.Purchases.emplace();
    for (const auto& p :
         session.Query("SELECT id, item_id, name, cost FROM purchases WHERE account_id = ? ORDER BY id", {row.id})) {
        KorvaneServer::Models::Database::PurchaseModel purchase;
        purchase.Id = To32(p.Int(0));
        purchase.ItemId = To32(p.Int(1));
        purchase.Name = p.Text(2);
        purchase.Cost = To32(p.Int(3));
        a.Purchases->push_back(std::move(purchase));
    }
    return a;
}

platform::json::Json AccountJson(const AccountData& account) {
    platform::json::Json json = account.ToJson();
    // Friends are whole accounts nested in the JSON, so the key is erased at both levels.
    json.erase("password");
    if (auto friends = json.find("friends"); friends != json.end() && friends->is_array())
        for (auto& f : *friends) f.erase("password");
    return json;
}

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    // Counts every byte except UTF-8 continuation bytes, which have the form 10xxxxxx: "é" is 0xC3
    // 0xA9 and counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string NickProblem(std::string_view nick) {
    std::size_t length = CodePoints(nick);
    // Refusing length 0 first guarantees a character for front() and back() below. The limit is in
    // code points, so 32 two-byte letters pass with 64 bytes.
    if (length == 0 || length > 32) return "NickIsInvalid";
    if (IsBlank(nick.front()) || IsBlank(nick.back()) || HasControl(nick)) return "NickIsInvalid";
    // The game keeps its session as nick + "|" + password and once kept it as nick + ":" +
    // password: a nick holding either would not log in again.
    if (nick.find('|') != std::string_view::npos || nick.find(':') != std::string_view::npos) return "NickIsInvalid";
    return {};
}

std::string PasswordProblem(std::string_view password) {
    // Starts as true so that an empty password counts as blank too. " a " is accepted, with its
    // spaces kept.
    bool blank = true;
    for (char c : password) blank = blank && IsBlank(c);
    if (blank || password.size() > 1024) return "PasswordIsInvalid";
    return {};
}

std::string EmailProblem(std::string_view email) {
    // No address is acceptable here; callers that need one test for it themselves.
    if (email.empty()) return {};
    if (email.size() > 254 || HasControl(email)) return "EmailIsInvalid";
    for (char c : email)
        if (IsBlank(c)) return "EmailIsInvalid";
    auto at = email.find('@');
    // Exactly one "@" is allowed, and not in first place.
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos)
        return "EmailIsInvalid";
    auto dot = email.find('.', at + 1);
    if (dot == std::string_view::npos || dot == at + 1 || dot + 1 == email.size()) return "EmailIsInvalid";
    return {};
}

std::string CountryProblem(std::string_view country) {
    // An empty country passes, and the limit counts bytes, not letters.
    if (country.size() > 100 || HasControl(country)) return "CountryIsInvalid";
    return {};
}

}  // namespace gameserver
