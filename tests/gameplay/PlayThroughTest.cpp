// A published map from the fixtures played from the hand-over to the end of its music by the test
// player: a perfect run, an idle run that dies (or not with NoFail), pause with the resume ramp,
// restart and exit to the menu.
#include <chrono>
#include <filesystem>
#include <thread>

#include "PlaySceneFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "gameplay/hp/HPLocker.h"
#include "maps/ProjectManager.h"
#include "scenes/LoadingScreen.h"
#include "platform/files/Files.h"
#include "platform/serial/Xml.h"

namespace play_test {
namespace {

using InGame::SceneManagement::SceneController;

// The menu as far as these tests need it: its scene controller with the loading screen.
void BuildMenuStandIn(const engine::Scene&) {
    engine::GameObject* o = engine::GameObject::Create("MenuController");
    auto* music = o->AddComponent<engine::AudioSource>();
    auto* controller = o->AddComponent<SceneController>();
    controller->Init(InGame::SceneManagement::AddLoadingScreen(o, music));
}

class PlayThroughTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // "Artist-Song" by "mapper": the fixture project with nine seconds of clicks.
        using ProjectManagement::ProjectManager;
        Project archive = ProjectManager::LoadProject(testing_support::FixturePath("maps/dotnet/full.kru"));
        archive.audioExtension = Project::AudioExtension::Ogg;
        std::string audio = platform::files::ReadAll(testing_support::FixturePath("gameplay/clicks9.ogg")).value();
        archive.audioFile = std::vector<uint8_t>(audio.begin(), audio.end());
        std::filesystem::create_directories(dataPath() + "/temp");
        std::string temp = dataPath() + "/temp/Artist-Song.krz";
        platform::files::WriteAtomically(temp, platform::xml::WriteDocument(archive));
        ProjectManager::UnpackKrpFile(temp);
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        BuildScene("Menu", BuildMenuStandIn);
    }

    static std::shared_ptr<InGame::Models::BasicMapData> Map() {
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Artist";
        map->Name = "Song";
        map->MapperNick = "mapper";
        return map;
    }
    static ProjectManagement::DifficultyInfo Hard() {
        ProjectManagement::DifficultyInfo d;
        d.name = "Hard";
        d.id = 1;
        return d;
    }

    // Chooses the map as the map page does and waits until the playing scene runs.
    void Start(std::vector<ModEnum> flags = {}) {
        std::vector<InGame::Menu::Mods::ModSO> mods;
        for (ModEnum f : flags) mods.push_back(Mod(f));
        SceneController::instance->LoadScene(SceneloadParameters::AuthorMusicPreset(Map(), Hard(), mods));
        WaitForGame();
    }
    // The loaders decode the music on worker threads, so the frames wait for them in real time.
    template <class Done>
    void StepUntil(Done done) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; !done() && std::chrono::steady_clock::now() < giveUp; ++frame) {
            Step();
            if (frame > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void WaitForGame() {
        StepUntil([this] { return gm() && gm()->ready() && gm()->IsGameStartingMap; });
        ASSERT_TRUE(gm() && gm()->ready()) << "the playing scene did not start";
    }
    InGame::Game::HP::HPManager* hp() const { return gm()->hpManager.get(); }
};

TEST_F(PlayThroughTest, APerfectRunCutsEveryBeatWithTheExpectedScoreAndGrade) {
    Start();
    int frames = PlayToEnd();
    EXPECT_LT(frames, 60 * 12);
    EXPECT_EQ(replay().CubesSliced, 10);
    EXPECT_EQ(replay().Missed, 0);
    // Nine arrows at x1 and a 2.5 s line held at 2.4 a second.
    EXPECT_NEAR(replay().Score, 9 + 2.5f * 2.4f, 0.1f);
    EXPECT_EQ(GameManager::GetRuntimeGrade(replay().Accuracy(), replay().Missed), Ranking::Grade::SS);
    EXPECT_EQ(gm()->gradeText->text(), "SS");
    EXPECT_EQ(gm()->missedText->text(), "0");
    EXPECT_EQ(gm()->perText->text(), "100.0%");
    EXPECT_TRUE(hp()->isAlive);
    EXPECT_EQ(hp()->HP(), 100);
}

TEST_F(PlayThroughTest, MissingOnPurposeCostsScoreComboAndHealth) {
    bot.letPass = [](const BeatCubeClass& b) { return b.time == 2.5f || b.time == 2.875f; };
    Start();
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 8);
    EXPECT_EQ(replay().Missed, 2);
    EXPECT_LT(hp()->HP(), 100);
    EXPECT_TRUE(hp()->isAlive);
    EXPECT_EQ(GameManager::GetRuntimeGrade(replay().Accuracy(), replay().Missed), Ranking::Grade::B);
}

TEST_F(PlayThroughTest, AnIdleRunMissesEverythingAndDies) {
    bot.mode = PlayBot::Mode::Idle;
    Start();
    // A stopped clip reads 0 however it stopped: look at the last time heard before it did.
    float lastHeard = 0;
    for (int i = 0; i < 60 * 12 && !(gm()->IsGameStarted && !gm()->asource->isPlaying()); ++i) {
        lastHeard = gm()->asource->time();
        Frames(1);
    }
    EXPECT_EQ(replay().CubesSliced, 0);
    EXPECT_EQ(replay().Missed, 10);
    EXPECT_FALSE(hp()->isAlive);
    EXPECT_EQ(replay().Score, 0);
    EXPECT_FALSE(gm()->asource->isPlaying());
    EXPECT_FALSE(gm()->asource->playedToEnd()) << "the music stopped at the death";
    EXPECT_LT(lastHeard, gm()->asource->clip()->length() - 1);
    Step(5);
    EXPECT_TRUE(hp()->locker->gameOverWindow->activeSelf());
}

TEST_F(PlayThroughTest, AnIdleRunWithNoFailLivesToTheEnd) {
    bot.mode = PlayBot::Mode::Idle;
    Start({ModEnum::NoFail});
    PlayToEnd();
    EXPECT_EQ(replay().Missed, 10);
    EXPECT_TRUE(hp()->isAlive);
    EXPECT_EQ(hp()->HP(), 0);
    EXPECT_TRUE(gm()->asource->playedToEnd());
}

TEST_F(PlayThroughTest, PauseStopsTheGameAndTheResumeRampTakes49Frames) {
    Start();
    Frames(60 * 3);
    gm()->Pause();
    EXPECT_TRUE(gm()->pausePanel->activeSelf());
    float music = gm()->asource->time();
    Step(30);
    EXPECT_EQ(gm()->asource->time(), music);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    gm()->Unpause();
    EXPECT_FALSE(gm()->pausePanel->activeSelf());
    // The ramp's first step runs with the button, then one per frame.
    Frames(47);
    EXPECT_LT(engine::Time::timeScale(), 1);
    Frames(1);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(gm()->resumeFrames, 49);
    EXPECT_FLOAT_EQ(gm()->asource->pitch(), 1);
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 10);
    EXPECT_EQ(replay().Missed, 0);
}

TEST_F(PlayThroughTest, PausingDuringTheRampStopsIt) {
    Start();
    Frames(60 * 3);
    gm()->Pause();
    gm()->Unpause();
    Step(10);
    gm()->Pause();
    Step(60);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_LT(gm()->resumeFrames, 49);
}

TEST_F(PlayThroughTest, ThreeFingersInsideTheScreenPauseTheGame) {
    Start();
    Frames(30);
    bot.Lift();
    for (int id : {21, 22, 23}) engine::Input::FingerDown(id, engine::Vector2(400.0f + id * 30, 500));
    Step();
    EXPECT_FALSE(gm()->paused) << "not in a touch-down frame";
    for (int id : {21, 22, 23}) engine::Input::FingerMove(id, engine::Vector2(400.0f + id * 30, 501));
    Step();
    EXPECT_TRUE(gm()->paused);
}

TEST_F(PlayThroughTest, RestartPlaysTheMapAgainWithAFreshRecord) {
    Start();
    Frames(60 * 4);
    ASSERT_GT(replay().CubesSliced, 0);
    auto first = gm()->instanceId();
    gm()->Restart();
    StepUntil([&] { return gm() && gm()->instanceId() != first && gm()->IsGameStartingMap; });
    ASSERT_TRUE(gm() && gm()->instanceId() != first);
    EXPECT_EQ(replay().CubesSliced, 0);
    EXPECT_EQ(gm()->difficulty->id, 1);
    bot = PlayBot{};
    PlayToEnd();
    EXPECT_EQ(replay().CubesSliced, 10);
}

TEST_F(PlayThroughTest, ExitGoesBackToTheMenu) {
    Start();
    Frames(60);
    gm()->Exit();
    StepUntil([] { return engine::SceneManager::GetActiveScene().name == "Menu"; });
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Menu");
    EXPECT_EQ(gm(), nullptr);
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Menu);
}

}  // namespace
}  // namespace play_test
