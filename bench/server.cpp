// The local game server's benchmarks:
//   BM_IdleConnectionMemory  resident memory of a server process per idle hub connection
//   BM_JsClientRoundTrip     invoke-with-result round trips of the official JavaScript client
//   BM_RawRoundTrip          the same calls from the bare test client, the server's own floor
//   BM_LoadedServer          1,000 bare clients logging in and sending plays at once: calls per
//                            second, p99 latency and the database file's growth
//   BM_LogInCost             one log-in on an idle server, Argon2id's verification included
//   BM_PasswordHash          one Argon2id hash at the server's cost
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/serial/Json.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "server/TestMethods.h"
#include "server/domain/Secrets.h"

using namespace gameserver;
using namespace std::chrono_literals;

namespace {

// Linux lists the resident size as a line such as "VmRSS:   1234 kB". The search from position 0
// tests for a prefix, six characters are skipped, and strtol passes the blanks and stops before
// the unit. The result is -1 when the process or the line is not there.
long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The server runs in a child process so that the clients' memory does not count.
void BM_IdleConnectionMemory(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // One pipe brings the port from the child to the parent; the other carries the byte that
        // tells the child to stop.
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        // A fork copies just the calling thread, so the server and its threads are made in the
        // child afterwards, never before.
        pid_t child = fork();
        if (child == 0) {
            close(toParent[0]);
            // The child drops its own copy of this write end, so its read below sees end of file
            // if the parent dies, and the server process does not linger.
            close(toChild[1]);
            GameServer server;
            server.Start();
            uint16_t port = server.port();
            // The port is sent after Start, so the parent's blocking read also serves as the wait
            // for a running server.
            if (write(toParent[1], &port, sizeof port) != sizeof port) _exit(1);
            char done = 0;
            if (read(toChild[0], &done, 1) < 0) _exit(1);
            server.Stop();
            // Leaving through _exit skips the exit handlers and stdio buffers copied from the
            // parent, so no report text is printed twice.
            _exit(0);
        }
        // While the parent held this write end open, its read of the port would block for good if
        // the child died before sending one.
        close(toParent[1]);
        close(toChild[0]);
        uint16_t port = 0;
        if (read(toParent[0], &port, sizeof port) != sizeof port) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::vector<std::unique_ptr<RawHubClient>> clients;
        // Clients that connected are kept in the vector, which holds their connections open until
        // the second memory reading is done.
        auto connect = [&] {
            auto client = std::make_unique<RawHubClient>(port);
            if (!client->Connect()) return false;
            clients.push_back(std::move(client));
            return true;
        };
        // A few connections first, so buffers and tables the first ones grow are not counted.
        for (int i = 0; i < 20; ++i) connect();
        // The pause lets the server finish its work on the first connections before the baseline
        // is read.
        usleep(200000);
        long before = ResidentKilobytes(child);
        for (int i = 0; i < connections; ++i) {
            if (!connect()) {
                state.SkipWithError("a connection failed");
                break;
            }
        }
        usleep(500000);
        long after = ResidentKilobytes(child);
        // The first twenty connections are in the baseline and so are not part of the growth. A
        // growth of 20,000 kB over 1,000 connections gives 20,480 bytes each.
        state.counters["bytes_per_connection"] = double(after - before) * 1024.0 / connections;
        state.counters["server_rss_kb"] = double(after);
        clients.clear();
        char done = 1;
        if (write(toChild[1], &done, 1) != 1) state.SkipWithError("lost the server");
        // Waiting collects the child's exit status, so no zombie process is left behind.
        waitpid(child, nullptr, 0);
        close(toParent[0]);
        close(toChild[1]);
    }
}
BENCHMARK(BM_IdleConnectionMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JsClientRoundTrip(benchmark::State& state) {
    const std::string folder = std::string(KORVANE_SOURCE_DIR) + "/tests/js";
    if (!std::filesystem::exists(folder + "/node_modules/@microsoft/signalr") ||
        std::system("command -v node >/dev/null 2>&1") != 0) {
        state.SkipWithError("node or the JavaScript client is missing (scripts/setup)");
        return;
    }
    GameServer server;
    AddTestMethods(server.methods());
    server.Start();
    for (auto _ : state) {
        std::string command =
            "node '" + folder + "/hub-bench.js' '" + server.baseUrl() + "' " + std::to_string(state.range(0));
        // The output is read to its end before pclose, so the script cannot block on a full pipe.
        // The null test comes first in both conditions, as neither fread nor pclose may be given a
        // null pipe.
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        std::size_t n = 0;
        while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        if (!pipe || pclose(pipe) != 0) {
            state.SkipWithError(("the JavaScript run failed: " + output).c_str());
            return;
        }
        // The script's output must be JSON and nothing else. The counters are the script's own
        // figures, while the time the library reports also covers starting node.
        auto figures = platform::json::Parse(output);
        state.counters["p50_us"] = figures["p50Micros"].get<double>();
        state.counters["p99_us"] = figures["p99Micros"].get<double>();
        state.counters["calls_per_s"] = figures["callsPerSecond"].get<double>();
    }
}
BENCHMARK(BM_JsClientRoundTrip)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RawRoundTrip(benchmark::State& state) {
    GameServer server;
    AddTestMethods(server.methods());
    server.Start();
    RawHubClient client(server.port());
    if (!client.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    // A SignalR JSON message ends with the byte 0x1e. The text is built once, outside the timed
    // loop, and can reuse one invocation id because a call is answered before the next is sent.
    const std::string call =
        std::string(R"({"type":1,"invocationId":"0","target":"Test_Add","arguments":[2,3]})") + '\x1e';
    std::vector<double> micros;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        client.Send(call);
        // Type 3 is a completion in the SignalR protocol. The loop ends if none arrives within
        // five seconds, and the samples taken so far are still reported.
        if (!client.ReadMessage(3, 5s)) {
            state.SkipWithError("no completion");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
    }
    // With no samples, size() - 1 would wrap round to a huge number and the lookups below would
    // read outside the vector.
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["calls_per_s"] = benchmark::Counter(double(micros.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond);

// --- the game's own calls under load

std::string Invocation(int id, const std::string& target, const platform::json::Json& arguments) {
    // The same wire form as the fixed text in BM_RawRoundTrip: type 1 is an invocation, the id is
    // sent as a string, and the closing 0x1e marks the end of the message.
    platform::json::Json message = platform::json::Json::object();
    message["type"] = 1;
    message["invocationId"] = std::to_string(id);
    message["target"] = target;
    message["arguments"] = arguments;
    return platform::json::Dump(message) + '\x1e';
}

// Sends one call and waits for its completion; the microseconds it took, or -1 when it failed.
double Timed(RawHubClient& client, int id, const std::string& target, const platform::json::Json& arguments) {
    // The clock starts before the message is built, so the result includes turning the arguments
    // into JSON.
    auto start = std::chrono::steady_clock::now();
    if (!client.Send(Invocation(id, target, arguments))) return -1;
    // A client has one call open at a time, so the next completion is taken as the answer without
    // comparing ids.
    auto completion = client.ReadMessage(3, 60s);
    if (!completion || completion->find("\"error\"") != std::string::npos) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The map number goes into the author's name alone, so equal numbers name the same map. The score
// is 12.5 a cube: 200 sliced cubes give 2,500.
platform::json::Json Replay(const std::string& nick, int map, int sliced, int missed) {
    using platform::json::Json;
    Json play = Json::object();
    play["map"] = {{"group", {{"author", "Author " + std::to_string(map)}, {"name", "Song"}}}, {"nick", "Mapper"}};
    play["difficultyName"] = "Hard";
    play["difficulty"] = {{"id", 3}, {"name", "Hard"}, {"stars", 6}, {"cubesSpeed", 1.0}};
    play["mods"] = 0;
    play["nick"] = nick;
    play["score"] = sliced * 12.5;
    play["missed"] = missed;
    play["cubesSliced"] = sliced;
    return play;
}

// A file that does not exist counts as 0 bytes, which suits a journal that may not be there; the
// error_code form keeps file_size from throwing.
long FileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : long(size);
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

void BM_LoadedServer(benchmark::State& state) {
    const int clients = int(state.range(0));
    const int playsEach = 5;
    // A thread plays its clients one after the other, so at most 200 calls are open at once. With
    // 1,000 clients, thread 0 takes 0, 200, 400, 600 and 800.
    const int threads = 200;
    auto folder = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    ServerOptions options;
    options.dataPath = folder.string();
    options.callLog = false;
    const auto database = folder / "korvane-server.db";
    for (auto _ : state) {
        // The accounts exist before the run: one hash for all, so the set-up does not take minutes.
        {
            // This server is never started; it just gives access to the store. The inner scope
            // destroys it before the file is measured and the second server opens the same folder.
            GameServer server(options);
            std::string hash = HashPassword("secret", options.game.passwordCost);
            server.store().Write([&](db::Session& s) {
                for (int i = 0; i < clients; ++i)
                    s.Execute("INSERT INTO accounts (nick, password_hash, sign_up_ticks) VALUES (?, ?, 0)",
                              {"player" + std::to_string(i), hash});
            });
        }
        // The accounts are already in the file here, so the growth reported later leaves them out.
        long before = FileBytes(database);
        GameServer server(options);
        server.Start();
        // The vector has its full size from the start, so the opener threads can each fill their
        // own slots without a lock. A slot that stays null marks a client that failed.
        std::vector<std::unique_ptr<RawHubClient>> connected(static_cast<std::size_t>(clients));
        {
            std::vector<std::thread> openers;
            for (int t = 0; t < 20; ++t)
                openers.emplace_back([&, t] {
                    // Twenty openers share the clients by stride: opener 3 takes 3, 23, 43 and so
                    // on, so no two write to the same slot.
                    for (int i = t; i < clients; i += 20) {
                        auto client = std::make_unique<RawHubClient>(server.port(), "127.0.0.1", 30s);
                        if (client->Connect()) connected[std::size_t(i)] = std::move(client);
                    }
                });
            for (auto& t : openers) t.join();
        }
        for (const auto& c : connected)
            if (!c) {
                state.SkipWithError("a client could not connect");
                return;
            }

        std::mutex mutex;
        std::vector<double> logIns, plays;
        // Threads raise this count outside the lock, hence the atomic; the two sample vectors are
        // guarded by the mutex.
        std::atomic<int> failures{0};
        // Everyone logs in at once, then everyone sends plays: each phase timed on its own.
        auto phase = [&](bool logIn) {
            auto begin = std::chrono::steady_clock::now();
            std::vector<std::thread> players;
            for (int t = 0; t < threads; ++t)
                players.emplace_back([&, t] {
                    // Samples gather in a local vector and are merged once at the end, so the
                    // threads do not wait for the mutex between timed calls.
                    std::vector<double> mine;
                    for (int i = t; i < clients; i += threads) {
                        RawHubClient& client = *connected[std::size_t(i)];
                        std::string nick = "player" + std::to_string(i);
                        for (int p = 0; p < (logIn ? 1 : playsEach); ++p) {
                            // The log-in uses id 0 and the plays use 1 to 5, so ids do not repeat
                            // on a connection. Plays spread over 50 maps: player 48 sends maps 48,
                            // 49, 0, 1 and 2, with 200 to 204 cubes sliced and 0 to 4 missed.
                            double us =
                                logIn
                                    ? Timed(client, 0, "Accounts_LogIn", platform::json::Json::array({nick, "secret"}))
                                    : Timed(client, 1 + p, "SendReplay",
                                            platform::json::Json::array({Replay(nick, (i + p) % 50, 200 + p, p)}));
                            if (us < 0)
                                ++failures;
                            else
                                mine.push_back(us);
                        }
                    }
                    std::lock_guard lock(mutex);
                    auto& all = logIn ? logIns : plays;
                    all.insert(all.end(), mine.begin(), mine.end());
                });
            for (auto& t : players) t.join();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        auto start = std::chrono::steady_clock::now();
        // The log-ins must be finished before the plays start, because the plays go over the same
        // connections and belong to the players logged in there.
        double logInSeconds = phase(true);
        double playSeconds = phase(false);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // SQLite keeps recent writes in the -wal file and normally deletes it when the last
        // connection closes, so its size is read while the server is still running.
        long walBytes = FileBytes(database.string() + "-wal");
        connected.clear();
        server.Stop();
        // One failed call discards the whole run, as it left no sample and the rates would count
        // too few calls.
        if (failures) {
            state.SkipWithError((std::to_string(failures) + " calls failed").c_str());
            return;
        }
        state.counters["calls_per_s"] = double(logIns.size() + plays.size()) / seconds;
        state.counters["logins_per_s"] = double(logIns.size()) / logInSeconds;
        state.counters["replays_per_s"] = double(plays.size()) / playSeconds;
        state.counters["login_p50_ms"] = Percentile(logIns, 0.50) / 1000;
        state.counters["login_p99_ms"] = Percentile(logIns, 0.99) / 1000;
        state.counters["replay_p50_ms"] = Percentile(plays, 0.50) / 1000;
        state.counters["replay_p99_ms"] = Percentile(plays, 0.99) / 1000;
        state.counters["all_p99_ms"] = Percentile(
                                           [&] {
                                               // The log-in times are copied before the plays are
                                               // added, so the separate vectors stay as they were.
                                               auto all = logIns;
                                               all.insert(all.end(), plays.begin(), plays.end());
                                               return all;
                                           }(),
                                           0.99) /
                                       1000;
        state.counters["wal_kb"] = double(walBytes) / 1024;
        state.counters["seconds"] = seconds;
        // The file once the server has closed it (the journal folded back in).
        long after = 0;
        { GameServer closing(options); }
        after = FileBytes(database);
        state.counters["db_growth_kb"] = double(after - before) / 1024;
        // Anything the log-ins wrote is counted in here too. A growth of 1,048,576 bytes over
        // 5,000 plays gives about 210 bytes a play.
        state.counters["bytes_per_play"] = double(after - before) / double(plays.size());
    }
    std::filesystem::remove_all(folder);
}
// The benchmark's own thread mostly waits in join, so its processor time would say little; real
// time is used instead.
BENCHMARK(BM_LoadedServer)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogInCost(benchmark::State& state) {
    ServerOptions options;
    options.callLog = false;
    GameServer server(options);
    std::string hash = HashPassword("secret", options.game.passwordCost);
    // The account is written straight into the store before the server starts, so no sign-up call
    // is needed.
    server.store().Write([&](db::Session& s) {
        s.Execute("INSERT INTO accounts (nick, password_hash, sign_up_ticks) VALUES ('Ann', ?, 0)", {hash});
    });
    server.Start();
    RawHubClient client(server.port());
    if (!client.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    int id = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        // The same connection logs in again and again, with a new id each time, so connecting is
        // not part of the figure.
        double us = Timed(client, id++, "Accounts_LogIn", platform::json::Json::array({"Ann", "secret"}));
        if (us < 0) {
            state.SkipWithError("the log-in failed");
            return;
        }
        micros.push_back(us);
    }
    state.counters["p50_ms"] = Percentile(micros, 0.5) / 1000;
    state.counters["p99_ms"] = Percentile(micros, 0.99) / 1000;
}
// With 50 samples the p99 lookup gives 50 * 0.99 = 49.5, cut to index 49, so that counter is the
// slowest log-in of the run.
BENCHMARK(BM_LogInCost)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasswordHash(benchmark::State& state) {
    PasswordCost cost;
    // No server or connection takes part here. Set beside BM_LogInCost, the result shows how much
    // of a log-in is hashing, as long as both use the same cost.
    for (auto _ : state) benchmark::DoNotOptimize(HashPassword("correct horse battery staple", cost));
}
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
