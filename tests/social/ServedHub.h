#pragma once
// A test against the local game server with its real game (accounts, plays, leaderboards): the
// server runs in-process on a loopback port with its database in memory, the game's one hub
// connection is configured for it, and the test drains the main-thread dispatcher as the frame
// loop would.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "server/GameServer.h"

namespace social_test {

class ServedHubTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server = std::make_unique<gameserver::GameServer>();
        server->Start();
        PointAtServer();
    }
    void TearDown() override {
        GameNet::NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    void PointAtServer() {
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
    }

    // Configures the connection with `subscribe` as the scene's callback and waits until it is up.
    void Connect(std::function<void()> subscribe = {}) {
        GameNet::NetCore::Configure(std::move(subscribe));
        ASSERT_TRUE(
            PumpUntil([] { return GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected; }));
        // The callback ran on the dispatcher's pass that followed the connection's creation.
        PumpUntil([this] { return log().Contains("[ Connected ]"); });
    }

    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            engine::Dispatcher::Drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    // How often the server was called `target` (invocations, not completions).
    int InvocationsOf(const std::string& target) const {
        int n = 0;
        for (const auto& call : server->calls()) n += call.type == 1 && call.target == target;
        return n;
    }

    std::unique_ptr<gameserver::GameServer> server;
};

}  // namespace social_test
