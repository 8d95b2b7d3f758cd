// Each stage behind the playing scene, in flight with music, drawn in an offscreen window at phone
// size in both orientations. The pictures are kept for looking at (KORVANE_KEEP_SHOT=prefix); the
// checks hold what a player needs: the stage fills the screen with light and the beats in flight
// stand out against it.
#ifdef KORVANE_HAS_SDL

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "../engine_sdl/OffscreenWindow.h"
#include "PlaySceneFixture.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/FrameLoop.h"
#include "engine/render/Texture.h"
#include "gameplay/Beats.h"
#include "gameplay/stages/StageTemplates.h"
#include "maps/AdvancedSaveManager.h"

namespace {

using namespace play_test;

struct Orientation {
    const char* name;
    int width, height;
};

class StageWindowTest : public PlayTest {
protected:
    void Open(Orientation o) {
        size = o;
        engine::sdl::WindowOptions options = testing_support::OffscreenWindowOptions(o.width, o.height);
        backend = std::make_unique<engine::sdl::SdlBackend>(options);
        backend->openAudio = false;
        ASSERT_TRUE(backend->Open());
        // The music's clock follows the frames, as in the other playing-scene tests.
        engine::Time::UseFrameClock(true);
        engine::Application::SetScreenSize(o.width, o.height);
    }
    void TearDown() override {
        engine::FrameLoop::ResetForTests();
        backend.reset();
        PlayTest::TearDown();
    }

    void PlayOnStage(int location) {
        AdvancedSaveManager::prefs().selectedMapId = location;
        std::vector<BeatCubeClass> beats;
        for (int i = 0; i < 28; ++i) {
            BeatCubeClass b = Beat(1.0f + 0.25f * i, i % 4, i % 3 == 0 ? Type::Dir : Type::Point, i % 4 < 2 ? -1 : 1,
                                   static_cast<Sub>(i % 8));
            b.level = (i / 2) % 2;
            beats.push_back(b);
        }
        auto project = std::make_shared<Project>();
        Difficulty d;
        d.name = "Test";
        d.beatCubeList = std::move(beats);
        project->difficulties.push_back(std::move(d));
        PlayProject(project, engine::AudioClip::LoadFromFile(testing_support::FixturePath("gameplay/stage_song.ogg")),
                    {});
    }

    void Frame() {
        bot.BeforeFrame();
        backend->PumpEvents();
        engine::FrameLoop::RunFrame(frames().NextFrameDelta(), [this] { backend->Draw(); });
    }
    void UntilMusicAt(float seconds) {
        for (int i = 0; i < 60 * 20 && gm()->asource->time() < seconds; ++i) Frame();
        ASSERT_GE(gm()->asource->time(), seconds);
    }
    // The frame as it stands, drawn again without stepping the game.
    std::shared_ptr<engine::Texture> Draw(const std::string& name) {
        std::string path = dataPath() + "/" + name + ".png";
        if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = std::string(keep) + "-" + name + ".png";
        backend->RequestScreenshot(path);
        backend->Draw();
        return engine::Texture::LoadFile(path);
    }

    // Share of the screen that is lit (any channel above a dim grey).
    static double LitShare(const engine::Texture& shot) {
        long lit = 0;
        for (const engine::Color32& p : shot.GetPixels()) lit += std::max({p.r, p.g, p.b}) > 40 ? 1 : 0;
        return static_cast<double>(lit) / static_cast<double>(shot.GetPixels().size());
    }
    // How much a beat changes the picture around its centre (mean channel difference in a patch).
    static double Contrast(const engine::Texture& with, const engine::Texture& without, engine::Vector3 at, int half) {
        double sum = 0;
        int n = 0;
        for (int x = static_cast<int>(at.x) - half; x <= static_cast<int>(at.x) + half; ++x)
            for (int y = static_cast<int>(at.y) - half; y <= static_cast<int>(at.y) + half; ++y) {
                const engine::Color32 p = with.GetPixel(x, y), q = without.GetPixel(x, y);
                sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
                ++n;
            }
        return sum / n;
    }

    std::unique_ptr<engine::sdl::SdlBackend> backend;
    Orientation size{};
};

struct StageCase {
    int location;
    const char* name;
};

void PrintTo(const StageCase& stage, std::ostream* out) { *out << stage.name; }
void PrintTo(const Orientation& orientation, std::ostream* out) { *out << orientation.name; }

class StageLook : public StageWindowTest, public testing::WithParamInterface<std::tuple<StageCase, Orientation>> {};

TEST_P(StageLook, TheStageFillsTheScreenAndTheBeatsStandOut) {
    const auto [stage, orientation] = GetParam();
    Open(orientation);
    if (HasFatalFailure()) return;
    PlayOnStage(stage.location);
    ASSERT_NE(engine::GameObject::Find(stage.name), nullptr);
    const std::string name = std::string(stage.name) + "-" + orientation.name;
    // Just after a kick, then between kicks.
    UntilMusicAt(4.02f);
    auto kick = Draw(name + "-kick");
    ASSERT_TRUE(kick);
    EXPECT_GT(LitShare(*kick), 0.12) << name;
    UntilMusicAt(4.3f);
    auto flying = Draw(name);
    ASSERT_TRUE(flying);
    EXPECT_GT(LitShare(*flying), 0.12) << name;

    // The same frame without the beats: where each beat is, the picture must change clearly.
    // The inner half of each beat nearer than 60 units, by its size on the screen.
    struct Spot {
        engine::Vector3 at;
        int half;
    };
    std::vector<Spot> where;
    std::vector<engine::GameObject*> hidden;
    const float pixelsPerUnitAtOne =
        size.height / (2 * std::tan(gm()->cam->fieldOfView * 0.5f * engine::Mathf::Deg2Rad));
    for (auto* beat : bm()->ActiveBeats) {
        engine::Transform* t = beat->Placement();
        const engine::Vector3 s = gm()->cam->WorldToScreenPoint(t->position());
        const float depth = t->position().z - gm()->cam->transform()->position().z;
        const int half = std::clamp(static_cast<int>(1.4f * pixelsPerUnitAtOne / depth * 0.25f), 1, 6);
        if (s.z > 0 && depth < 60 && s.x > 20 && s.x < size.width - 20 && s.y > 20 && s.y < size.height - 20)
            where.push_back({s, half});
    }
    // Every beat goes, the cut ones still fading out too: one of those may stand in front of another.
    for (auto* cube : engine::FindObjectsOfType<InGame::Game::Beats::Blocks::BeatCube>())
        hidden.push_back(cube->gameObject());
    for (auto* line : engine::FindObjectsOfType<InGame::Game::Beats::Blocks::BeatLine>())
        hidden.push_back(line->gameObject());
    for (auto* bomb : engine::FindObjectsOfType<InGame::Game::Beats::Blocks::BeatBomb>())
        hidden.push_back(bomb->gameObject());
    // The sabers go from both pictures: only the stage may stand behind a beat.
    for (auto* saber : engine::FindObjectsOfType<InGame::Game::Sabers::SaberController>())
        saber->gameObject()->SetActive(false);
    auto beats = Draw(name + "-beats");
    for (auto* o : hidden) o->SetActive(false);
    auto bare = Draw(name + "-bare");
    ASSERT_TRUE(beats && bare);
    ASSERT_GE(where.size(), 2u) << name;
    int clear = 0;
    std::string seen;
    for (const Spot& s : where) {
        const double c = Contrast(*beats, *bare, s.at, s.half);
        clear += c > 45 ? 1 : 0;
        seen += " (" + std::to_string(static_cast<int>(s.at.x)) + "," + std::to_string(static_cast<int>(s.at.y)) +
                "): " + std::to_string(static_cast<int>(c));
    }
    EXPECT_EQ(clear, static_cast<int>(where.size())) << name << ": beats lost against the stage;" << seen;
}

INSTANTIATE_TEST_SUITE_P(
    EveryStage, StageLook,
    testing::Combine(testing::Values(StageCase{0, "Scene_LinesRoad"}, StageCase{1, "Scene_SpaceRoad"},
                                     StageCase{2, "SquaredCircle"}, StageCase{3, "Triangle_Level"},
                                     StageCase{4, "WallMap_Level"}),
                     testing::Values(Orientation{"landscape", 960, 540}, Orientation{"portrait", 540, 960})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

}  // namespace

#endif
