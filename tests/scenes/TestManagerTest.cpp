// The hand-over with the map editor: the request file in "/data/moderation", the editor test, the
// moderation map on the map page, and the launch of the editor app.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "maps/LoadingData.h"
#include "platform/device/AppLauncher.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"
#include "scenes/TestManager.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::LogLevel;
using engine::SceneManager;
using InGame::SceneManagement::SceneController;
using LoadType = SceneloadParameters::LoadType;
using platform::device::AppLauncher;
using Testing::TestManager;
using Testing::TestRequest;
using Testing::TestType;

// The menu's side of the moderation poll: its map page, open or closed.
class FakeMenu : public engine::Component, public Testing::ModerationMenu {
public:
    // Tests flip this between polls: a waiting moderation request may be opened only while it is
    // false.
    bool pageOpen = false;
    // One entry per call, so its size also shows whether a request was opened twice.
    std::vector<std::pair<TestRequest, Project>> opened;
    bool IsMapPageOpen() const override { return pageOpen; }
    // Keeps copies, so a test can still check the request and the project after the request file
    // has been deleted.
    void OpenModeration(const TestRequest& request, const Project& project) override {
        opened.emplace_back(request, project);
    }
};

// The tests stand in for the editor by writing files into the shared folder, then drive the polls
// by hand and look at the files, the log, the fake menu and LoadingData::loadparams.
class TestManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A phone's layout: the game's files folder and its sibling apps' ones side by side.
        data = dataPath() + "/Android/data/com.korvane.game/files";
        // The data path is set before the first scene loads and before TestManager::Setup, so the
        // game sees the phone layout from the start.
        engine::Application::SetPersistentDataPath(data);
        editorMaps = dataPath() + "/Android/data/com.OSTELIN.KorvaneEditor/files/Maps";
        // The name is a copy taken by value into the lambda, because the scene builder runs long
        // after this loop has ended.
        for (std::string name : {"Menu", "Game"})
            SceneManager::RegisterScene(name, [name](const engine::Scene&) {
                // Both scenes get a controller with a loading screen, so that a load started by a
                // request can run, and fail, as it does in the game.
                GameObject* o = GameObject::Create(name + " controller");
                auto* controller = o->AddComponent<SceneController>();
                controller->Init(InGame::SceneManagement::AddLoadingScreen(o, nullptr));
            });
        SceneManager::LoadScene("Menu");
        Step();
        menu = GameObject::Create("MenuScript")->AddComponent<FakeMenu>();
        // TestManager keeps the menu in a static pointer; one test sets it to null to play a game
        // without a menu.
        TestManager::Setup(menu);
    }

    std::string Moderation() const { return data + "/data/moderation"; }
    std::string Request() const { return Moderation() + "/request.json"; }
    // Also creates the map folder, because the moderation poll waits while that folder is missing.
    // The temporary stream closes at the end of the statement, so a poll that follows reads a
    // complete file, and binary mode keeps the text byte for byte for ReadRequest.
    void WriteRequest(const std::string& text) {
        fs::create_directories(Moderation() + "/map");
        std::ofstream(Request(), std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file, so tests
    // that care about the difference check fs::exists.
    std::string ReadRequest() const {
        std::ifstream in(Request(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One round is a frame of the menu: the editor-test poll, the moderation poll, then the
    // engine's step. Both polls see the same request file, so each has to leave the other's type
    // alone.
    void Poll(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            TestManager::CheckUpdates();
            TestManager::CheckModerationUpdates();
            Step();
        }
    }
    // The fixture takes the name of the track, since the map is looked up as trackname plus
    // ".kru". Overwriting lets a test replace a broken map with a good one under the same name.
    void PlaceModerationMap(const std::string& fixture, const std::string& trackname) {
        fs::create_directories(Moderation() + "/map");
        fs::copy_file(testing_support::FixturePath(fixture), Moderation() + "/map/" + trackname + ".kru",
                      fs::copy_options::overwrite_existing);
    }
    // Counts only the refusals of a request or its map, told by the tag and the words "is
    // ignored"; other errors do not count. The const_cast is needed because this method is const
    // and log() is called on a non-const fixture.
    std::size_t ErrorsOfTheHandOver() const {
        std::size_t n = 0;
        for (const auto& line : const_cast<TestManagerTest*>(this)->log().lines())
            if (line.level == LogLevel::Error && line.tag == "maps" &&
                line.text.find("is ignored") != std::string::npos)
                ++n;
        return n;
    }

    std::string data, editorMaps;
    FakeMenu* menu = nullptr;
};

TEST_F(TestManagerTest, TheEditorsFolderIsTwoLevelsAboveTheDataFolder) {
    // From ".../Android/data/com.korvane.game/files" two steps up lead to ".../Android/data", and
    // the editor's own folder is added to that.
    EXPECT_EQ(TestManager::EditorFolderPath(), dataPath() + "/Android/data/com.OSTELIN.KorvaneEditor/files");
    EXPECT_EQ(TestManager::RequestPath(), data + "/data/moderation/request.json");
}

// Calls CheckUpdates alone, so whatever happens to the request is the work of the editor-test
// poll.
TEST_F(TestManagerTest, AnEditorTestPlaysTheProjectFromTheEditorsMapsFolder) {
    struct Case {
        const char* what;
        const char* request;
    };
    // Member names in any case; the type as a number or by its name.
    const Case cases[] = {
        {"as the editor writes it", R"({"type":0,"trackname":"Artist-Song","filepath":"","difficultyId":2})"},
        {"other letter case, type by name", R"({"Type":"OwnMap","TrackName":"Artist-Song","DIFFICULTYID":2})"},
        {"a filepath of its own is replaced",
         R"({"type":0,"trackname":"Artist-Song","filepath":"/etc/x.kru","difficultyId":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a non-null value below can only come from this request.
        LoadingData::loadparams.reset();
        WriteRequest(c.request);
        TestManager::CheckUpdates();
        EXPECT_FALSE(fs::exists(Request())) << "acted on once: the request is gone before the scene changes";
        ASSERT_NE(LoadingData::loadparams, nullptr);
        const SceneloadParameters& p = *LoadingData::loadparams;
        EXPECT_EQ(p.Type, LoadType::ProjectFolder);
        // The path is built from the editor's maps folder and the trackname; the "/etc/x.kru" of
        // the third case must not show up here.
        EXPECT_EQ(p.ProjectFolderPath, editorMaps + "/Artist-Song");
        // The trackname is split at the dash: "Artist-Song" gives the author "Artist" and the name
        // "Song".
        EXPECT_EQ(p.Map->Author, "Artist");
        EXPECT_EQ(p.Map->Name, "Song");
        EXPECT_EQ(p.Map->MapperNick, "[EDITOR TEST *]");
        ASSERT_TRUE(p.difficultyInfo);
        EXPECT_EQ(p.difficultyInfo->id, 2);
        // The project is not in the editor's folder here: the loader fails and the game stays in
        // the menu.
        for (int i = 0; i < 300 && !log().Contains(LogLevel::Error, "scenes", "could not be loaded"); ++i) Step();
        // The wait above also ends after 300 steps without the message, so the message is checked
        // once more.
        EXPECT_TRUE(log().Contains(LogLevel::Error, "scenes", "\"Artist-Song\" could not be loaded"));
        // A few more frames give a wrongly started scene change time to show before the active
        // scene is checked.
        Step(3);
        EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
        // Otherwise the next case would find this case's message and stop waiting at once.
        log().Clear();
    }
}

TEST_F(TestManagerTest, AModerationRequestOpensTheMapPageWithItsProject) {
    PlaceModerationMap("maps/dotnet/full.kru", "Artist-Song");
    WriteRequest(R"({"type":1,"trackname":"Artist-Song","difficultyId":0})");
    // The editor-test poll reads it and leaves it alone.
    TestManager::CheckUpdates();
    EXPECT_TRUE(fs::exists(Request()));
    EXPECT_EQ(LoadingData::loadparams, nullptr);

    // While the map page is open the request waits.
    menu->pageOpen = true;
    // Several frames with the page open: waiting must neither use up the request nor open it
    // behind the page.
    Poll(3);
    EXPECT_TRUE(menu->opened.empty());
    EXPECT_TRUE(fs::exists(Request()));

    menu->pageOpen = false;
    // The first of these polls opens the map and deletes the request, so the other two find
    // nothing and the count stays at one.
    Poll(3);
    ASSERT_EQ(menu->opened.size(), 1u);
    std::string kru = data + "/data/moderation/map/Artist-Song.kru";
    EXPECT_EQ(menu->opened[0].first.trackname, "Artist-Song");
    // The request had no filepath; it is filled in from the moderation folder and the trackname.
    EXPECT_EQ(menu->opened[0].first.filepath, kru);
    EXPECT_EQ(menu->opened[0].first.type, TestType::ModerationMap);
    EXPECT_EQ(menu->opened[0].second.author, "Artist");
    EXPECT_EQ(menu->opened[0].second.difficulties.size(), 2u);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "maps", "Moderation Map trackname is " + kru));
    // Only the request goes; the map stays for the play.
    EXPECT_FALSE(fs::exists(Request()));
    EXPECT_TRUE(fs::exists(kru));
    // Moderation only hands the project to the menu. Unlike an editor test, it prepares no scene
    // load itself.
    EXPECT_EQ(LoadingData::loadparams, nullptr);
}

TEST_F(TestManagerTest, AnOldSingleDifficultyModerationMapIsUpgraded) {
    PlaceModerationMap("maps/dotnet/legacy.kru", "Old-Map");
    // The difficultyId may be left out. A value of the wrong type is another matter and is
    // refused, as the test of broken requests shows.
    WriteRequest(R"({"type":1,"trackname":"Old-Map"})");
    Poll();
    ASSERT_EQ(menu->opened.size(), 1u);
    const Project& project = menu->opened[0].second;
    // Stops the test here if the list is not filled, because the lines below index into it.
    ASSERT_EQ(project.difficulties.size(), 1u);
    EXPECT_EQ(project.difficulties[0].name, "Normal");
    EXPECT_EQ(project.difficulties[0].stars, 5);
    EXPECT_EQ(project.difficulties[0].id, 0);
}

TEST_F(TestManagerTest, WithoutItsFoldersOrFileThePollsDoNothing) {
    Poll(2);  // nothing at all
    fs::create_directories(Moderation());
    Poll(2);  // a folder, no request
    // A moderation request without the map folder: the moderation poll waits for the folder.
    std::ofstream(Request()) << R"({"type":1,"trackname":"Artist-Song"})";
    // The request was written directly, since WriteRequest would have created the very folder that
    // has to be missing.
    Poll(2);
    EXPECT_TRUE(menu->opened.empty());
    EXPECT_TRUE(fs::exists(Request()));
    // Without a menu there is no map page to open.
    TestManager::menu = nullptr;
    // This creates the map folder and a good map, so the missing menu is the one thing left that
    // holds the request back.
    PlaceModerationMap("maps/dotnet/full.kru", "Artist-Song");
    Poll(2);
    EXPECT_TRUE(fs::exists(Request()));
    // Waiting is silent: none of the states above may log an error, as they would repeat it every
    // frame.
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(TestManagerTest, ABrokenOrHostileRequestIsLoggedOnceAndChangesNothing) {
    // Texts that are not a JSON object, tracknames that leave the folder or hold separators or
    // control characters, empty or missing names, unknown types, and members of the wrong type.
    // Both request types occur, so both polls are covered.
    const char* cases[] = {
        "not json at all",
        "",
        "[1, 2]",
        R"({"type":0,"trackname":"../../../../etc"})",
        R"({"type":1,"trackname":"../request"})",
        R"({"type":0,"trackname":"Author/Name"})",
        R"({"type":0,"trackname":"Author\\Name"})",
        R"({"type":0,"trackname":".."})",
        R"({"type":1,"trackname":""})",
        R"({"type":0})",
        R"({"type":0,"trackname":"A\u0000B"})",
        R"({"type":0,"trackname":"A\nB"})",
        R"({"type":7,"trackname":"Artist-Song"})",
        R"({"type":"Upload","trackname":"Artist-Song"})",
        R"({"type":0,"trackname":42})",
        R"({"type":0,"trackname":"Artist-Song","difficultyId":"two"})",
    };
    // A good map and an existing maps folder are in place, so a refusal comes from the request
    // itself. fs::is_empty below would also throw on a folder that does not exist.
    PlaceModerationMap("maps/dotnet/full.kru", "Artist-Song");
    fs::create_directories(editorMaps);
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        log().Clear();
        WriteRequest(text);
        // Both polls run in each of the five frames, yet together they may log one line for the
        // same text.
        Poll(5);
        EXPECT_EQ(ErrorsOfTheHandOver(), 1u) << "one line, not one per frame";
        EXPECT_EQ(ReadRequest(), text) << "the editor's file is left as it is";
        EXPECT_EQ(LoadingData::loadparams, nullptr);
        EXPECT_TRUE(menu->opened.empty());
        EXPECT_TRUE(fs::is_empty(editorMaps));
        EXPECT_TRUE(fs::exists(Moderation() + "/map/Artist-Song.kru"));
    }
    // The same bad request written anew after the editor took it away is logged again.
    fs::remove(Request());
    // This poll runs while the file is missing, which lets TestManager see that the request went
    // away.
    Poll();
    log().Clear();
    WriteRequest(cases[0]);
    Poll(2);
    EXPECT_EQ(ErrorsOfTheHandOver(), 1u);
}

TEST_F(TestManagerTest, AModerationMapThatCannotBeReadWaitsForTheEditor) {
    WriteRequest(R"({"type":1,"trackname":"Artist-Song"})");
    // WriteRequest made the map folder, so the poll gets past the folder check and fails on the
    // missing map file.
    Poll(4);
    EXPECT_EQ(ErrorsOfTheHandOver(), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "maps", "cannot be read"));
    EXPECT_TRUE(fs::exists(Request()));
    EXPECT_TRUE(menu->opened.empty());

    // A broken map is refused as well, once; the fixed one opens.
    PlaceModerationMap("maps/truncated.kru", "Artist-Song");
    Poll(4);
    // The log was not cleared: one line for the missing map and one for the truncated map. The
    // request text is unchanged, so the new map file alone brought the second line.
    EXPECT_EQ(ErrorsOfTheHandOver(), 2u);
    EXPECT_TRUE(menu->opened.empty());
    PlaceModerationMap("maps/dotnet/full.kru", "Artist-Song");
    // The request stayed in place through both failures, so one poll is enough once the map is
    // good.
    Poll();
    ASSERT_EQ(menu->opened.size(), 1u);
    EXPECT_FALSE(fs::exists(Request()));
}

TEST_F(TestManagerTest, DeletingWithTheMapEmptiesTheMapFolderButKeepsIt) {
    // The map folder gets two files and a subfolder, and the archive lies beside it, so each kind
    // of entry has its own check below.
    PlaceModerationMap("maps/dotnet/full.kru", "Artist-Song");
    std::ofstream(Moderation() + "/map/Artist-Song.ogg") << "audio";
    fs::create_directories(Moderation() + "/map/keep");
    std::ofstream(Moderation() + "/map/keep/inside.txt") << "x";
    std::ofstream(Moderation() + "/Artist-Song.krz") << "archive";
    WriteRequest(R"({"type":1,"trackname":"Artist-Song"})");

    TestManager::DeleteRequest(false);
    EXPECT_FALSE(fs::exists(Request()));
    EXPECT_TRUE(fs::exists(Moderation() + "/map/Artist-Song.kru"));

    // Written again because the first call removed it; the second call has to delete both the
    // request and the map files.
    WriteRequest(R"({"type":1,"trackname":"Artist-Song"})");
    TestManager::DeleteRequest(true);
    EXPECT_FALSE(fs::exists(Request()));
    // The folder has to stay, since the moderation poll does nothing without it.
    EXPECT_TRUE(fs::is_directory(Moderation() + "/map"));
    EXPECT_FALSE(fs::exists(Moderation() + "/map/Artist-Song.kru"));
    EXPECT_FALSE(fs::exists(Moderation() + "/map/Artist-Song.ogg"));
    EXPECT_TRUE(fs::exists(Moderation() + "/map/keep/inside.txt")) << "files, not folders";
    EXPECT_TRUE(fs::exists(Moderation() + "/Artist-Song.krz")) << "the archive is the finish screen's";
    // Nothing there to delete is no error.
    TestManager::DeleteRequest(true);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(TestManagerTest, OpeningTheEditorGoesThroughTheAppLauncher) {
    // The editor app is not on this device.
    TestManager::OpenEditor();
    // With no app installed under the editor's name, the failure is logged and no launch is
    // recorded.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "maps", "OpenEditor() failed"));
    EXPECT_TRUE(AppLauncher::launches().empty());

    int started = 0;
    // The callback stands for the app starting; it is captured by reference so the test can count
    // the starts.
    AppLauncher::Install("com.OSTELIN.KorvaneEditor", [&started] { ++started; });
    TestManager::OpenEditor();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(AppLauncher::launches(), std::vector<std::string>{"com.OSTELIN.KorvaneEditor"});

    // In the developers' editor build it only says so.
    engine::Application::SetEditor(true);
    TestManager::OpenEditor();
    // The count stays at one, so this branch never reaches the launcher even though the app is now
    // installed.
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "maps", "Open KR"));
}

}  // namespace
