// The local game server's benchmarks:
//   BM_IdleConnectionMemory  resident memory of a server process per idle hub connection
//   BM_JsClientRoundTrip     invoke-with-result round trips of the official JavaScript client
//   BM_RawRoundTrip          the same calls from the bare test client, the server's own floor
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/serial/Json.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "server/TestMethods.h"

using namespace gameserver;
using namespace std::chrono_literals;

namespace {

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
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        pid_t child = fork();
        if (child == 0) {
            close(toParent[0]);
            close(toChild[1]);
            GameServer server;
            server.Start();
            uint16_t port = server.port();
            if (write(toParent[1], &port, sizeof port) != sizeof port) _exit(1);
            char done = 0;
            if (read(toChild[0], &done, 1) < 0) _exit(1);
            server.Stop();
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        uint16_t port = 0;
        if (read(toParent[0], &port, sizeof port) != sizeof port) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::vector<std::unique_ptr<RawHubClient>> clients;
        auto connect = [&] {
            auto client = std::make_unique<RawHubClient>(port);
            if (!client->Connect()) return false;
            clients.push_back(std::move(client));
            return true;
        };
        // A few connections first, so buffers and tables the first ones grow are not counted.
        for (int i = 0; i < 20; ++i) connect();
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
        state.counters["bytes_per_connection"] = double(after - before) * 1024.0 / connections;
        state.counters["server_rss_kb"] = double(after);
        clients.clear();
        char done = 1;
        if (write(toChild[1], &done, 1) != 1) state.SkipWithError("lost the server");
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
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        std::size_t n = 0;
        while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        if (!pipe || pclose(pipe) != 0) {
            state.SkipWithError(("the JavaScript run failed: " + output).c_str());
            return;
        }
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
    const std::string call =
        std::string(R"({"type":1,"invocationId":"0","target":"Test_Add","arguments":[2,3]})") + '\x1e';
    std::vector<double> micros;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        client.Send(call);
        if (!client.ReadMessage(3, 5s)) {
            state.SkipWithError("no completion");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["calls_per_s"] = benchmark::Counter(double(micros.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
