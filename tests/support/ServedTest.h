#pragma once
// A test with the local game server running in-process on a loopback port (its database in
// memory) and a frame loop that drains the dispatcher. Header-only: for the test binaries that
// link the server.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "maps/DatabaseManager.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"

namespace testing_support {

class ServedTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gameserver::ServerOptions options;
        options.controlRoutes = true;
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        std::string url = server->baseUrl();
        DatabaseManagement::DatabaseManager::SetServerUrlSource([url] { return url; });
    }
    void TearDown() override {
        StaticServicesOff();
        catalogue.reset();
        server.reset();
        EngineTest::TearDown();
    }
    // Requests in flight end before the server goes.
    virtual void StaticServicesOff() {}

    // Drains the dispatcher until `done` holds or the time is up.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Dispatcher::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine::Dispatcher::Drain();
        return true;
    }
    // Lets whatever is under way settle: pumps for a short while.
    void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(100)) {
        auto end = std::chrono::steady_clock::now() + time;
        Pump([&] { return std::chrono::steady_clock::now() > end; });
    }

    // The raw targets of the requests the server got for `path` (path and query as sent).
    std::vector<std::string> TargetsOf(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            if (r.target.rfind(path, 0) == 0) out.push_back(r.target);
        return out;
    }
    bool WaitForTarget(const std::string& path, std::size_t count = 1) {
        return Pump([&] { return TargetsOf(path).size() >= count; });
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;
};

}  // namespace testing_support
