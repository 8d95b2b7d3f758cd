// The HTTP layer against the local game server and a scripted raw server, over loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RawHttpServer.h"
#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "platform/http/Http.h"
#include "server/GameServer.h"
#include "server/Multipart.h"

using namespace std::chrono_literals;
namespace http = platform::http;
namespace fs = std::filesystem;
using gameserver::HttpRequest;
using gameserver::HttpResponse;
using testing_support::RawHttpServer;

namespace {

// Gives each test a running local server on top of the engine fixture. Tests wait by draining the
// dispatcher on their own thread, through Pump or Run, so a callback's effects should be read only
// after one of these has returned.
class HttpTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server = std::make_unique<gameserver::GameServer>();
        server->Start();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the HTTP layer is reset while the server still
        // exists, and the engine fixture goes last.
        http::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // Drains the dispatcher until `done` or the time is up.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto end = std::chrono::steady_clock::now() + limit;
        // The condition is looked at before the clock, so work that has finished counts as success
        // even when the limit has just passed.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Dispatcher::Drain();
            std::this_thread::sleep_for(1ms);
        }
        // One more drain runs whatever was queued together with the awaited callback.
        engine::Dispatcher::Drain();
        return true;
    }

    // Starts the request and waits for its one completion; counts completions.
    std::shared_ptr<http::Request> Run(std::shared_ptr<http::Request> request, int* completions = nullptr) {
        // The counter is shared with the callback, which the request may keep after Run has
        // returned. A reference to a local would dangle then.
        auto count = std::make_shared<int>(0);
        request->SetOnComplete([count](const http::Request&) { ++*count; });
        http::Start(request);
        EXPECT_TRUE(Pump([&] { return *count > 0; }));
        // Leaves time for a wrong second completion to arrive. Without this pause and drain, a
        // count of 1 would only show that the first one came.
        std::this_thread::sleep_for(20ms);
        engine::Dispatcher::Drain();
        if (completions) *completions = *count;
        return request;
    }

    std::string Url(const std::string& path) const { return server->baseUrl() + path; }

    std::unique_ptr<gameserver::GameServer> server;
};

TEST_F(HttpTest, GetToMemoryAndStatusOutside2xxIsAFailureWithItsBody) {
    server->routes().Add("/Hello",
                         gameserver::HttpSyncHandler([](const HttpRequest&) { return HttpResponse::Text("hi"); }));
    server->routes().Add("/Missing", gameserver::HttpSyncHandler(
                                         [](const HttpRequest&) { return HttpResponse::Text("[ERR] gone", 404); }));
    int completions = 0;
    auto ok = Run(http::Request::Get(Url("/Hello")), &completions);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ok->state(), http::RequestState::Done);
    EXPECT_EQ(ok->status(), 200);
    EXPECT_EQ(ok->body(), "hi");

    auto missing = Run(http::Request::Get(Url("/Missing")));
    EXPECT_EQ(missing->state(), http::RequestState::Failed);
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(missing->error(), "HTTP 404");
    // A failing status still keeps the reply's text, so the caller can read the server's own
    // message.
    EXPECT_EQ(missing->body(), "[ERR] gone");
}

TEST_F(HttpTest, DownloadToFileReportsRisingProgressUpToTheWhole) {
    std::string payload(3 * 1024 * 1024, '\0');
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats: 3, 10, 17 and
    // so on. Zero bytes and line breaks are among them, which would expose text handling of binary
    // data.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + 3);
    server->routes().Add("/Big", gameserver::HttpSyncHandler([payload](const HttpRequest&) {
                             HttpResponse r;
                             r.contentType = "application/octet-stream";
                             r.body = payload;
                             return r;
                         }));
    std::string file = dataPath() + "/big.bin";
    auto request = http::Request::Get(Url("/Big"));
    request->WriteToFile(file);
    std::vector<http::Progress> notices;
    request->SetOnProgress([&](const http::Progress& p) { notices.push_back(p); });
    Run(request);
    ASSERT_EQ(request->state(), http::RequestState::Done) << request->error();
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(notices.empty());
    // Equal neighbours are allowed: a notice may repeat the count, but it may not go back.
    for (std::size_t i = 1; i < notices.size(); ++i) EXPECT_GE(notices[i].received, notices[i - 1].received);
    EXPECT_EQ(notices.back().received, static_cast<int64_t>(payload.size()));
    EXPECT_EQ(notices.back().total, static_cast<int64_t>(payload.size()));
    EXPECT_EQ(notices.back().percentage, 100);
    std::ifstream in(file, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain comparison, because EXPECT_EQ would print both 3 MB strings on a failure.
    EXPECT_TRUE(written == payload);
    // With a file as the target, the data is not kept in memory as well.
    EXPECT_TRUE(request->body().empty());
}

TEST_F(HttpTest, CancelEndsARunningDownloadAsCancelledAndRemovesItsFile) {
    // A million bytes are promised and only a thousand supplied, with a 10 second pause, so the
    // download cannot complete by itself before the cancel.
    RawHttpServer slow({{RawHttpServer::Head(1000000) + std::string(1000, 'x'), 10s}});
    std::string file = dataPath() + "/part.bin";
    auto request = http::Request::Get(slow.baseUrl() + "/slow");
    request->WriteToFile(file);
    int completions = 0;
    int64_t received = 0;
    request->SetOnComplete([&](const http::Request&) { ++completions; });
    request->SetOnProgress([&](const http::Progress& p) { received = p.received; });
    http::Start(request);
    // Waiting for the first bytes makes sure the transfer is under way and its file has been
    // opened. An earlier cancel would test a different case.
    ASSERT_TRUE(Pump([&] { return received > 0; }));
    EXPECT_TRUE(fs::exists(file));
    auto cancelledAt = std::chrono::steady_clock::now();
    request->Cancel();
    ASSERT_TRUE(Pump([&] { return completions > 0; }, 3s));
    // One second is far below the server's 10 second pause, so the cancel has to break off the
    // wait rather than sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
    EXPECT_EQ(request->state(), http::RequestState::Cancelled);
    EXPECT_FALSE(request->ok());
    EXPECT_FALSE(fs::exists(file));
    // Time for a late second completion to show up, as in Run.
    std::this_thread::sleep_for(50ms);
    engine::Dispatcher::Drain();
    EXPECT_EQ(completions, 1);
}

TEST_F(HttpTest, HostileRepliesFailWithAReasonAndNeverStall) {
    struct Case {
        const char* what;
        std::vector<RawHttpServer::Step> steps;
        bool holdOpen;
        http::Limits limits;
        const char* errorFragment;
    };
    // Each of these sets a single limit, so the row that uses it fails for that reason: the 1000
    // byte cap meets a 5000 byte body.
    http::Limits small;
    small.maxBodyBytes = 1000;
    // In the slow drip something arrives about every 300 ms, so the connection is never silent for
    // long, yet its five steps take 1.5 s in all. Only a limit on the whole request, here 800 ms,
    // ends it.
    http::Limits quick;
    quick.timeout = 800ms;
    // The silent server accepts and sends nothing, which is what the stall limit has to notice.
    http::Limits stall;
    stall.stallTimeout = 1s;
    std::vector<Case> cases = {
        {"truncated body", {{RawHttpServer::Head(5000) + std::string(100, 'a'), 0ms}}, false, {}, "transfer closed"},
        {"huge body", {{RawHttpServer::Head(5000) + std::string(5000, 'a'), 0ms}}, false, small, "larger than 1000"},
        {"slow drip",
         {{RawHttpServer::Head(100), 300ms}, {"a", 300ms}, {"b", 300ms}, {"c", 300ms}, {"d", 300ms}},
         true,
         quick,
         "imed out"},
        {"silence", {}, true, stall, "too slow"},
        {"not http", {{"hello there\r\n\r\n", 0ms}}, false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each row, so no connection or script position carries over from the
        // one before.
        RawHttpServer raw(c.steps, c.holdOpen);
        auto request = http::Request::Get(raw.baseUrl() + "/x");
        request->SetLimits(c.limits);
        auto started = std::chrono::steady_clock::now();
        Run(request);
        // Tighter than Pump's 10 seconds, so a reply that merely finishes late fails here as well.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(request->state(), http::RequestState::Failed);
        EXPECT_FALSE(request->error().empty());
        // "imed out" matches with either a capital or a small T. The empty fragment of the last
        // row is found at position 0, so that row asks only for some reason, whatever its wording.
        EXPECT_NE(request->error().find(c.errorFragment), std::string::npos) << request->error();
    }
}

TEST_F(HttpTest, BlockingFetchEndsWithinItsTimeOutAndIsCappedAtFifteenSeconds) {
    RawHttpServer silent({}, true);
    auto request = http::Request::Get(silent.baseUrl() + "/never");
    http::Limits limits;
    limits.timeout = 300ms;
    request->SetLimits(limits);
    auto started = std::chrono::steady_clock::now();
    // Fetch returns with the request finished, so the state can be read at once without pumping
    // the dispatcher.
    http::Fetch(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(request->state(), http::RequestState::Failed);

    server->routes().Add("/Ok",
                         gameserver::HttpSyncHandler([](const HttpRequest&) { return HttpResponse::Text("ok"); }));
    auto unlimited = http::Fetch(http::Request::Get(Url("/Ok")));
    EXPECT_EQ(unlimited->body(), "ok");
    // This request was given no limits by the test, yet after Fetch it carries the blocking
    // time-out.
    EXPECT_EQ(unlimited->limits().timeout, http::kBlockingTimeout);
    EXPECT_EQ(http::kBlockingTimeout, 15s);
}

TEST_F(HttpTest, MultipartPostSendsItsPartsInOrderWithNamesFileNamesAndTypes) {
    // The handler fills these through references. They are read only after Run has seen the
    // request complete.
    std::string seenType, seenBody;
    server->routes().Add("/Form", gameserver::HttpSyncHandler([&](const HttpRequest& r) {
                             seenType = r.Header("content-type").value_or("");
                             seenBody = r.body;
                             return HttpResponse::Text("{}");
                         }));
    // The length is passed because the zero byte inside would otherwise end the string early. The
    // "--" and the line breaks resemble a multipart boundary, so the part's data must not be
    // mistaken for one.
    std::string png("\x89PNG\r\n\x1a\n\0\1\2--x\r\n", 17);
    auto request = http::Request::PostForm(
        Url("/Form"), {{"nick", "Zoë & co", std::nullopt, ""}, {"file", png, "avatar.png", "multipart/form-data"}});
    Run(request);
    ASSERT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(server->requests().back().method, "POST");

    // Read with the server's own reader and, independently, from the raw text.
    auto fields = gameserver::ParseMultipart(seenType, seenBody);
    // Stops the test before the indexing below when a part is missing.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "nick");
    EXPECT_FALSE(fields[0].fileName.has_value());
    EXPECT_EQ(fields[0].data, "Zoë & co");
    EXPECT_EQ(fields[1].name, "file");
    EXPECT_EQ(fields[1].fileName, "avatar.png");
    EXPECT_EQ(fields[1].contentType, "multipart/form-data");
    EXPECT_EQ(fields[1].data, png);
    // Searching the raw text shows what was really sent, even if the reader above were to forgive
    // a malformed header.
    auto nickAt = seenBody.find("Content-Disposition: form-data; name=\"nick\"");
    auto fileAt = seenBody.find("Content-Disposition: form-data; name=\"file\"; filename=\"avatar.png\"");
    ASSERT_NE(nickAt, std::string::npos);
    ASSERT_NE(fileAt, std::string::npos);
    EXPECT_LT(nickAt, fileAt);
    // rfind with position 0 can match only at the start, so this is a prefix check; the boundary
    // after it may vary.
    EXPECT_EQ(seenType.rfind("multipart/form-data; boundary=", 0), 0u) << seenType;
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyUpToTheLimit) {
    // Redirects to itself, so following it can end only at the limit.
    server->routes().Add("/Loop", gameserver::HttpSyncHandler([](const HttpRequest&) {
                             HttpResponse r = HttpResponse::Text("", 302);
                             r.headers.emplace_back("Location", "/Loop");
                             return r;
                         }));
    server->routes().Add("/Hop", gameserver::HttpSyncHandler([](const HttpRequest&) {
                             HttpResponse r = HttpResponse::Text("", 302);
                             r.headers.emplace_back("Location", "/Landed");
                             return r;
                         }));
    server->routes().Add("/Landed",
                         gameserver::HttpSyncHandler([](const HttpRequest&) { return HttpResponse::Text("here"); }));
    EXPECT_EQ(Run(http::Request::Get(Url("/Hop")))->body(), "here");
    auto loop = Run(http::Request::Get(Url("/Loop")));
    EXPECT_EQ(loop->state(), http::RequestState::Failed);
    EXPECT_NE(loop->error().find("redirect"), std::string::npos) << loop->error();
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSpoken) {
    std::string secret = dataPath() + "/secret.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // request runs. The file has to exist, or the failure would not show that the scheme was
    // refused.
    std::ofstream(secret) << "local";
    auto request = Run(http::Request::Get("file://" + secret));
    EXPECT_EQ(request->state(), http::RequestState::Failed);
    EXPECT_TRUE(request->body().empty());
}

TEST_F(HttpTest, ACancelBeforeStartCompletesAsCancelledWithoutARequest) {
    RawHttpServer raw({{RawHttpServer::Head(2) + "ok", 0ms}});
    auto request = http::Request::Get(raw.baseUrl() + "/x");
    request->Cancel();
    // The request is still started after the cancel, and its completion still arrives; otherwise
    // Run would report a time-out.
    Run(request);
    EXPECT_EQ(request->state(), http::RequestState::Cancelled);
    // The state alone would not show this: no connection may have been made either.
    EXPECT_EQ(raw.accepted(), 0);
}

}  // namespace
