/*
 * Drives scene changes frame by frame, from picking a loader for a load type to the new scene
 * becoming active. The fixture registers two scenes whose builder makes a controller with its
 * loading screen, so each load builds a fresh controller. Tests open a scene, request a load and
 * step frames until the active scene's handle changes or a loader's coroutine is done. Loaders
 * leave their result in the static LoadingData, which outlives a scene and a test case. The
 * remaining tests cover the loading screen's texts, the hit sounds and the adverts.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

#include "TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Localization.h"
#include "engine/core/SceneManager.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "scenes/LoadingScreen.h"
#include "scenes/ProjectLoaders.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"
#include "net/Payload.h"
#include "platform/device/Advertisement.h"
#include "platform/device/NativeSoundPool.h"

namespace {

using namespace InGame::SceneManagement;
using engine::AudioSource;
using engine::GameObject;
using engine::SceneManager;
using LoadType = SceneloadParameters::LoadType;
using platform::device::Advertisement;
using platform::device::NativeSoundPool;

// Two small scenes named as the game's, each with a controller and a loading screen.
class SceneControllerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (std::string name : {"Menu", "Game"}) {
            // The builder runs when a scene is loaded, not here. It copies name, since the loop
            // variable is gone by then, and reads withMusic at that time, so a test has to clear
            // that before it opens the scene.
            SceneManager::RegisterScene(name, [this, name](const engine::Scene&) {
                GameObject* o = GameObject::Create(name + " controller");
                AudioSource* music = nullptr;
                if (withMusic) music = o->AddComponent<AudioSource>();
                auto* controller = o->AddComponent<SceneController>();
                controller->Init(AddLoadingScreen(o, music));
                ++built[name];
            });
        }
    }
    void TearDown() override { EngineTest::TearDown(); }

    void Open(const std::string& scene) {
        SceneManager::LoadScene(scene);
        Step();
    }
    // Frames until another scene is active; -1 when none came within `limit`.
    int FramesUntilSwitch(int limit = 400) {
        // The handle tells two loads of one scene apart, where the name would not: going from Menu
        // to Menu is a switch here.
        int handle = SceneManager::GetActiveScene().handle;
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (SceneManager::GetActiveScene().handle != handle) return frame;
        }
        return -1;
    }
    void WriteData(const std::string& name, const std::string& text) {
        // Nothing is put between path and name, so name starts with a slash. Binary mode keeps
        // line ends as given, and the temporary stream closes the file at the end of the
        // statement, before a caller goes on to have it read.
        std::ofstream(dataPath() + name, std::ios::binary) << text;
    }

    bool withMusic = true;
    std::map<std::string, int> built;
};

SceneloadParameters OfType(LoadType type) {
    SceneloadParameters p;
    p.Type = type;
    return p;
}

TEST_F(SceneControllerTest, EveryLoadTypeGetsItsLoader) {
    struct Case {
        // An int, so values such as 42 and -1 can be tried as well; both fall back to the menu
        // loader.
        int type;
        const std::type_info& loader;
    };
    const Case cases[] = {
        {0, typeid(ProjectLoaderMenu)},       {1, typeid(ProjectLoaderMap)},
        {2, typeid(ProjectLoaderAudioFile)},  {3, typeid(ProjectLoaderEditorTest)},
        {4, typeid(ProjectLoaderModeration)}, {5, typeid(ProjectLoaderEditorTest)},
        {6, typeid(ProjectLoaderMap)},        {7, typeid(ProjectLoaderMenu)},
        {42, typeid(ProjectLoaderMenu)},      {-1, typeid(ProjectLoaderMenu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto loader = PickProjectLoader(static_cast<LoadType>(c.type));
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(typeid(*loader), c.loader);
    }
}

TEST_F(SceneControllerTest, AnOwnAudioFileIsNamedFromItsFileName) {
    struct Case {
        const char* file;
        const char* author;
        const char* name;
    };
    const Case cases[] = {
        {"Band-Demo.ogg", "Band", "Demo"},
        {"Solo.ogg", "Solo", "Unknown"},
        {"A-B-C.ogg", "A", "B-C"},  // cut at the first "-" only
    };
    Open("Menu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dataPath() + "/" + c.file;
        // Throws if the target exists, so the file names of the cases must differ.
        std::filesystem::copy_file(testing_support::FixturePath("audio/tone440.ogg"), path);
        SceneloadParameters record;
        record.Type = LoadType::AudioFile;
        record.AudioFilePath = path;
        // Cleared so that the clip found at the end comes from this case and not the one before.
        LoadingData::aclip.reset();
        ProjectLoaderAudioFile loader;
        engine::RoutineHandle run = SceneController::instance->StartCoroutine(loader.LoadProject(record));
        // The audio decodes on a worker thread; frames slow down to wait for it.
        for (int frame = 0; frame < 20000 && !run.isDone(); ++frame) {
            Step();
            // The first 101 frames run at full speed; after that each waits at least a
            // millisecond, so a decode gets some 20 seconds or more before the loop gives up.
            if (frame > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(run.isDone());
        ASSERT_NE(LoadingData::project, nullptr);
        // Without a dash the whole stem becomes the author and the name falls back: Solo.ogg gives
        // Solo and Unknown.
        EXPECT_EQ(LoadingData::project->author, c.author);
        EXPECT_EQ(LoadingData::project->name, c.name);
        EXPECT_EQ(LoadingData::project->creatorNick, "[LOCAL STORAGE]");
        EXPECT_NE(LoadingData::aclip, nullptr);
    }
}

TEST_F(SceneControllerTest, AMapWhoseAuthorOrNameHoldsADashLoadsFromWhereItWasUnpacked) {
    std::string audio = [] {
        std::ifstream in(testing_support::FixturePath("audio/tone440.ogg"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The dash sits inside the author, and there are spaces at the ends of some parts. Cutting at
    // the first dash, as is done for an own audio file, would take Jay for the author.
    struct Case {
        const char* author;
        const char* name;
    } cases[] = {{"Jay-Z ", "Song"}, {"AC-DC", "  Back"}};
    Open("Menu");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.author);
        Project archive;
        archive.author = c.author;
        archive.name = c.name;
        archive.creatorNick = "mapper";
        archive.audioFile = std::vector<uint8_t>(audio.begin(), audio.end());
        archive.difficulties.emplace_back();
        std::filesystem::create_directories(dataPath() + "/temp");
        // The archive is written as a file and unpacked by ProjectManager, so the loader has to
        // look in the folder that the unpacking made.
        WriteData("/temp/map.krz", WriteProjectXml(archive));
        ProjectManagement::ProjectManager::UnpackKrpFile(dataPath() + "/temp/map.krz");

        // The map data is given three texts and no path, so the project and its audio must be
        // found from those, dashes and spaces included.
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = c.author;
        map->Name = c.name;
        map->MapperNick = "mapper";
        LoadingData::project.reset();
        LoadingData::aclip.reset();
        ProjectLoaderMap loader;
        engine::RoutineHandle run = SceneController::instance->StartCoroutine(
            loader.LoadProject(SceneloadParameters::AuthorMusicPreset(map, {}, {})));
        for (int frame = 0; frame < 20000 && !run.isDone(); ++frame) {
            Step();
            if (frame > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(run.isDone());
        ASSERT_NE(LoadingData::project, nullptr);
        EXPECT_EQ(LoadingData::project->author, c.author);
        EXPECT_NE(LoadingData::aclip, nullptr);
    }
}

TEST_F(SceneControllerTest, StateAndPercentTextsFollowTheProgress) {
    Open("Menu");
    SceneControllerUI* screen = SceneController::ui;
    ASSERT_NE(screen, nullptr);
    struct Case {
        float progress;
        const char* language;
        const char* state;
        const char* percent;
        float bar;
    };
    // 0.9 already counts as finished: it shows Done, 100% and a full bar. Just below, 0.899 rounds
    // to 90% while the state still says loading and the bar keeps the exact 0.899.
    const Case cases[] = {
        {0.0f, "English", "Loading..", "0%", 0.0f},   {0.45f, "English", "Loading..", "45%", 0.45f},
        {0.5f, "Russian", "Загрузка..", "50%", 0.5f}, {0.899f, "English", "Loading..", "90%", 0.899f},
        {0.9f, "English", "Done", "100%", 1.0f},      {0.9f, "French", "Terminé", "100%", 1.0f},
        {1.0f, "English", "Done", "100%", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        engine::Localization::SetLanguage(c.language);
        screen->ShowProgress(c.progress);
        EXPECT_EQ(screen->stateText->text(), c.state);
        EXPECT_EQ(screen->percentText->text(), c.percent);
        EXPECT_FLOAT_EQ(screen->progressBar->value(), c.bar);
    }
}

TEST_F(SceneControllerTest, TheMusicLosesFivePercentEachFrameAndTheSceneSwitchesOnceItIsSilent) {
    Open("Menu");
    // The loop asks this Ref before each read whether the source still exists, as the old scene's
    // objects may go when the scene switches.
    engine::Ref<AudioSource> music = GameObject::Find("Menu controller")->GetComponent<AudioSource>();
    music->setVolume(1.0f);
    SceneControllerUI* screen = SceneController::ui;
    SceneController::instance->LoadScene(SceneloadParameters::GoToMenuPreset());
    EXPECT_TRUE(screen->window->gameObject()->activeSelf());
    EXPECT_EQ(screen->window->currentState(), "StartLoading");
    EXPECT_EQ(screen->stateText->text(), "Loading..");
    EXPECT_EQ(screen->percentText->text(), "0%");

    // Taken before any frame runs: the request itself already makes the first fade step, from 1 to
    // 0.95.
    std::vector<float> volumes{music->volume()};
    int handle = SceneManager::GetActiveScene().handle;
    for (int frame = 0; frame < 200 && SceneManager::GetActiveScene().handle == handle; ++frame) {
        Step();
        if (music) volumes.push_back(music->volume());
    }
    ASSERT_NE(SceneManager::GetActiveScene().handle, handle);
    EXPECT_EQ(built["Menu"], 2);
    ASSERT_GT(volumes.size(), 3u);
    EXPECT_FLOAT_EQ(volumes.front(), 0.95f);
    float expected = 1.0f;
    int fadeSteps = 0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        // Frames that leave the volume alone are not counted as steps. The expected value goes
        // through FadeStep too, so its rounding over the 90 steps follows the same arithmetic.
        if (i == 0 || volumes[i] != volumes[i - 1]) {
            expected = SceneControllerUI::FadeStep(expected);
            ++fadeSteps;
        }
        EXPECT_FLOAT_EQ(volumes[i], expected) << "frame " << i;
    }
    // 0.95^89 is still above 0.01, 0.95^90 below it.
    EXPECT_EQ(fadeSteps, 90);
    // The fade ends at about 0.0099; a step earlier it stood at about 0.0104, still above the
    // limit of 0.01.
    EXPECT_LE(volumes.back(), 0.01f);
}

TEST_F(SceneControllerTest, WithoutMusicTheSceneSwitchesAsSoonAsTheLoadIsPrepared) {
    withMusic = false;
    Open("Menu");
    SceneController::instance->LoadScene(SceneloadParameters::GoToMenuPreset());
    EXPECT_LE(FramesUntilSwitch(), 3);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
}

TEST_F(SceneControllerTest, ASecondLoadWhileLoadingIsIgnoredAndLaterLoadsStillSwitch) {
    Open("Menu");
    // Type 42 leads to Game and the second request to Menu, so the scene that opens and the stored
    // parameters show which of the two won.
    SceneController::instance->LoadScene(OfType(static_cast<LoadType>(42)));
    SceneController::instance->LoadScene(OfType(LoadType::Menu));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "A scene is already loading"));
    ASSERT_GT(FramesUntilSwitch(), 0);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Game");
    EXPECT_EQ(LoadingData::loadparams->Type, static_cast<LoadType>(42));
    // The new scene has to accept a load again, so being busy must end with the switch.
    SceneController::instance->LoadScene(OfType(LoadType::Menu));
    ASSERT_GT(FramesUntilSwitch(), 0);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
}

TEST_F(SceneControllerTest, StreamCountFromTheFile) {
    struct Case {
        const char* text;  // nullptr: no file
        int streams;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, 20, false}, {"8", 8, false},         {"8\n", 8, false}, {" 12 \r\n", 12, false},
        {"1", 1, false},      {"0", 20, true},         {"-3", 20, true},  {"", 20, true},
        {"eight", 20, true},  {"8 streams", 20, true}, {"2.5", 20, true}, {"99999999999", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        log().Clear();
        std::filesystem::remove(dataPath() + "/streamcount.txt");
        if (c.text) WriteData("/streamcount.txt", c.text);
        SceneController::LoadHitSounds();
        EXPECT_EQ(NativeSoundPool::streamCount(), c.streams);
        // A missing file gives the default of 20 in silence; a file that is there but unusable
        // warns. White space around the number is fine, other text is not, and 99999999999 is too
        // large for an int.
        EXPECT_EQ(log().Contains(engine::LogLevel::Warning, "using 20 streams"), c.warned);
        EXPECT_EQ(GameNet::Payload::HitSoundIds.size(), 10u);
    }
}

TEST_F(SceneControllerTest, HitSoundsAreTheTenPackagedOnesAndAreRebuiltOnEveryLoad) {
    EXPECT_FALSE(NativeSoundPool::hasPool());
    SceneController::LoadHitSounds();  // nothing to release yet
    ASSERT_TRUE(NativeSoundPool::hasPool());
    std::vector<int> first = GameNet::Payload::HitSoundIds;
    ASSERT_EQ(first.size(), 10u);
    for (int id : first) EXPECT_NE(NativeSoundPool::Play(id, 0.5f), 0) << id;

    SceneController::LoadHitSounds();
    // Ten again and not twenty: the second load replaces the list rather than adding to it.
    EXPECT_EQ(GameNet::Payload::HitSoundIds.size(), 10u);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(log().Count(engine::LogLevel::Warning), 0u);
}

TEST_F(SceneControllerTest, AdvertsAreAskedForOnlyWithoutNoAdsAndShownOnlyOnTheWayToTheMenu) {
    const std::string init = "initialise with game id \"korvane-desktop\"";
    const std::string ready = "is \"video\" ready? no";
    struct Case {
        bool noAds;
        int type;
        const char* scene;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {false, 0, "Menu", {init, ready}},
        {false, 42, "Game", {init}},  // an unknown type: the menu loader, but the scene "Game"
        {true, 0, "Menu", {}},
        {true, 42, "Game", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noAds ? "noads " : "") + c.scene);
        // Requests and the initialised state outlive a scene, so they are reset for each case.
        Advertisement::ResetForTests();
        std::filesystem::remove(dataPath() + "/noads.txt");
        // The file is empty; that it exists is enough to turn the adverts off.
        if (c.noAds) WriteData("/noads.txt", "");
        Open("Menu");
        SceneController::instance->LoadScene(OfType(static_cast<LoadType>(c.type)));
        ASSERT_GT(FramesUntilSwitch(), 0);
        EXPECT_EQ(SceneManager::GetActiveScene().name, c.scene);
        // The whole list is compared, so order counts: initialise first, then the question whether
        // a video is ready, which is asked on the way to Menu but not to Game.
        EXPECT_EQ(Advertisement::requests(), c.requests);
    }
    // Initialised once for the process.
    Advertisement::ResetForTests();
    std::filesystem::remove(dataPath() + "/noads.txt");
    Open("Game");
    for (int load = 0; load < 2; ++load) {
        SceneController::instance->LoadScene(OfType(LoadType::Menu));
        ASSERT_GT(FramesUntilSwitch(), 0);
    }
    EXPECT_EQ(Advertisement::requests(), (std::vector<std::string>{init, ready, ready}));

    // The id is a setting.
    Advertisement::ResetForTests();
    // Set after the reset, so that the next load initialises again and picks up this id.
    setenv("KORVANE_SECRET_ADVERTISING_GAME_ID", "4711", 1);
    SceneController::instance->LoadScene(OfType(LoadType::Menu));
    // Removed before any frame runs, so LoadScene itself must read the id during the call.
    unsetenv("KORVANE_SECRET_ADVERTISING_GAME_ID");
    ASSERT_FALSE(Advertisement::requests().empty());
    EXPECT_EQ(Advertisement::requests().front(), "initialise with game id \"4711\"");
}

}  // namespace
