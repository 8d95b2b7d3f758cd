// Saber looks: models and trails from the shop database with fall-backs for unknown ids, the
// player's colour on the blade only, and hidden sabers casting one bomb-free ray.
#include "PlaySceneFixture.h"

namespace play_test {
namespace {

using InGame::Game::Sabers::SaberController;

class SaberTest : public PlayTest {};

TEST_F(SaberTest, UnknownSaberAndTrailIdsFallBackToTheFirstEntries) {
    // 99 and -4 lie beyond the two ends of their lists, while 2 is a valid id that must still give
    // its own model. The ids are set before Play because the scene takes them up as it is built.
    AdvancedSaveManager::prefs().selectedLeftSaberId = 99;
    AdvancedSaveManager::prefs().selectedSaberEffect = -4;
    AdvancedSaveManager::prefs().selectedRightSaberId = 2;
    Play({});
    SaberController* left = sabers()->leftSaber.get();
    SaberController* right = sabers()->rightSaber.get();
    ASSERT_TRUE(left->model);
    EXPECT_EQ(left->model->name, SODB::Instance().sabers.front().model);
    EXPECT_EQ(right->model->name, SODB::Instance().sabers[2].model);
    EXPECT_EQ(left->trail->material->name, SODB::Instance().tails.front().swooshMaterial);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Unknown saber id 99"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Unknown trail id -4"));
}

TEST_F(SaberTest, ThePlayersColourGoesToTheBladeOnly) {
    Play({});
    auto* renderer = sabers()->leftSaber->modelController->colorChangableMeshes[0].get();
    sabers()->leftSaber->modelController->SetColor(engine::Color(0.1f, 0.2f, 0.3f, 1));
    for (const auto& m : renderer->materials()) {
        // The search leaves out the first letter so that both "Saber" and "saber" match. Comparing
        // the two booleans checks both directions: a blade material must have the colour, any
        // other must not.
        bool blade = m->name.find("aber") != std::string::npos;
        EXPECT_EQ(m->GetColor(engine::Material::kEmissionColor) == engine::Color(0.1f, 0.2f, 0.3f, 1), blade)
            << m->name;
    }
}

TEST_F(SaberTest, ASaberIsShownOnlyWhileAFingerDrivesIt) {
    Play({});
    engine::Input::FingerDown(1, {300, 300});
    // The touch-down frame shows no saber yet; the first move brings it up, and only on the side
    // of the finger.
    Step();
    EXPECT_FALSE(sabers()->leftSaber->model->activeSelf());
    engine::Input::FingerMove(1, {320, 300});
    Step();
    EXPECT_TRUE(sabers()->leftSaber->model->activeSelf());
    EXPECT_FALSE(sabers()->rightSaber->model->activeSelf());
    engine::Input::FingerUp(1, {320, 300});
    Step();
    EXPECT_FALSE(sabers()->leftSaber->model->activeSelf());
}

TEST_F(SaberTest, HiddenSabersShowNoModelAndTheirSingleRayIgnoresBombs) {
    InGame::Settings::SettingsManager::Settings().Gameplay.HideSabers = true;
    Play({});
    EXPECT_FALSE(sabers()->leftSaber->model);
    auto* bomb = [&] {
        // Static, because the spawned beat is used after the lambda has returned and its record
        // must still be there.
        static BeatCubeClass record = Beat(0, 1, Type::Bomb);
        bm()->SpawnBeatCube(&record);
        return bm()->ActiveBeats.back();
    }();
    float eye = gm()->cam->transform()->position().y;
    // The bomb sits at eye height, two units from the play area. The finger lands 50 pixels beside
    // it and then moves onto its screen point, so the ray goes through the bomb. A hit on it would
    // count as a miss, which is why Missed has to stay 0.
    bomb->Placement()->SetPosition(engine::Vector3(-1.5f, eye, bm()->playAreaZ - 2));
    engine::Vector3 s = gm()->cam->WorldToScreenPoint(bomb->Placement()->position());
    engine::Input::FingerDown(1, {s.x, s.y + 50});
    Step();
    engine::Input::FingerMove(1, {s.x, s.y});
    Step();
    EXPECT_EQ(replay().Missed, 0);
    EXPECT_FALSE(bomb->IsGone());
}

}  // namespace
}  // namespace play_test
