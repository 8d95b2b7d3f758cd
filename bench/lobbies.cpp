// The game server's lobbies under a full house:
//   BM_LobbyScoreFanOut  100 lobbies of 10 members on bare clients, in the lobby game, each member
//                        sending its score once a second as the playing scene does; the score
//                        events the server fans out per second and their delivery latency on
//                        loopback (from the sender's send to each other member's read)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/Json.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"

using namespace gameserver;
using namespace std::chrono_literals;
using platform::json::Json;

namespace {

using Clock = std::chrono::steady_clock;

// Builds one hub message as JSON text, closed by the separator 0x1e on which the reading side
// splits. The id travels as a string.
std::string Invocation(int id, const std::string& target, const Json& arguments) {
    Json message = Json::object();
    message["type"] = 1;
    message["invocationId"] = std::to_string(id);
    message["target"] = target;
    message["arguments"] = arguments;
    return platform::json::Dump(message) + '\x1e';
}

// The result of a call that must succeed; null when it did not.
Json Call(RawHubClient& client, int id, const std::string& target, const Json& arguments) {
    // A failed send, no completion within 30 s and an error reply all give null. A completion
    // without a result gives true, so a method that returns nothing still counts as a success. The
    // id of the completion is not compared, so a client may have only one call open at a time.
    if (!client.Send(Invocation(id, target, arguments))) return Json();
    auto completion = client.ReadMessage(3, 30s);
    if (!completion) return Json();
    Json message = platform::json::Parse(*completion);
    if (message.contains("error")) return Json();
    return message.value("result", Json(true));
}

// Sorts the caller's vector in place, and the max_ms counter relies on that order. With 200
// values, p = 0.99 picks index 198; the min keeps p = 1 inside the vector.
double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

void BM_LobbyScoreFanOut(benchmark::State& state) {
    const int lobbies = int(state.range(0));
    const int perLobby = 10;
    const int players = lobbies * perLobby;
    const int seconds = 10;
    ServerOptions options;
    options.callLog = false;
    for (auto _ : state) {
        GameServer server(options);
        server.Start();
        std::vector<std::unique_ptr<RawHubClient>> clients(static_cast<std::size_t>(players));
        {
            // Twenty threads share the connecting: thread t takes players t, t + 20, t + 40 and so
            // on, 50 each for 1000 players. Every slot is written by one thread only, so the
            // vector needs no lock. A failed connect leaves its slot null for the check below.
            std::vector<std::thread> openers;
            for (int t = 0; t < 20; ++t)
                openers.emplace_back([&, t] {
                    for (int i = t; i < players; i += 20) {
                        auto client = std::make_unique<RawHubClient>(server.port(), "127.0.0.1", 30s);
                        if (client->Connect()) clients[std::size_t(i)] = std::move(client);
                    }
                });
            for (auto& t : openers) t.join();
        }
        for (int i = 0; i < players; ++i) {
            if (!clients[std::size_t(i)]) {
                state.SkipWithError("a client could not connect");
                return;
            }
            // Logged in as the test control does it: the log-in's password check is not measured.
            server.BindAccount(clients[std::size_t(i)]->connectionId(), "p" + std::to_string(i));
        }

        // Each lobby's first member makes it and starts its game once the others are in.
        std::atomic<int> failures{0};
        // Each set-up thread writes only its own lobby's entry, and the join below comes before
        // any read.
        std::vector<int> ids(static_cast<std::size_t>(lobbies));
        {
            std::vector<std::thread> setup;
            for (int l = 0; l < lobbies; ++l)
                setup.emplace_back([&, l] {
                    // Lobby l owns the ten clients from l * perLobby on: lobby 3 has client 30 as
                    // its host and 31 to 39 as the members who join. One thread makes all the
                    // calls of a lobby in order, since joining needs the id that creation returns.
                    RawHubClient& host = *clients[std::size_t(l * perLobby)];
                    Json lobby = Call(host, 0, "CreateLobby", Json::array({"p" + std::to_string(l * perLobby)}));
                    if (!lobby.is_object()) {
                        ++failures;
                        return;
                    }
                    int id = lobby["id"];
                    ids[std::size_t(l)] = id;
                    for (int m = 1; m < perLobby; ++m) {
                        int i = l * perLobby + m;
                        if (!Call(*clients[std::size_t(i)], 0, "JoinLobby", Json::array({id, "p" + std::to_string(i)}))
                                 .is_object())
                            ++failures;
                    }
                    Json map = Json::object({{"author", "Kai"}, {"name", "Tide"}, {"mapperNick", "Mo"}});
                    // The || stops at the first failure, so the game is not started when the map
                    // change failed.
                    if (Call(host, 1, "ChangeLobbyMap", Json::array({id, map, Json::object({{"name", "Hard"}})}))
                            .is_null() ||
                        Call(host, 2, "OnMultiplayerStartGame", Json::array({id})).is_null())
                        ++failures;
                });
            for (auto& t : setup) t.join();
        }
        // One failed step ends the benchmark, because the expected count further down assumes full
        // lobbies with a running game.
        if (failures) {
            state.SkipWithError("the lobbies could not be set up");
            return;
        }

        // sent[i][k]: when player i sent its k-th score, in steady-clock nanoseconds.
        std::vector<std::array<std::atomic<int64_t>, 16>> sent(static_cast<std::size_t>(players));
        std::mutex mutex;
        std::vector<double> latencies;
        std::atomic<long> received{0}, expected{0};
        // Half a second of lead gives the member threads time to start before the first score is
        // due.
        auto start = Clock::now() + 500ms;
        std::vector<std::thread> members;
        for (int i = 0; i < players; ++i)
            members.emplace_back([&, i] {
                RawHubClient& client = *clients[std::size_t(i)];
                int lobby = ids[std::size_t(i / perLobby)];
                std::string nick = "p" + std::to_string(i);
                std::vector<double> mine;
                std::string pending;
                // The sends of all players spread evenly over each second.
                auto first = start + std::chrono::microseconds(1'000'000LL * i / players);
                // The last send is due before start + 10 s, so this end leaves at least a second
                // for the last events to arrive.
                auto end = start + std::chrono::seconds(seconds) + 1s;
                int k = 0;
                while (true) {
                    auto now = Clock::now();
                    if (k < seconds && now >= first + std::chrono::seconds(k)) {
                        // The time is stored before the send, so a receiver cannot get the event
                        // ahead of its timestamp.
                        sent[std::size_t(i)][std::size_t(k)] = Clock::now().time_since_epoch().count();
                        client.Send(
                            Invocation(100 + k, "OnMultiplayerScoreUpdate", Json::array({lobby, nick, 1000.0 * k, k})));
                        ++k;
                        // Goes back to check the clock before reading, so a member that has fallen
                        // behind sends its overdue scores first.
                        continue;
                    }
                    if (now >= end) break;
                    auto until = k < seconds ? first + std::chrono::seconds(k) : end;
                    // The cast rounds down, so 0.4 ms left would become a wait of zero and the
                    // loop would spin; the added millisecond prevents that.
                    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + 1ms;
                    auto frame = client.Read(wait);
                    if (!frame) continue;
                    // Taken once per read and before any parsing, so the latency leaves out this
                    // client's own JSON work.
                    auto at = Clock::now().time_since_epoch().count();
                    // A read may bring several messages or only part of one. Complete ones are cut
                    // off at the separator, and the rest waits here for the next read.
                    pending += *frame;
                    std::size_t stop;
                    while ((stop = pending.find('\x1e')) != std::string::npos) {
                        std::string text = pending.substr(0, stop);
                        pending.erase(0, stop + 1);
                        // A cheap text search drops other messages before the costlier parse. The
                        // type check after it keeps only invocations.
                        if (text.find("OnMultiplayerScoreUpdate") == std::string::npos) continue;
                        Json message = platform::json::Parse(text);
                        if (message.value("type", 0) != 1) continue;
                        const Json& args = message["arguments"];
                        // The sender's number comes from its nick, "p37" giving 37, and the round
                        // from the third argument. Together they find the send time.
                        int from = std::stoi(args[0].get<std::string>().substr(1));
                        int round = args[2];
                        int64_t when = sent[std::size_t(from)][std::size_t(round)];
                        if (when > 0) mine.push_back(double(at - when) / 1e6);
                        ++received;
                    }
                }
                // Each member should hear ten scores from each of its nine lobby mates: 90 per
                // member, or 90,000 for 1000 members.
                expected += long(seconds) * (perLobby - 1);
                // Latencies gather in a thread's own vector and are merged once at the end, so the
                // lock does not disturb the measurement.
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        for (auto& t : members) t.join();
        clients.clear();
        server.Stop();

        state.counters["members"] = players;
        // Divided by the ten seconds of sending, not by the longer run time: 90,000 events
        // received would show as 9000 per second.
        state.counters["fanout_per_s"] = double(received) / seconds;
        state.counters["delivered_pct"] = 100.0 * double(received) / double(std::max(1L, expected.load()));
        state.counters["p50_ms"] = Percentile(latencies, 0.50);
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
    }
}
// One iteration already lasts over eleven seconds and covers the whole house of 100 lobbies, so it
// is not repeated.
BENCHMARK(BM_LobbyScoreFanOut)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
