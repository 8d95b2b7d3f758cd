// The fixture map played in the window (offscreen): shots at a few moments show the cubes in
// their lanes and the score text.
#ifdef KORVANE_HAS_SDL

#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>

#include "../gameplay/PlayBot.h"
#include "TestSupport.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "gameplay/Beats.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "maps/SettingsManager.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace {

// The fixture opens a hidden window and plays with the test player's fingers. Frame drives
// everything else: Shot and UntilMusicAt both go through it, so taking a picture also moves the
// game on by one frame. Pictures are judged by comparing their pixels, not against stored images.
class PlayWindowTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 640, kHeight = 360;

    void SetUp() override {
        EngineTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment. Both variables
        // have to be set before the backend opens.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // A device that pulls the music in real time, so that the music's clock runs without sound.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::sdl::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.hidden = true;
        backend = std::make_unique<engine::sdl::SdlBackend>(options);
        ASSERT_TRUE(backend->Open());
        engine::Application::SetScreenSize(kWidth, kHeight);
    }
    void TearDown() override {
        // The frame loop is reset while the backend still exists, and the time scale goes back to
        // 1 because it is shared by the whole process.
        engine::FrameLoop::ResetForTests();
        backend.reset();
        engine::Time::SetTimeScale(1);
        EngineTest::TearDown();
    }
    void Frame() {
        bot.BeforeFrame();
        backend->PumpEvents();
        engine::FrameLoop::RunFrame(1.0 / 60.0, [this] { backend->Draw(); });
    }
    // The request is met by the next drawn frame, so Frame has to run between asking for the file
    // and loading it. KORVANE_KEEP_SHOT is a prefix, not a folder: "/tmp/run" and "empty" give
    // "/tmp/run-empty.png".
    std::shared_ptr<engine::Texture> Shot(const char* name) {
        std::string path = dataPath() + "/" + name + ".png";
        if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = std::string(keep) + "-" + name + ".png";
        backend->RequestScreenshot(path);
        Frame();
        return engine::Texture::LoadFile(path);
    }
    void UntilMusicAt(GameManager* gm, float seconds) {
        // Each frame advances the game by a fixed 1/60 s while the music runs in real time, so the
        // loop watches the music's clock instead of counting frames. After 20 s it gives up, so a
        // clock that stands still fails the test instead of hanging it.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (gm->asource->time() < seconds && std::chrono::steady_clock::now() < giveUp) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(gm->asource->time(), seconds) << "the music's clock does not run";
    }
    // Counts the changed pixels in a square of 2 * half + 1 a side, so half = 3 looks at 49
    // pixels. The three channel differences are added and must pass 60: 20 + 20 + 20 does not
    // count, 21 + 20 + 20 does.
    static int Differing(const engine::Texture& a, const engine::Texture& b, int cx, int cy, int half) {
        int n = 0;
        for (int x = cx - half; x <= cx + half; ++x)
            for (int y = cy - half; y <= cy + half; ++y) {
                engine::Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
            }
        return n;
    }

    std::unique_ptr<engine::sdl::SdlBackend> backend;
    play_test::PlayBot bot;
};

TEST_F(PlayWindowTest, CubesInTheirLanesAndTheScoreAreDrawn) {
    auto project = std::make_shared<Project>(
        ProjectManagement::ProjectManager::LoadProject(testing_support::FixturePath("maps/dotnet/full.kru")));
    // LoadScene takes only a name, so the project, the clip and the parameters are put into
    // LoadingData before it is called.
    LoadingData::project = project;
    LoadingData::aclip = engine::AudioClip::LoadFromFile(testing_support::FixturePath("gameplay/clicks9.ogg"));
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Artist";
    map->Name = "Song";
    ProjectManagement::DifficultyInfo hard;
    hard.name = "Hard";
    hard.id = 1;
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, hard, {}));
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    engine::SceneManager::LoadScene(gameplay::kGameSceneName);
    Frame();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->ready());

    // This early picture is the background that later shots are compared with, so it has to be
    // taken before beats reach the places looked at.
    auto empty = Shot("empty");
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->width(), kWidth);

    // Music at about 1.6 s: the first arrows are on their way.
    UntilMusicAt(gm, 1.6f);
    auto* bm = gm->beatManager.get();
    ASSERT_GE(bm->ActiveBeats.size(), 2u);
    std::vector<engine::Vector3> where;
    // The positions are read before the shot runs one more frame, so a beat can be slightly off
    // its point in the picture; the square around the point leaves room for that.
    for (auto* beat : bm->ActiveBeats) where.push_back(gm->cam->WorldToScreenPoint(beat->Placement()->position()));
    auto flying = Shot("flying");
    ASSERT_TRUE(flying);
    int drawn = 0;
    // Beats behind the camera (z not above 0) or outside the window are passed over. A beat counts
    // as drawn when at least 5 of its 49 pixels changed.
    for (const engine::Vector3& s : where)
        if (s.z > 0 && s.x > 0 && s.x < kWidth && s.y > 0 && s.y < kHeight)
            drawn += Differing(*flying, *empty, static_cast<int>(s.x), static_cast<int>(s.y), 3) > 4 ? 1 : 0;
    EXPECT_GE(drawn, 2) << "of " << where.size() << " beats in flight";

    // After the arrows: the score text has changed from "0.0".
    UntilMusicAt(gm, 3.6f);
    EXPECT_GT(gm->scoringManager->Replay.CubesSliced, 0);
    auto scored = Shot("scored");
    ASSERT_TRUE(scored);
    // The text's world corners are used directly as pixel positions. Corners 0 and 2 are opposite
    // ones, so they bound the whole rectangle. Only near-white pixels are ink: 201, 201, 201
    // counts, 255, 255, 200 does not.
    auto* rect = dynamic_cast<engine::ui::RectTransform*>(gm->scoreText->transform());
    ASSERT_NE(rect, nullptr);
    engine::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    int ink = 0;
    for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x)
        for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y) {
            engine::Color32 c = scored->GetPixel(x, y);
            ink += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
    EXPECT_GT(ink, 20) << "score text \"" << gm->scoreText->text() << "\"";

    // The 2.5 s hold line, held by the player: drawn from the saber to its far end.
    UntilMusicAt(gm, 5.6f);
    auto* line = [&]() -> InGame::Game::Beats::Blocks::BeatLine* {
        for (auto* beat : bm->ActiveBeats)
            if (auto* l = dynamic_cast<InGame::Game::Beats::Blocks::BeatLine*>(beat)) return l;
        return nullptr;
    }();
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->heldDepth, 0) << "held";
    // Three points between the caps are tested, so a line drawn only at one end fails. Each needs
    // at least 5 changed pixels out of 25.
    engine::Vector3 nearEnd = line->firstCap->position(), farEnd = line->secondCap->position();
    auto holding = Shot("holding");
    ASSERT_TRUE(holding);
    for (float along : {0.0f, 0.5f, 1.0f}) {
        engine::Vector3 s = gm->cam->WorldToScreenPoint(nearEnd + (farEnd - nearEnd) * along);
        EXPECT_GT(Differing(*holding, *empty, static_cast<int>(s.x), static_cast<int>(s.y), 2), 4)
            << "line drawn at " << along << " of its length";
    }
}

}  // namespace

#endif
