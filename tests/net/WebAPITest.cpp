// The web helper against the local game server over loopback sockets: map downloads with their
// failures, the own-picture caches, uploads and pings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MapArchives.h"
#include "RawHttpServer.h"
#include "ServedTest.h"
#include "engine/core/Application.h"
#include "maps/ProjectManager.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/UrlEncoder.h"
#include "net/WebAPI.h"
#include "platform/files/Files.h"
#include "platform/http/Http.h"
#include "server/RawHubClient.h"

using namespace std::chrono_literals;
using GameNet::NetCore;
using Web::DownloadCompleted;
using Web::WebAPI;
namespace fs = std::filesystem;
using KorvaneServer::Multiplayer::Accounts::AccountData;

namespace {

// Points the client code at the local server for each test. A typical test starts a WebAPI call,
// pumps until the callback or a log line has arrived, and then compares what the callback got,
// which request targets the server saw and which files lie under the data path.
class WebAPITest : public testing_support::ServedTest {
protected:
    void SetUp() override {
        // The base has to be set up first, because the next line needs the running server's
        // address.
        ServedTest::SetUp();
        PointAt(server->baseUrl());
    }
    void StaticServicesOff() override { platform::http::ResetForTests(); }

    // Sets the address in two places: the network configuration, and the database manager, which
    // is given the function that returns the address. Tests that bring their own raw server call
    // this again and also reset WebAPI, which would otherwise go on using its first download
    // address.
    void PointAt(const std::string& url) {
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = url;
        NetCore::SetConfig(config);
        DatabaseManagement::DatabaseManager::SetServerUrlSource(&NetCore::Url_Server);
    }

    // Keeps each call, not just the last one, so that a download which completes twice shows up as
    // two completions.
    struct Download {
        std::vector<platform::http::Progress> progress;
        std::vector<DownloadCompleted> completions;
    };
    // Runs one download to its end. The callbacks write into a local by reference, so this must
    // not return while they can still be called.
    Download Run(const std::string& track, const std::string& nick, bool cancelAtFirstProgress = false) {
        Download d;
        WebAPI::DownloadMap(
            track, nick,
            [&](const platform::http::Progress& p) {
                d.progress.push_back(p);
                // Cancels from inside the progress callback, which puts the cancel in the middle
                // of a transfer without any timing of its own.
                if (cancelAtFirstProgress) WebAPI::CancelMapDownloading();
            },
            [&](const DownloadCompleted& c) { d.completions.push_back(c); });
        EXPECT_TRUE(Pump([&] { return !d.completions.empty(); }));
        // The pump stops at the first completion. This extra wait gives a wrongly sent second one
        // time to arrive and be counted.
        Settle(50ms);
        return d;
    }

    // Logs in on the client side only, by placing an account in the global payload; the server
    // isn't told. The account stays there until another one replaces it or it is reset.
    void LogIn(const std::string& nick) {
        auto account = std::make_shared<AccountData>();
        account->Nick = nick;
        GameNet::Payload::Account = account;
    }

    std::string TempFile(const std::string& track) { return dataPath() + "/temp/" + track + ".krz"; }
    // A missing folder counts as empty, and it has to be tested first, since fs::is_empty throws
    // on a path that doesn't exist.
    bool TempIsEmpty() { return !fs::exists(dataPath() + "/temp") || fs::is_empty(dataPath() + "/temp"); }
};

// The names hold characters with a meaning of their own in a query, so sending them raw would cut
// or change the parameters. In the expected target "&" first becomes "%amp%" and then "%25amp%25",
// "#" becomes "%23", and "ë" becomes its two UTF-8 bytes, "%C3%AB".
TEST_F(WebAPITest, AMapWithReservedCharactersDownloadsUnpacksAndCountsItsDownload) {
    const std::string author = "AC&DC #1", name = "Back + Forth? = 100% Zoë", nick = "Mapper & Co";
    catalogue->Publish(testing_support::MakeArchive(author, name, nick), true);
    Download d = Run(author + "-" + name, nick);
    ASSERT_EQ(d.completions.size(), 1u);
    EXPECT_TRUE(d.completions[0].succeeded()) << d.completions[0].error.value_or("");
    ASSERT_FALSE(d.progress.empty());
    EXPECT_EQ(d.progress.back().percentage, 100);
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded(author, name, nick));
    EXPECT_TRUE(TempIsEmpty());
    // The query as sent, worked out by hand ("&" as "%amp%", then percent-encoded).
    EXPECT_EQ(TargetsOf("/Maps/Download").at(0),
              "/Maps/Download?trackname=AC%25amp%25DC%20%231-Back%20%2B%20Forth%3F%20%3D%20100%25%20Zo%C3%AB"
              "&nick=Mapper%20%25amp%25%20Co");
    // The download is counted by a request of its own, so the test waits for that request
    // separately from the completion.
    ASSERT_TRUE(WaitForTarget("/Database/SetDifficultyStatistics"));
    EXPECT_NE(TargetsOf("/Database/SetDifficultyStatistics")[0].find("&difficultyId=-1&key=download"),
              std::string::npos);
    // Seeing the request isn't the same as seeing its effect, so the counter is polled until it
    // reaches 1.
    ASSERT_TRUE(Pump([&] { return (*catalogue->Map(author + "-" + name, nick))["downloads"] == 1; }));
}

// Whatever goes wrong, the outcome has to be the same: one completion with an error, a log entry,
// no file left behind and the statistic still sent.
TEST_F(WebAPITest, AFailedDownloadDeletesItsFileCompletesAsFailedAndStillCountsTheStatistic) {
    Project unsafe;
    unsafe.author = "Evil";
    unsafe.name = "Song";
    // As a folder name, ".." would lead out of the folder meant for the map. The project gets
    // audio bytes as well, so that it isn't already turned down for the reason in the case before
    // it.
    unsafe.creatorNick = "..";
    unsafe.audioFile = std::vector<uint8_t>{1, 2, 3};
    const std::string unsafeArchive = WriteProjectXml(unsafe);
    struct Case {
        const char* what;
        std::string reply;  // served for /Maps/Download; empty: the real route (no such map)
        const char* logFragment;
    };
    // The case without a reply has to come first. The others put a handler in place of the real
    // route, and nothing puts the real one back between cases.
    std::vector<Case> cases = {
        {"no such map", "", "HTTP 404"},
        {"not an archive", "this is not XML", "Download error\n"},
        {"an archive without audio",
         "<?xml version=\"1.0\"?><Project><author>A</author><name>B</name><creatorNick>m</creatorNick></Project>",
         "holds no audio"},
        {"an unsafe mapper name", unsafeArchive, "was deleted"},
    };
    // Requests add up over the whole test, so the case with number n waits for the n-th statistic,
    // not for the first.
    int statistics = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.reply.empty())
            server->routes().Add("/Maps/Download", gameserver::HttpSyncHandler([reply = c.reply](auto&) {
                                     // The handler owns a copy of the text, because it stays
                                     // registered on the server after the local list of cases is
                                     // gone.
                                     return gameserver::HttpResponse::Text(reply);
                                 }));
        Download d = Run("Evil-Song", "Mapper");
        ASSERT_EQ(d.completions.size(), 1u);
        EXPECT_FALSE(d.completions[0].succeeded());
        // Failure and cancelling are separate outcomes: a failed download has an error and is not
        // marked as cancelled.
        EXPECT_FALSE(d.completions[0].cancelled);
        EXPECT_TRUE(d.completions[0].error.has_value());
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "http", "Download error\n"));
        // The streamed part is evaluated only when the check fails, so the full log is put
        // together just for the failure message.
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "http", c.logFragment)) << [&] {
            std::string all;
            for (const auto& l : log().lines()) all += l.text + "\n";
            return all;
        }();
        EXPECT_FALSE(fs::exists(TempFile("Evil-Song")));
        EXPECT_FALSE(fs::exists(dataPath() + "/maps/Evil-Song"));
        ASSERT_TRUE(WaitForTarget("/Database/SetDifficultyStatistics", ++statistics));
        // Each case logs "Download error", so a line left over from this one would let the next
        // case pass without logging anything.
        log().Clear();
    }
}

// The track name becomes part of a file name in the temp folder, and this one would climb out of
// it. It is refused before a request goes out, yet the caller still gets its completion and the
// statistic is still sent.
TEST_F(WebAPITest, ATrackNameThatIsNoFileNameIsRefusedAndStillCompletes) {
    Download d = Run("../../etc/passwd", "x");
    ASSERT_EQ(d.completions.size(), 1u);
    EXPECT_TRUE(d.completions[0].error.has_value());
    EXPECT_TRUE(TargetsOf("/Maps/Download").empty());
    EXPECT_FALSE(fs::exists(dataPath() + "/../etc"));
    EXPECT_TRUE(WaitForTarget("/Database/SetDifficultyStatistics"));
}

TEST_F(WebAPITest, ATruncatedArchiveFailsAndLeavesNothing) {
    std::string archive = testing_support::MakeArchive("Cut", "Short", "m");
    // The head announces the full length but only half of the bytes follow, so the client has to
    // notice that the body is short and not unpack what it has.
    testing_support::RawHttpServer raw(
        {{testing_support::RawHttpServer::Head(archive.size()) + archive.substr(0, archive.size() / 2), 0ms}});
    PointAt(raw.baseUrl());
    WebAPI::ResetForTests();  // the download address is fixed at first use
    Download d = Run("Cut-Short", "m");
    ASSERT_EQ(d.completions.size(), 1u);
    EXPECT_TRUE(d.completions[0].error.has_value());
    EXPECT_FALSE(fs::exists(TempFile("Cut-Short")));
    EXPECT_FALSE(fs::exists(dataPath() + "/maps/Cut-Short"));
}

TEST_F(WebAPITest, ACancelledDownloadCompletesAsCancelledNeverAsASuccess) {
    std::string archive = testing_support::MakeArchive("Slow", "Song", "m");
    // The head promises the whole archive while at most 4096 bytes of it are sent. The transfer is
    // thus unfinished when the first progress call cancels it, as long as the archive is longer
    // than that.
    std::vector<testing_support::RawHttpServer::Step> drip = {
        {testing_support::RawHttpServer::Head(archive.size()) + archive.substr(0, 4096), 5s}};
    testing_support::RawHttpServer raw(drip);
    PointAt(raw.baseUrl());
    WebAPI::ResetForTests();
    Download d = Run("Slow-Song", "m", true);
    ASSERT_EQ(d.completions.size(), 1u);
    EXPECT_TRUE(d.completions[0].cancelled);
    EXPECT_FALSE(d.completions[0].succeeded());
    // A cancel is the player's choice, so it is logged as information and not as an error.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "http", "Download cancelled"));
    EXPECT_FALSE(fs::exists(TempFile("Slow-Song")));
    EXPECT_FALSE(ProjectManagement::ProjectManager::IsMapDownloaded("Slow", "Song", "m"));
}

// In these rows the cached file is used if the nick is the player's own, the file isn't empty and
// no refresh is forced; otherwise the server is asked. The fetched bytes are stored when the
// picture is the player's own or the fetch was forced. That is why the forced guest row writes the
// file, while the plain guest row leaves "old" in place.
TEST_F(WebAPITest, OwnPicturesAreCachedOnDiskOthersAreFetchedEachTime) {
    // The served bytes "srv" differ from the "old" in the cache, so the result alone tells where a
    // picture came from.
    std::vector<uint8_t> serverAvatar{'s', 'r', 'v'};
    catalogue->SetPicture("me", gameserver::maps::PictureKind::Avatar, serverAvatar);
    catalogue->SetPicture("other", gameserver::maps::PictureKind::Avatar, serverAvatar);
    const std::string cache = WebAPI::AvatarCachePath();
    struct Case {
        const char* what;
        const char* loggedIn;                    // nullptr: a guest
        std::optional<std::string> cacheBefore;  // none: no file
        const char* nick;
        bool force;
        bool fetches;
        std::string expected;                   // bytes the callback gets
        std::optional<std::string> cacheAfter;  // none: no file
    };
    std::vector<Case> cases = {
        {"own, cached", "me", std::string("old"), "me", false, false, "old", std::string("old")},
        {"own, empty file", "me", std::string(""), "me", false, true, "srv", std::string("srv")},
        {"own, no file", "me", std::nullopt, "me", false, true, "srv", std::string("srv")},
        {"own, forced", "me", std::string("old"), "me", true, true, "srv", std::string("srv")},
        {"other player", "me", std::string("old"), "other", false, true, "srv", std::string("old")},
        {"guest", nullptr, std::string("old"), "me", false, true, "srv", std::string("old")},
        {"guest, forced", nullptr, std::nullopt, "other", true, true, "srv", std::string("srv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The account is global and survives from the previous row, so it is cleared first;
        // otherwise a guest row would run as the player before it.
        GameNet::Payload::Account.reset();
        if (c.loggedIn) LogIn(c.loggedIn);
        fs::remove(cache);
        if (c.cacheBefore) {
            fs::create_directories(fs::path(cache).parent_path());
            // The temporary stream is closed at the end of the statement, so the bytes are on disk
            // before GetAvatar looks for them.
            std::ofstream(cache, std::ios::binary) << *c.cacheBefore;
        }
        // The request list grows over all rows, so each row compares the count before its call
        // with the count after it.
        std::size_t asked = TargetsOf("/WebAPI/GetAvatar").size();
        std::optional<std::string> got;
        WebAPI::GetAvatar(
            c.nick, [&](const WebAPI::Bytes& b) { got = std::string(b.begin(), b.end()); }, c.force);
        if (!c.fetches) {
            EXPECT_EQ(got, c.expected);  // before the call returned
        } else {
            // A fetched picture must arrive later, through the pump, whereas a cached one is
            // delivered inside the call. Callers have to cope with both orders.
            EXPECT_FALSE(got.has_value());
            ASSERT_TRUE(Pump([&] { return got.has_value(); }));
            EXPECT_EQ(got, c.expected);
        }
        EXPECT_EQ(TargetsOf("/WebAPI/GetAvatar").size() - asked, c.fetches ? 1u : 0u);
        // A missing file reads as no value and an empty file as an empty string, so the comparison
        // keeps the two apart.
        auto after = platform::files::ReadAll(cache);
        EXPECT_EQ(after, c.cacheAfter);
    }
}

// In picture requests "&" is encoded twice: it becomes "%26", whose own "%" then becomes "%25",
// giving "%2526". Download queries use "%amp%" instead, so the two forms can't be swapped. The
// space and "ë" are encoded once.
TEST_F(WebAPITest, BackgroundsUseTheirOwnFileAndEncodedNicks) {
    catalogue->SetPicture("Zoë & Co", gameserver::maps::PictureKind::Background, {'b', 'g'});
    LogIn("Zoë & Co");
    std::optional<std::string> got;
    WebAPI::GetBackground(
        "Zoë & Co", [&](const WebAPI::Bytes& b) { got = std::string(b.begin(), b.end()); }, false);
    ASSERT_TRUE(Pump([&] { return got.has_value(); }));
    EXPECT_EQ(*got, "bg");
    EXPECT_EQ(platform::files::ReadAll(WebAPI::BackgroundCachePath()), std::string("bg"));
    // The two kinds of picture have separate cache files, so fetching a background must not create
    // the avatar's.
    EXPECT_FALSE(fs::exists(WebAPI::AvatarCachePath()));
    EXPECT_EQ(TargetsOf("/WebAPI/GetBackground").back(), "/WebAPI/GetBackground?nick=Zo%C3%AB%20%2526%20Co");
    EXPECT_EQ(InGame::Utils::UrlEncoder::Encode("a&b&c"), "a%2526b%2526c");
}

// The server accepts a picture only for a nick bound to an open hub connection. The same upload is
// therefore sent twice, once before the binding, where it fails and stores nothing, and once after
// it.
TEST_F(WebAPITest, UploadsNeedTheNickLoggedInOnTheHubAndSendA300PixelAvatar) {
    auto upload = [&](const std::string& nick, int w, int h) {
        engine::Texture picture(w, h);
        std::optional<OperationMessage> reply;
        WebAPI::UploadAvatar(nick, picture, [&](const OperationMessage& m) { reply = m; });
        // The caller's own texture is scaled, and this is done before the call returns, so a
        // caller that still needs the full size has to keep a copy.
        EXPECT_EQ(picture.width(), 300);
        EXPECT_TRUE(Pump([&] { return reply.has_value(); }));
        // Falls back to a default message if no reply came, so that a failed wait is reported
        // without reading an empty optional.
        return reply.value_or(OperationMessage());
    };
    EXPECT_EQ(upload("player", 1024, 768).Type, OperationMessage::OperationType::Fail);
    EXPECT_FALSE(catalogue->Picture("player", gameserver::maps::PictureKind::Avatar));

    // The order matters: connect, wait until the server counts the connection as open, then bind
    // the nick to its id. The client object lives to the end of the test, so the connection also
    // serves the background upload.
    gameserver::RawHubClient hub(server->port());
    ASSERT_TRUE(hub.Connect());
    ASSERT_TRUE(server->WaitForOpenConnections(1));
    ASSERT_TRUE(server->BindAccount(hub.connectionId(), std::string("player")));
    EXPECT_EQ(upload("player", 1024, 768).Type, OperationMessage::OperationType::Success);
    auto stored = catalogue->Picture("player", gameserver::maps::PictureKind::Avatar);
    ASSERT_TRUE(stored);
    // Decodes what the server stored, which proves the size that was sent and not just the one in
    // memory. The 1024 x 768 source ends up square, so its proportions aren't kept.
    auto decoded = engine::Texture::Decode(*stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 300);
    EXPECT_EQ(decoded->height(), 300);

    engine::Texture wide(64, 20);
    std::optional<OperationMessage> reply;
    WebAPI::UploadBackground("player", wide, [&](const OperationMessage& m) { reply = m; });
    ASSERT_TRUE(Pump([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->Type, OperationMessage::OperationType::Success);
    auto background = engine::Texture::Decode(*catalogue->Picture("player", gameserver::maps::PictureKind::Background));
    // A background goes out at its own width, without the scaling that avatars get.
    EXPECT_EQ(background->width(), 64);
    EXPECT_EQ(TargetsOf("/WebAPI/UploadBackground").back(), "/WebAPI/UploadBackground?nick=player");
}

// The reply carries an account with an email address. The callback must receive it whole, while
// the log may show the address of the request but nothing of the account.
TEST_F(WebAPITest, AnUploadReplyIsLoggedWithoutItsAccountAndAReplyThatIsNoMessageIsNotPassedOn) {
    server->routes().Add(
        "/WebAPI/UploadAvatar", gameserver::HttpSyncHandler([](auto&) {
            return gameserver::HttpResponse::Text(
                R"({"type":2,"message":"ok","account":{"nick":"player","email":"secret@mail.example"}})");
        }));
    std::optional<OperationMessage> reply;
    WebAPI::SendFile("player", server->baseUrl() + "/WebAPI/UploadAvatar", {1, 2}, "avatar.png",
                     [&](const OperationMessage& m) { reply = m; });
    ASSERT_TRUE(Pump([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->Account);
    EXPECT_EQ(reply->Account->Email, "secret@mail.example");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "http", "/WebAPI/UploadAvatar => "));
    EXPECT_FALSE(log().Contains("secret@mail.example"));

    // The second handler takes the place of the first and answers with text that is no JSON.
    server->routes().Add("/WebAPI/UploadAvatar",
                         gameserver::HttpSyncHandler([](auto&) { return gameserver::HttpResponse::Text("<html>"); }));
    bool called = false;
    WebAPI::SendFile("player", server->baseUrl() + "/WebAPI/UploadAvatar", {1}, "avatar.png",
                     [&](const OperationMessage&) { called = true; });
    // No callback is expected here, so the log line is the only sign that the reply has been dealt
    // with. Checking the flag earlier would prove nothing.
    ASSERT_TRUE(Pump([&] { return log().Contains(engine::LogLevel::Error, "http", "not an operation message"); }));
    EXPECT_FALSE(called);
}

// A launch counts as anonymous while there is no session file and as a normal one once the file
// exists, which is why the file is created between the two calls.
TEST_F(WebAPITest, PingsAreCountedByTheServer) {
    WebAPI::OnGameLaunch();
    fs::create_directories(dataPath() + "/data/account");
    std::ofstream(dataPath() + "/data/account/.session") << "x";
    WebAPI::OnGameLaunch();
    WebAPI::OnMapPlayed(true);
    WebAPI::OnMapPlayed(false);
    WebAPI::OnMapPlayed(false);
    // One approved and two other maps were reported, so this counter has to reach 2. It belongs to
    // the pings sent last, and the remaining counters are read after it.
    ASSERT_TRUE(Pump([&] { return catalogue->Counter("maps_played_other") == 2; }));
    EXPECT_EQ(catalogue->Counter("launches_anonymous"), 1);
    EXPECT_EQ(catalogue->Counter("launches"), 1);
    EXPECT_EQ(catalogue->Counter("maps_played_approved"), 1);
    // Targets are compared letter by letter, including the lower-case "true" here and the capital
    // "True" in the next check.
    EXPECT_EQ(TargetsOf("/Account/OnGameLaunch").front(), "/Account/OnGameLaunch?anonim=true");
    EXPECT_EQ(TargetsOf("/Account/OnMapPlayed").front(), "/Account/OnMapPlayed?approved=True");

    // Without a network the ping is dropped before a request is made. Settling leaves time for a
    // stray one to arrive, and the count has to stay at the two launches from above.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    WebAPI::OnGameLaunch();
    Settle();
    EXPECT_EQ(TargetsOf("/Account/OnGameLaunch").size(), 2u);
}

}  // namespace
