/*
 * Follows the menu's connection to the local game server: the banners shown while connecting, the
 * log-in from the saved session, the play-time reports and the reading of netconfig.json. A
 * connection test sets up the session or the server's faults it needs, opens the menu and runs
 * frames, during which BannersUntil gathers the banner texts into seen and Connections counts the
 * log's connection lines. Both add up over the whole test, so a second connection is awaited as a
 * count of 2. NetCore's connection outlives the scene, and the wrapper of a newly opened menu
 * takes it over as it finds it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/core/SceneManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "social/SessionFile.h"

using namespace engine;
using GameNet::NetCore;
using Wrapper = MultiplayerMenuWrapper;

namespace {

class MenuWrapperTest : public menu_test::MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        MakeFolders();
    }
    // The banners shown, in order, while frames run until `done` holds.
    bool BannersUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // The banner is looked at before the done check, so done may test seen. The wrapper is
        // fetched anew each time because the scene can change, and a text is recorded only when it
        // differs from the last, since a banner stays up for many frames.
        return FramesUntil(
            [&] {
                Wrapper* w = menu::Current().wrapper.get();
                if (w && w->bannerState() == "Show") {
                    const std::string& text = w->serverStateText->text();
                    if (seen.empty() || seen.back() != text) seen.push_back(text);
                }
                return done();
            },
            limit);
    }
    std::size_t Connections() const {
        std::size_t n = 0;
        for (const auto& line : const_cast<MenuWrapperTest*>(this)->log().lines())
            if (line.text.find("[ Connected ]") != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> seen;
};

TEST_F(MenuWrapperTest, TheFirstConnectionShowsNoBannerAndLogsInFromTheSavedSession) {
    Multiplayer::Accounts::session::Write(Multiplayer::Accounts::session::SessionText("Kestrel", "s3cret"));
    OpenMenu();
    ASSERT_TRUE(BannersUntil([&] { return Connections() == 1; }));
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    // A banner could still come late, after the connection. The message below reads seen.front()
    // only if the check fails, and then there is one.
    BannersUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_EQ(NetCore::Config().ServerUrl, server->baseUrl());
}

TEST_F(MenuWrapperTest, ARefusedServerShowsRisingAttemptsThenConnected) {
    gameserver::HubFaults faults;
    faults.socketStatus = 503;
    server->SetFaults(faults);
    OpenMenu();
    const std::string two = std::string(Wrapper::kReconnecting) + "2";
    ASSERT_TRUE(BannersUntil([&] { return !seen.empty() && seen.back() == two; }, std::chrono::seconds(12)));
    // Attempts are numbered from 0, and the list must match in full, so no other banner may show
    // up between them.
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(Wrapper::kReconnecting) + "0",
                                              std::string(Wrapper::kReconnecting) + "1", two}));
    EXPECT_GT(menu::Current().wrapper->timeUntilClose, 25) << "held for up to 30 s";
    server->ClearFaults();
    ASSERT_TRUE(BannersUntil([&] { return Connections() == 1; }, std::chrono::seconds(6)));
    Step();
    EXPECT_EQ(seen.back(), Wrapper::kConnected);
    EXPECT_LE(menu::Current().wrapper->timeUntilClose, 3);
}

TEST_F(MenuWrapperTest, WithoutInternetTheBannerShowsOnceUntilAConnectionSucceeds) {
    gameserver::HubFaults faults;
    faults.socketStatus = 503;
    server->SetFaults(faults);
    // Only the reported reachability changes; the local server is still asked and still answers
    // 503, so the attempts go on to 3 while the banner stays the same.
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    OpenMenu();
    ASSERT_TRUE(BannersUntil([] { return NetCore::ReconnectAttempt() >= 3; }, std::chrono::seconds(12)));
    EXPECT_EQ(seen, (std::vector<std::string>{Wrapper::kNoInternet}));
    EXPECT_TRUE(menu::Current().wrapper->isNoInternetShowed);
}

TEST_F(MenuWrapperTest, ADropShowsConnectionLostThenConnected) {
    OpenMenu();
    ASSERT_TRUE(BannersUntil([&] { return Connections() == 1; }));
    // The server has to know of the connection before CloseAll, or there would be nothing to drop.
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    server->CloseAll();
    ASSERT_TRUE(BannersUntil([&] { return Connections() == 2; }));
    Step();
    // The condition holds at once, so this takes one more look at the banner without running a
    // frame.
    BannersUntil([] { return true; });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), Wrapper::kConnectionLost);
    EXPECT_EQ(seen.back(), Wrapper::kConnected);
}

TEST_F(MenuWrapperTest, AConnectionMadeAgainInAnotherSceneLogsInAgainBackInTheMenu) {
    Multiplayer::Accounts::session::Write(Multiplayer::Accounts::session::SessionText("Kestrel", "s3cret"));
    OpenMenu();
    ASSERT_TRUE(FramesUntil([&] { return Connections() == 1; }));
    ASSERT_TRUE(server->WaitForCall("Accounts_LogIn"));
    // A player logged in who goes to play.
    auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    account->Nick = "Kestrel";
    GameNet::Payload::Account = account;
    BuildScene("Elsewhere", [](const Scene&) { GameObject::Create("Nothing"); });
    // Back over the same connection: no new log-in.
    server->ClearLog();
    OpenMenu();
    FramesFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(server->WaitForCall("Accounts_LogIn", std::chrono::milliseconds(100)));

    BuildScene("Elsewhere", [](const Scene&) { GameObject::Create("Nothing"); });
    // Dropped while no menu is there: the connection is made again in the other scene, and the
    // log-in has to wait for the next menu.
    server->CloseAll();
    ASSERT_TRUE(FramesUntil([&] { return Connections() == 2; }));
    server->ClearLog();
    OpenMenu();
    EXPECT_TRUE(server->WaitForCall("Accounts_LogIn"));
    // The chat and the friends window ask the server too once the player is back.
    auto calls = server->calls();
    auto logIn = std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) { return c.target == "Accounts_LogIn"; });
    ASSERT_NE(logIn, calls.rend());
    EXPECT_EQ(logIn->arguments[0], "Kestrel");
}

TEST_F(MenuWrapperTest, ALoggedInPlayerReportsPlayTimeAndSeesTheBottomButtons) {
    OpenMenu();
    ASSERT_TRUE(FramesUntil([&] { return Connections() == 1; }));
    auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    account->Nick = "Kestrel";
    GameNet::Payload::Account = account;
    Wrapper* w = menu::Current().wrapper.get();
    // Raises the event directly, without a log-in at the server, as the account is already in
    // place.
    NetCore::OnLogIn.Invoke();
    EXPECT_EQ(w->bottomButtonsAnim->currentState(), "Show");
    // Half a minute of menu frames: one report of 30 seconds.
    Step(31 * 60);
    ASSERT_TRUE(server->WaitForCall("Accounts_UpdateInGameTime"));
    auto calls = server->calls();
    auto call =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.target == "Accounts_UpdateInGameTime"; });
    EXPECT_EQ(call->arguments, (platform::json::Json::array({"Kestrel", 30})));
    NetCore::OnLogOut.Invoke();
    EXPECT_EQ(w->bottomButtonsAnim->currentState(), "Hide");
}

class NetconfigTest : public testing_support::EngineTest {};

TEST_F(NetconfigTest, MissingPartialAndMalformedFilesGiveTheDefaultsWhereTheyLackAValue) {
    using InGame::Multiplayer::NetConfigurationModel;
    const std::string path = dataPath() + "/netconfig.json";
    const NetConfigurationModel defaults;

    NetConfigurationModel missing = Wrapper::ReadConfig(path);
    EXPECT_EQ(missing.ServerUrl, defaults.ServerUrl);
    EXPECT_FALSE(log().Contains(LogLevel::Error, "netconfig"));

    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before it is read.
    std::ofstream(path) << R"({"ServerType": 1})";
    NetConfigurationModel partial = Wrapper::ReadConfig(path);
    EXPECT_EQ(partial.ServerUrl, defaults.ServerUrl);
    EXPECT_EQ(partial.ServerType, NetCore::ConnectionType::Local);

    // Cut off inside the address. ServerType 2 stands complete before the break, yet it is dropped
    // too: a malformed file gives the defaults throughout.
    std::ofstream(path) << R"({"ServerType": 2, "ServerUrl": "http://127.0.0.1:5)";
    NetConfigurationModel broken = Wrapper::ReadConfig(path);
    EXPECT_EQ(broken.ServerUrl, defaults.ServerUrl);
    EXPECT_EQ(broken.ServerType, defaults.ServerType);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "net", "Error on reading netconfig\n"));

    // Read when the wrapper is made, before any start: the connection is made with it.
    std::ofstream(path) << R"({"ServerType": 1, "ServerUrl": "http://127.0.0.1:1"})";
    GameObject::Create("Online")->AddComponent<Wrapper>();
    EXPECT_EQ(NetCore::Config().ServerUrl, "http://127.0.0.1:1");
}

}  // namespace
