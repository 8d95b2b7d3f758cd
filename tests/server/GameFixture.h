#pragma once
// A game server with its database in the test's data folder, and players that connect to it.
#include <filesystem>
#include <memory>

#include "HubPlayer.h"
#include "server/GameServer.h"
#include "TestSupport.h"

namespace server_test {

class GameTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        options.dataPath = (std::filesystem::path(dataPath()) / "server").string();
        options.controlRoutes = true;
        Restart();
    }
    void TearDown() override {
        server.reset();
        EngineTest::TearDown();
    }

    // A new server process, as far as the data goes: the same folder, nothing else kept.
    void Restart() {
        server.reset();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
    }

    std::unique_ptr<HubPlayer> Player() {
        auto player = std::make_unique<HubPlayer>(server->port());
        EXPECT_TRUE(player->connected());
        return player;
    }

    // Changes the server's database kept since the test began (a refused call keeps it).
    uint64_t writes() { return server->store().committedWrites(); }

    gameserver::ServerOptions options;
    std::unique_ptr<gameserver::GameServer> server;
};

}  // namespace server_test
