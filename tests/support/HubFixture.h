#pragma once
// A test that talks to the local game server over the game's one hub connection: the server runs
// in-process on a free loopback port, NetCore is configured for it and connected, and the test
// drains the main-thread dispatcher as the frame loop would. Header only: the binaries that use it
// link the net library and the server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "server/GameServer.h"

namespace testing_support {

class HubTest : public EngineTest {
protected:
    using Json = platform::json::Json;

    void SetUp() override {
        EngineTest::SetUp();
        // The tests answer the game's calls themselves, through the test control.
        gameserver::ServerOptions options;
        options.serveGame = false;
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        GameNet::NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // Configures the connection with `subscribe` as the scene's callback and waits until it is up
    // and its start has been handled on the main thread; returns the server's id of it.
    std::string Connect(std::function<void()> subscribe = {}) {
        GameNet::NetCore::Configure(std::move(subscribe));
        EXPECT_TRUE(PumpUntil([this] { return log().Contains("[ Connected ]"); }));
        EXPECT_TRUE(server->WaitForOpenConnections(1));
        auto all = server->connections();
        return all.empty() ? std::string() : all.back().id;
    }

    // The frame loop of these tests: drains the dispatcher until `done` holds.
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

    // The invocations the server received (completions of server calls left out), in order.
    std::vector<gameserver::ReceivedCall> Invocations() const {
        std::vector<gameserver::ReceivedCall> out;
        for (auto& call : server->calls())
            if (call.type == 1) out.push_back(call);
        return out;
    }
    std::vector<gameserver::ReceivedCall> InvocationsOf(const std::string& target) const {
        std::vector<gameserver::ReceivedCall> out;
        for (auto& call : Invocations())
            if (call.target == target) out.push_back(call);
        return out;
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::thread::id mainThread;
};

}  // namespace testing_support
