// The hand-over in the window: the menu's loading screen is drawn while a published map loads,
// then the playing scene takes over with the map's data.
#ifdef KORVANE_HAS_SDL

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../menu/HandoverFixture.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/FrameLoop.h"
#include "scenes/SceneControllerUI.h"

namespace {

using namespace handover_test;
using InGame::SceneManagement::SceneController;

class HandoverWindowTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 480, kHeight = 270;

    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::sdl::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.hidden = true;
        backend = std::make_unique<engine::sdl::SdlBackend>(options);
        ASSERT_TRUE(backend->Open());
        RegisterGameScenes();
        engine::SceneManager::LoadScene("Menu");
        Frame();
    }
    void TearDown() override {
        engine::FrameLoop::ResetForTests();
        backend.reset();
        EngineTest::TearDown();
    }
    void Frame() {
        backend->PumpEvents();
        engine::FrameLoop::RunFrame(1.0 / 60.0, [this] { backend->Draw(); });
    }

    std::unique_ptr<engine::sdl::SdlBackend> backend;
};

TEST_F(HandoverWindowTest, TheLoadingScreenIsDrawnThenThePlayingSceneHasTheMap) {
    PublishMap(dataPath());
    SceneController::instance->LoadScene(
        SceneloadParameters::AuthorMusicPreset(Map("Artist", "Song", "mapper"), Easy(), {}));
    for (int i = 0; i < 30; ++i) Frame();  // the window has faded in; the music is still fading
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "Menu");

    std::string path = dataPath() + "/loading.png";
    if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = keep;
    backend->RequestScreenshot(path);
    Frame();
    auto shot = engine::Texture::LoadFile(path);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), kWidth);
    // The progress bar is full ("Done") and drawn in its fill colour across the middle.
    auto isFill = [](engine::Color32 c) { return c.b > 230 && c.g > 140 && c.r < 120; };
    int fill = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) fill += isFill(shot->GetPixel(x, y)) ? 1 : 0;
    EXPECT_GT(fill, 500);
    // White ink of the state and percent texts above the bar.
    int ink = 0;
    for (int x = kWidth / 4; x < 3 * kWidth / 4; ++x)
        for (int y = kHeight * 2 / 5; y < kHeight * 3 / 5; ++y) {
            engine::Color32 c = shot->GetPixel(x, y);
            ink += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(SceneController::ui->stateText->text(), "Done");

    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine::SceneManager::GetActiveScene().name != "Game" && std::chrono::steady_clock::now() < giveUp) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "Game");
    ASSERT_NE(LoadingData::project, nullptr);
    EXPECT_EQ(LoadingData::project->name, "Song");
    ASSERT_NE(LoadingData::aclip, nullptr);
    EXPECT_NEAR(LoadingData::aclip->length(), 3.0f, 0.01f);
    ASSERT_NE(LoadingData::cover, nullptr);
    EXPECT_EQ(LoadingData::cover->texture->width(), 8);
    // The playing scene's window is hidden until its own next load.
    EXPECT_FALSE(SceneController::ui->window->gameObject()->activeSelf());
}

}  // namespace

#endif
