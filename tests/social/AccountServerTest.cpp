// The account session against the local game server's real accounts: sign-up, log-in and the
// saved session, a restart of the game that logs in by that session, log-out; the answers to a
// wrong password and an unknown nick; and a call for another player, which the server refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "../server/HubPlayer.h"
#include "AccountFakes.h"
#include "ServedHub.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticServices.h"
#include "maps/StringCipher.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "platform/files/Files.h"
#include "social/AccountUI.h"

namespace {

namespace fs = std::filesystem;
using GameNet::NetCore;
using GameNet::Payload;
using Multiplayer::Accounts::AccountUI;
using Json = platform::json::Json;

// The pass phrase the game's session files are written with.
constexpr const char* kPassPhrase = "Sun on mars.";

class AccountServerTest : public social_test::ServedHubTest {
protected:
    void SetUp() override {
        ServedHubTest::SetUp();
        StartGame();
    }

    // The menu's account controller and its windows, connected as at every menu start. The own
    // pictures are not what these tests are about: their fetch only answers.
    void StartGame() {
        fs::create_directories(dataPath() + "/data/account");
        auto* go = engine::GameObject::Create("account");
        ui = go->AddComponent<AccountUI>();
        sign = go->AddComponent<social_test::FakeSignWindow>();
        profile = go->AddComponent<social_test::FakeProfile>();
        ui->signUI = sign;
        ui->profileUI = profile;
        AccountUI::SetPictureFetch([](const std::string&, AccountUI::OwnPicture, auto done, auto) { done({}); });
        Connect([this] { ui->Configuration(); });
    }
    // The game quits and starts again: nothing of it is left but its data folder.
    void RestartGame() {
        NetCore::ResetForTests();
        engine::StaticServices::ResetAll();
        engine::Application::SetPersistentDataPath(dataPath());
        PointAtServer();
        StartGame();
    }

    bool Shown(const std::string& line) {
        return PumpUntil([&] { return std::find(sign->shown.begin(), sign->shown.end(), line) != sign->shown.end(); });
    }
    std::string SessionPath() const { return dataPath() + "/data/account/.session"; }
    std::string Deciphered() const {
        return StringCipher::Decrypt(platform::files::ReadAll(SessionPath()).value_or(""), kPassPhrase);
    }
    // The nick the server has the game's connection logged in as.
    std::optional<std::string> ServersAccount() const {
        std::optional<std::string> account;
        for (const auto& connection : server->connections())
            if (connection.open) account = connection.account;
        return account;
    }

    AccountUI* ui = nullptr;
    social_test::FakeSignWindow* sign = nullptr;
    social_test::FakeProfile* profile = nullptr;
};

TEST_F(AccountServerTest, SignUpLogInARestartBySessionAndLogOut) {
    ui->SignUp("Ann", "pa|ss w0rd", "Norway", "ann@example.org");
    ASSERT_TRUE(Shown("sign-up Signed up"));
    EXPECT_EQ(Payload::Account, nullptr) << "a sign-up does not log in";

    ui->LogIn("Ann", "pa|ss w0rd");
    ASSERT_TRUE(Shown("log-in Logged in"));
    ASSERT_NE(Payload::Account, nullptr);
    EXPECT_EQ(Payload::Account->Nick, "Ann");
    EXPECT_TRUE(Payload::Account->Password.empty()) << "the server sends no password back";
    EXPECT_EQ(ServersAccount(), "Ann");
    ASSERT_TRUE(fs::exists(SessionPath()));
    EXPECT_EQ(Deciphered(), "Ann|pa|ss w0rd");
    std::string saved = platform::files::ReadAll(SessionPath()).value();
    EXPECT_EQ(saved.find("pa|ss"), std::string::npos) << "enciphered";

    RestartGame();
    EXPECT_EQ(Payload::Account, nullptr);
    EXPECT_EQ(ServersAccount(), std::nullopt) << "a new connection is a guest";
    ui->LogInBySession();
    ASSERT_TRUE(PumpUntil([] { return Payload::Account != nullptr; }));
    EXPECT_EQ(Payload::Account->Nick, "Ann");
    EXPECT_EQ(ServersAccount(), "Ann");
    EXPECT_TRUE(sign->shown.empty()) << "a log-in by session shows nothing";
    EXPECT_EQ(platform::files::ReadAll(SessionPath()).value(), saved) << "nor writes the session again";

    ui->LogOut();
    EXPECT_EQ(Payload::Account, nullptr);
    EXPECT_FALSE(fs::exists(SessionPath()));
    RestartGame();
    ui->LogInBySession();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Payload::Account, nullptr) << "after a log-out the next start is a guest's";
    EXPECT_EQ(InvocationsOf("Accounts_LogIn"), 2);
}

TEST_F(AccountServerTest, AWrongPasswordAndAnUnknownNickAreAnswered) {
    ui->SignUp("Ann", "secret", "Norway", "");
    ASSERT_TRUE(Shown("sign-up Signed up"));
    ui->SignUp("Ann", "other", "Norway", "");
    ASSERT_TRUE(Shown("sign-up NickIsTaken"));

    ui->LogIn("Ann", "Secret");
    ASSERT_TRUE(Shown("log-in Wrong password"));
    ui->LogIn("Nobody", "secret");
    ASSERT_TRUE(Shown("log-in No such account"));
    EXPECT_EQ(Payload::Account, nullptr);
    EXPECT_FALSE(fs::exists(SessionPath())) << "no session for a refused log-in";
    EXPECT_EQ(ServersAccount(), std::nullopt);
}

TEST_F(AccountServerTest, ACallForAnotherPlayerIsRefused) {
    server_test::HubPlayer bob(server->port());
    bob.Join("Bob");
    ui->SignUp("Ann", "secret", "Norway", "");
    ASSERT_TRUE(Shown("sign-up Signed up"));
    ui->LogIn("Ann", "secret");
    ASSERT_TRUE(Shown("log-in Logged in"));

    KorvaneServer::Dtos::Mapping::ReplayData play;
    play.Map.emplace();
    play.Map->Group.emplace();
    play.Map->Group->Author = "Artist";
    play.Map->Group->Name = "Song";
    play.Map->Nick = "mapper";
    play.Nick = "Bob";
    play.CubesSliced = 10;
    play.Score = 100;
    auto asBob = NetCore::ServerActions::Account::SendReplay(play);
    ASSERT_TRUE(PumpUntil([&] { return asBob.isDone(); }));
    ASSERT_TRUE(asBob.isFaulted());
    try {
        asBob.result();
    } catch (const platform::signalr::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("not logged in as 'Bob'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bob.Result("GetBestReplay", Json::array({"Bob", "Artist-Song", "mapper"})), Json())
        << "nothing was kept for Bob";

    // The same play as Ann's own goes through.
    play.Nick = "Ann";
    auto asAnn = NetCore::ServerActions::Account::SendReplay(play);
    ASSERT_TRUE(PumpUntil([&] { return asAnn.isDone(); }));
    EXPECT_FALSE(asAnn.isFaulted());
}

}  // namespace
