// Hub calls with a result over loopback against the local game server: one call at a time
// (latency, with p50 and p99 as counters) and many calls in flight (calls per second); and the
// decoding of the biggest record the hub brings, an account with its friends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "net/records/AccountRecords.h"
#include "platform/signalr/HubConnection.h"
#include "server/GameServer.h"
#include "server/TestMethods.h"

using platform::signalr::HubConnection;
using platform::signalr::InvokeResult;
using platform::signalr::Json;

namespace {

struct Loopback {
    Loopback() {
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
        gameserver::AddTestMethods(server.methods());
        server.Start();
        client = std::make_unique<HubConnection>(server.hubUrl());
        client->Start().get();
    }
    gameserver::GameServer server;
    std::unique_ptr<HubConnection> client;
};

Loopback& Shared() {
    static Loopback loopback;
    return loopback;
}

void BM_InvokeWithResult_OneAtATime(benchmark::State& state) {
    HubConnection& c = *Shared().client;
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Json result = c.Invoke("Test_Add", Json::array({20, 22})).get();
        auto end = std::chrono::steady_clock::now();
        if (result != 42) state.SkipWithError("wrong result");
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeWithResult_OneAtATime)->UseRealTime()->MinTime(3.0);

// `range(0)` calls in flight at every moment; an iteration is one call.
void BM_InvokeWithResult_InFlight(benchmark::State& state) {
    HubConnection& c = *Shared().client;
    const int window = static_cast<int>(state.range(0));
    std::mutex mutex;
    std::condition_variable done;
    int inFlight = 0;
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return inFlight < window; });
        ++inFlight;
        lock.unlock();
        c.Invoke("Test_Add", Json::array({1, 2}), [&](InvokeResult result) {
            if (!result.ok() || result.result != 3) failed = true;
            std::lock_guard guard(mutex);
            --inFlight;
            done.notify_one();
        });
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return inFlight == 0; });
    if (failed) state.SkipWithError("a call failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeWithResult_InFlight)->Arg(16)->Arg(128)->UseRealTime()->MinTime(3.0);

// An account with `range(0)` friends, each a full account record as the server writes it.
void BM_DecodeAccountWithFriends(benchmark::State& state) {
    using KorvaneServer::Multiplayer::Accounts::AccountData;
    AccountData account;
    account.Nick = "Ann";
    for (int i = 0; i < state.range(0); ++i) {
        AccountData friendAccount;
        friendAccount.Nick = "friend" + std::to_string(i);
        friendAccount.Coins = i;
        account.Friends.push_back(friendAccount);
    }
    Json json = account.ToJson();
    for (auto _ : state) {
        AccountData decoded = AccountData::FromJson(json);
        benchmark::DoNotOptimize(decoded.Friends.data());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}
BENCHMARK(BM_DecodeAccountWithFriends)->Arg(0)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
