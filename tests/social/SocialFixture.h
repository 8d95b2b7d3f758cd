/*
 * Runs the social screens headless against an in-process game server, with the game's client as
 * one player and separate hub connections as the others. SetUp starts the server, points NetCore
 * at it, builds the screens and waits for the connection. A test then calls LogIn and Player, and
 * uses Until to run frames while the server answers in real time. TearDown drops the other players
 * and resets NetCore before the server goes.
 */
#pragma once
// The social screens as the menu holds them, built headless against a local game server that
// serves the whole game; the game's own client logs in as one player and raw test clients play
// the others.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../server/HubPlayer.h"
#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "server/GameServer.h"
#include "social/AccountUI.h"
#include "social/ChatUI.h"
#include "social/FriendsUI.h"
#include "social/NotificationUI.h"
#include "social/ProfileEditUI.h"
#include "social/ProfileUI.h"
#include "social/SocialScreens.h"

namespace social_test {

using namespace std::chrono_literals;
using server_test::HubPlayer;
using Json = platform::json::Json;

// A text of the game's table, as the screens look it up.
inline std::string L(std::string_view key, const std::vector<std::string>& args = {}) {
    return args.empty() ? engine::Localization::Get(key) : engine::Localization::Get(key, args);
}

class SocialTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(dataPath() + "/data/account");
        gameserver::ServerOptions options;
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        options.game.onlineBroadcast = std::chrono::milliseconds(20);
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
        Build();
        // The callback reads the screen pointers when it runs, so Build has to fill them first.
        GameNet::NetCore::Configure([this] {
            account->Configuration();
            chat->Configuration();
            friends->Configuration();
            bell->Configuration();
        });
        // The log capture is new with each fixture, so the line found belongs to this connection.
        // A timeout here is fatal: GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(Until([this] { return log().Contains("[ Connected ]"); }));
    }

    void TearDown() override {
        players_.clear();
        GameNet::NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // The order follows the arguments: the chat window before its button, the bell before the
    // friends window, the account and friends before the profile page. The closing frame lets the
    // new components start before a test touches them.
    void Build() {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Canvas");
        engine::GameObject* bar = engine::ui::CreateUiObject("Bar", canvas->transform());
        engine::GameObject* overlay = engine::ui::CreateUiObject("Overlay", canvas->transform());
        engine::ui::RectOf(overlay)->StretchToParent();
        account = engine::GameObject::Create("Account")->AddComponent<Multiplayer::Accounts::AccountUI>();
        social::NotificationParts parts = social::BuildNotifications(bar->transform(), overlay->transform());
        bell = parts.ui;
        chat = social::BuildChatWindow(overlay->transform());
        chatButton = social::BuildChatButton(bar->transform(), chat);
        friends = social::BuildFriendsWindow(overlay->transform(), bell);
        profile = social::BuildProfilePage(overlay->transform(), account, friends);
        editor = profile->editui.get();
        social::BuildMessageWindow(overlay->transform(), account);
        Step(1);
    }

    // Frames, with real time for the server, until `done` holds.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        // A frame runs before each check, so `done` sees its effects; a condition that already
        // holds still costs one frame.
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            Step(1);
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    void Frames(std::chrono::milliseconds time) {
        // The condition never holds, so the whole time is used. With a sleep of at least 2 ms per
        // round, 100 ms gives at most 50 frames, or about 0.83 s of engine time at 1/60 s each.
        Until([] { return false; }, time);
    }

    // Another player, signed up and logged in on a connection of their own.
    HubPlayer& Player(const std::string& nick, const std::string& email = "") {
        auto player = std::make_unique<HubPlayer>(server->port());
        EXPECT_TRUE(player->connected());
        player->Join(nick, "secret", email);
        players_.push_back(std::move(player));
        // The vector holds pointers, so this reference stays good when more players join, until
        // TearDown clears them.
        return *players_.back();
    }

    // The game logs in as `nick` (signed up first on a connection of its own).
    void LogIn(const std::string& nick, const std::string& email = "") {
        HubPlayer signUp(server->port());
        EXPECT_EQ(signUp.SignUp(nick, "secret", email)["type"], 2);
        account->LogIn(nick, "secret");
        // Any non-null account ends the wait, so none may be set before the call. `signUp` stays
        // in scope until the method returns, after the game's own login.
        ASSERT_TRUE(Until([] { return GameNet::Payload::Account != nullptr; }));
    }

    // Empty when the window is missing or hidden, or has no body text; a shown message with an
    // empty text looks the same.
    std::string MessageShown() {
        auto* body = account->messageBodyText.get();
        return account->messageWindow && account->messageWindow->activeSelf() && body ? body->text() : "";
    }

    std::unique_ptr<gameserver::GameServer> server;
    // The screens belong to the engine's objects, not to the fixture; don't use these pointers
    // after EngineTest::TearDown.
    Multiplayer::Accounts::AccountUI* account = nullptr;
    Multiplayer::Notification::NotificationUI* bell = nullptr;
    Multiplayer::Chat::ChatUI* chat = nullptr;
    engine::GameObject* chatButton = nullptr;
    FriendsUI* friends = nullptr;
    Profile::ProfileUI* profile = nullptr;
    Profile::ProfileEditUI* editor = nullptr;

private:
    std::vector<std::unique_ptr<HubPlayer>> players_;
};

}  // namespace social_test
