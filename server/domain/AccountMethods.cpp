// Sign-up, log-in, profiles, password and e-mail changes, the password restore and play time.
#include "engine/core/Log.h"
#include "net/records/RecordJson.h"
#include "platform/crypto/Crypto.h"
#include "server/domain/GameDomain.h"

namespace gameserver {

namespace {

using OperationType = OperationMessage::OperationType;

// How long a mailed code stays good.
constexpr int64_t kCodeLifetimeTicks = int64_t(60) * 60 * GameNet::kTicksPerSecond;
// Longest nick, password, address or code that a call may carry; longer ones are refused
// before anything is looked up.
constexpr std::size_t kNickBytes = 256;
// The same 1024 bytes that PasswordProblem allows; raising one without the other leaves the lower
// limit in force.
constexpr std::size_t kPasswordBytes = 1024;
// Wider than the 254 bytes EmailProblem accepts, so an address of 300 bytes still gets the
// ordinary "EmailIsInvalid" answer.
constexpr std::size_t kEmailBytes = 512;
constexpr std::size_t kCodeBytes = 64;

// Returns an array of one element, the shape that every ToCaller in these methods passes on. An
// account goes in through AccountJson, so its password key is gone before it is attached.
Json Operation(OperationType type, std::string message, const AccountData* account = nullptr) {
    OperationMessage op(type, std::move(message));
    Json json = op.ToJson();
    if (account) json["account"] = AccountJson(*account);
    return Json::array({json});
}

// Returns the bare list; the search wraps it once more, so two matches travel as [[first,
// second]].
Json AccountList(const std::vector<AccountData>& accounts) {
    Json list = Json::array();
    for (const auto& account : accounts) list.push_back(AccountJson(account));
    return list;
}

}  // namespace

// Registers the handlers. Those that hash a password work in three stages: a short read, the hash
// in the first function given to Slow, then a second function that writes in a new transaction. No
// transaction spans the hash, so whatever the first stage read may have changed by the third. The
// hash functions capture copies and shared pointers, never the handler's locals by reference, and
// the last stage uses the CallContext it is handed.
void GameDomain::AddAccountMethods() {
    Serve("Accounts_LogIn", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Text(0, kNickBytes);
        std::string password = c.Text(1, kPasswordBytes);
        // Only the row is copied out; the transaction is over before the password is checked.
        auto row = store_.Read([&](db::Session& s) { return FindAccount(s, nick); });
        if (!row) {
            c.ToCaller("Accounts_OnLogIn", Operation(OperationType::Fail, "No such account"));
            return HubReply::Nothing();
        }
        struct Check {
            bool right = false;
            std::optional<std::string> renewed;
        };
        // Shared by both functions below: the first fills it in, the second reads it. Plain
        // captures would give each function its own copy and lose the result.
        auto check = std::make_shared<Check>();
        PasswordCost cost = options_.passwordCost;
        std::string hash = row->passwordHash;
        return c.Slow(
            [check, hash, password, cost] {
                // VerifyPassword works on the hash read earlier, so this stage needs no store.
                check->right = VerifyPassword(hash, password);
                // A hash made under an older cost is renewed while the password is at hand.
                if (check->right && NeedsRehash(hash, cost)) check->renewed = HashPassword(password, cost);
            },
            [this, check, id = row->id](CallContext& c) {
                if (!check->right) {
                    c.ToCaller("Accounts_OnLogIn", Operation(OperationType::Fail, "Wrong password"));
                    return HubReply::Nothing();
                }
                // Taken before the transaction and completed inside it: LogInAs comes later, so
                // this player may not be in the set yet. With the nick inserted, the account sent
                // back shows the player as active now.
                OnlineNicks online = Online();
                auto account = store_.Write([&](db::Session& s) -> std::optional<AccountData> {
                    // Looked up again by id, because the account may have gone while the password
                    // was checked. That case gets the same answer as an unknown nick.
                    auto now = FindAccountById(s, id);
                    if (!now) return std::nullopt;
                    online.insert(now->nick);
                    int64_t ticks = Now();
                    s.Execute("UPDATE accounts SET last_login_ticks = ?, last_active_ticks = ? WHERE id = ?",
                              {ticks, ticks, id});
                    if (check->renewed)
                        s.Execute("UPDATE accounts SET password_hash = ? WHERE id = ?", {*check->renewed, id});
                    // Read once more after the updates, so the reply carries the new log-in time.
                    // The dereference holds because the same transaction has just found this id.
                    return OwnAccount(s, *FindAccountById(s, id), online);
                });
                if (!account) {
                    c.ToCaller("Accounts_OnLogIn", Operation(OperationType::Fail, "No such account"));
                    return HubReply::Nothing();
                }
                // Takes the nick as the store holds it, and only after the write has committed; a
                // throw in the transaction leaves the connection without this log-in.
                c.LogInAs(account->Nick);
                c.ToCaller("Accounts_OnLogIn", Operation(OperationType::Success, "Logged in", &*account));
                return HubReply::Nothing();
            });
    });

    // Creates an account but does not log it in: LogInAs is not called, and last_login_ticks is
    // left to the column's default. An empty e-mail passes the check, and
    // Accounts_ChangeEmptyEmail can fill it in later.
    Serve("Accounts_SignUp", [this](CallContext& c) {
        c.ExpectCount(4);
        std::string nick = c.Text(0, kNickBytes);
        std::string password = c.Text(1, kPasswordBytes);
        std::string country = c.OptionalText(2, kNickBytes);
        std::string email = c.OptionalText(3, kEmailBytes);
        std::string problem = NickProblem(nick);
        // Each check runs only while no problem has been found, so the caller hears of the first
        // one alone: a bad nick with a bad password answers "NickIsInvalid".
        if (problem.empty()) problem = PasswordProblem(password);
        if (problem.empty()) problem = EmailProblem(email);
        if (problem.empty()) problem = CountryProblem(country);
        // The store is asked last, so malformed input costs no query. Finding the nick taken here
        // merely saves a hash; the lookup inside the later write is what decides.
        if (problem.empty() && store_.Read([&](db::Session& s) { return FindAccount(s, nick).has_value(); }))
            problem = "NickIsTaken";
        if (!problem.empty()) {
            c.ToCaller("Accounts_OnSignUp", Operation(OperationType::Fail, problem));
            return HubReply::Nothing();
        }
        auto hash = std::make_shared<std::string>();
        PasswordCost cost = options_.passwordCost;
        return c.Slow([hash, password, cost] { *hash = HashPassword(password, cost); },
                      [this, hash, nick, email, country](CallContext& c) {
                          // The lookup and the insert share one write transaction, so no other
                          // sign-up can slip in between them. False means the nick was lost during
                          // the hash and nothing was inserted.
                          bool made = store_.Write([&](db::Session& s) {
                              // Another sign-up may have taken the nick while the hash was made.
                              if (FindAccount(s, nick)) return false;
                              int64_t now = Now();
                              s.Execute(
                                  "INSERT INTO accounts (nick, password_hash, email, country, sign_up_ticks,"
                                  " last_active_ticks) VALUES (?, ?, ?, ?, ?, ?)",
                                  {nick, *hash, email, country, now, now});
                              return true;
                          });
                          // Write returns after the commit, so neither this log line nor the
                          // success answer can precede a stored account.
                          if (made) engine::Log::Info("server", "Account " + nick + " signed up");
                          c.ToCaller("Accounts_OnSignUp", made ? Operation(OperationType::Success, "Signed up")
                                                               : Operation(OperationType::Fail, "NickIsTaken"));
                          return HubReply::Nothing();
                      });
    });

    Serve("Accounts_Search", [this](CallContext& c) {
        c.ExpectCount(1);
        // Only spaces are trimmed from the ends below; a tab stays part of the text to find. Text
        // made of spaces alone becomes empty, runs no query and is still answered, with an empty
        // list.
        std::string text = c.Text(0, kNickBytes);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::vector<AccountData> found;
        if (!text.empty()) {
            OnlineNicks online = Online();
            found = store_.Read([&](db::Session& s) {
                // Shorter nicks come first, so searching "ann" lists "Ann" before "Joanna", and
                // the cut at 50 drops the longest. Only ids are selected here; each one is then
                // read in full for PublicAccount, within the same view of the data, which is why
                // the second lookup is not tested for a missing row.
                std::vector<AccountData> list;
                // instr, not LIKE: the text is matched as it is, "%" and "_" included.
                for (const auto& r : s.Query("SELECT id FROM accounts WHERE instr(lower(nick), lower(?)) > 0"
                                             " ORDER BY length(nick), nick LIMIT 50",
                                             {text}))
                    list.push_back(PublicAccount(s, *FindAccountById(s, r.Int(0)), online));
                return list;
            });
        }
        c.ToCaller("Accounts_OnSearch", Json::array({AccountList(found)}));
        return HubReply::Nothing();
    });

    // The profile of any player: the own account in full, another's as a profile shows it.
    auto view = [this](CallContext& c, const std::string& nick) -> std::optional<AccountData> {
        // Captured by value in both handlers below, since this function object is a local that is
        // gone once registration ends.
        OnlineNicks online = Online();
        return store_.Read([&](db::Session& s) -> std::optional<AccountData> {
            auto row = FindAccount(s, nick);
            if (!row) return std::nullopt;
            // The account of the connection is compared with the stored nick, not with the text
            // asked for. Without an account on the connection the public form is used, so e-mail,
            // coins, friends and notifications go only to their owner.
            if (c.account() && *c.account() == row->nick) return OwnAccount(s, *row, online);
            return PublicAccount(s, *row, online);
        });
    };

    Serve("Accounts_View", [view](CallContext& c) {
        c.ExpectCount(1);
        std::string nick = c.Text(0, kNickBytes);
        auto account = view(c, nick);
        // A missing account is an error here, while GetAccountByNick treats it as an ordinary
        // result.
        if (!account) throw HubError("There is no account '" + nick + "'.");
        c.ToCaller("Accounts_OnView", Json::array({AccountJson(*account)}));
        return HubReply::Nothing();
    });

    Serve("GetAccountByNick", [view](CallContext& c) {
        c.ExpectCount(1);
        auto account = view(c, c.Text(0, kNickBytes));
        // Answers through the return value instead of a call to the client; an unknown nick gives
        // JSON null.
        return HubReply::Value(account ? AccountJson(*account) : Json());
    });

    Serve("Accounts_GetAvatar", [this](CallContext& c) {
        c.ExpectCount(1);
        std::string nick = c.Text(0, kNickBytes);
        std::vector<uint8_t> bytes = Avatar(nick);
        // Always an answer, empty without a picture: the chat waits for one answer per request.
        c.ToCaller("Accounts_OnGetAvatar", Json::array({platform::crypto::Base64Encode(bytes)}));
        return HubReply::Nothing();
    });

    Serve("Accounts_ChangePassword", [this](CallContext& c) {
        c.ExpectCount(3);
        std::string nick = c.Acting(0);
        std::string oldPassword = c.Text(1, kPasswordBytes);
        std::string newPassword = c.Text(2, kPasswordBytes);
        auto row = store_.Read([&](db::Session& s) { return FindAccount(s, nick); });
        if (!row) throw HubError("There is no account '" + nick + "'.");
        // Worked out now but reported only after the old password has been checked: a caller with
        // a wrong old password hears "Wrong password" whatever the new one looks like.
        std::string problem = PasswordProblem(newPassword);
        // The new hash is made only for a right old password with a usable new one.
        auto hash = std::make_shared<std::optional<std::string>>();
        // Starts as false and is set by the hash stage. Together with `problem` it tells the last
        // stage whether `hash` was filled.
        auto right = std::make_shared<bool>(false);
        PasswordCost cost = options_.passwordCost;
        return c.Slow(
            [right, hash, stored = row->passwordHash, oldPassword, newPassword, problem, cost] {
                *right = VerifyPassword(stored, oldPassword);
                if (*right && problem.empty()) *hash = HashPassword(newPassword, cost);
            },
            [this, right, hash, problem, id = row->id](CallContext& c) {
                if (!*right) {
                    c.ToCaller("Accounts_OnChangePassword", Operation(OperationType::Fail, "Wrong password"));
                    return HubReply::Nothing();
                }
                // Past this point the old password was right and the new one usable, exactly the
                // condition under which the hash was made, so the double dereference below finds a
                // value.
                if (!problem.empty()) {
                    c.ToCaller("Accounts_OnChangePassword", Operation(OperationType::Fail, problem));
                    return HubReply::Nothing();
                }
                // The new hash and the removal of pending restores commit together; if either
                // statement throws, both are undone and the old password stays.
                store_.Write([&](db::Session& s) {
                    s.Execute("UPDATE accounts SET password_hash = ? WHERE id = ?", {**hash, id});
                    // A restore asked for before the change would undo it.
                    s.Execute("DELETE FROM account_codes WHERE account_id = ? AND purpose = 'restore'", {id});
                });
                c.ToCaller("Accounts_OnChangePassword", Operation(OperationType::Success, "PasswordChanged"));
                return HubReply::Nothing();
            });
    });

    // The new password waits, hashed, under the mailed code until the code comes back.
    Serve("Accounts_Restore", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Text(0, kNickBytes);
        std::string password = c.Text(1, kPasswordBytes);
        // Thrown before the lookup, so this error depends on the password alone and not on whether
        // the nick exists.
        if (std::string problem = PasswordProblem(password); !problem.empty()) throw HubError(problem);
        auto row = store_.Read([&](db::Session& s) { return FindAccount(s, nick); });
        // Without an account or an address there is nobody to mail; the answer says no more.
        if (!row || row->email.empty()) return HubReply::Nothing();
        auto hash = std::make_shared<std::string>();
        PasswordCost cost = options_.passwordCost;
        // The account row is copied into the last stage because the read that found it has ended.
        // The current password stays in force here; only account_codes is written.
        return c.Slow([hash, password, cost] { *hash = HashPassword(password, cost); },
                      [this, hash, account = *row](CallContext&) {
                          std::string code = NewCode();
                          // The table gets the digest of the code, and the code itself goes only
                          // into the mail, so a lookup has to digest what the player types. The
                          // expiry counts from this moment, not from before the hash.
                          store_.Write([&](db::Session& s) {
                              s.Execute(
                                  "INSERT OR REPLACE INTO account_codes (account_id, purpose, code_digest, new_value,"
                                  " expires_ticks) VALUES (?, 'restore', ?, ?, ?)",
                                  {account.id, CodeDigest(code), *hash, Now() + kCodeLifetimeTicks});
                          });
                          // Sent after the commit, so the code can already be redeemed when the
                          // mail arrives, and a failed write mails nothing.
                          mailbox_.Send({account.email, account.nick, "restore", code});
                          return HubReply::Nothing();
                      });
    });

    Serve("Accounts_ConfirmRestore", [this](CallContext& c) {
        c.ExpectCount(1);
        std::string code = c.Text(0, kCodeBytes);
        // No nick is passed: the digest alone finds the account. Lookup, new password and removal
        // of the code share one transaction, so a code works once.
        bool restored = store_.Write([&](db::Session& s) {
            int64_t now = Now();
            // Clears expired codes of both purposes, which is why the query below has no expiry
            // condition; without this line an old code would still match. A code made at time t is
            // refused from t plus 3600 seconds on, that instant included.
            s.Execute("DELETE FROM account_codes WHERE expires_ticks <= ?", {now});
            auto pending = s.QueryOne(
                "SELECT account_id, new_value FROM account_codes WHERE purpose = 'restore' AND code_digest = ?",
                {CodeDigest(code)});
            if (!pending) return false;
            // new_value already holds a password hash, made when the restore was asked for, so it
            // is copied as it is and nothing slow runs in this transaction.
            s.Execute("UPDATE accounts SET password_hash = ? WHERE id = ?", {pending->Text(1), pending->Int(0)});
            s.Execute("DELETE FROM account_codes WHERE account_id = ? AND purpose = 'restore'", {pending->Int(0)});
            return true;
        });
        c.ToCaller("Accounts_OnConfirmRestore", Json::array({restored}));
        return HubReply::Nothing();
    });

    Serve("Accounts_ChangeEmptyEmail", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        std::string email = c.Text(1, kEmailBytes);
        // EmailProblem accepts an empty address, because sign-up allows one, so emptiness has to
        // be refused here separately.
        std::string problem = email.empty() ? "EmailIsInvalid" : EmailProblem(email);
        if (problem.empty()) {
            bool changed = store_.Write([&](db::Session& s) {
                // The test for an empty address is part of the UPDATE, so checking and setting are
                // one step. An account that already has an address changes no row and gives false.
                return s.Execute("UPDATE accounts SET email = ? WHERE nick = ? AND email = ''", {email, nick}) > 0;
            });
            if (!changed) problem = "EmailIsAlreadySet";
        }
        c.ToCaller("Accounts_OnChangeEmail", problem.empty() ? Operation(OperationType::Success, "EmailChanged")
                                                             : Operation(OperationType::Fail, problem));
        return HubReply::Nothing();
    });

    // The code goes to the new address, which so proves to be the player's.
    Serve("Accounts_SendChangeEmailCode", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        std::string email = c.Text(1, kEmailBytes);
        // As in the method above, emptiness is tested apart from EmailProblem; here the refusal is
        // thrown as an error instead of sent as an answer.
        if (email.empty() || !EmailProblem(email).empty()) throw HubError("EmailIsInvalid");
        std::string code = NewCode();
        // A throw inside the work rolls the transaction back and reaches the caller. For the
        // 'email' purpose new_value holds the address itself, where a restore keeps a password
        // hash.
        auto row = store_.Write([&](db::Session& s) {
            auto account = FindAccount(s, nick);
            if (!account) throw HubError("There is no account '" + nick + "'.");
            s.Execute(
                "INSERT OR REPLACE INTO account_codes (account_id, purpose, code_digest, new_value, expires_ticks)"
                " VALUES (?, 'email', ?, ?, ?)",
                {account->id, CodeDigest(code), email, Now() + kCodeLifetimeTicks});
            return *account;
        });
        // Goes to the address just given, not the one on the account, and only once the code is
        // stored.
        mailbox_.Send({email, row.nick, "email", code});
        return HubReply::Nothing();
    });

    Serve("Accounts_ChangeEmail", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        std::string code = c.Text(1, kCodeBytes);
        bool changed = store_.Write([&](db::Session& s) {
            // The join ties the code to the acting player's account, so a code issued to somebody
            // else finds nothing. No expired rows are cleared here, so the query checks the time
            // itself; its ">" is the counterpart of the "<=" in Accounts_ConfirmRestore.
            auto pending = s.QueryOne(
                "SELECT k.account_id, k.new_value FROM account_codes k JOIN accounts a ON a.id = k.account_id"
                " WHERE a.nick = ? AND k.purpose = 'email' AND k.code_digest = ? AND k.expires_ticks > ?",
                {nick, CodeDigest(code), Now()});
            if (!pending) return false;
            // Sets the address stored with the code, the one the mail went to; this call carries
            // no address of its own that could differ from it.
            s.Execute("UPDATE accounts SET email = ? WHERE id = ?", {pending->Text(1), pending->Int(0)});
            // Removed in the same transaction, so the code cannot be used a second time.
            s.Execute("DELETE FROM account_codes WHERE account_id = ? AND purpose = 'email'", {pending->Int(0)});
            return true;
        });
        c.ToCaller("Accounts_OnChangeEmail", changed ? Operation(OperationType::Success, "EmailChanged")
                                                     : Operation(OperationType::Fail, "EmailCodeIsWrong"));
        return HubReply::Nothing();
    });

    Serve("Accounts_UpdateInGameTime", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t seconds = c.Int(1);
        // The game reports about every 30 s; a report holds at most what a day can hold.
        if (seconds < 0 || seconds > 24 * 60 * 60) throw HubError("'Accounts_UpdateInGameTime': seconds out of range.");
        // The sum is made inside the UPDATE, so reports add up without a prior read. Seconds are
        // widened to 64 bits before they are multiplied into ticks. The caller gets no message
        // back.
        store_.Write([&](db::Session& s) {
            s.Execute("UPDATE accounts SET in_game_ticks = in_game_ticks + ?, last_active_ticks = ? WHERE nick = ?",
                      {int64_t(seconds) * GameNet::kTicksPerSecond, Now(), nick});
        });
        return HubReply::Nothing();
    });
}

}  // namespace gameserver
