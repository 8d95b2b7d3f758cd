// Accounts on the game server, through the hub as the game calls it: sign-up, log-in, the
// account rule, profiles, password and e-mail changes, the restore and the data kept across
// restarts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "GameFixture.h"
#include "server/db/Store.h"

using namespace server_test;
using gameserver::HubMethods;
using gameserver::RawHubClient;
namespace fs = std::filesystem;

namespace {

// Works byte by byte, which is enough for the ASCII keys, messages and codes compared here. The
// unsigned char matters: std::tolower is undefined for negative values, which a plain char can
// hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Looks for a member name at any depth, through objects and arrays. Only the keys are lowered, so
// the name must be passed in lower case: "password" finds {"account":{"Password":"x"}}. Plain
// values have no members and give false.
bool HoldsMember(const Json& value, const std::string& name) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (Lower(it.key()) == name || HoldsMember(it.value(), name)) return true;
    } else if (value.is_array()) {
        for (const auto& item : value)
            if (HoldsMember(item, name)) return true;
    }
    return false;
}

// Adds nothing of its own; the running server, its players, the write counter and the restart come
// from the shared fixture.
class AccountsTest : public GameTest {};

TEST_F(AccountsTest, SignUpLogInAndTheAnswersToAWrongPasswordOrAnUnknownNick) {
    auto ann = Player();
    Json signUp = ann->SignUp("Ann", "hunter2", "ann@example.org");
    // In these answers type 2 stands for success and type 0 for a refusal, with the reason in the
    // message.
    EXPECT_EQ(signUp["type"], 2);
    // Signing up does not log in.
    EXPECT_TRUE(server->connections().front().account == std::nullopt);

    // The game shows "InvalidPassword" for a message that mentions the password, otherwise
    // "NoSuchAccount".
    Json wrong = ann->LogIn("Ann", "hunter3");
    EXPECT_EQ(wrong["type"], 0);
    EXPECT_NE(Lower(wrong["message"]).find("password"), std::string::npos);
    EXPECT_TRUE(wrong["account"].is_null());
    Json unknown = ann->LogIn("Bob", "hunter2");
    EXPECT_EQ(unknown["type"], 0);
    // The opposite of the check above: if this message mentioned the password, the game would show
    // the wrong text for an unknown nick.
    EXPECT_EQ(Lower(unknown["message"]).find("password"), std::string::npos);
    EXPECT_TRUE(server->connections().front().account == std::nullopt);

    Json ok = ann->LogIn("Ann", "hunter2");
    // The whole answer is printed on failure, because the lines below read into its account.
    ASSERT_EQ(ok["type"], 2) << ok.dump();
    const Json& account = ok["account"];
    EXPECT_EQ(account["nick"], "Ann");
    EXPECT_EQ(account["email"], "ann@example.org");
    EXPECT_EQ(account["country"], "Norway");
    EXPECT_EQ(account["role"], 0);
    EXPECT_EQ(account["coins"], -1);  // the game then sends its own count
    EXPECT_EQ(account["friends"], Json::array());
    EXPECT_EQ(account["notifications"], Json::array());
    EXPECT_EQ(account["purchases"], Json::array());
    EXPECT_EQ(account["isOnline"], true);
    EXPECT_GT(account["signUpTimeUtcTicks"].get<int64_t>(), 630000000000000000);  // after the year 1997
    // Searches the complete answer, not just the account's top level, so a hash nested anywhere
    // would be found too.
    EXPECT_FALSE(HoldsMember(ok, "password"));
    EXPECT_EQ(server->connections().front().account, "Ann");

    // A nick is taken whatever its letter case, and logs in whatever its letter case.
    EXPECT_EQ(ann->SignUp("ANN", "x")["message"], "NickIsTaken");
    // A second connection, while the first is still logged in. The answer carries the nick as it
    // was signed up, not as it was typed.
    auto again = Player();
    EXPECT_EQ(again->LogIn("aNN", "hunter2")["account"]["nick"], "Ann");

    // Only the hash is kept.
    std::string hash = server->store().Read([](gameserver::db::Session& s) {
        // Read straight from the store, because the hub's answers do not carry the hash.
        return s.QueryOne("SELECT password_hash FROM accounts WHERE nick = 'Ann'")->Text(0);
    });
    // Searching backwards from position 0 makes this a prefix test: the algorithm and its cost
    // settings are fixed, while the salt and digest after them differ for each account.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("hunter2"), std::string::npos);
}

TEST_F(AccountsTest, SignUpRefusesWhatCouldNotLogInAgain) {
    struct Case {
        std::string nick, password, email, key;
    };
    // Each row breaks one rule and names the message key expected for it. The name of 33 letters
    // is one over the limit; the accepted name at the end has exactly 32.
    const Case cases[] = {
        {"", "pw", "", "NickIsInvalid"},
        {" Ann", "pw", "", "NickIsInvalid"},
        {"Ann\t", "pw", "", "NickIsInvalid"},
        {"A|nn", "pw", "", "NickIsInvalid"},  // the saved session splits at "|"
        {"A:nn", "pw", "", "NickIsInvalid"},
        {std::string(33, 'a'), "pw", "", "NickIsInvalid"},
        {"Ann", "   ", "", "PasswordIsInvalid"},
        {"Ann", "pw", "ann@example", "EmailIsInvalid"},
        {"Ann", "pw", "ann example.org", "EmailIsInvalid"},
        {"Ann", "pw", "a@b@c.org", "EmailIsInvalid"},
    };
    auto player = Player();
    // Taken after the connection is made, so that the comparison below covers the sign-ups alone.
    uint64_t before = writes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick + " / " + c.email);
        Json op = player->SignUp(c.nick, c.password, c.email);
        EXPECT_EQ(op["type"], 0);
        EXPECT_EQ(op["message"], c.key);
    }
    // A refusal must come before anything is stored; an attempt that wrote and then failed would
    // move this counter.
    EXPECT_EQ(writes(), before);
    // Thirty-two letters of any script are fine.
    std::string cyrillic;
    // This letter takes two bytes in UTF-8, so the name is 64 bytes long. It passes only if the
    // limit counts letters and not bytes.
    for (int i = 0; i < 32; ++i) cyrillic += "Ж";
    EXPECT_EQ(player->SignUp(cyrillic, "pw")["type"], 2);
}

// Every method that names the acting player, called by a guest and by another account.
TEST_F(AccountsTest, ACallForAnotherNickIsRefusedAndWritesNothing) {
    // Three callers: the owner, another logged-in account and a connection that never logged in.
    auto ann = Player();
    ann->Join("Ann");
    auto bob = Player();
    bob->Join("Bob");
    auto guest = Player();

    // A replay names its player inside the object, not as an argument. The other members are
    // filled in so that the refusal is about the nick and not about a malformed replay.
    Json replay = Json::parse(R"({"map":{"group":{"author":"A","name":"B"},"nick":"M"},"nick":"Ann",
        "difficultyName":"Easy","difficulty":{"id":1,"name":"Easy","stars":2},"score":10,"missed":0,"cubesSliced":5})");
    struct Case {
        std::string target;
        Json arguments;
    };
    // In Friends_InviteFriend and Friends_RemoveFriend the acting player is the second argument.
    // Bob's own nick in first place therefore does not help him, and the error names Ann.
    const Case cases[] = {
        {"Accounts_UpdateInGameTime", {"Ann", 30}},
        {"Accounts_ChangePassword", {"Ann", "secret", "new"}},
        {"Accounts_ChangeEmptyEmail", {"Ann", "ann@example.org"}},
        {"Accounts_SendChangeEmailCode", {"Ann", "ann@example.org"}},
        {"Accounts_ChangeEmail", {"Ann", "ABCDEFGH"}},
        {"SendReplay", {replay}},
        {"Friends_GetFriends", {"Ann"}},
        {"Friends_InviteFriend", {"Bob", "Ann"}},
        {"Friends_RemoveFriend", {"Bob", "Ann"}},
        {"Friends_AcceptInvite", {"Ann", 1}},
        {"Friends_RejectInvite", {"Ann", 1}},
        {"Notification_Ok", {"Ann", 1}},
        {"Shop_SendCoins", {"Ann", -5}},
        {"Shop_SyncCoins", {"Ann", 500}},
        {"Shop_UpgradePurchases", {"Ann", {true, true}, {true}, {true}}},
        {"Shop_IsPurchaseBought", {"Ann", 1}},
        {"Shop_TryBuy", {"Ann", 1}},
        {"Chat_JoinGroup", {"Ann", "General"}},
        {"Chat_LeaveGroup", {"Ann", "General"}},
        {"Chat_SendMessage", {"Ann", "hi", 0, "General"}},
    };
    // Counted after Ann and Bob have joined, since their sign-ups write as well.
    uint64_t before = writes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(bob->Error(c.target, c.arguments), HubMethods::NotYourAccountError("Ann"));
        // A guest gets the same error as another account, so being logged out is not a separate
        // case for the caller.
        EXPECT_EQ(guest->Error(c.target, c.arguments), HubMethods::NotYourAccountError("Ann"));
        // Another letter case is another nick to the rule.
        Json lower = c.arguments;
        // The nick sits inside the replay here; for the other methods it is a direct argument,
        // found by its value.
        if (c.target == "SendReplay")
            lower[0]["nick"] = "ann";
        else
            for (auto& a : lower)
                if (a == "Ann") a = "ann";
        // Ann's own connection is refused for "ann". Log-in ignores letter case, but the account
        // rule compares the nick exactly, so the game must use the spelling the server returned.
        EXPECT_EQ(ann->Error(c.target, lower), HubMethods::NotYourAccountError("ann"));
    }
    // Twenty methods with three refused calls each, and not one of the sixty may have written.
    EXPECT_EQ(writes(), before);
    // The refusal is the error of the call itself; the event that reports a password change must
    // not be sent as well.
    EXPECT_TRUE(bob->NoEvent("Accounts_OnChangePassword", 0ms));
    // Ann herself may.
    ann->Result("Accounts_UpdateInGameTime", {"Ann", 30});
    // Shows that the counter does move: the same method, called by the right account, makes
    // exactly one write.
    EXPECT_EQ(writes(), before + 1);
}

// The game logs in and reports play time at once, without waiting for the answer.
TEST_F(AccountsTest, TheCallsOfOneConnectionAreHandledInTheOrderTheyCame) {
    auto ann = Player();
    // Send does not wait for an answer. The elements of a braced list are evaluated from left to
    // right, so the calls go out in the order written. If play time or coins overtook the log-in,
    // the account rule would refuse them.
    std::vector<std::string> ids = {
        ann->Send("Accounts_SignUp", {"Ann", "secret", "", ""}),
        ann->Send("Accounts_LogIn", {"Ann", "secret"}),
        ann->Send("Accounts_UpdateInGameTime", {"Ann", 40}),
        ann->Send("Shop_SyncCoins", {"Ann", 7}),
    };
    for (const auto& id : ids) {
        auto done = ann->Await(id);
        EXPECT_TRUE(done.answered);
        // The message after << is evaluated only when the check fails, so the empty error of a
        // good call is never dereferenced.
        EXPECT_FALSE(done.error.has_value()) << *done.error;
    }
    // Accounts_View delivers the record through an event, so the result of the call is ignored and
    // the event is read next.
    ann->Result("Accounts_View", {"Ann"});
    Json record = ann->EventArgument("Accounts_OnView");
    // Play time is sent in seconds and kept in ticks of 100 nanoseconds: 40 seconds become
    // 400,000,000.
    EXPECT_EQ(record["inGameTimeTicks"], int64_t(40) * 10'000'000);
    EXPECT_EQ(record["coins"], 7);
}

TEST_F(AccountsTest, TheAccountSurvivesARestartOnTheSameDataFolder) {
    // The unnamed player goes away at the end of the statement, so its connection is not carried
    // into the restart.
    Player()->Join("Ann", "hunter2");
    Restart();
    auto ann = Player();
    Json op = ann->LogIn("Ann", "hunter2");
    EXPECT_EQ(op["type"], 2);
    EXPECT_EQ(op["account"]["nick"], "Ann");
    // The hash has to survive as well: a restored account that accepted any password would pass
    // the checks above.
    EXPECT_EQ(ann->LogIn("Ann", "hunter3")["type"], 0);
}

// The executable on its own data folder, started twice as scripts/run starts it.
TEST_F(AccountsTest, TheServerProgramFindsTheAccountOfItsPreviousRun) {
    // The server is looked for next to the folder of this test program: a test at build/tests/name
    // leads to build/server/korvane-server. KORVANE_BUILD_DIR overrides that.
    fs::path self = fs::read_symlink("/proc/self/exe");
    std::string exe = (self.parent_path().parent_path() / "server" / "korvane-server").string();
    if (const char* build = std::getenv("KORVANE_BUILD_DIR")) exe = std::string(build) + "/server/korvane-server";
    if (!fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    // One folder for both runs and the role commands between them; nothing but this folder carries
    // the account over.
    std::string folder = dataPath() + "/program";

    // Starts the server, waits until it reports its address, lets the callback play against that
    // port, then stops it. An ASSERT in here leaves only this lambda, not the whole test.
    auto run = [&](const std::function<void(uint16_t)>& play) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        if (child == 0) {
            // The child's standard output becomes the pipe, which is how the test learns the port.
            dup2(out[1], 1);
            close(out[0]);
            execl(exe.c_str(), exe.c_str(), "--data", folder.c_str(), "--no-demo-content", (char*)nullptr);
            // Reached only if execl failed. _exit ends the forked copy without running the test
            // program's own exit handlers.
            _exit(127);
        }
        // The parent must give up its write end; otherwise fgets would never see the end of the
        // output, and a server that died early would leave the test hanging.
        close(out[1]);
        FILE* output = fdopen(out[0], "r");
        char line[512] = {};
        std::string text;
        while (text.find("listening on") == std::string::npos && fgets(line, sizeof line, output)) text = line;
        auto at = text.find("http://127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << text;
        // The searched text is 17 characters long, so the number starts right behind it, and
        // std::stoi stops at the first character that is not a digit.
        play(uint16_t(std::stoi(text.substr(at + 17))));
        kill(child, SIGTERM);
        int status = 0;
        // Waits for the process to be gone before the next step opens the same data folder.
        waitpid(child, &status, 0);
        fclose(output);
        // A status of 0 means the server caught SIGTERM and shut down in order. Had the signal
        // killed it, WIFEXITED would be false.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    run([](uint16_t port) {
        HubPlayer ann(port);
        EXPECT_EQ(ann.SignUp("Ann", "hunter2")["type"], 2);
    });
    // Roles are given on the command line, between runs.
    std::string setRole = "'" + exe + "' --data '" + folder + "' --set-role ";
    EXPECT_EQ(std::system((setRole + "Ann moderator >/dev/null").c_str()), 0);
    // An unknown nick and an unknown role must both fail with a non-zero status, so that a script
    // can notice it. Their error output is silenced.
    EXPECT_NE(std::system((setRole + "Nobody moderator >/dev/null 2>&1").c_str()), 0);
    EXPECT_NE(std::system((setRole + "Ann king >/dev/null 2>&1").c_str()), 0);
    run([](uint16_t port) {
        HubPlayer ann(port);
        Json op = ann.LogIn("Ann", "hunter2");
        EXPECT_EQ(op["type"], 2);
        // Role 1 is the moderator role given between the runs; the failed "king" command left it
        // in place.
        EXPECT_EQ(op["account"]["role"], 1);
    });
}

TEST_F(AccountsTest, TheTestControlSetsRolesAndStarterMapsAndReadsTheMail) {
    auto ann = Player();
    ann->Join("Ann", "secret", "ann@example.org");
    // A plain HTTP client on the port that also serves the hub; the control paths need no log-in
    // here.
    RawHubClient control(server->port());
    // The three answers tell the cases apart: 200 when the role was set, 404 for an unknown nick
    // and 400 for a role outside the known ones.
    EXPECT_EQ(control.Request("POST", "/__control/role", R"({"nick":"Ann","role":2})").status, 200);
    EXPECT_EQ(control.Request("POST", "/__control/role", R"({"nick":"Nobody","role":2})").status, 404);
    EXPECT_EQ(control.Request("POST", "/__control/role", R"({"nick":"Ann","role":3})").status, 400);
    // Logs in again, because the role is read from the account in the log-in answer.
    EXPECT_EQ(ann->LogIn("Ann", "secret")["account"]["role"], 2);

    EXPECT_EQ(
        control.Request("POST", "/__control/starter-maps", R"({"kind":"tutorial","maps":[["T-Tutorial","Korvane"]]})")
            .status,
        200);
    // An entry needs two parts, so a list with one is refused, as is the unknown kind below.
    EXPECT_EQ(control.Request("POST", "/__control/starter-maps", R"({"kind":"tutorial","maps":[["only one"]]})").status,
              400);
    EXPECT_EQ(control.Request("POST", "/__control/starter-maps", R"({"kind":"medium","maps":[]})").status, 400);
    // Still the map from the accepted request: the refused ones after it did not replace or empty
    // the list.
    EXPECT_EQ(ann->Result("Tutorial_GetTutorialMap")["Key"], "T-Tutorial");

    // Signing up with an address sends no mail, so the single mail below is the one from the
    // restore.
    EXPECT_EQ(Json::parse(control.Request("GET", "/__control/mail").body), Json::array());
    ann->Result("Accounts_Restore", {"Ann", "new"});
    Json mail = Json::parse(control.Request("GET", "/__control/mail").body);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0]["to"], "ann@example.org");
    EXPECT_EQ(mail[0]["nick"], "Ann");
    EXPECT_EQ(mail[0]["purpose"], "restore");
}

TEST_F(AccountsTest, PasswordChangeAndARestoreWithTheMailedCode) {
    auto ann = Player();
    ann->Join("Ann", "one", "ann@example.org");
    // A wrong old password is no error of the call. It is answered through the event, with type 0.
    ann->Result("Accounts_ChangePassword", {"Ann", "wrong", "two"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangePassword")["type"], 0);
    ann->Result("Accounts_ChangePassword", {"Ann", "one", "two"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangePassword")["type"], 2);
    // Fresh connections test the stored password, independent of Ann's session, which stays logged
    // in.
    EXPECT_EQ(Player()->LogIn("Ann", "one")["type"], 0);
    EXPECT_EQ(Player()->LogIn("Ann", "two")["type"], 2);

    // A forgotten password: the new one waits for the code mailed to the account's address.
    auto guest = Player();
    // Works for a guest, since a player who forgot the password cannot log in. The account rule
    // does not apply; the mailed code takes its place.
    guest->Result("Accounts_Restore", {"Ann", "three"});
    auto mail = server->game().mailbox().sent();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].to, "ann@example.org");
    EXPECT_EQ(mail[0].purpose, "restore");
    EXPECT_EQ(mail[0].code.size(), 8u);
    EXPECT_EQ(Player()->LogIn("Ann", "two")["type"], 2);  // nothing changes before the code

    // As long as a real code but wrong, so it is refused for its value and not for its length.
    guest->Result("Accounts_ConfirmRestore", {"AAAAAAAA"});
    EXPECT_EQ(guest->EventArgument("Accounts_OnConfirmRestore"), false);
    // The test control reads the mail too.
    RawHubClient control(server->port());
    Json outbox = Json::parse(control.Request("GET", "/__control/mail").body);
    ASSERT_EQ(outbox.size(), 1u);
    std::string code = outbox[0]["code"];
    // Both ways to the mailbox must show the same code, as tests outside this process have only
    // the HTTP one.
    EXPECT_EQ(code, mail[0].code);
    // Typed in lower case on purpose: the letter case of a code does not matter.
    guest->Result("Accounts_ConfirmRestore", {Lower(code)});
    EXPECT_EQ(guest->EventArgument("Accounts_OnConfirmRestore"), true);
    // Confirming replaces the password, so the old one stops working at the same moment.
    EXPECT_EQ(Player()->LogIn("Ann", "two")["type"], 0);
    EXPECT_EQ(Player()->LogIn("Ann", "three")["type"], 2);
    // A code works once.
    guest->Result("Accounts_ConfirmRestore", {code});
    EXPECT_EQ(guest->EventArgument("Accounts_OnConfirmRestore"), false);
    // The code is not kept as it was mailed.
    EXPECT_FALSE(server->store().Read([&](gameserver::db::Session& s) {
        return s.QueryInt("SELECT COUNT(*) FROM account_codes WHERE code_digest = ?", {code}).value_or(0) > 0;
    }));
}

TEST_F(AccountsTest, AnEmailIsSetOnceFreelyAndChangedWithACodeSentToTheNewAddress) {
    auto ann = Player();
    // Joins without an address, which is the state Accounts_ChangeEmptyEmail is meant for.
    ann->Join("Ann");
    ann->Result("Accounts_ChangeEmptyEmail", {"Ann", "nope"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangeEmail")["message"], "EmailIsInvalid");
    // The refused "nope" did not count as setting the address, so the free change is still
    // available.
    ann->Result("Accounts_ChangeEmptyEmail", {"Ann", "ann@example.org"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangeEmail")["type"], 2);
    ann->Result("Accounts_ChangeEmptyEmail", {"Ann", "other@example.org"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangeEmail")["message"], "EmailIsAlreadySet");

    ann->Result("Accounts_SendChangeEmailCode", {"Ann", "new@example.org"});
    auto mail = server->game().mailbox().sent();
    ASSERT_EQ(mail.size(), 1u);
    // The code goes to the new address, so only someone who can read mail there can complete the
    // change.
    EXPECT_EQ(mail[0].to, "new@example.org");
    ann->Result("Accounts_ChangeEmail", {"Ann", "WRONGCOD"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangeEmail")["message"], "EmailCodeIsWrong");
    // The right code still works after a wrong try; one typing mistake does not use it up.
    ann->Result("Accounts_ChangeEmail", {"Ann", mail[0].code});
    EXPECT_EQ(ann->EventArgument("Accounts_OnChangeEmail")["type"], 2);
    ann->Result("Accounts_View", {"Ann"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnView")["email"], "new@example.org");
}

TEST_F(AccountsTest, ProfilesSearchAndPlayTime) {
    auto ann = Player();
    ann->Join("Ann", "secret", "ann@example.org");
    auto dan = Player();
    dan->Join("Dan");
    // This player leaves at once. The search below still finds the nick, so it covers accounts
    // that are not connected.
    Player()->Join("Bo%b");
    ann->Result("Accounts_UpdateInGameTime", {"Ann", 30});
    // Reports add up: 30 and 31 make the 61 seconds expected below. The refused -1 and 2.5 must
    // leave that sum alone.
    ann->Result("Accounts_UpdateInGameTime", {"Ann", 31});
    EXPECT_NE(ann->Error("Accounts_UpdateInGameTime", {"Ann", -1}), "");
    EXPECT_NE(ann->Error("Accounts_UpdateInGameTime", {"Ann", 2.5}), "");
    ASSERT_TRUE(server->game().SetRole("Ann", gameserver::AccountRole::Moderator));

    // Another player's profile shows no address, coins or lists of hers.
    dan->Result("Accounts_View", {"Ann"});
    Json seen = dan->EventArgument("Accounts_OnView");
    EXPECT_EQ(seen["nick"], "Ann");
    EXPECT_EQ(seen["inGameTimeTicks"], int64_t(61) * 10'000'000);
    EXPECT_EQ(seen["role"], 1);
    // The private members stay in the answer with empty values, here "", 0 and null, so the record
    // keeps its shape for the game.
    EXPECT_EQ(seen["email"], "");
    EXPECT_EQ(seen["coins"], 0);
    EXPECT_TRUE(seen["purchases"].is_null());
    EXPECT_EQ(seen["isOnline"], true);
    EXPECT_FALSE(HoldsMember(seen, "password"));
    // Her own shows everything.
    ann->Result("Accounts_View", {"Ann"});
    EXPECT_EQ(ann->EventArgument("Accounts_OnView")["email"], "ann@example.org");
    EXPECT_EQ(dan->Result("GetAccountByNick", {"ann"})["nick"], "Ann");
    // An unknown nick gives null from this method, while Accounts_View below answers with an
    // error; callers have to handle both.
    EXPECT_TRUE(dan->Result("GetAccountByNick", {"Nobody"}).is_null());
    EXPECT_NE(dan->Error("Accounts_View", {"Nobody"}), "");

    // Search matches a part of the nick in any letter case, and "%" is just a letter.
    auto nicks = [&](const std::string& text) {
        // The matches come through an event, so each search has to take its own event before the
        // next one starts.
        dan->Result("Accounts_Search", {text});
        std::vector<std::string> found;
        for (const auto& a : dan->EventArgument("Accounts_OnSearch")) found.push_back(a["nick"]);
        return found;
    };
    // "AN" is inside both "Ann" and "Dan". The vectors are compared as a whole, so the order of
    // the matches is checked too.
    EXPECT_EQ(nicks("AN"), (std::vector<std::string>{"Ann", "Dan"}));
    EXPECT_EQ(nicks("%"), (std::vector<std::string>{"Bo%b"}));
    // In an SQL LIKE pattern "_" matches any one character. Taken that way it would return all
    // three nicks instead of none.
    EXPECT_EQ(nicks("_"), std::vector<std::string>{});
    // An empty text finds nobody; as a plain substring it would match every account.
    EXPECT_EQ(nicks(""), std::vector<std::string>{});
}

TEST_F(AccountsTest, EveryoneHearsHowManyPlayersAreOnline) {
    auto ann = Player();
    ann->Join("Ann");
    auto dan = Player();
    dan->Join("Dan");
    // The player who logs in hears it at once, the others within a second.
    EXPECT_EQ(dan->EventArgument("OnOnlineChange"), 2);
    // Ann's events are queued in the order they came: 1 from her own log-in, then 2 when Dan
    // joined.
    EXPECT_EQ(ann->EventArgument("OnOnlineChange"), 1);
    EXPECT_EQ(ann->EventArgument("OnOnlineChange"), 2);
    // Dropping the player closes her connection, which should bring the count down to 1.
    ann.reset();
    // Waits longer than the second a broadcast may take, and returns a null value if none comes,
    // so the comparison fails instead of reading an empty event.
    auto count = [&] {
        auto next = dan->Event("OnOnlineChange", 3s);
        return next ? (*next)[0] : Json();
    };
    Json seenByDan = count();
    // Depending on timing, Dan may get the count 2 a second time before Ann's leaving is
    // announced, so one such event is skipped.
    if (seenByDan == 2) seenByDan = count();  // the broadcast of Dan's own log-in
    EXPECT_EQ(seenByDan, 1);
    // Waits until the server itself has dropped her connection; otherwise the next answer could be
    // online simply because she is still connected.
    ASSERT_TRUE(server->hub().WaitUntil([](const auto& all) { return all.size() == 1; }, 5s));
    Json seen = dan->Result("GetAccountByNick", {"Ann"});
    // Online in a profile follows the last activity and not the connection, so it can differ from
    // the count that was just announced.
    EXPECT_EQ(seen["isOnline"], true);  // active less than 3 minutes ago
    int64_t now = seen["lastActiveTimeUtcTicks"];
    // Logging in counts as activity, so the last active time can never be earlier than the last
    // log-in.
    EXPECT_GE(now, seen["lastLoginTimeUtcTicks"].get<int64_t>());
}

}  // namespace
