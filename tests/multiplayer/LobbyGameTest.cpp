// The lobby game in the playing scene against the local game server: the game's own player plays
// on the game's hub connection, the other members are bare test clients that load, score, die,
// leave and finish as the server relays it.
#include <gtest/gtest.h>

#include <locale>
#include <thread>

#include "LobbyFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "multiplayer/GameLobbyUIManager.h"
#include "multiplayer/LobbyGameScreen.h"
#include "multiplayer/MpLeaderboard.h"

namespace {

using namespace lobby_test;
using engine::LogLevel;
using InGame::Multiplayer::Game::GameLobbyUIManager;
using InGame::Multiplayer::Game::MpLeaderboardItemPresenter;
using InGame::Multiplayer::Game::MpLeaderboardManager;
using InGame::Multiplayer::Game::Leaderboard::MpResultLeaderboardPresenter;

// Two helpers prepare a test, and their order matters. StartLobbyGame makes the lobby and starts
// its game on the server, then EnterScene builds the playing scene from the lobby it finds; a test
// that skips the first gets a single-player scene. The others report themselves loaded before or
// after EnterScene, which decides whether the game has to wait for them. After that, StepUntil
// runs frames so that what the server relays reaches sync and board.
class LobbyGameTest : public LobbyTest {
protected:
    // Ann's lobby with Bo and Cy, its map chosen and its game started on the server. The game's
    // own start of the scene (the menu's business) is left out: the test builds the scene.
    void StartLobbyGame() {
        ConnectGame("Ann");
        id = CreateLobby();
        // Other keeps each client behind its own unique_ptr, so adding Cy may grow the list
        // without moving Bo, and both pointers hold until TearDown clears the list.
        bo = &Other("Bo");
        cy = &Other("Cy");
        bo->Result("JoinLobby", {id, "Bo"});
        cy->Result("JoinLobby", {id, "Cy"});
        // The joins are made on other connections, so the game's own copy of the lobby learns of
        // them only through the drained dispatcher. Going on earlier could build the board without
        // a row for Bo or Cy.
        ASSERT_TRUE(Pump([this] { return Holds("Bo") && Holds("Cy"); }));
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Kai";
        map->Name = "Tide";
        map->MapperNick = "Mo";
        Await(LobbyManager::ChangeMap(map, ProjectManagement::DifficultyInfo{"Hard", 7, 2}));
        // The empty configuration replaces the menu-like one from ConnectGame before the start is
        // requested, so that the start event finds none of those handlers in the game. The short
        // pump lets work that is already queued finish first.
        NetCore::Configure({});
        PumpFor(20ms);
        SA::Multiplayer::StartGame(id);
        // Both events prove that the server has started the game, so a test may report players as
        // loaded as soon as this helper returns.
        ASSERT_TRUE(bo->Event("OnMultiplayerGameStart"));
        ASSERT_TRUE(cy->Event("OnMultiplayerGameStart"));
    }

    // The playing scene of the lobby's map, as the scene builder of the game makes it.
    void EnterScene() {
        engine::Application::SetScreenSize(1920, 1080);
        auto project = std::make_shared<Project>();
        Difficulty d;
        d.name = "Hard";
        d.id = 2;
        d.speed = 1;
        // The first argument runs from 2.0 to 2 + 39 * 0.5 = 21.5 and the second cycles through 0
        // to 3.
        for (int i = 0; i < 40; ++i) d.beatCubeList.emplace_back(2.0f + i * 0.5f, i % 4, BeatCubeClass::Type::Point);
        project->difficulties.push_back(std::move(d));
        LoadingData::project = project;
        // One channel of 44100 * 30 samples at 44100 a second makes 30 seconds of music, longer
        // than the tests here play.
        LoadingData::aclip = engine::AudioClip::Create("music", 44100 * 30, 1, 44100);
        // Without a lobby an empty map stands in, because the load parameters are built from a map
        // in either case.
        std::shared_ptr<InGame::Models::BasicMapData> map =
            LobbyManager::lobby ? LobbyManager::lobby->SelectedMap : std::make_shared<InGame::Models::BasicMapData>();
        LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(
            map, ProjectManagement::DifficultyInfo{"Hard", 7, 2}, LobbyManager::selectedMods));
        // The lobby part is built after the game scene and in the same build step. It is built
        // without a lobby too: the two managers looked up below then exist but are disabled.
        BuildScene(gameplay::kGameSceneName, [](const engine::Scene& scene) {
            gameplay::BuildGameScene(scene);
            InGame::Multiplayer::Game::BuildLobbyGame();
        });
        sync = engine::FindObjectOfType<GameLobbyUIManager>(true);
        board = engine::FindObjectOfType<MpLeaderboardManager>(true);
        ASSERT_NE(sync, nullptr);
        ASSERT_NE(board, nullptr);
    }

    // Frames of the game until `done` holds, with the network's time between them.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // Unlike Pump, which only drains the dispatcher, this runs whole game frames. The
        // condition is tested before the first frame, so one that already holds costs no game
        // time. The limit is real time, not game time, and the short sleep gives the server and
        // the clients a chance to answer.
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static std::vector<std::string> Nicks(const std::vector<MpLeaderboardItemPresenter*>& rows) {
        std::vector<std::string> out;
        for (auto* row : rows) out.push_back(row->nick());
        return out;
    }
    // Finds a row by the plain nick, which still works once the row's text carries the mark of a
    // player who left. Null when no row has that nick.
    MpLeaderboardItemPresenter* Row(const std::string& nick) const {
        for (auto& slot : board->slots)
            if (slot->nick() == nick) return slot.get();
        return nullptr;
    }
    MpResultLeaderboardPresenter* Result(const std::string& nick) const {
        for (auto& slot : board->resultSlots)
            if (slot->nick() == nick) return slot.get();
        return nullptr;
    }

    int32_t id = -1;
    // Not owned: the clients belong to the fixture's list, the two managers below to the scene.
    // All stay null until the helpers have run.
    HubPlayer* bo = nullptr;
    HubPlayer* cy = nullptr;
    GameLobbyUIManager* sync = nullptr;
    MpLeaderboardManager* board = nullptr;
};

TEST_F(LobbyGameTest, TheLastToLoadStartsAtOnceAndALateAllLoadedEventDoesNothing) {
    StartLobbyGame();
    // With Bo and Cy reported before the scene exists, the game's own report completes the set and
    // its first question is answered with yes.
    bo->Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    cy->Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    EnterScene();
    EXPECT_FALSE(GameManager::instance->StartGameAuto) << "gameplay's own start is held back";
    EXPECT_FALSE(GameManager::instance->IsGameStartingMap);
    ASSERT_TRUE(StepUntil([this] { return sync->isGameStarted; }));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "Start game coz all are loaded"));
    EXPECT_TRUE(GameManager::instance->IsGameStartingMap);
    EXPECT_FALSE(sync->isWaitingShown()) << "nobody was waited for";
    EXPECT_TRUE(bo->Event("OnMultiplayerPlayersLoaded")) << "the own report was the last";
    ASSERT_TRUE(sync->restartButton && sync->restartGameOverBtn);
    EXPECT_FALSE(sync->restartButton->interactable());
    EXPECT_FALSE(sync->restartGameOverBtn->interactable());

    // The same event is sent once more, straight to the game's connection. The 150 frames are 2.5
    // s of game time, longer than the two seconds a start by this event takes, so a second start
    // would show in the log.
    ASSERT_TRUE(server->Push(gameConnection, "OnMultiplayerPlayersLoaded"));
    Step(150);
    EXPECT_FALSE(log().Contains(LogLevel::Info, "lobby", "Start game coz IEOnAllPlayersLoaded"));
    EXPECT_FALSE(sync->waitingAnimator->isPlaying()) << "not even the closing animation";
}

TEST_F(LobbyGameTest, TheOthersStartTwoSecondsAfterTheAllLoadedEvent) {
    StartLobbyGame();
    bo->Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    EnterScene();
    ASSERT_TRUE(StepUntil([this] { return sync->isWaitingShown(); })) << "Cy has not loaded yet";
    EXPECT_TRUE(sync->waitingOverlay->activeSelf());
    EXPECT_EQ(sync->waitingAnimator->currentState(), "FadeOpen");
    EXPECT_EQ(sync->waitingText->text(), engine::Localization::Get("WaitingForPlayersLoaded"));
    EXPECT_FALSE(GameManager::instance->IsGameStartingMap);

    cy->Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    ASSERT_TRUE(StepUntil([this] { return sync->waitingAnimator->currentState() == "FadeClose"; }));
    // 114 frames at 60 a second are 1.9 s; the 9 after them make 123 frames, or 2.05 s. The start
    // has to fall between the two checks.
    Step(114);  // 1.9 s of game time
    EXPECT_FALSE(sync->isGameStarted);
    Step(9);
    EXPECT_TRUE(sync->isGameStarted);
    EXPECT_TRUE(GameManager::instance->IsGameStartingMap);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "Start game coz IEOnAllPlayersLoaded"));
    EXPECT_FALSE(sync->waitingOverlay->activeSelf()) << "the faded cover takes no touches";
}

TEST_F(LobbyGameTest, AFailedQuestionIsAskedAgainUntilTheGameStarts) {
    StartLobbyGame();
    bo->Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    // The real handler is fetched before Register puts another under the same name. The
    // replacement fails the first question and passes later ones on to it.
    auto real = server->methods().Find("OnMultiplayerAreAllPlayersLoaded");
    ASSERT_TRUE(real);
    std::atomic<int> asked = 0;
    server->methods().Register("OnMultiplayerAreAllPlayersLoaded", [&asked, real](gameserver::HubCall& call) {
        if (++asked == 1) return gameserver::HubReply::Error("the server is busy");
        return (*real)(call);
    });
    EnterScene();
    ASSERT_TRUE(StepUntil([this] { return sync->isWaitingShown(); }));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "the server is busy"));
    // The all-loaded event is lost (the scene's registry is gone): only asking again helps.
    NetCore::Configure({});
    cy->Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    ASSERT_TRUE(StepUntil([this] { return sync->isGameStarted; }));
    // One question failed and one found everybody loaded. The count also shows that the game did
    // not ask in between, while Cy was still missing.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "Start game coz all are loaded"));
    EXPECT_FALSE(sync->isWaitingShown());
}

TEST_F(LobbyGameTest, TheBoardReportsTheOwnScoreEverySecondAndRanksWhatTheOthersReport) {
    StartLobbyGame();
    bo->Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    cy->Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    EnterScene();
    EXPECT_EQ(Nicks(board->Ranking()), (std::vector<std::string>{"Ann", "Bo", "Cy"})) << "own row first";
    EXPECT_EQ(board->mySlot->currentPlace, 0);
    // Places count from 0 in currentPlace and from 1 in the text, so place 2 reads "#3".
    EXPECT_EQ(Row("Cy")->placeText->text(), "#3");
    EXPECT_EQ(board->resultSlots.size(), 3u);
    EXPECT_EQ(Result("Bo")->scoreText->text(), "Playing");
    EXPECT_EQ(Result("Bo")->rankText->text(), "-");
    EXPECT_TRUE(bo->NoEvent("OnMultiplayerScoreUpdate", 100ms)) << "nothing before the start";

    ASSERT_TRUE(StepUntil([this] { return sync->isGameStarted; }));
    // The first report goes out in the first frame after the start.
    auto* sm = GameManager::instance->scoringManager.get();
    // Set before the next frame, because that frame sends the first report. 1234.5 has an exact
    // float value, so it can be compared with the number in the JSON.
    sm->Replay.Score = 1234.5f;
    sm->comboMultiplier = 2.9f;
    sm->comboValue = 5;  // a bar partly full keeps the multiplier where it is
    sm->comboValueMax = 1000;
    Step();
    EXPECT_EQ(*bo->Event("OnMultiplayerScoreUpdate"), Json::array({"Ann", 1234.5, 2}));
    EXPECT_EQ(board->mySlot->scoreText->text(), "1234") << "halves go to the even neighbour";
    EXPECT_EQ(board->mySlot->comboText->text(), "x2") << "the multiplier rounded down";
    // Counts the hub invocations, which are type 1 in the SignalR protocol. It does not look at
    // the sender, so it is used before Bo reports a score of his own below.
    auto reports = [this] {
        int n = 0;
        for (const auto& call : server->calls())
            if (call.type == 1 && call.target == "OnMultiplayerScoreUpdate") ++n;
        return n;
    };
    // The first report must have reached the server before the count is taken, or it would be
    // counted among the later three.
    ASSERT_TRUE(server->WaitForCall("OnMultiplayerScoreUpdate"));
    int counted = reports();
    // A second and the frame that finds its timer run out, three times over.
    Step(200);
    // A report takes 60 frames and one more, so they fall at about frames 61, 122 and 183; a
    // fourth would need 244, beyond the 200 that were run. The pump after this leaves time for a
    // surplus report to arrive and break the equality.
    ASSERT_TRUE(Pump([&] { return reports() >= counted + 3; }));
    PumpFor(50ms);
    EXPECT_EQ(reports(), counted + 3) << "one report a second";

    // Bo overtakes, Cy ties with Ann and stays behind her.
    bo->Result("OnMultiplayerScoreUpdate", {id, "Bo", 5000.0, 4});
    ASSERT_TRUE(StepUntil([this] { return Row("Bo")->currentScore == 5000; }));
    EXPECT_EQ(Nicks(board->Ranking()), (std::vector<std::string>{"Bo", "Ann", "Cy"}));
    EXPECT_EQ(board->mySlot->currentPlace, 1);
    EXPECT_EQ(board->mySlot->animator->currentState(), "Down");
    EXPECT_EQ(board->gradientAnimator->currentState(), "Down");
    // The highlight is a child of the own row, so it moves along with it.
    EXPECT_EQ(board->gradientAnimator->transform()->parent(), board->mySlot->transform());
    EXPECT_EQ(Row("Bo")->placeText->text(), "#1");
    EXPECT_EQ(Row("Bo")->comboText->text(), "x4");
    // The three rows are the container's last children in ranking order, so the top one is at
    // childCount - 3.
    EXPECT_EQ(board->container->GetChild(board->container->childCount() - 3)->gameObject(), Row("Bo")->gameObject())
        << "the container shows the ranking from the top";
}

// The place-change highlight for each move of the own row; scores are applied in turn.
TEST_F(LobbyGameTest, TheOwnRowsPlaceChangePlaysItsMove) {
    // Nobody else reports loaded and no frames are stepped, so the scores handed to the board
    // below are what moves the rows.
    StartLobbyGame();
    EnterScene();
    struct Case {
        std::vector<std::pair<std::string, float>> scores;
        int place;
        std::string state;  // "" for no animation
    };
    // Each case builds on the scores before it. From 0 each, Bo's 300 and Cy's 200 push Ann to
    // place 2; her 250 lies between them, her 400 passes both, and 450 moves nothing. Cy's 500
    // puts her second until she draws level.
    const std::vector<Case> cases = {
        {{{"Bo", 300}, {"Cy", 200}}, 2, "Down"},
        {{{"Ann", 250}}, 1, "Up"},
        {{{"Ann", 400}}, 0, "Top"},
        {{{"Ann", 450}}, 0, ""},
        {{{"Cy", 500}}, 1, "Down"},
        {{{"Ann", 500}}, 0, "Top"},  // a tie: the own row comes first, as in the member order
    };
    for (const Case& c : cases) {
        // Stopping first lets the case without a move check that nothing plays. Neighbouring cases
        // expect different states, so one left over from the case before cannot pass for a new
        // one.
        board->mySlot->animator->Stop();
        std::string before = board->mySlot->animator->currentState();
        for (const auto& [nick, score] : c.scores) board->OnScoreUpdate(nick, score, 1);
        EXPECT_EQ(board->mySlot->currentPlace, c.place);
        if (c.state.empty())
            EXPECT_FALSE(board->mySlot->animator->isPlaying());
        else
            EXPECT_EQ(board->mySlot->animator->currentState(), c.state);
    }
    // A score for a nick without a row is logged and otherwise passed over.
    board->OnScoreUpdate("Nobody", 9999, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "A score for Nobody, who has no row"));
}

TEST_F(LobbyGameTest, DeathsLeavesAndFinishesOfTheOthersReachTheirRows) {
    StartLobbyGame();
    bo->Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    cy->Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    EnterScene();
    ASSERT_TRUE(StepUntil([this] { return sync->isGameStarted; }));

    cy->Result("OnMultiplayerPlayerAliveChanged", {id, "Cy", false});
    ASSERT_TRUE(StepUntil([this] { return Row("Cy")->deadLocker->activeSelf(); }));
    cy->Result("OnMultiplayerPlayerAliveChanged", {id, "Cy", true});
    ASSERT_TRUE(StepUntil([this] { return !Row("Cy")->deadLocker->activeSelf(); }));

    // The score goes in before Bo leaves, so that the checks below can see it outlast him and keep
    // him on top.
    bo->Result("OnMultiplayerScoreUpdate", {id, "Bo", 700.0, 2});
    bo->Result("OnMultiplayerPlayerLeft", {id, "Bo"});
    std::string marked = "<color=red>[" + engine::Localization::Get("LeftGame") + "]</color> Bo";
    ASSERT_TRUE(StepUntil([&] { return Row("Bo")->nickText->text() == marked; }));
    // A second leave event for the same player: handling it again would put another mark in front
    // of the nick.
    ASSERT_TRUE(server->Push(gameConnection, "OnMultiplayerPlayerLeft", {"Bo"}));
    Step(20);
    EXPECT_EQ(Row("Bo")->nickText->text(), marked) << "marked once";
    EXPECT_EQ(Row("Bo")->currentScore, 700) << "the row stays with its last score";
    EXPECT_EQ(Nicks(board->Ranking()).front(), "Bo");

    // Accuracy is sliced over sliced plus missed: 98765 / 100000 = 0.98765, shown as 98.7% because
    // the digits are cut. Rounding would give 98.8%.
    Json play = Json::object({{"score", 12345.8}, {"grade", 1}, {"cubesSliced", 98765}, {"missed", 1235}});
    cy->Result("OnMultiplayerPlayerFinished", {id, "Cy", play});
    ASSERT_TRUE(StepUntil([this] { return Result("Cy")->replay != nullptr; }));
    EXPECT_EQ(Result("Cy")->scoreText->text(), "12345   98.7%");
    EXPECT_EQ(Result("Cy")->rankText->text(), "S");
    EXPECT_EQ(Result("Ann")->scoreText->text(), "Playing") << "the others keep waiting";

    // Grade 6 has no letter, so the row shows a grey dash, where grade 1 above gives "S".
    Json ungraded = Json::object({{"score", 10.0}, {"grade", 6}});
    ASSERT_TRUE(server->Push(gameConnection, "OnMultiplayerPlayerFinished", {"Ann", ungraded}));
    ASSERT_TRUE(StepUntil([this] { return Result("Ann")->replay != nullptr; }));
    EXPECT_EQ(Result("Ann")->rankText->text(), "-");
    EXPECT_EQ(Result("Ann")->rankText->color, engine::Color(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(LobbyGameTest, AHostileNickIsShownAsTyped) {
    StartLobbyGame();
    EnterScene();
    auto member = std::make_shared<LobbyPlayer>();
    member->Player.Nick = "<b>Zed</b>";
    MpLeaderboardItemPresenter* row = Row("Bo");
    // A nick with markup in it turns rich text off for the row, so its tags appear as characters.
    // The leave mark then has to do without its colour tag, unlike Bo's in the test before: with
    // rich text on for the colour, the nick's own tags would take effect too.
    row->Refresh(member);
    EXPECT_FALSE(row->nickText->supportRichText);
    row->OnLeft();
    EXPECT_FALSE(row->nickText->supportRichText);
    EXPECT_EQ(row->nickText->text(), "[" + engine::Localization::Get("LeftGame") + "] <b>Zed</b>");
}

TEST_F(LobbyGameTest, ASinglePlayerGameStartsByItselfAndShowsTheMapsOwnBoard) {
    // StartLobbyGame is left out, so no lobby is held and the scene has to fall back to the
    // ordinary start.
    EnterScene();
    Step(3);
    EXPECT_TRUE(GameManager::instance->StartGameAuto);
    EXPECT_TRUE(GameManager::instance->IsGameStartingMap);
    EXPECT_FALSE(sync->enabled());
    EXPECT_FALSE(board->enabled());
    EXPECT_TRUE(board->slots.empty());
    EXPECT_TRUE(sync->restartButton->interactable());
    ASSERT_TRUE(board->multiplayerMapLeaderboard && board->globalMapLeaderboard);
    EXPECT_FALSE(board->multiplayerMapLeaderboard->activeSelf());
    EXPECT_TRUE(board->globalMapLeaderboard->activeSelf());
}

TEST(ResultRowText, ScoreAndAccuracyAreCutNotRoundedWhateverTheLocale) {
    struct Case {
        float score, accuracy;
        const char* text;
    };
    // 98.765 and 12345.8 tell cutting from rounding, and 0, 50 and 100 show that a zero decimal is
    // dropped.
    const Case cases[] = {
        {12345.8f, 0.98765f, "12345   98.7%"},
        {0, 0, "0   0%"},
        {999.99f, 1, "999   100%"},
        {50, 0.5f, "50   50%"},
        {7, 0.12345f, "7   12.3%"},
    };
    for (const Case& c : cases) EXPECT_EQ(MpResultLeaderboardPresenter::GetScoreString(c.score, c.accuracy), c.text);
    // A locale that writes a decimal comma and groups thousands changes none of it.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // The grouping string holds the byte value 3, not the digit character: groups of three, so
        // that a stream in this locale would write 12.345 for 12345.
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale takes ownership of the facet and deletes it with its last copy, so nothing
    // here frees it.
    std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    for (const Case& c : cases)
        EXPECT_EQ(MpResultLeaderboardPresenter::GetScoreString(c.score, c.accuracy), c.text) << "decimal comma";
    // The global locale belongs to the whole process, so it is put back for later tests. The loop
    // uses EXPECT, which does not return on a mismatch, so this line is still reached.
    std::locale::global(before);
}

}  // namespace
