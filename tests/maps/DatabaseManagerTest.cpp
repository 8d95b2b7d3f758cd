// The maps database client against the local game server over loopback sockets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MapArchives.h"
#include "RawHttpServer.h"
#include "ServedTest.h"
#include "engine/core/Application.h"
#include "maps/DatabaseManager.h"
#include "platform/http/Http.h"

using namespace std::chrono_literals;
using DatabaseManagement::DatabaseError;
using DatabaseManagement::DatabaseManager;
using DatabaseManagement::StatisticsKeyType;
using InGame::Models::MapsData;
namespace fs = std::filesystem;

namespace {

// Names with every character that a query can lose on the way.
const std::string kAuthor = "AC&DC #1";
// Has a plus, which a query may turn into a space, a question mark and an equals sign, which have
// a meaning in addresses, a percent sign, which starts an escape, and a letter beyond ASCII.
const std::string kName = "Back + Forth? = 100% Zoë";
const std::string kNick = "Mapper & Co";
// Built from the two constants above, so it must stay below them: globals within one file are
// initialised in the order they are written.
const std::string kTrack = kAuthor + "-" + kName;
// The same values as they must appear in the query, worked out by hand: "&" first as the
// server's "%amp%" or as "%26", then every reserved byte percent-encoded (UTF-8 "ë" is C3 AB).
const std::string kTrackAmp = "AC%25amp%25DC%20%231-Back%20%2B%20Forth%3F%20%3D%20100%25%20Zo%C3%AB";
// Encoded twice for the ampersand only: & becomes %26, whose percent sign then becomes %25, giving
// %2526. The server's own decoding of the query leaves %26, which it still has to turn back into
// &.
const std::string kTrack26 = "AC%2526DC%20%231-Back%20%2B%20Forth%3F%20%3D%20100%25%20Zo%C3%AB";
const std::string kNickAmp = "Mapper%20%25amp%25%20Co";
const std::string kNick26 = "Mapper%20%2526%20Co";

class DatabaseManagerTest : public testing_support::ServedTest {
protected:
    // Resets the HTTP client between tests, so no request or setting of one test reaches the next.
    void StaticServicesOff() override { platform::http::ResetForTests(); }

    // Puts the map straight into the server's catalogue without an upload request, so it adds
    // nothing to the recorded requests that the tests look at.
    void Publish(const std::string& author, const std::string& name, const std::string& nick, bool approved) {
        catalogue->Publish(testing_support::MakeArchive(author, name, nick), approved);
    }

    // Creates an empty folder maps/track/mapper. That is enough to be listed as a local map, since
    // no file in it is needed for the listing.
    void MakeLocalMapper(const std::string& track, const std::string& nick) {
        fs::create_directories(dataPath() + "/maps/" + track + "/" + nick);
    }

    // Only author and name are filled in, which is all that a lookup by track needs.
    MapsData Group(const std::string& author, const std::string& name) {
        MapsData g;
        g.Author = author;
        g.Name = name;
        return g;
    }
};

// Reduces groups to their track names, keeping the order, so that whole lists can be compared at
// once.
std::vector<std::string> Tracks(const DatabaseManagement::DatabaseContainer::Groups& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g->Trackname());
    return out;
}

TEST_F(DatabaseManagerTest, ApprovedAndAllGroupsComeFromTheServerAndEachLoadKeepsItsOwnCallback) {
    Publish("Alpha", "One", "m1", true);
    Publish("Alpha", "One", "m2", false);
    Publish("Beta", "Two", "m1", false);
    DatabaseManager::Init(nullptr);
    int first = 0, second = 0, all = 0;
    // Both loads of the approved list are started before any frame runs, so they overlap. The
    // second must not replace the callback of the first.
    DatabaseManager::LoadApproved([&](const std::optional<std::string>& failure) {
        EXPECT_FALSE(failure);
        ++first;
    });
    DatabaseManager::LoadApproved([&](const std::optional<std::string>&) { ++second; });
    DatabaseManager::LoadAllGroups([&](const std::optional<std::string>&) { ++all; });
    ASSERT_TRUE(Pump([&] { return first && second && all; }));
    // Runs on for a while after all callbacks were seen, so that a callback called twice would
    // show in the counts below.
    Settle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    auto& c = DatabaseManager::container();
    EXPECT_EQ(Tracks(c.approvedGroups), std::vector<std::string>{"Alpha-One"});
    // Approval belongs to a single mapper's map: m2 exists for the same track but is not approved,
    // so it is missing here and present in the full list.
    EXPECT_EQ(c.approvedGroups[0]->MappersNicks, std::vector<std::string>{"m1"});
    EXPECT_TRUE(c.approvedGroups[0]->IsApproved);
    // Two maps of the same track form one group with two mappers, so three published maps give two
    // groups.
    EXPECT_EQ(Tracks(c.allGroups), (std::vector<std::string>{"Alpha-One", "Beta-Two"}));
    EXPECT_EQ(c.allGroups[0]->MappersNicks, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_TRUE(c.allGroups[0]->IsNew());
}

TEST_F(DatabaseManagerTest, AListThatCannotLoadKeepsTheOldOneLogsAndCallsBackWithTheFailure) {
    Publish("Alpha", "One", "m1", true);
    DatabaseManager::Init(nullptr);
    bool done = false;
    // This first load fills the list that has to survive the failures below.
    DatabaseManager::LoadApproved([&](const std::optional<std::string>&) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));

    struct Case {
        const char* what;
        std::string reply;
        const char* logFragment;
    };
    for (const Case& c : {Case{"not JSON", "<html>busy</html>", "OnLoadedApproved error "},
                          Case{"wrong JSON", R"({"Author": 1})", "OnLoadedApproved error "}}) {
        SCOPED_TRACE(c.what);
        // Takes the place of the server's own handler for this path. Both replies come with a
        // success status, so the failure has to be found while reading the body: one is no JSON at
        // all, the other is an object where a list is expected.
        server->routes().Add("/Moderation/GetApprovedGroups", gameserver::HttpSyncHandler([reply = c.reply](auto&) {
                                 return gameserver::HttpResponse::Text(reply);
                             }));
        std::optional<std::string> failure;
        done = false;
        DatabaseManager::LoadApproved([&](const std::optional<std::string>& f) {
            failure = f;
            done = true;
        });
        ASSERT_TRUE(Pump([&] { return done; }));
        EXPECT_TRUE(failure.has_value());
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "maps", c.logFragment));
        // The new list must be read completely before it replaces the old one. Clearing the old
        // list first would leave the player with nothing after a bad reply.
        EXPECT_EQ(Tracks(DatabaseManager::container().approvedGroups), std::vector<std::string>{"Alpha-One"});
    }

    // No server at all.
    testing_support::RawHttpServer closed({});
    std::string gone = closed.baseUrl();
    // The address is asked for through a function, so from here on requests go to the other
    // address without another Init. The string is captured by value, so the source does not depend
    // on the local variable.
    DatabaseManager::SetServerUrlSource([gone] { return gone; });
    std::optional<std::string> failure;
    done = false;
    DatabaseManager::LoadAllGroups([&](const std::optional<std::string>& f) {
        failure = f;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_TRUE(failure.has_value());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "maps", "OnLoadedAllMusic error "));
}

TEST_F(DatabaseManagerTest, NamesWithReservedCharactersReachTheServerIntact) {
    Publish(kAuthor, kName, kNick, true);
    // GetMapInfo blocks until the reply is there, so its result can be checked without pumping
    // frames.
    auto map = DatabaseManager::GetMapInfo(kTrack, kNick);
    EXPECT_EQ(map.Author, kAuthor);
    EXPECT_EQ(map.Name, kName);
    EXPECT_EQ(map.MapperNick, kNick);
    ASSERT_EQ(map.Difficulties.size(), 2u);
    EXPECT_EQ(map.Difficulties[1].name, "Hard");
    // The server reads & in two forms, depending on the route, so the exact text of the query is
    // checked and not just that the map was found. This route uses %26 for both names.
    EXPECT_EQ(TargetsOf("/Database/GetMap?").back(), "/Database/GetMap?trackname=" + kTrack26 + "&nick=" + kNick26);

    EXPECT_TRUE(DatabaseManager::DoesMapExist(kTrack, kNick));
    EXPECT_FALSE(DatabaseManager::DoesMapExist(kTrack, "someone else"));
    // The first of the two requests is the one for the existing mapper; the second asked for
    // someone else.
    EXPECT_EQ(TargetsOf("/Database/DoesMapExist").front(),
              "/Database/DoesMapExist?trackname=" + kTrack26 + "&nick=" + kNick26);

    std::vector<InGame::Models::FullMapData> maps;
    // Unlike the calls above this one returns at once, and one of the two callbacks runs later
    // while frames are pumped.
    DatabaseManager::GetMapsByTrackAsync(
        Group(kAuthor, kName), [&](auto list) { maps = std::move(list); }, [](std::string e) { FAIL() << e; });
    ASSERT_TRUE(Pump([&] { return !maps.empty(); }));
    EXPECT_EQ(maps[0].MapperNick, kNick);
    // This route takes the ampersand as %amp% where the two above take it as %26.
    EXPECT_EQ(TargetsOf("/Database/GetMapsWithResult").back(), "/Database/GetMapsWithResult?trackname=" + kTrackAmp);

    // The local copy is written after the server's update time (file times run on a coarse
    // clock, hence the pause): no update.
    std::this_thread::sleep_for(20ms);
    // The project file is maps/track/mapper/track.kru. Its content does not matter here: its last
    // write time is what the server compares with the map's own update time.
    fs::create_directories(dataPath() + "/maps/" + kTrack + "/" + kNick);
    std::ofstream(dataPath() + "/maps/" + kTrack + "/" + kNick + "/" + kTrack + ".kru") << "x";
    EXPECT_FALSE(DatabaseManager::HasUpdateForMap(kTrack, kNick));
    auto target = TargetsOf("/Database/HasUpdateForMap").back();
    // The ticks differ from run to run, so only the start of the target is compared: rfind with
    // position 0 yields 0 only when the text begins with the given prefix.
    EXPECT_EQ(target.rfind("/Database/HasUpdateForMap?trackname=" + kTrackAmp + "&nick=" + kNickAmp + "&utcTicks=", 0),
              0u)
        << target;
    // Republished later, the map has an update.
    std::this_thread::sleep_for(20ms);
    Publish(kAuthor, kName, kNick, true);
    // The file is unchanged, but the map's update time is now later than the file's, so the same
    // call gives the opposite answer.
    EXPECT_TRUE(DatabaseManager::HasUpdateForMap(kTrack, kNick));
}

TEST_F(DatabaseManagerTest, HasUpdateSendsTheProjectFilesUtcTicks) {
    Publish("Alpha", "One", "m1", true);
    std::string file = dataPath() + "/maps/Alpha-One/m1/Alpha-One.kru";
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "x";
    // 2024-03-01 12:00:00 UTC, counted independently: 2024-01-01 is 638396640000000000 ticks after
    // 0001-01-01 (738885 days of 864000000000 ticks); then 60 days and 12 hours.
    std::chrono::sys_seconds when = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours(12);
    // The write time is set by hand, so the expected ticks can be worked out in advance and do not
    // depend on the clock.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
    // The map was published just now, long after the file's date in 2024, so there is an update.
    EXPECT_TRUE(DatabaseManager::HasUpdateForMap("Alpha-One", "m1"));
    auto target = TargetsOf("/Database/HasUpdateForMap").back();
    // 60 days are 51840000000000 ticks and 12 hours are 432000000000. Added to 638396640000000000
    // they give 638448912000000000. A time taken from the local clock would be off by the zone's
    // offset.
    EXPECT_NE(target.find("&utcTicks=638448912000000000"), std::string::npos) << target;
}

TEST_F(DatabaseManagerTest, ErrRepliesAndOfflineGiveTheirMessagesAndLocalMaps) {
    MakeLocalMapper("Gone-Track", "a");
    MakeLocalMapper("Gone-Track", "b");
    // The list is optional so that a callback with no maps differs from no callback at all. Errors
    // are collected in a list, so a message given twice would show.
    struct Outcome {
        std::vector<std::string> errors;
        std::optional<std::vector<std::string>> nicks;
    };
    auto ask = [&](const MapsData& group) {
        Outcome o;
        DatabaseManager::GetMapsByTrackAsync(
            group,
            [&](auto maps) {
                std::vector<std::string> nicks;
                for (auto& m : maps) nicks.push_back(m.MapperNick);
                o.nicks = nicks;
            },
            [&](std::string e) { o.errors.push_back(e); });
        // The wait ends with the first of the two callbacks. One request may give both an error
        // and a list, so Settle leaves time for the second before the outcome is returned; the
        // callbacks write to a local of this lambda.
        Pump([&] { return o.nicks.has_value() || !o.errors.empty(); }, 5s);
        Settle(50ms);
        return o;
    };

    Outcome deleted = ask(Group("Gone", "Track"));  // the server has no such group
    EXPECT_EQ(deleted.errors, std::vector<std::string>{"Group has been deleted"});
    // A group that the server no longer has is still playable from disk, so the mappers found in
    // the local folders follow the error.
    EXPECT_EQ(deleted.nicks, (std::vector<std::string>{"a", "b"}));

    server->routes().Add("/Database/GetMapsWithResult", gameserver::HttpSyncHandler([](auto&) {
                             return gameserver::HttpResponse::Text("[ERR] Database is resting");
                         }));
    // Any other error passes on the text after the [ERR] mark and gives no list, not even the
    // local one: only a deleted group and being offline fall back to the folders.
    Outcome other = ask(Group("Gone", "Track"));
    EXPECT_EQ(other.errors, std::vector<std::string>{"Database is resting"});
    EXPECT_FALSE(other.nicks.has_value());

    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    // Counted before the offline calls, so the check at the end proves that neither of them
    // contacted the server.
    std::size_t before = server->requests().size();
    Outcome offline = ask(Group("Gone", "Track"));
    EXPECT_EQ(offline.errors, std::vector<std::string>{"No internet connection"});
    EXPECT_EQ(offline.nicks, (std::vector<std::string>{"a", "b"}));
    // Without a connection the question cannot be asked, and the answer is a plain false with no
    // exception.
    EXPECT_FALSE(DatabaseManager::HasUpdateForMap("Gone-Track", "a"));
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(DatabaseManagerTest, BlockingCallsRaiseTheirFailures) {
    EXPECT_THROW(DatabaseManager::GetMapInfo("No-Such", "x"), DatabaseError);
    // The log entry starts with GetMapStatistics although the call was GetMapInfo. Track and
    // mapper follow, three spaces apart, and then a line break, so a search of the log has to use
    // this form.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "maps", "GetMapStatistics for No-Such   x\n"));
    server->routes().Add("/Database/DoesMapExist",
                         gameserver::HttpSyncHandler([](auto&) { return gameserver::HttpResponse::Text("maybe"); }));
    // A reply that is neither true nor false is an error and is not taken as false, which would
    // claim that the map does not exist.
    EXPECT_THROW(DatabaseManager::DoesMapExist("A-B", "x"), DatabaseError);
    server->routes().Add("/Database/DoesMapExist",
                         gameserver::HttpSyncHandler([](auto&) { return gameserver::HttpResponse::Text("tRuE"); }));
    // The word is accepted in any mix of upper and lower case.
    EXPECT_TRUE(DatabaseManager::DoesMapExist("A-B", "x"));
}

TEST_F(DatabaseManagerTest, StatisticsAreSentWithTheKeysLowerCaseNameAndCounted) {
    Publish(kAuthor, kName, kNick, true);
    struct Case {
        StatisticsKeyType key;
        int difficulty;
        const char* name;
    };
    // Likes, dislikes and plays are counted on the difficulty with the given index. A download
    // goes with -1 because it is counted on the map as a whole.
    for (const Case& c : {Case{StatisticsKeyType::Like, 1, "like"}, Case{StatisticsKeyType::Play, 1, "play"},
                          Case{StatisticsKeyType::Download, -1, "download"},
                          Case{StatisticsKeyType::Dislike, 0, "dislike"}, Case{StatisticsKeyType::Launch, 0, "launch"}})
        DatabaseManager::SendStatistics(kTrack, kNick, c.difficulty, c.key);
    // SendStatistics does not wait for its reply, so all five requests must have reached the
    // server before the counts are read.
    ASSERT_TRUE(WaitForTarget("/Database/SetDifficultyStatistics", 5));
    // The two names are encoded differently within one query: the track with %amp% and the mapper
    // with %26.
    EXPECT_EQ(
        TargetsOf("/Database/SetDifficultyStatistics").front(),
        "/Database/SetDifficultyStatistics?trackname=" + kTrackAmp + "&nick=" + kNick26 + "&difficultyId=1&key=like");
    auto map = DatabaseManager::GetMapInfo(kTrack, kNick);
    EXPECT_EQ(map.Downloads(), 1);
    EXPECT_EQ(map.Difficulties[1].likes, 1);
    EXPECT_EQ(map.Difficulties[1].playCount, 1);
    EXPECT_EQ(map.Difficulties[0].dislikes, 1);
    auto groups = catalogue->Groups(false);
    // A launch is counted on the group, even though it was sent with difficulty 0, so it has to be
    // read from the catalogue's group list and not from the map.
    EXPECT_EQ(groups[0]["Launches"], 1);
}

TEST_F(DatabaseManagerTest, DownloadedGroupsAreTheMapsFolderCutIntoAuthorAndName) {
    MakeLocalMapper("Author-Song", "zed");
    MakeLocalMapper("Author-Song", "amy");
    MakeLocalMapper("One-Two-Three", "x");
    MakeLocalMapper("NoDash", "x");
    int calls = 0;
    // The callback has run by the time the call returns, since this list comes from the disk and
    // no request is made. That is why the count is checked without pumping frames.
    DatabaseManager::LoadDownloadedGroups([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    const auto& groups = DatabaseManager::container().DownloadedGroups;
    // Three track folders exist, but NoDash cannot be split into author and name and is left out
    // of the list.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->Author, "Author");
    EXPECT_EQ(groups[0]->Name, "Song");
    // The mappers come back in alphabetical order, though zed's folder was made first. The order
    // in which a folder lists its entries is not fixed, so it must not show through.
    EXPECT_EQ(groups[0]->MappersNicks, (std::vector<std::string>{"amy", "zed"}));
    // Names past the first "-" stay in the name, so the group still names its folder.
    EXPECT_EQ(groups[1]->Trackname(), "One-Two-Three");
    // The folder left out is named in a warning, so a track missing from the list can be traced to
    // its name.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "maps", "NoDash"));
}

}  // namespace
