// A short map played in the window (offscreen) by the test player until the outro is skipped: the
// finish screen is drawn over the dimmed field with the results card and its score, and the shot
// is kept as a PNG (KORVANE_KEEP_SHOT=PREFIX keeps it outside the test's folder).
#ifdef KORVANE_HAS_SDL

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "../gameplay/PlayBot.h"
#include "TestSupport.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Theme.h"
#include "gameplay/BeatManager.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"

namespace {

class FinishWindowTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 640, kHeight = 360;

    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::sdl::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.hidden = true;
        backend = std::make_unique<engine::sdl::SdlBackend>(options);
        ASSERT_TRUE(backend->Open());
        engine::Application::SetScreenSize(kWidth, kHeight);
        // A guest without a server: the screen shows the local results only.
        engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    }
    void TearDown() override {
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
    std::shared_ptr<engine::Texture> Shot(const char* name) {
        std::string path = dataPath() + "/" + name + ".png";
        if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = std::string(keep) + "-" + name + ".png";
        backend->RequestScreenshot(path);
        Frame();
        return engine::Texture::LoadFile(path);
    }
    template <class Done>
    void Until(Done done) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Pixels of `shot` inside the widget's rectangle that pass `test`.
    template <class Test>
    static int Count(const engine::Texture& shot, engine::Component* widget, Test test) {
        auto* rect = dynamic_cast<engine::ui::RectTransform*>(widget->transform());
        engine::Vector3 corners[4];
        rect->GetWorldCorners(corners);
        int n = 0;
        for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x)
            for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y)
                n += test(shot.GetPixel(x, y)) ? 1 : 0;
        return n;
    }
    static float Brightness(const engine::Texture& shot, int x0, int y0, int x1, int y1) {
        float sum = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y) {
                engine::Color32 c = shot.GetPixel(x, y);
                sum += c.r + c.g + c.b;
            }
        return sum / float((x1 - x0) * (y1 - y0) * 3);
    }

    std::unique_ptr<engine::sdl::SdlBackend> backend;
    play_test::PlayBot bot;
};

TEST_F(FinishWindowTest, TheFinishScreenIsDrawnOverTheDimmedField) {
    auto project = std::make_shared<Project>();
    project->author = "Artist";
    project->name = "Song";
    Difficulty hard;
    hard.name = "Hard";
    hard.id = 1;
    for (int i = 0; i < 4; ++i) {
        BeatCubeClass beat(1.6f + 0.4f * i, i % 2 ? 3 : 0, BeatCubeClass::Type::Point);
        hard.beatCubeList.push_back(beat);
    }
    project->difficulties.push_back(hard);
    LoadingData::project = project;
    LoadingData::aclip = engine::AudioClip::LoadFromFile(testing_support::FixturePath("gameplay/clicks9.ogg"));
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Artist";
    map->Name = "Song";
    map->MapperNick = "mapper";
    ProjectManagement::DifficultyInfo info;
    info.name = "Hard";
    info.id = 1;
    info.stars = 6;
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, info, {}));
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    engine::SceneManager::LoadScene(gameplay::kGameSceneName);
    Frame();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->ready());

    // Past the last beat the outro can be skipped; the skip plays the music to its end.
    Until([&] { return gm->beatManager->CanSkip(); });
    ASSERT_TRUE(gm->beatManager->CanSkip());
    EXPECT_EQ(gm->scoringManager->Replay.CubesSliced, 4);
    auto field = Shot("field");
    ASSERT_TRUE(field);
    gm->OnSkipBtnClick();
    Until([&] { return gm->gameCompleted; });
    ASSERT_TRUE(gm->gameCompleted);
    for (int i = 0; i < 20; ++i) Frame();
    auto finish = Shot("finish");
    ASSERT_TRUE(finish);
    ASSERT_EQ(finish->width(), kWidth);

    FinishHandler* handler = FinishHandler::instance.get();
    // The score in white on the card.
    EXPECT_GT(
        Count(*finish, handler->scoreText.get(), [](engine::Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; }),
        40)
        << "score \"" << handler->scoreText->text() << "\"";
    // The card itself in the surface colour, between the speeds and the card's bottom.
    engine::Color32 surface(engine::ui::theme::kSurface);
    auto near = [](engine::Color32 a, engine::Color32 b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 24;
    };
    engine::Color32 card = finish->GetPixel(static_cast<int>(kWidth * 0.25f), static_cast<int>(kHeight * 0.2f));
    EXPECT_TRUE(near(card, surface)) << int(card.r) << "," << int(card.g) << "," << int(card.b);
    // The field between the panels is darker than it was during play.
    int gapX = static_cast<int>(kWidth * 0.472f);
    EXPECT_LT(Brightness(*finish, gapX - 2, 70, gapX + 2, 330), Brightness(*field, gapX - 2, 70, gapX + 2, 330) + 1);
    EXPECT_LT(Brightness(*finish, 0, 0, kWidth, kHeight), 60) << "a dark screen";
}

}  // namespace

#endif
