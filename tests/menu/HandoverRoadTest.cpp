// The road from a chosen map to the playing scene, end to end through the real "Menu" and "Game"
// scenes, the loading screen and the project loaders, with real map, audio and picture files.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "HandoverFixture.h"
#include "scenes/SceneControllerUI.h"

namespace {

namespace fs = std::filesystem;
using namespace handover_test;
using InGame::Models::OwnMapData;
using InGame::SceneManagement::SceneController;
using testing_support::FixturePath;

// Each test starts in the running menu scene with leftovers of an earlier play in the static
// LoadingData, so that it can tell freshly loaded data from stale data. A test then prepares
// files, builds a SceneloadParameters record and gives it to LoadThroughTheLoadingScreen, which
// steps frames until the scene has changed. What the loaders left in LoadingData and the log is
// checked afterwards.
class HandoverRoadTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The scenes are loaded by name, so both builders have to be registered before the first
        // LoadScene.
        RegisterGameScenes();
        engine::SceneManager::LoadScene("Menu");
        Step();
        // What the previous play left behind.
        previousProject = std::make_shared<Project>();
        // No case expects this author, and the pointer is kept so that a test can check by
        // identity whether the old project was replaced.
        previousProject->author = "Previous";
        LoadingData::project = previousProject;
        // 100 samples at 44100 Hz last about 2 ms, so this clip cannot pass for the 3 second
        // fixture audio.
        LoadingData::aclip = engine::AudioClip::Create("previous", 100, 1, 44100);
        // 2 x 2 pixels, against the 8 x 4 cover of the published map.
        LoadingData::cover = engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2));
    }
    void TearDown() override { EngineTest::TearDown(); }

    // Inside the class this method hides the free function of the same name, so the call below
    // needs its namespace.
    void PublishMap(const std::string& audioFixture = "audio/tone440.ogg") {
        handover_test::PublishMap(dataPath(), audioFixture);
    }
    // The published map's project and audio copied into `folder`, named after the track.
    void CopyMapInto(const std::string& folder) {
        // Publishing comes first because it creates the files copied below. The cover is not
        // copied, which is why the cases that load from such a folder expect none.
        PublishMap();
        fs::create_directories(folder);
        std::string from = dataPath() + "/maps/Artist-Song/mapper/Artist-Song";
        fs::copy_file(from + ".kru", folder + "/Artist-Song.kru", fs::copy_options::overwrite_existing);
        fs::copy_file(from + ".ogg", folder + "/Artist-Song.ogg", fs::copy_options::overwrite_existing);
    }

    // Hands the record to the current scene's controller and runs frames until another scene is
    // active. The audio decodes on a worker thread, so frames slow down to wait for it.
    std::string LoadThroughTheLoadingScreen(SceneloadParameters record) {
        EXPECT_TRUE(SceneController::instance);
        // Taken before the load starts. The handle is compared and not the name, because a failed
        // load goes from "Menu" to a new "Menu", and the name alone would show no change.
        int handle = engine::SceneManager::GetActiveScene().handle;
        SceneController::instance->LoadScene(std::move(record));
        // The loading window has to be up as soon as LoadScene returns, before another frame runs.
        EXPECT_TRUE(SceneController::ui->window->gameObject()->activeInHierarchy());
        // The limit is wall-clock time, since the number of frames a load takes depends on the
        // decoding thread.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; engine::SceneManager::GetActiveScene().handle == handle; ++frame) {
            if (std::chrono::steady_clock::now() > giveUp) {
                // Needed as a failure of its own: after the break the old scene's name is
                // returned, and a caller that expects "Menu" from the menu would otherwise pass.
                ADD_FAILURE() << "no scene switch after " << frame << " frames";
                break;
            }
            Step();
            // Frames 0 to 200 run at full speed; from 201 on each one gives the worker thread a
            // millisecond.
            if (frame > 200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return engine::SceneManager::GetActiveScene().name;
    }

    std::shared_ptr<Project> previousProject;
};

TEST_F(HandoverRoadTest, APublishedMapLoadsIntoTheGameWithProjectClipAndCover) {
    PublishMap();
    auto map = Map("Artist", "Song", "mapper");
    EXPECT_EQ(LoadThroughTheLoadingScreen(SceneloadParameters::AuthorMusicPreset(map, Easy(), {})), "Game");

    ASSERT_NE(LoadingData::loadparams, nullptr);
    // Compares pointers: the record must carry the very map object it was built from, not a copy
    // with equal text.
    EXPECT_EQ(LoadingData::loadparams->Map, map);
    ASSERT_NE(LoadingData::project, nullptr);
    EXPECT_EQ(LoadingData::project->author, "Artist");
    EXPECT_EQ(LoadingData::project->name, "Song");
    EXPECT_EQ(LoadingData::project->difficulties.size(), 2u);
    ASSERT_NE(LoadingData::aclip, nullptr);
    EXPECT_NEAR(LoadingData::aclip->length(), 3.0f, 0.01f);
    ASSERT_NE(LoadingData::cover, nullptr);
    // The sizes prove that the cover came out of the map's archive and is not the 2 x 2 leftover.
    EXPECT_EQ(LoadingData::cover->texture->width(), 8);
    EXPECT_EQ(LoadingData::cover->texture->height(), 4);
    EXPECT_FLOAT_EQ(LoadingData::cover->pivotX, 0.5f);
    EXPECT_EQ(GameNet::Payload::HitSoundIds.size(), 10u);
    EXPECT_TRUE(log().Contains(">Load " + dataPath() + "/maps/Artist-Song/mapper/Artist-Song.ogg"));
    EXPECT_TRUE(log().Contains("Loaded!"));
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);

    // The playing scene registered its own controller; leaving it keeps the map's data.
    ASSERT_TRUE(SceneController::instance);
    EXPECT_EQ(SceneController::instance->gameObject()->name, "GameManager");
    // Holding the pointers lets the checks after the return compare identity, so a reload with
    // equal contents would fail too.
    auto project = LoadingData::project;
    auto clip = LoadingData::aclip;
    EXPECT_EQ(LoadThroughTheLoadingScreen(SceneloadParameters::GoToMenuPreset()), "Menu");
    EXPECT_EQ(LoadingData::project, project);
    EXPECT_EQ(LoadingData::aclip, clip);
    EXPECT_EQ(SceneController::instance->gameObject()->name, "MenuController");
}

TEST_F(HandoverRoadTest, EveryPresetTakesThePlayerToItsSceneWithItsData) {
    struct Case {
        const char* what;
        // A function and not a finished record, so that each case creates its files when its turn
        // in the loop comes.
        std::function<SceneloadParameters()> record;
        const char* author;  // of the project left in LoadingData
        const char* name;
        bool cover;
    };
    const std::string editorFolder = dataPath() + "/editor/Maps/Artist-Song";
    const Case cases[] = {
        {"tutorial",
         [&] {
             PublishMap();
             return SceneloadParameters::TutorialPreset(Map("Artist", "Song", "mapper"), Easy());
         },
         "Artist", "Song", true},
        {"practice",
         [&] {
             PublishMap();
             return SceneloadParameters::AuthorMusicPreset(Map("Artist", "Song", "mapper"), Easy(), 1.5f, 0.8f, 1.2f,
                                                           {});
         },
         "Artist", "Song", true},
        {"own audio file",
         [&] {
             // There is no project file here. Author and name can come only from the file name,
             // split at the hyphen: "Band-Demo Song.mp3" gives "Band" and "Demo Song".
             fs::create_directories(dataPath() + "/music");
             fs::copy_file(FixturePath("audio/tone440.mp3"), dataPath() + "/music/Band-Demo Song.mp3");
             auto own = std::make_shared<OwnMapData>();
             own->Filepath = dataPath() + "/music/Band-Demo Song.mp3";
             return SceneloadParameters::OwnMusicPreset(own, {});
         },
         "Band", "Demo Song", false},
        {"moderation",
         [&] {
             // The request holds a track name and no path, so the loader has to look in the data
             // folder's moderation/map by itself.
             CopyMapInto(dataPath() + "/data/moderation/map");
             return SceneloadParameters::ModerationPreset(
                 Testing::TestRequest(Testing::TestType::ModerationMap, "Artist-Song", 0), Easy());
         },
         "Artist", "Song", false},
        {"editor test",
         [&] {
             CopyMapInto(editorFolder);
             Testing::TestRequest request(Testing::TestType::OwnMap, "Artist-Song", 1);
             // Here the request names the project file itself, in a folder outside the game's own
             // maps.
             request.filepath = editorFolder + "/Artist-Song.kru";
             return SceneloadParameters::EditorTestPreset(request);
         },
         "Artist", "Song", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().Clear();
        // Without the reset, a cover from an earlier case could satisfy a case that expects one
        // although its own load set none.
        LoadingData::cover.reset();
        SceneloadParameters record = c.record();
        // The record is passed as a copy because its Type is still compared after the load.
        EXPECT_EQ(LoadThroughTheLoadingScreen(record), "Game");
        ASSERT_NE(LoadingData::project, nullptr);
        EXPECT_EQ(LoadingData::project->author, c.author);
        EXPECT_EQ(LoadingData::project->name, c.name);
        ASSERT_NE(LoadingData::aclip, nullptr);
        // The margin is wider than in the test above since one case decodes an mp3, whose
        // whole-frame coding can add some padding to the length.
        EXPECT_NEAR(LoadingData::aclip->length(), 3.0f, 0.05f);
        EXPECT_EQ(LoadingData::cover != nullptr, c.cover);
        EXPECT_EQ(LoadingData::loadparams->Type, record.Type);
        EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
        if (std::string(c.what) == "own audio file") {
            EXPECT_EQ(LoadingData::project->creatorNick, "[LOCAL STORAGE]");
        }
        // Returns to the menu so that the next case again starts from the menu's controller.
        EXPECT_EQ(LoadThroughTheLoadingScreen(SceneloadParameters::GoToMenuPreset()), "Menu");
    }
}

TEST_F(HandoverRoadTest, ABrokenMapLandsBackInTheMenuWithAnErrorLine) {
    struct Case {
        const char* what;
        std::function<SceneloadParameters()> record;
        const char* reason;       // in the error line that ended the loader
        bool projectOfTheNewMap;  // the project was read before the audio failed
    };
    const auto published = [] {
        return SceneloadParameters::AuthorMusicPreset(Map("Artist", "Song", "mapper"), Easy(), {});
    };
    const Case cases[] = {
        {"not downloaded", published, "Artist-Song.kru", false},
        {"unreadable project",
         [&] {
             PublishMap();
             // The map is published whole first and only then gets the truncated project, so the
             // file is found and the failure comes from reading it.
             fs::copy_file(FixturePath("maps/truncated.kru"), dataPath() + "/maps/Artist-Song/mapper/Artist-Song.kru",
                           fs::copy_options::overwrite_existing);
             return published();
         },
         "Artist-Song.kru' cannot be read: not well-formed XML", false},
        {"undecodable audio",
         [&] {
             // The project in this archive is readable and only its audio is broken, so the new
             // project stays in LoadingData while the clip ends up null.
             PublishMap("audio/broken.ogg");
             return published();
         },
         "Artist-Song.ogg", true},
        {"nick that leaves the maps folder",
         [&] { return SceneloadParameters::AuthorMusicPreset(Map("Artist", "Song", "../../outside"), Easy(), {}); },
         "../../outside", false},
        {"missing own audio file",
         [&] {
             auto own = std::make_shared<OwnMapData>();
             // The project is made from the path before the audio is opened, so it exists even
             // though the file does not.
             own->Filepath = dataPath() + "/music/Gone-Away.ogg";
             return SceneloadParameters::OwnMusicPreset(own, {});
         },
         "Gone-Away.ogg", true},
        {"missing moderation map",
         [] {
             return SceneloadParameters::ModerationPreset(
                 Testing::TestRequest(Testing::TestType::ModerationMap, "No-Map", 0), Easy());
         },
         "No-Map.kru", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before c.record() creates its files, so a map published by one case cannot rescue
        // the next.
        fs::remove_all(dataPath() + "/maps");
        log().Clear();
        // Put back for every case, because the one before replaced or cleared it. The clip and
        // cover from SetUp are there only for the first case.
        LoadingData::project = previousProject;
        EXPECT_EQ(LoadThroughTheLoadingScreen(c.record()), "Menu");
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "could not be loaded; back to the menu"));
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, c.reason));
        EXPECT_NE(LoadingData::project, previousProject);
        // Together with the line above: the old project is gone in every case, and what remains is
        // either null or the new map's project.
        EXPECT_EQ(LoadingData::project != nullptr, c.projectOfTheNewMap);
        EXPECT_EQ(LoadingData::aclip, nullptr);
        EXPECT_EQ(LoadingData::cover, nullptr);
        // From maps/Artist-Song, the nick "../../outside" climbs two levels and would end at
        // "outside" directly in the data folder. Nothing may appear there.
        EXPECT_FALSE(fs::exists(dataPath() + "/outside"));
        EXPECT_EQ(SceneController::instance->gameObject()->name, "MenuController");
    }
}

}  // namespace
