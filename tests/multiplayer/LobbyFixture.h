#pragma once
// The game's own player in lobbies of the local game server: the server runs in-process with
// its lobbies, the game connects over its one hub connection and logs in, and other players are
// bare test clients on connections of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../server/HubPlayer.h"
#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "multiplayer/LobbyManager.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "server/GameServer.h"

namespace lobby_test {

using namespace std::chrono_literals;
using GameNet::NetCore;
using GameNet::Payload;
using InGame::Multiplayer::LobbyPlayer;
using InGame::Multiplayer::Lobby::Lobby;
using InGame::Multiplayer::Lobby::LobbyManager;
using platform::json::Json;
using ReadyState = LobbyPlayer::ReadyState;
using server_test::HubPlayer;
using SA = NetCore::ServerActions;

class LobbyTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server = std::make_unique<gameserver::GameServer>();
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        NetCore::SetConfig(config);
    }
    void TearDown() override {
        others.clear();
        NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // The game connects, subscribes as a menu visit does (`more` adds what the test listens to)
    // and logs in as `nick`.
    void ConnectGame(const std::string& nick = "Ann", std::function<void()> more = {}) {
        HubPlayer(server->port()).SignUp(nick, "secret");
        NetCore::Configure([more] {
            LobbyManager::Configuration();
            NetCore::Subs()->Accounts_OnLogIn.Subscribe([](std::shared_ptr<OperationMessage> op) {
                if (op && op->Type == OperationMessage::OperationType::Success) Payload::Account = op->Account;
            });
            if (more) more();
        });
        ASSERT_TRUE(Pump([this] { return log().Contains("[ Connected ]"); }));
        SA::Account::LogIn(nick, "secret");
        ASSERT_TRUE(Pump([] { return Payload::Account != nullptr; }));
        for (const auto& c : server->connections())
            if (c.account == nick) gameConnection = c.id;
        ASSERT_FALSE(gameConnection.empty());
    }

    // Another player, signed up and logged in on a bare client.
    HubPlayer& Other(const std::string& nick) {
        others.push_back(std::make_unique<HubPlayer>(server->port()));
        others.back()->Join(nick);
        return *others.back();
    }

    // The frame loop: drains the dispatcher until `done` holds.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            engine::Dispatcher::Drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    void PumpFor(std::chrono::milliseconds time) {
        auto end = std::chrono::steady_clock::now() + time;
        Pump([&] { return std::chrono::steady_clock::now() > end; });
    }
    // Runs frames until the task is done; its result (rethrows its failure).
    template <typename T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(Pump([&] { return task.isDone(); })) << "the task did not end";
        return task.result();
    }

    // The game's player creates a lobby; its id.
    int32_t CreateLobby() {
        EXPECT_TRUE(Await(LobbyManager::CreateAndJoinLobby()));
        return LobbyManager::lobby ? LobbyManager::lobby->Id : -1;
    }
    // The held lobby lists `nick`.
    bool Holds(const std::string& nick) const {
        return LobbyManager::lobby && LobbyManager::lobby->FindPlayer(nick) != nullptr;
    }
    Json ServerLobby(int32_t id) { return Other("Watcher" + std::to_string(others.size())).Result("GetLobby", {id}); }

    // Reads `player`'s events `target` until one carries `arguments`; false when none comes.
    static bool Heard(HubPlayer& player, const std::string& target, const Json& arguments) {
        while (auto event = player.Event(target))
            if (*event == arguments) return true;
        return false;
    }

    // A member of a lobby's JSON, by nick; null when it is not there.
    static Json MemberOf(const Json& lobby, const std::string& nick) {
        for (const auto& p : lobby["players"])
            if (p["player"]["nick"] == nick) return p;
        return Json();
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::string gameConnection;
    std::vector<std::unique_ptr<HubPlayer>> others;
};

}  // namespace lobby_test
