// The end of a map without a server: when the map counts as finished (the music played to its
// end; never a source wound back to 0 or paused there), the finish screen's numbers, the local
// coin award, the lobby's dead player, a map without music and the moderation archive.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PlaySceneFixture.h"
#include "engine/core/SceneManager.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/PlayDisplay.h"
#include "maps/TestRequest.h"
#include "net/records/AccountRecords.h"

namespace play_test {
namespace {

namespace fs = std::filesystem;

class FinishTest : public PlayTest {
protected:
    FinishHandler* finish() const { return FinishHandler::instance.get(); }
    bool finished() const { return gm()->gameCompleted; }
    // Counts the finish events of the running scene.
    void CountFinishes() {
        finish()->OnFinishEvent.Subscribe(nullptr, [this] { ++finishes; });
    }
    // Frames until the clock passes `seconds` of music.
    void PlayUntil(float seconds) {
        for (int i = 0; i < 60 * 60 && gm()->asource->time() < seconds; ++i) Frames(1);
    }
    static void SignIn(const std::string& nick, int coins) {
        GameNet::Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
        GameNet::Payload::Account->Nick = nick;
        GameNet::Payload::Account->Coins = coins;
    }
    int finishes = 0;
};

TEST(FinishRules, TheProgressTextAtItsEdges) {
    struct Case {
        float time, length;
        const char* text;
    };
    // A clip of 1024 s keeps every step exact in single precision, so the halves are halves.
    const Case cases[] = {
        {0, 1024, "0%"},      {0.4f, 1024, "0%"},        // 0.39 tenths
        {1, 1024, "0.1%"},    {64, 1024, "6.2%"},        // 62.5 tenths: to the even 62
        {192, 1024, "18.8%"},                            // 187.5 tenths: to the even 188
        {512, 1024, "50%"},   {1023.95f, 1024, "100%"},  // 999.95 tenths
        {1024, 1024, "100%"}, {2000, 1024, "100%"},      // at and past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(FinishHandler::ProgressText(FinishHandler::Progress(c.time, c.length)), c.text);
    }
}

TEST(FinishRules, TheCoinAwardIsTheNearestWholeNumberHalvesToEven) {
    struct Case {
        float score, maxCombo, multiplier;
        int coins;
    };
    // score × 0.0625 × highest multiplier × 0.5 × score multiplier
    const Case cases[] = {
        {0, 1, 1, 0},         {8, 1, 1, 0},         // 0.25
        {24, 1, 1, 1},        {100, 1, 1, 3},       // 0.75, 3.125
        {80, 1, 1, 2},        {112, 1, 1, 4},       // 2.5 and 3.5 go to the even neighbour
        {100, 16, 1, 50},     {1000, 2, 0.5f, 31},  // 31.25
        {640, 8, 1.25f, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinishHandler::CoinsAward(c.score, c.maxCombo, c.multiplier), c.coins)
            << c.score << " x" << c.maxCombo << " x" << c.multiplier;
}

TEST(FinishRules, AccuracyIsRoundedDownAndSpeedsKeepTheirPoint) {
    const std::pair<std::pair<int, int>, const char*> accuracy[] = {
        {{10, 0}, "100%"},  {{2, 1}, "66.6%"}, {{987, 13}, "98.7%"},
        {{1, 999}, "0.1%"}, {{0, 5}, "0%"},    {{0, 0}, "-"},  // nothing to count: no "NaN%"
    };
    for (const auto& [counts, text] : accuracy)
        EXPECT_EQ(FinishHandler::AccuracyText(counts.first, counts.second), text)
            << counts.first << "/" << counts.second;
    EXPECT_EQ(FinishHandler::SpeedText(1), "1.0x");
    EXPECT_EQ(FinishHandler::SpeedText(1.5f), "1.5x");
    EXPECT_EQ(FinishHandler::SpeedText(0.75f), "0.75x");
    EXPECT_EQ(FinishHandler::SpeedText(1.6f), "1.6x");
    EXPECT_EQ(FinishHandler::SpeedText(2), "2x");
}

TEST_F(FinishTest, APlayedOutMapFinishesOnceWithTheLocalCoinsAndTheFinishScreen) {
    SignIn("Kira", 100);
    // Forty beats, left and right in turn: the combo goes to x2 after 16 cuts and to x4 after 14 more.
    std::vector<BeatCubeClass> beats;
    for (int i = 0; i < 40; ++i) beats.push_back(Beat(1.6f + 0.2f * i, i % 2 ? 3 : 0));
    Play(beats, Options{.musicSeconds = 11});
    CountFinishes();
    EXPECT_EQ(gm()->trackTextSliderText->text(), "0%");
    Frames(60 * 3);
    EXPECT_NE(gm()->trackTextSliderText->text(), "0%") << "the progress moves with the music";
    EXPECT_FALSE(finish()->finishOverlay->activeSelf());
    PlayToEnd();
    Frames(2);
    ASSERT_TRUE(finished());
    Frames(60);
    EXPECT_EQ(finishes, 1) << "the conditions stay true, the finish is handled once";
    EXPECT_EQ(gm()->scoringManager->maxCombo, 4);
    int award = static_cast<int>(std::nearbyint(replay().Score * 0.0625f * 4 * 0.5f));
    EXPECT_GT(award, 0);
    EXPECT_EQ(GameNet::Payload::Account->Coins, 100 + award);
    EXPECT_TRUE(fs::exists(dataPath() + "/save.bin")) << "the prefs were saved";

    EXPECT_TRUE(finish()->finishOverlay->activeSelf());
    EXPECT_FALSE(gm()->trackText->gameObject()->activeSelf());
    EXPECT_EQ(gm()->trackTextSliderText->text(), "100%");
    EXPECT_FLOAT_EQ(gm()->trackTimeSlider->value(), 100);
    EXPECT_EQ(replay().CubesSliced, 40);
    char score[32];
    std::snprintf(score, sizeof score, "%.1f", replay().Score);
    EXPECT_EQ(finish()->scoreText->text(), score);
    EXPECT_EQ(finish()->missedText->text(), "0");
    EXPECT_EQ(finish()->accuracyText->text(), "100%");
    EXPECT_EQ(finish()->authorText->text(), "Artist");
    EXPECT_EQ(finish()->nameText->text(), "Song");
    EXPECT_EQ(finish()->cubesSpeedText->text(), "1.0x");
    EXPECT_EQ(finish()->difficultyText->text(), "Test");
    EXPECT_EQ(finish()->coverImage->texture, gm()->defaultTrackTexture) << "the map has no cover";
    // Ten stars besides the template; no editor button outside moderation.
    EXPECT_EQ(finish()->difficultyContent->childCount(), 11);
    EXPECT_FALSE(finish()->goToEditorBtn->activeSelf());
    // The finish screen's rating buttons stand in for the pause window's.
    EXPECT_EQ(gm()->likeBtn.get(), finish()->likeBtn.get());
    // Nobody could report it: the grade waits for a server.
    EXPECT_FALSE(finish()->rankAnimator->gameObject()->activeSelf());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "game", "The map is finished"));
}

TEST_F(FinishTest, WindingBackToZeroOrPausingTheMusicThereNeverFinishes) {
    Play({Beat(2, 0), Beat(3, 3)}, Options{.musicSeconds = 6});
    CountFinishes();
    PlayUntil(1.2f);
    // Back to 0 while playing: the time reads 0 for a moment, the music goes on.
    bm()->Seek(0);
    Frames(1);
    EXPECT_FALSE(finished());
    // Held at 0, as a time travel holds it while it winds back.
    gm()->asource->Pause();
    bm()->Seek(0);
    Frames(30);
    EXPECT_EQ(gm()->asource->time(), 0);
    EXPECT_FALSE(gm()->asource->isPlaying());
    EXPECT_FALSE(finished()) << "a source paused at 0 has not played to its end";
    gm()->asource->UnPause();
    PlayToEnd();
    Frames(2);
    EXPECT_TRUE(finished());
    EXPECT_EQ(finishes, 1);
}

TEST_F(FinishTest, TheOutroSkipFinishesTheMap) {
    Play({Beat(2, 0), Beat(2.5f, 3)}, Options{.musicSeconds = 60});
    CountFinishes();
    for (int i = 0; i < 60 * 10 && !bm()->CanSkip(); ++i) Frames(1);
    ASSERT_TRUE(bm()->CanSkip());
    ASSERT_LT(gm()->asource->time(), 10);
    gm()->OnSkipBtnClick();
    Frames(3);
    EXPECT_TRUE(finished()) << "skipping the outro plays the music to its end";
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(replay().CubesSliced, 2);
}

TEST_F(FinishTest, ADeadPlayerFinishesInALobbyGameOnly) {
    for (bool lobby : {false, true}) {
        SCOPED_TRACE(lobby ? "lobby" : "single player");
        if (lobby) {
            InGame::Game::LobbyGame::SetRunningLobbyId(7);
            InGame::Game::LobbyGame::SetAliveSender([](int32_t, const std::string&, bool) {});
        }
        bot.mode = PlayBot::Mode::Idle;
        std::vector<BeatCubeClass> beats;
        for (int i = 0; i < 12; ++i) beats.push_back(Beat(1.6f + 0.25f * i, i % 4));
        Play(beats, Options{.musicSeconds = 6});
        for (int i = 0; i < 60 * 10 && !gm()->asource->playedToEnd() && !finished(); ++i) Frames(1);
        Frames(5);
        EXPECT_FALSE(gm()->hpManager->isAlive);
        EXPECT_EQ(finished(), lobby);
        EXPECT_EQ(finish()->finishOverlay->activeSelf(), lobby);
        InGame::Game::LobbyGame::SetRunningLobbyId(std::nullopt);
    }
}

class FinishWithoutMusicTest : public FinishTest, public testing::WithParamInterface<bool> {};

TEST_P(FinishWithoutMusicTest, AMapWithoutMusicGoesBackToTheMenu) {
    bool empty = GetParam();
    engine::SceneManager::RegisterScene("Menu", [](const engine::Scene&) { engine::GameObject::Create("Menu"); });
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Test";
    d.beatCubeList = {Beat(1, 0)};
    project->difficulties.push_back(std::move(d));
    PlayProject(project, empty ? engine::AudioClip::Create("music", 0, 1, 44100) : nullptr, Options{});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "game", empty ? "music is empty" : "music is missing"));
    ASSERT_NE(LoadingData::loadparams, nullptr);
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Menu);
    Frames(30);
    EXPECT_FALSE(gm() && gm()->gameCompleted) << "no finished play with score 0";
}

INSTANTIATE_TEST_SUITE_P(MissingOrEmpty, FinishWithoutMusicTest, testing::Bool());

TEST_F(FinishTest, AModerationPlayDeletesOnlyItsArchive) {
    std::string folder = dataPath() + "/data/moderation";
    fs::create_directories(folder);
    std::ofstream(folder + "/Artist-Song.krz") << "archive";
    std::ofstream(folder + "/Other-Map.krz") << "another";
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Hard";
    d.beatCubeList = {Beat(2, 0)};
    project->difficulties.push_back(std::move(d));
    LoadingData::project = project;
    LoadingData::aclip = engine::AudioClip::Create("music", 44100 * 4, 1, 44100);
    ProjectManagement::DifficultyInfo hard;
    hard.name = "Hard";
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::ModerationPreset(
        Testing::TestRequest(Testing::TestType::ModerationMap, "Artist-Song", 0), hard));
    BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    PlayToEnd();
    Frames(2);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(fs::exists(folder + "/Artist-Song.krz"));
    EXPECT_TRUE(fs::exists(folder + "/Other-Map.krz"));
    EXPECT_TRUE(finish()->goToEditorBtn->activeSelf());

    // Only a name that is one file directly in the moderation folder.
    EXPECT_EQ(FinishHandler::ModerationArchivePath("Artist", "Song"), folder + "/Artist-Song.krz");
    EXPECT_EQ(FinishHandler::ModerationArchivePath("..", "x"), folder + "/..-x.krz");
    EXPECT_EQ(FinishHandler::ModerationArchivePath("Artist", "../../save"), "");
    EXPECT_EQ(FinishHandler::ModerationArchivePath("a/b", "c"), "");
    EXPECT_EQ(FinishHandler::ModerationArchivePath("a\\b", "c"), "");
}

}  // namespace
}  // namespace play_test
