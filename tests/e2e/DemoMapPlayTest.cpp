// A demo map, as a fresh server publishes it, played in the window (offscreen) by the test
// player: its beats come in the field's lanes and can be cut, so the map is one a person can play.
#ifdef KORVANE_HAS_SDL

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "../gameplay/PlayBot.h"
#include "TestSupport.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace fs = std::filesystem;

namespace {

// KORVANE_BUILD_DIR wins when it is set. Otherwise the build folder is the one two levels above
// the running binary: /b/tests/run gives /b. A failed link read does not throw, because the error
// goes to ec.
std::string Maker() {
    std::string build;
    if (const char* b = std::getenv("KORVANE_BUILD_DIR")) {
        build = b;
    } else {
        std::error_code ec;
        build = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
    }
    return build + "/tools/democontent/korvane-democontent";
}

// Runs the game by hand, one Frame() at a time, in a hidden window that lives from SetUp to
// TearDown.
class DemoMapPlayTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 640, kHeight = 360;

    void SetUp() override {
        EngineTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment. Both are set
        // before Open(), which starts the backend.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::sdl::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.hidden = true;
        backend = std::make_unique<engine::sdl::SdlBackend>(options);
        // A failure here ends SetUp and the test body is not run, but TearDown still is.
        ASSERT_TRUE(backend->Open());
        engine::Application::SetScreenSize(kWidth, kHeight);
    }
    void TearDown() override {
        engine::FrameLoop::ResetForTests();
        backend.reset();
        // The time scale is shared by the whole process, so it goes back to 1 for the tests that
        // follow.
        engine::Time::SetTimeScale(1);
        EngineTest::TearDown();
    }
    // The bot acts first, then the events are pumped, then the frame runs. The step is 1/60 s
    // however long the frame really took.
    void Frame() {
        bot.BeforeFrame();
        backend->PumpEvents();
        engine::FrameLoop::RunFrame(1.0 / 60.0, [this] { backend->Draw(); });
    }

    std::unique_ptr<engine::sdl::SdlBackend> backend;
    play_test::PlayBot bot;
};

TEST_F(DemoMapPlayTest, TheCalibrationMapsNormalBeatsAreCutByAPlayer) {
    if (!fs::exists(Maker())) GTEST_SKIP() << "korvane-democontent is not built";
    std::string made = dataPath() + "/made";
    // The quotes keep paths with spaces whole, and a non-zero exit of the tool fails the test
    // here.
    ASSERT_EQ(std::system(("'" + Maker() + "' '" + made + "' >/dev/null 2>&1").c_str()), 0);
    std::string archive = made + "/Korvane-Calibration 120 BPM.krz";
    fs::create_directories(dataPath() + "/temp");
    fs::copy_file(archive, dataPath() + "/temp/calibration.krz");
    Project unpacked = ProjectManagement::ProjectManager::UnpackKrpFile(dataPath() + "/temp/calibration.krz");
    auto location = ProjectManagement::MapLocation::Of(unpacked.Trackname(), "KorvaneDemo");

    // LoadingData is static and carries the map into the playing scene, so project, clip and
    // parameters are filled in before LoadScene.
    LoadingData::project =
        std::make_shared<Project>(ProjectManagement::ProjectManager::LoadProject(location.basePath + ".kru"));
    LoadingData::aclip = engine::AudioClip::LoadFromFile(location.basePath + ".ogg");
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Korvane";
    map->Name = "Calibration 120 BPM";
    map->MapperNick = "KorvaneDemo";
    ProjectManagement::DifficultyInfo normal;
    normal.name = "Normal";
    normal.id = 1;
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, normal, {}));
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    engine::SceneManager::LoadScene(gameplay::kGameSceneName);
    Frame();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->ready());

    // A limit in real time: if the music's clock stands still, the loop still ends and the check
    // after it fails.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool shot = false;
    while (gm->asource->time() < 9.0f && std::chrono::steady_clock::now() < giveUp) {
        if (!shot && gm->asource->time() > 6.2f) {
            std::string path = dataPath() + "/demo.png";
            if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = std::string(keep) + "-demo.png";
            // Requested before Frame(), whose draw comes next; `shot` makes it happen once. With
            // KORVANE_KEEP_SHOT=/tmp/a the picture is /tmp/a-demo.png.
            backend->RequestScreenshot(path);
            shot = true;
        }
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(gm->asource->time(), 9.0f) << "the music's clock does not run";
    // From 2 s to 9 s at two beats a second there are about 14 places, so asking for 10 cuts
    // leaves room for those that are not plain beats.
    const auto& replay = gm->scoringManager->Replay;
    // Beats from 2 s on, two a second, with a few bombs and hold lines among them.
    EXPECT_GE(replay.CubesSliced, 10);
    EXPECT_LE(replay.Missed, 2) << "sliced " << replay.CubesSliced;
}

}  // namespace

#endif
