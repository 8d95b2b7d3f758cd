// The account session against the local game server: log-in from the sign-in window and from the
// saved session, the legacy plain session, damaged sessions, log-out, the coin sync, the own
// pictures and the play time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AccountFakes.h"
#include "HubFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/StringCipher.h"
#include "net/Payload.h"
#include "net/Subscriptions.h"
#include "platform/files/Files.h"
#include "social/AccountUI.h"

using namespace std::chrono_literals;
using GameNet::NetCore;
using GameNet::Payload;
using Multiplayer::Accounts::AccountUI;
using social_test::FakeProfile;
using social_test::FakeSignWindow;
using Json = platform::json::Json;
namespace fs = std::filesystem;

namespace {

// The pass phrase the game's session files are written with.
constexpr const char* kPassPhrase = "Sun on mars.";

// Puts the session controller and both recording windows on one object and lets a test play the
// server by pushing results to the connection's id. The counters and the fetch list note effects
// that the windows do not see: log-in and log-out events, and which own pictures were asked for.
class AccountUITest : public testing_support::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(dataPath() + "/data/account");
        auto* go = engine::GameObject::Create("account");
        ui = go->AddComponent<AccountUI>();
        sign = go->AddComponent<FakeSignWindow>();
        profile = go->AddComponent<FakeProfile>();
        ui->signUI = sign;
        ui->profileUI = profile;
        wrapperObject = engine::GameObject::Create("wrapper")->AddComponent<FakeSignWindow>();
        NetCore::OnLogIn.Subscribe([this] { ++logIns; });
        NetCore::OnLogOut.Subscribe([this] { ++logOuts; });
        // The fetch answers inside the call itself, so a test need not wait for pictures once the
        // log-in has been handled. It reads pictureError at each call, which lets a test choose
        // failure after SetUp has run.
        AccountUI::SetPictureFetch([this](const std::string& nick, AccountUI::OwnPicture picture,
                                          std::function<void(std::vector<uint8_t>)> done,
                                          std::function<void(std::string)> failed) {
            fetches.push_back(nick + (picture == AccountUI::OwnPicture::Avatar ? " avatar" : " background"));
            if (pictureError.empty())
                done({'p', 'n', 'g'});
            else
                failed(pictureError);
        });
        // The windows, the event counters and the fetch are all in place before this, so nothing
        // that follows from connecting is missed. The returned id is the address that Push needs.
        id = Connect([this] { ui->Configuration(); });
    }

    std::string SessionPath() { return dataPath() + "/data/account/.session"; }
    std::string LegacyPath() { return dataPath() + "/session.txt"; }
    void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string ReadFile(const std::string& path) { return platform::files::ReadAll(path).value_or("<none>"); }
    std::string Deciphered() { return StringCipher::Decrypt(ReadFile(SessionPath()), kPassPhrase); }

    // Answers the log-in under way with a success carrying `accountJson`, and waits for its handling.
    void AnswerLogIn(const std::string& accountJson) {
        // Type 2 marks the success here; the refusals pushed by the tests below carry type 0.
        Json op = Json::object();
        op["type"] = 2;
        op["message"] = "LoggedIn";
        op["account"] = Json::parse(accountJson);
        // Waiting for the counter to pass its earlier value, not to reach 1, lets a test call this
        // more than once. The server's log is cleared just before the push, so tests look at the
        // log-in call first and answer it afterwards. A failed ASSERT in here ends only this
        // helper, not the test that called it.
        int before = logIns;
        server->ClearLog();
        ASSERT_TRUE(server->Push(id, "Accounts_OnLogIn", Json::array({op})));
        ASSERT_TRUE(PumpUntil([&] { return logIns > before; }));
    }

    std::vector<Json> ArgumentsOf(const std::string& target) {
        std::vector<Json> out;
        for (auto& call : InvocationsOf(target)) out.push_back(call.arguments);
        return out;
    }

    AccountUI* ui = nullptr;
    FakeSignWindow* sign = nullptr;
    FakeProfile* profile = nullptr;
    // Stands on an object of its own and serves only as the argument of OnConnect.
    FakeSignWindow* wrapperObject = nullptr;
    std::string id;
    int logIns = 0;
    int logOuts = 0;
    std::vector<std::string> fetches;
    // Empty means that the fetch succeeds with the bytes p, n, g; any other text goes to the
    // failure callback.
    std::string pictureError;
};

TEST_F(AccountUITest, ALogInFromTheWindowSavesTheSessionEncipheredAndKeepsNoPassword) {
    // Must be set before the answer arrives: with coins of -1 in the answer, the handling takes
    // this local count over.
    AdvancedSaveManager::prefs().coins = 310;
    ui->LogIn("Ann", "pa|ss");
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    EXPECT_EQ(platform::json::Dump(ArgumentsOf("Accounts_LogIn").at(0)), R"(["Ann","pa|ss"])");

    // The answer repeats the password on purpose, so that the empty Password checked below shows
    // the controller clearing it, not merely never receiving it.
    AnswerLogIn(R"({"nick":"Ann","password":"pa|ss","coins":-1})");
    ASSERT_NE(Payload::Account, nullptr);
    EXPECT_EQ(Payload::Account->Nick, "Ann");
    EXPECT_EQ(sign->shown, (std::vector<std::string>{"log-in LoggedIn"}));
    EXPECT_EQ(logIns, 1);
    // The saved text is the nick, a bar and the password, with the password's own bar left
    // unescaped. A reader must therefore split at the first bar only.
    EXPECT_EQ(Deciphered(), "Ann|pa|ss");
    EXPECT_TRUE(Payload::Account->Password.empty());
    EXPECT_TRUE(ui->sessionToWrite.empty());

    // The server has no coins for the account: the local ones go to it.
    EXPECT_EQ(Payload::Account->Coins, 310);
    ASSERT_TRUE(server->WaitForCall("Shop_SyncCoins"));
    EXPECT_EQ(platform::json::Dump(ArgumentsOf("Shop_SyncCoins").at(0)), R"(["Ann",310])");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "social", "Sync coins: 310 / -1"));

    // Both own pictures were fetched afresh and handed to the profile page.
    EXPECT_EQ(fetches, (std::vector<std::string>{"Ann avatar", "Ann background"}));
    EXPECT_EQ(profile->shown, (std::vector<std::string>{"avatar png", "background png"}));
    // Goes through the log line by line, because the password must not turn up in any message,
    // whichever step wrote it.
    for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("pa|ss"), std::string::npos) << line.text;
}

TEST_F(AccountUITest, ARestartLogsInBySessionWithAPasswordHoldingABar) {
    std::string saved = StringCipher::Encrypt("Ann|pa|ss", kPassPhrase);
    WriteFile(SessionPath(), saved);
    ui->LogInBySession();
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    // "Ann|pa|ss" is cut at its first bar: "Ann" is the nick and "pa|ss" the password. A cut at
    // the last bar would give the nick "Ann|pa".
    EXPECT_EQ(platform::json::Dump(ArgumentsOf("Accounts_LogIn").at(0)), R"(["Ann","pa|ss"])");
    AccountUI::SetPictureFetch(nullptr);
    profile->holds = true;
    AnswerLogIn(R"({"nick":"Ann","coins":5})");
    ASSERT_NE(Payload::Account, nullptr);
    EXPECT_TRUE(sign->shown.empty()) << "a session log-in shows nothing";
    EXPECT_EQ(ReadFile(SessionPath()), saved) << "nor writes the session again";
    EXPECT_TRUE(ui->sessionToWrite.empty()) << "the password is not kept";
    EXPECT_FALSE(ui->isLoginBySession);
    EXPECT_EQ(Payload::Account->Coins, 5);
    // A count of 5 comes from the server and stands, so no local count is sent; only the -1 of the
    // previous test leads to a sync.
    EXPECT_TRUE(ArgumentsOf("Shop_SyncCoins").empty());
}

TEST_F(AccountUITest, TheLegacyPlainSessionIsMigratedAndDeleted) {
    // Both session files exist and name different players, so the call for Ann shows that the
    // legacy file goes first. Its text is split at colons and the third part is ignored:
    // "Ann:old:dropped" gives "Ann" and "old".
    WriteFile(LegacyPath(), "Ann:old:dropped");
    WriteFile(SessionPath(), StringCipher::Encrypt("Zed|other", kPassPhrase));
    EXPECT_TRUE(AccountUI::HasSession(true));
    ui->LogInBySession();
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    EXPECT_EQ(platform::json::Dump(ArgumentsOf("Accounts_LogIn").at(0)), R"(["Ann","old"])");
    // The legacy file is already gone while the log-in still waits for its answer, so from here
    // the password lives only in memory until a success saves it again.
    EXPECT_FALSE(fs::exists(LegacyPath()));
    EXPECT_FALSE(AccountUI::HasSession(true));
    // A migrated session is treated like a log-in from the window: its result is shown and a new
    // file is written, which here replaces Zed's.
    AnswerLogIn(R"({"nick":"Ann"})");
    EXPECT_EQ(sign->shown, (std::vector<std::string>{"log-in LoggedIn"})) << "its result is shown";
    EXPECT_EQ(Deciphered(), "Ann|old") << "and the session is saved enciphered in its place";
}

TEST_F(AccountUITest, ASessionThatCannotBeReadIsDeletedAndThePlayerStaysAGuest) {
    std::string good = StringCipher::Encrypt("Ann|pw", kPassPhrase);
    std::string tampered = good;
    // Swaps one character in the middle for another letter that Base64 allows, so the text still
    // decodes and the failure has to come later. An 'A' becomes 'B' and anything else becomes 'A',
    // so the text is sure to change.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const std::pair<const char*, std::string> cases[] = {
        {"not Base64", "this is no session"},
        {"another pass phrase", StringCipher::Encrypt("Ann|pw", "Moon on venus")},
        {"tampered", tampered},
        {"no bar", StringCipher::Encrypt("Annpw", kPassPhrase)},
        {"not UTF-8", StringCipher::Encrypt("Ann|\xff\xfe", kPassPhrase)},
        {"empty file", ""},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        // Each case starts with an empty log; otherwise the message of the first case would
        // satisfy the check in all the later ones.
        log().Clear();
        WriteFile(SessionPath(), content);
        ui->LogInBySession();
        // Checked without waiting: the file is read, rejected and deleted before LogInBySession
        // returns.
        EXPECT_FALSE(fs::exists(SessionPath()));
        EXPECT_FALSE(ui->isLoginBySession);
        EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "social", "could not be deciphered and was deleted"));
    }
    // Gives a call sent by mistake time to reach the server, without which the empty list would
    // prove little.
    PumpFor(50ms);
    EXPECT_TRUE(ArgumentsOf("Accounts_LogIn").empty());
    EXPECT_EQ(Payload::Account, nullptr);
}

TEST_F(AccountUITest, RefusedLogInsChangeNothingAndASessionThatFailsStaysForTheNextConnection) {
    std::string saved = StringCipher::Encrypt("Ann|stale", kPassPhrase);
    WriteFile(SessionPath(), saved);
    ui->LogInBySession();
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    server->Push(id, "Accounts_OnLogIn", Json::parse(R"([{"type":0,"message":"InvalidPassword"}])"));
    ui->LogIn("Bo", "typo");
    server->Push(id, "Accounts_OnLogIn", Json::parse(R"([{"type":0,"message":"NoSuchAccount"}])"));
    // Two answers are pushed but one line is expected, because the refusal of the session log-in
    // is not shown to the player.
    ASSERT_TRUE(PumpUntil([&] { return sign->shown.size() == 1; }));
    EXPECT_EQ(sign->shown, (std::vector<std::string>{"log-in NoSuchAccount"})) << "only the window's own log-in";
    // Neither refusal touches the file: the stale session is not deleted, and Bo's failed attempt
    // does not replace it.
    EXPECT_EQ(ReadFile(SessionPath()), saved);
    EXPECT_EQ(Payload::Account, nullptr);
    EXPECT_EQ(logIns, 0);
}

TEST_F(AccountUITest, LogOutDeletesTheSessionAndPicturesAndClearsThePlayTimeStamp) {
    ui->LogIn("Ann", "pw");
    // Set between the call and its answer, so the 0 found afterwards comes from handling the
    // log-in.
    Payload::PrevInGameTimeUpdate = 12.0f;  // time counted for whoever was there before
    AnswerLogIn(R"({"nick":"Ann","coins":0})");
    EXPECT_EQ(Payload::PrevInGameTimeUpdate, 0.0f);
    WriteFile(dataPath() + "/data/account/avatar.pic", "a");
    WriteFile(dataPath() + "/data/account/background.pic", "b");
    ASSERT_TRUE(AccountUI::HasSession(false));

    Payload::PrevInGameTimeUpdate = 40.0f;
    ui->LogOut();
    EXPECT_EQ(Payload::Account, nullptr);
    EXPECT_EQ(logOuts, 1);
    EXPECT_EQ(Payload::PrevInGameTimeUpdate, 0.0f);
    EXPECT_FALSE(AccountUI::HasSession(false));
    // One check covers the session file and both pictures. The folder itself has to survive, since
    // is_empty throws on a path that does not exist.
    EXPECT_TRUE(fs::is_empty(dataPath() + "/data/account"));
}

TEST_F(AccountUITest, APasswordChangeSavesTheSessionWithTheNewPassword) {
    ui->LogIn("Ann", "old");
    AnswerLogIn(R"({"nick":"Ann"})");
    WriteFile(dataPath() + "/data/account/avatar.pic", "a");
    // Only the password is passed; the nick in the saved text is that of the account logged in.
    // The stored avatar goes along with the old session.
    ui->RefreshSession("n3w|pw");
    EXPECT_EQ(Deciphered(), "Ann|n3w|pw");
    EXPECT_FALSE(fs::exists(dataPath() + "/data/account/avatar.pic"));
}

TEST_F(AccountUITest, PicturesAndMessagesGoToTheirWindows) {
    pictureError = "the server answered 404";
    ui->SaveAvatarToCache(false);
    EXPECT_TRUE(fetches.empty()) << "nothing for a guest";
    ui->OnProfileBtnClick();
    EXPECT_EQ(sign->shown, (std::vector<std::string>{"log-in"}));

    ui->LogIn("Ann", "pw");
    AnswerLogIn(R"({"nick":"Ann"})");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "social",
                               "The own avatar could not be refreshed: the server answered 404"));
    EXPECT_TRUE(profile->shown.empty());
    // The same button that opened the log-in for the guest now leads to the player's own page.
    ui->OnProfileBtnClick();
    server->Push(id, "Accounts_OnView", Json::parse(R"([{"nick":"Bo"}])"));
    server->Push(id, "Accounts_OnConfirmRestore", Json::array({false}));
    server->Push(id, "Accounts_OnSignUp", Json::parse(R"([{"type":2,"message":"SignedUp"}])"));
    // The profile's message is pushed first and the sign-up result last, so once the fourth line
    // is there the earlier two have been handled as well.
    ASSERT_TRUE(PumpUntil([&] { return sign->shown.size() == 4; }));
    EXPECT_EQ(profile->shown, (std::vector<std::string>{"own", "account Bo"}));
    EXPECT_EQ(sign->shown, (std::vector<std::string>{"log-in", "log-in LoggedIn", "not restored", "sign-up SignedUp"}));
}

TEST_F(AccountUITest, PlayTimeIsCountedOnlyAfterTheFirstConnectionAndForAPlayer) {
    // A frame as a guest comes first, when there is no account whose time could be counted.
    Step();
    ui->LogIn("Ann", "pw");
    AnswerLogIn(R"({"nick":"Ann","inGameTimeTicks":1000})");
    Step(1, 0.0167);
    EXPECT_EQ(Payload::Account->InGameTimeTicks, 1000) << "no connection in this menu visit yet";

    ui->OnConnect(wrapperObject);  // also logs in by session: there is none
    Step(1, 0.0167);
    // The frame is rounded to whole milliseconds and each is worth 10,000 ticks: 16.7 becomes 17,
    // which adds 170,000. The short frame does not yet move the stamp of the last sending.
    EXPECT_EQ(Payload::Account->InGameTimeTicks, 1000 + 170'000) << "16.7 ms count as 17";
    EXPECT_EQ(ui->inGameTimeSent, 0.0f);
    // Half a minute and a second in one frame is enough for a sending, which sets the stamp to the
    // present time.
    Step(1, 31.0);
    EXPECT_FLOAT_EQ(ui->inGameTimeSent, engine::Time::realtimeSinceStartup());

    // Keeps hold of the record after the log-out clears Payload::Account, so that the last frame
    // can be shown to add nothing. The total is 1000 + 170,000 + 310,000,000 = 310,171,000 ticks;
    // the second after the log-out would have added 10,000,000 more.
    auto account = Payload::Account;
    ui->LogOut();
    Step(1, 1.0);
    EXPECT_EQ(account->InGameTimeTicks, 1000 + 170'000 + 31'000 * 10'000);
}

}  // namespace
