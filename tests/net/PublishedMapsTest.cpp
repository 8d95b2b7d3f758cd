// Maps that reach a player's maps folder the way a fresh machine gets them: published with the
// server's command line, and the demo maps made from the free game music at first start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "MapArchives.h"
#include "ServedTest.h"
#include "maps/DatabaseManager.h"
#include "maps/ProjectManager.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/WebAPI.h"
#include "platform/http/Http.h"
#include "server/maps/DemoContent.h"

using namespace std::chrono_literals;
using DatabaseManagement::DatabaseManager;
using ProjectManagement::ProjectManager;
using Web::WebAPI;
namespace fs = std::filesystem;

namespace {

// Follows maps from publishing to the player's folder: they are published into a server's data,
// listed and downloaded through the client's own classes, then loaded as projects with audio and
// cover. Serve has to come before Approved and DownloadAndLoad, because it starts the server and
// gives the client its address. Those two turn calls that answer by callback into plain ones by
// draining the dispatcher in Pump. The programs that make or publish maps are looked up in the
// build folder, and a test skips itself when its program is not there.
std::string BuildDir() {
    if (const char* build = std::getenv("KORVANE_BUILD_DIR")) return build;
    std::error_code ec;
    // The running test lies two levels below the build folder: /b/tests/run gives /b. If the link
    // cannot be read, the error goes into ec and the result is an empty string.
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
}

// Runs a command and returns its exit code and output.
std::pair<int, std::string> Shell(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[1024];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Waits for the command to end; the loop above has read its output to the end by then, so the
    // command cannot hang on a full pipe.
    int status = pclose(pipe);
    // A command ended by a signal has no exit code. It gives -1, which no real exit code can be.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Unlike a fixture with a server from the start, this one leaves it to the test, which may first
// have to fill the data folder.
class PublishedMapsTest : public testing_support::EngineTest {
protected:
    // The HTTP side is reset while the server still exists, then the server goes, and the engine
    // last.
    void TearDown() override {
        platform::http::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    void Serve(const std::string& dataFolder) {
        gameserver::ServerOptions options;
        options.dataPath = dataFolder;
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
        // Hands over the function and not its present value, so the map database and NetCore take
        // the server's address from the same place.
        DatabaseManager::SetServerUrlSource(&GameNet::NetCore::Url_Server);
    }

    // Checks before it drains: a condition that already holds returns at once and leaves the queue
    // untouched.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Dispatcher::Drain();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    DatabaseManagement::DatabaseContainer::Groups Approved() {
        DatabaseManager::Init(nullptr);
        bool done = false;
        // The callback's error is not looked at; it only ends the wait. A failed load shows in the
        // callers' checks of the group count.
        DatabaseManager::LoadApproved([&](const std::optional<std::string>&) { done = true; });
        EXPECT_TRUE(Pump([&] { return done; }));
        return DatabaseManager::container().approvedGroups;
    }

    // Downloads the map and loads it as the playing scene would: project, audio, cover.
    Project DownloadAndLoad(const InGame::Models::MapsData& group, const std::string& nick,
                            engine::AudioClipPtr* clip = nullptr) {
        std::optional<Web::DownloadCompleted> completed;
        // The result is copied out of the callback, because the test reads it after the callback
        // has returned.
        WebAPI::DownloadMap(group.Trackname(), nick, nullptr, [&](const Web::DownloadCompleted& c) { completed = c; });
        EXPECT_TRUE(Pump([&] { return completed.has_value(); }));
        EXPECT_TRUE(completed && completed->succeeded()) << (completed ? completed->error.value_or("") : "");
        auto location = ProjectManagement::MapLocation::Of(group.Trackname(), nick);
        Project project = ProjectManager::LoadProject(location.basePath + ".kru");
        auto audio =
            ProjectManager::LoadAudio(location.basePath + std::string(Project::ToString(project.audioExtension)));
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
        // void. The lines after it therefore have to cope with a null clip: its length counts as 0
        // and fails the next check.
        EXPECT_TRUE(audio);
        EXPECT_GT(audio ? audio->length() : 0.0f, 0.5f);
        if (clip) *clip = audio;
        return project;
    }

    // Null until the test calls Serve.
    std::unique_ptr<gameserver::GameServer> server;
};

TEST_F(PublishedMapsTest, AMapPublishedWithTheCommandLineIsListedAndDownloadsIntoAPlayableFolder) {
    std::string exe = BuildDir() + "/server/korvane-server";
    if (!fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    testing_support::TempDir serverData;
    std::string archive = serverData.path() + "/map.krz";
    // The temporary stream closes with the statement, so the archive is complete before the
    // command reads it.
    std::ofstream(archive, std::ios::binary) << testing_support::MakeArchive("Cli", "Song", "Publisher");

    // The command writes straight into the data folder and no server is running yet; Serve opens
    // the same folder afterwards. The single quotes keep a path with spaces in one piece.
    auto [code, out] = Shell("'" + exe + "' --data '" + serverData.path() + "' --publish '" + archive + "' --approved");
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("published Cli-Song by Publisher"), std::string::npos) << out;
    // A file that does not exist has to show in the exit code, so that a script can notice it.
    auto [badCode, badOut] = Shell("'" + exe + "' --data '" + serverData.path() + "' --publish /no/such.krz");
    EXPECT_EQ(badCode, 1) << badOut;

    Serve(serverData.path());
    auto groups = Approved();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->Trackname(), "Cli-Song");
    EXPECT_EQ(groups[0]->MappersNicks, std::vector<std::string>{"Publisher"});
    Project project = DownloadAndLoad(*groups[0], "Publisher");
    EXPECT_EQ(project.difficulties.size(), 2u);
    EXPECT_TRUE(ProjectManager::IsMapDownloaded("Cli", "Song", "Publisher"));
}

// Every beat of a demo difficulty must be one the playing scene can place and the player can cut.
void CheckPlayable(const Difficulty& d, float length) {
    SCOPED_TRACE(d.name.value_or("?"));
    // In this void function a fatal failure leaves only this check; the caller goes on with the
    // next difficulty.
    ASSERT_GT(d.beatCubeList.size(), 20u);
    std::set<BeatCubeClass::Type> kinds;
    // Below every permitted time, so the first beat passes the order check.
    float previous = -1;
    for (const auto& b : d.beatCubeList) {
        kinds.insert(b.type);
        EXPECT_GE(b.time, 1.0f);
        // The end of a line counts too: one that starts at 58 and lasts 3 needs a track of at
        // least 61 seconds.
        EXPECT_LE(b.time + b.lineLenght, length);
        // Equal times are allowed, so two beats can fall together.
        EXPECT_GE(b.time, previous);  // written in time order
        previous = b.time;
        EXPECT_GE(b.road, 0);
        EXPECT_LE(b.road, 3);
        EXPECT_TRUE(b.level == 0 || b.level == 1);
        EXPECT_TRUE(b.saberType >= -1 && b.saberType <= 1);
        EXPECT_TRUE(b.linePoints.empty());
        if (b.type == BeatCubeClass::Type::Dir) EXPECT_NE(b.subType, BeatCubeClass::SubType::Random);
        if (b.type == BeatCubeClass::Type::Line) {
            EXPECT_GT(b.lineLenght, 0.0f);
            EXPECT_GE(b.lineEndRoad, 0);
            EXPECT_LE(b.lineEndRoad, 3);
        }
        // A saber's lanes are its half of the screen.
        if (b.saberType == -1) EXPECT_LE(b.road, 1);
        // With four roads, saber -1 keeps to 0 and 1 and saber 1 to 2 and 3. Beats with saberType
        // 0 may lie on any of them.
        if (b.saberType == 1) EXPECT_GE(b.road, 2);
    }
    EXPECT_TRUE(kinds.count(BeatCubeClass::Type::Point));
    EXPECT_TRUE(kinds.count(BeatCubeClass::Type::Dir));
    // The difficulty with id 0 may do without lines and bombs; the others must have both.
    if (d.id > 0) {
        EXPECT_TRUE(kinds.count(BeatCubeClass::Type::Line));
        EXPECT_TRUE(kinds.count(BeatCubeClass::Type::Bomb));
    }
}

TEST_F(PublishedMapsTest, TheDemoContentGivesFourPlayableMapsTheTutorialMapAndTheStarterLists) {
    std::string maker = BuildDir() + "/tools/democontent/korvane-democontent";
    if (!fs::exists(maker)) GTEST_SKIP() << "korvane-democontent is not built";
    if (!fs::exists("/usr/share/games/frozen-bubble/snd/introzik.ogg"))
        GTEST_SKIP() << "frozen-bubble-data is missing: run scripts/setup";
    Serve("");
    // Works on the store of the running server, so what is published here can be listed without a
    // restart.
    gameserver::maps::MapsCatalogue catalogue(server->store());
    using Maps = std::vector<std::pair<std::string, std::string>>;
    std::map<std::string, Maps> starters;
    // One tutorial map, two easy and two hard ones make the 5. The callback files each list under
    // its kind for the checks below.
    EXPECT_EQ(gameserver::maps::PublishDemoContent(
                  catalogue, maker, [&](const std::string& kind, const Maps& maps) { starters[kind] = maps; }),
              5);
    EXPECT_EQ(starters["tutorial"], (Maps{{"Korvane-Tutorial", "KorvaneDemo"}}));
    EXPECT_EQ(starters["easy"],
              (Maps{{"Frozen Bubble Team-Intro", "KorvaneDemo"}, {"Korvane-Calibration 120 BPM", "KorvaneDemo"}}));
    EXPECT_EQ(starters["hard"], (Maps{{"Frozen Bubble Team-Main Theme", "KorvaneDemo"},
                                      {"Frozen Bubble Team-Duel Theme", "KorvaneDemo"}}));

    auto groups = Approved();
    ASSERT_EQ(groups.size(), 5u);
    std::set<std::string> names;
    for (const auto& group : groups) {
        SCOPED_TRACE(group->Trackname());
        names.insert(group->Trackname());
        ASSERT_EQ(group->MappersNicks.size(), 1u);
        engine::AudioClipPtr clip;
        Project project = DownloadAndLoad(*group, group->MappersNicks[0], &clip);
        if (group->Trackname() == "Korvane-Tutorial") {
            // Its director spawns the beats; the music plays under the steps for well over a minute.
            ASSERT_EQ(project.difficulties.size(), 1u);
            // An empty beat list is right for this map alone, so it leaves the loop before the
            // checks on difficulties and cover.
            EXPECT_TRUE(project.difficulties[0].beatCubeList.empty());
            EXPECT_GT(clip->length(), 90.0f);
            continue;
        }
        ASSERT_EQ(project.difficulties.size(), 3u);
        EXPECT_EQ(project.difficulties[0].name, "Easy");
        EXPECT_EQ(project.difficulties[1].name, "Normal");
        EXPECT_EQ(project.difficulties[2].name, "Hard");
        // Compares only the two ends; how many beats Normal has in relation to them is left open.
        EXPECT_LT(project.difficulties[0].beatCubeList.size(), project.difficulties[2].beatCubeList.size());
        for (const auto& d : project.difficulties) CheckPlayable(d, clip->length());
        std::string cover = ProjectManager::GetCoverPath(group->Trackname(), group->MappersNicks[0]);
        ASSERT_FALSE(cover.empty());
        auto picture = ProjectManager::LoadTexture(cover);
        // Fatal, because the next line uses the picture.
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 256);
    }
    EXPECT_TRUE(names.count("Korvane-Calibration 120 BPM"));
    // The calibration clicks fall every half second, and so do its Normal beats.
    auto location = ProjectManagement::MapLocation::Of("Korvane-Calibration 120 BPM", "KorvaneDemo");
    Project calibration = ProjectManager::LoadProject(location.basePath + ".kru");
    // Index 1 is Normal. At 120 beats a minute a beat lasts 60 / 120 = 0.5 seconds, so 2.5 leaves
    // a remainder of 0. A time just short of a multiple, such as 1.499, leaves 0.499 and fails.
    for (const auto& b : calibration.difficulties[1].beatCubeList)
        EXPECT_NEAR(std::fmod(b.time, 0.5f), 0.0f, 1e-4f) << b.time;
}

}  // namespace
