// HTTP on loopback against the local game server: a 10 MB map archive through the game's HTTP
// layer (its thread, a file, the dispatcher) beside libcurl's own easy interface on the same URL,
// and cover requests through CoversManager, 200 covers one download at a time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "maps/CoversManager.h"
#include "maps/DatabaseManager.h"
#include "platform/http/Http.h"
#include "server/GameServer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kArchiveBytes = 10 * 1024 * 1024;
constexpr int kCovers = 200;

// The server, scratch folder and download URL that all benchmarks here use. The routes are added
// before the server starts, and the base URL is read after that.
struct Loopback {
    Loopback() {
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
        // The process id keeps two runs at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("korvane-bench-http-" + std::to_string(getpid()));
        fs::create_directories(folder);
        engine::Application::SetPersistentDataPath(folder.string());
        std::string archive(kArchiveBytes, '\0');
        // The i * 31 part repeats every 256 bytes, and i >> 12 adds one for each 4096-byte block,
        // so neighbouring blocks differ: byte 0 is 0 and byte 4096 is 1.
        for (std::size_t i = 0; i < archive.size(); ++i) archive[i] = static_cast<char>(i * 31 + (i >> 12));
        // The handler holds its own copy of the archive, as the local string is gone once the
        // constructor returns. Each reply copies the 10 MB into its body, a cost that both
        // download benchmarks carry alike.
        server.routes().Add("/Maps/Download", gameserver::HttpSyncHandler([archive](const gameserver::HttpRequest&) {
                                gameserver::HttpResponse r;
                                r.contentType = "application/octet-stream";
                                r.body = archive;
                                return r;
                            }));
        engine::Texture cover(64, 64);
        // Encoded once up front, so a cover request costs the server a copy of the bytes and no
        // PNG encoding.
        auto png = cover.EncodeToPNG();
        std::string coverBytes(png.begin(), png.end());
        server.routes().Add("/Database/GetCover",
                            gameserver::HttpSyncHandler([coverBytes](const gameserver::HttpRequest&) {
                                gameserver::HttpResponse r;
                                r.contentType = "image/png";
                                r.body = coverBytes;
                                return r;
                            }));
        server.Start();
        std::string base = server.baseUrl();
        DatabaseManagement::DatabaseManager::SetServerUrlSource([base] { return base; });
        url = base + "/Maps/Download?trackname=Bench-Map&nick=b";
    }
    // The HTTP layer is reset while the server still exists, since members are destroyed only
    // after this body. The error_code form of remove_all keeps a failed removal from throwing out
    // of a destructor.
    ~Loopback() {
        platform::http::ResetForTests();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    gameserver::ServerOptions Options() {
        gameserver::ServerOptions o;
        o.callLog = false;
        return o;
    }
    // Built before the constructor body runs and before folder and url exist, so Options() must
    // not touch those members.
    gameserver::GameServer server{Options()};
    fs::path folder;
    std::string url;
};

Loopback& Shared() {
    // Built on the first call and kept until the program exits. Callers fetch it before their
    // timing loop, so the set-up is not measured even when the library runs a benchmark several
    // times to settle its iteration count.
    static Loopback loopback;
    return loopback;
}

void BM_Download10MB_GameHttp(benchmark::State& state) {
    Loopback& l = Shared();
    std::string file = (l.folder / "game.krz").string();
    for (auto _ : state) {
        auto request = platform::http::Request::Get(l.url);
        request->WriteToFile(file);
        bool done = false;
        request->SetOnComplete([&](const platform::http::Request&) { done = true; });
        request->SetOnProgress([](const platform::http::Progress&) {});
        platform::http::Start(request);
        // No engine frame runs here, so this loop has to drain the dispatcher itself. Completion
        // may be noticed about one sleep late, which adds a little to each download's time.
        while (!done) {
            engine::Dispatcher::Drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!request->ok()) state.SkipWithError(request->error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveBytes));
}
// Wall-clock time is needed because this thread mostly sleeps while the transfer runs elsewhere;
// its CPU time would show almost nothing.
BENCHMARK(BM_Download10MB_GameHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    // libcurl expects the number of bytes handled, while fwrite returns whole items, hence the
    // multiplication. A short write returns less than was offered, and libcurl then ends the
    // transfer with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_Download10MB_PlainCurl(benchmark::State& state) {
    Loopback& l = Shared();
    std::string file = (l.folder / "plain.krz").string();
    for (auto _ : state) {
        FILE* out = std::fopen(file.c_str(), "wb");
        // A new handle each round has no open connection left from the last one, so every download
        // includes its own connect.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, l.url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
        CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        // Closing the file inside the loop counts the flush of its last buffered bytes as part of
        // the download.
        std::fclose(out);
        if (code != CURLE_OK) state.SkipWithError(curl_easy_strerror(code));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveBytes));
}
BENCHMARK(BM_Download10MB_PlainCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 distinct covers, each downloaded (the caches are emptied between rounds).
void BM_Covers200_Downloaded(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        CoversManagement::CoversManager::ResetForTests();
        int arrived = 0;
        for (int i = 0; i < kCovers; ++i)
            CoversManagement::CoversManager::AddMapPackage(engine::Ref<engine::ui::RawImage>(),
                                                           "Bench-Cover" + std::to_string(i), "b",
                                                           [&](CoversManagement::TexturePtr) { ++arrived; });
        // The callbacks hold a reference to arrived, which lives for one round only, so the round
        // must not end before all 200 have come in.
        while (arrived < kCovers) {
            engine::Dispatcher::Drain();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    // The total of covers over the elapsed wall time: 10 rounds in 2 s would show as 1000
    // covers/s.
    state.counters["covers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCovers), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Covers200_Downloaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 200 requests again once the cache holds them: served at once on the main thread.
void BM_Covers200_Cached(benchmark::State& state) {
    Shared();
    // The cache is filled before timing starts. The names must match those in the timed loop, or
    // the requests there would be downloads again.
    CoversManagement::CoversManager::ResetForTests();
    int arrived = 0;
    for (int i = 0; i < kCovers; ++i)
        CoversManagement::CoversManager::AddMapPackage(engine::Ref<engine::ui::RawImage>(),
                                                       "Bench-Cached" + std::to_string(i), "b",
                                                       [&](CoversManagement::TexturePtr) { ++arrived; });
    while (arrived < kCovers) {
        engine::Dispatcher::Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    for (auto _ : state) {
        for (int i = 0; i < kCovers; ++i)
            CoversManagement::CoversManager::AddMapPackage(engine::Ref<engine::ui::RawImage>(),
                                                           "Bench-Cached" + std::to_string(i), "b", nullptr);
    }
    // Without UseRealTime this rate is taken over CPU time, which suits requests answered on the
    // calling thread.
    state.counters["covers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCovers), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Covers200_Cached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
