// The fixture map played to its end by the test player against the local game server: the report
// of a signed-in player (best replay, graded replay, coins, points, the map's board with the own
// row marked), and what a guest, a practice play, a deleted map, an unapproved map, a new best and
// a dead lobby player get.
#ifdef KORVANE_HAS_SERVER

#include <cmath>
#include <cstdio>
#include <memory>

#include "../server/HubPlayer.h"
#include "FixtureMap.h"
#include "engine/core/Localization.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/PlayDisplay.h"
#include "maps/TestRequest.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"
#include "social/LeaderboardScreens.h"

namespace play_test {
namespace {

using GameNet::NetCore;
using GameNet::Payload;
using InGame::Leaderboard::CompactLeaderboard;
using InGame::Leaderboard::CompactLeaderboardItem;
using Json = platform::json::Json;

// Requested compares only the start of a target, so anything the game appends after key=play does
// not matter. Artist, Song, mapper and id 1 have to agree with the map that is played.
constexpr const char* kStatistic =
    "/Database/SetDifficultyStatistics?trackname=Artist-Song&nick=mapper&difficultyId=1&key=play";

// Each test runs its own local server and usually goes through Publish, OtherPlay, SignIn, Start
// and FinishAndWait in that order. SignIn clears the server's log, so calls counted later belong
// to the game and not to the other players. Tests then compare the finish screen with what the
// server logged.
class FinishReportTest : public FixtureMapTest {
public:
    // It is public because UnrankedCase, outside the class, holds a value of it. No leaves the
    // server without the map, and the other two differ in the approved flag.
    enum class Published { No, Unapproved, Approved };

protected:
    void SetUp() override {
        FixtureMapTest::SetUp();
        server = std::make_unique<gameserver::GameServer>();
        // The server has to be running before the configuration is filled in, because its base URL
        // goes into it.
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        NetCore::SetConfig(config);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalArea);
        // This installs the builder of the compact leaderboard, which is the board type that the
        // helpers below cast to.
        InGame::Game::FinishBoard::Use(&InGame::Leaderboard::BuildCompactLeaderboard);
    }
    void TearDown() override {
        // Connections go before the server they talk to: first the other players, then the game's
        // own, and only then the server. The base fixture is torn down last.
        others.clear();
        NetCore::ResetForTests();
        server.reset();
        FixtureMapTest::TearDown();
    }

    void Publish(Published how) {
        if (how == Published::No) return;
        // The map is written straight into the server's store, so it needs no connection and no
        // signed-in player.
        gameserver::maps::MapsCatalogue(server->store()).Publish(FixtureArchiveText(), how == Published::Approved);
    }

    // The game's connection, signed up and logged in as `nick` as the account session does it.
    void SignIn(const std::string& nick) {
        // What the other players sent before is not the game's.
        server->ClearLog();
        // The handlers note the answers that the waits below look for. A failed log-in leaves
        // Payload::Account null, which the assertion after the last wait reports.
        NetCore::Configure([this] {
            NetCore::Subs()->Accounts_OnSignUp.Subscribe(nullptr, [this](auto op) { signedUp = op != nullptr; });
            NetCore::Subs()->Accounts_OnLogIn.Subscribe(nullptr, [](std::shared_ptr<OperationMessage> op) {
                if (op && op->Type == OperationMessage::OperationType::Success) Payload::Account = op->Account;
            });
        });
        // Each step waits for the one before: the connection, then the sign-up, then the log-in,
        // which needs the account to exist.
        StepUntil([] { return NetCore::State() == platform::signalr::ConnectionState::Connected; });
        NetCore::ServerActions::Account::SignUp(nick, "secret", "Norway", "");
        StepUntil([this] { return signedUp; });
        NetCore::ServerActions::Account::LogIn(nick, "secret");
        StepUntil([] { return Payload::Account != nullptr; });
        // A failed assertion returns from SignIn only, and the calling test goes on.
        ASSERT_NE(Payload::Account, nullptr) << "no log-in as " << nick;
        // The coins are noted before any play, and the tests compare later amounts with this one.
        coinsAtStart = Payload::Account->Coins;
    }

    // Another player's play of the fixture map, sent on a connection of their own.
    void OtherPlay(const std::string& nick, int sliced, int missed, double score) {
        auto player = std::make_unique<server_test::HubPlayer>(server->port());
        player->Join(nick);
        Json play = Json::object();
        // The group, the mapper's nick and the difficulty below identify the fixture map, so this
        // play lands on the same board as the game's own.
        play["map"] = {{"group", {{"author", "Artist"}, {"name", "Song"}}}, {"nick", "mapper"}};
        play["difficultyName"] = "Hard";
        play["difficulty"] = {{"id", 1}, {"name", "Hard"}, {"stars", 7}, {"cubesSpeed", 1.0}};
        play["nick"] = nick;
        play["score"] = score;
        play["missed"] = missed;
        play["cubesSliced"] = sliced;
        player->Result("SendReplay", Json::array({play}));
        // The player is kept so that its connection stays open until TearDown.
        others.push_back(std::move(player));
    }

    FinishHandler* finish() const { return FinishHandler::instance.get(); }
    // The cast gives null for a board of another type. Rows and Status use the result directly, so
    // the finish screen must already have its compact board.
    CompactLeaderboard* board() const { return dynamic_cast<CompactLeaderboard*>(finish()->leaderboard.board.get()); }
    std::vector<CompactLeaderboardItem*> Rows() const {
        std::vector<CompactLeaderboardItem*> rows;
        engine::Transform* content = board()->content.get();
        // Child 0 of the content is not counted as a row, so four children give three rows.
        for (int i = 1; i < content->childCount(); ++i)
            rows.push_back(content->GetChild(i)->gameObject()->GetComponent<CompactLeaderboardItem>());
        return rows;
    }
    // A hidden label reads as empty, so waiting for a non-empty status means waiting until the
    // board really shows one.
    std::string Status() const {
        auto& text = board()->leaderboardText;
        return text->gameObject()->activeSelf() ? text->text() : "";
    }
    // Only logged calls of type 1 count, and each match adds one. The tests use this to tell a
    // single send from a repeated one or none.
    int Calls(const std::string& target) const {
        int n = 0;
        for (const auto& call : server->calls()) n += call.type == 1 && call.target == target;
        return n;
    }
    bool Requested(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        for (const auto& r : server->requests())
            if (r.target.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Plays to the end and waits until the report has gone as far as `done`.
    template <class Done>
    void FinishAndWait(Done done) {
        // The end of the play and the end of its report are waited for separately, as the report
        // goes on after gameCompleted is set. Whether `done` was reached is not checked here, so
        // callers assert what they waited for.
        PlayToEnd();
        StepUntil([&] { return gm()->gameCompleted; }, std::chrono::seconds(5));
        ASSERT_TRUE(gm()->gameCompleted);
        StepUntil(done, std::chrono::seconds(10));
    }
    // The status the board shows for a key, as the player reads it.
    static std::string Shown(const char* key) { return engine::Localization::Get(key); }

    std::unique_ptr<gameserver::GameServer> server;
    std::vector<std::unique_ptr<server_test::HubPlayer>> others;
    // Set by the sign-up handler when an answer with content arrives.
    bool signedUp = false;
    int coinsAtStart = 0;
};

TEST_F(FinishReportTest, APerfectRunIsGradedAndShownWithTheMapsBoard) {
    Publish(Published::Approved);
    // Both plays are sent before SignIn, which clears the log; the single SendReplay expected at
    // the end is then the game's own. Their scores of 6 and 3 put Zed above the mapper.
    OtherPlay("Zed", 8, 2, 6);
    OtherPlay("mapper", 5, 5, 3);
    SignIn("Kira");
    Start({}, Map(true));
    // The fireworks of the SS live for a moment only: they are looked at when the grade shows.
    FinishAndWait([this] { return !finish()->rankText->text().empty(); });
    EXPECT_TRUE(finish()->fireworkSSytem->ps->isPlaying()) << "an SS";
    StepUntil([this] { return Rows().size() == 3; }, std::chrono::seconds(10));

    EXPECT_EQ(replay().CubesSliced, 10);
    EXPECT_EQ(replay().Missed, 0);
    char score[32];
    // The label shows one decimal, so the score is formatted the same way before the comparison.
    std::snprintf(score, sizeof score, "%.1f", replay().Score);
    EXPECT_EQ(finish()->scoreText->text(), score);
    EXPECT_EQ(finish()->accuracyText->text(), "100%");
    EXPECT_EQ(finish()->missedText->text(), "0");
    EXPECT_EQ(finish()->creatorText->text(), "by mapper");
    EXPECT_TRUE(finish()->heartIcon->activeSelf());
    EXPECT_NE(finish()->coverImage->texture, gm()->defaultTrackTexture) << "the map's own cover";
    // The server's verdict: SS, 10 points per star, and its coins on top of the local ones.
    EXPECT_TRUE(finish()->rankAnimator->gameObject()->activeSelf());
    EXPECT_EQ(finish()->rankText->text(), "SS");
    EXPECT_EQ(replay().Grade, Ranking::Grade::SS);
    EXPECT_TRUE(finish()->RPTextsContainer->activeSelf());
    EXPECT_EQ(finish()->RPText->text(), "70");
    // The local award and the server's come from the same formula and are rounded separately. A
    // score of 24 gives 24 * 0.0625 * 0.5 = 0.75, rounded to 1, twice: the label shows +1, the
    // server's share, while the account grows by 2.
    int local = static_cast<int>(std::nearbyint(replay().Score * 0.0625f * 0.5f));
    int earned = static_cast<int>(std::nearbyint(replay().Score * 0.0625f * 0.5f));
    EXPECT_EQ(finish()->coinsText->text(), "+" + std::to_string(earned));
    EXPECT_EQ(Payload::Account->Coins, coinsAtStart + local + earned);
    EXPECT_FALSE(finish()->uploadingText->gameObject()->activeSelf());
    EXPECT_FALSE(finish()->recordText->gameObject()->activeSelf()) << "no earlier play to beat";

    // The board from the server, best score first, the own row marked and the mapper's labelled.
    auto rows = Rows();
    // This has to be an assertion, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->nickText->text(), "Kira");
    EXPECT_EQ(rows[0]->placeText->text(), "#1");
    EXPECT_EQ(rows[0]->accuracyText->text(), "100%");
    EXPECT_EQ(rows[0]->gradeText->text(), "SS");
    EXPECT_EQ(rows[1]->nickText->text(), "Zed");
    // Accuracy is the share of cubes cut: 8 of 8 + 2 gives 80%.
    EXPECT_EQ(rows[1]->accuracyText->text(), "80%");
    EXPECT_EQ(rows[2]->nickText->text(), "<color=#888>(Author)</color> mapper");
    EXPECT_EQ(rows[2]->placeText->text(), "#3");
    const auto& colors = rows[0]->colors;
    EXPECT_EQ(engine::Color32(rows[0]->cornerCut->body->color), colors.selectedBodyColor);
    EXPECT_EQ(engine::Color32(rows[0]->accuracyText->color), colors.selectedTextColor);
    // The mapper's row gets the author label but keeps the default colours; only the player's own
    // row is highlighted.
    for (int i : {1, 2}) {
        EXPECT_EQ(engine::Color32(rows[i]->cornerCut->body->color), colors.defaultBodyColor);
        EXPECT_EQ(engine::Color32(rows[i]->accuracyText->color), colors.defaultTextColor);
    }
    EXPECT_EQ(Status(), "");

    EXPECT_EQ(Calls("GetBestReplay"), 1);
    EXPECT_EQ(Calls("SendReplay"), 1);
    // The statistic and the ping go out without waiting, so they may come in last.
    StepUntil([this] { return Requested(kStatistic) && Requested("/Account/OnMapPlayed"); }, std::chrono::seconds(10));
    EXPECT_TRUE(Requested(kStatistic));
    EXPECT_TRUE(Requested("/Account/OnMapPlayed?approved=True"));
}

TEST_F(FinishReportTest, AGuestSendsOnlyTheStatisticAndSeesNotLoggedIn) {
    Publish(Published::Approved);
    Start({}, Map(true));
    // All three signs are awaited before the checks that nothing else was sent, because those
    // would pass trivially if the report had hardly begun.
    FinishAndWait([this] { return !Status().empty() && Requested(kStatistic) && Requested("/Account/OnMapPlayed"); });
    EXPECT_EQ(Status(), Shown("NotLoggedIn"));
    // The first check ties the status to its key, this one to the English wording the player
    // reads.
    EXPECT_EQ(Status(), "Log in to play online and see the leaderboards");
    ASSERT_TRUE(finish()->logInBtn);
    EXPECT_TRUE(finish()->logInBtn->activeSelf()) << "the board offers the log-in";
    EXPECT_TRUE(Requested(kStatistic));
    EXPECT_EQ(Calls("SendReplay"), 0);
    EXPECT_EQ(Calls("GetBestReplay"), 0);
    EXPECT_TRUE(Rows().empty()) << "a guest's board highlights nobody: it has no rows";
    EXPECT_FALSE(finish()->rankAnimator->gameObject()->activeSelf());
}

TEST_F(FinishReportTest, APracticePlayIsNotSent) {
    Publish(Published::Approved);
    SignIn("Kira");
    // The last argument makes this a practice play. The map is approved and the player signed in,
    // so practice alone keeps the result back.
    Start({}, Map(true), true);
    FinishAndWait([this] { return !Status().empty(); });
    EXPECT_EQ(Status(), "Practice plays are not sent");
    EXPECT_FALSE(finish()->logInBtn->activeSelf());
    EXPECT_EQ(Calls("SendReplay"), 0);
    // Equality with the starting amount rules out the local award as well as the server's.
    EXPECT_EQ(Payload::Account->Coins, coinsAtStart) << "no coins come back";
}

TEST_F(FinishReportTest, AnEditorTestCountsThePlayButSendsNoReplay) {
    Publish(Published::Approved);
    SignIn("Kira");
    // The project is built by hand because an editor test does not go through the fixture's Start.
    // Its author, name and mapper have to match those in kStatistic.
    auto project = std::make_shared<Project>();
    project->author = "Artist";
    project->name = "Song";
    project->creatorNick = "mapper";
    Difficulty d;
    d.name = "Hard";
    d.beatCubeList = {Beat(2, 0)};
    project->difficulties.push_back(std::move(d));
    // LoadingData carries the project, the music and the parameters into the scene, so all three
    // are set before BuildScene.
    LoadingData::project = project;
    LoadingData::aclip = engine::AudioClip::Create("music", 44100 * 4, 1, 44100);
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::EditorTestPreset(
        Testing::TestRequest(Testing::TestType::OwnMap, dataPath() + "/project/Artist-Song.kru", 1)));
    BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    FinishAndWait([this] { return !Status().empty() && Requested(kStatistic) && Requested("/Account/OnMapPlayed"); });
    EXPECT_EQ(Status(), "Only published maps have a leaderboard");
    EXPECT_TRUE(Requested(kStatistic));
    EXPECT_EQ(Calls("GetBestReplay"), 0);
    EXPECT_EQ(Calls("SendReplay"), 0);
}

TEST_F(FinishReportTest, WithoutInternetNothingGoesOutAndTheBoardSaysWhy) {
    Publish(Published::Approved);
    SignIn("Kira");
    // The log-in needs the network, so reachability is taken away only after SignIn.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    Start({}, Map(true));
    FinishAndWait([this] { return !Status().empty(); });
    EXPECT_EQ(Status(), "No internet connection: the result is not sent");
    // Half a second more gives a late request the chance to show up before its absence is checked.
    Frames(30);
    EXPECT_FALSE(Requested("/Database/"));
    EXPECT_FALSE(Requested("/Account/OnMapPlayed"));
    EXPECT_EQ(Calls("GetBestReplay"), 0);
    EXPECT_EQ(Calls("SendReplay"), 0);
    // Only one share of the coins arrives here, against two when the server answers.
    EXPECT_EQ(Payload::Account->Coins, coinsAtStart + static_cast<int>(std::nearbyint(replay().Score * 0.0625f * 0.5f)))
        << "the local award still counts";
    EXPECT_EQ(finish()->accuracyText->text(), "100%");
}

TEST_F(FinishReportTest, AReplayTheServerRefusesEndsInAStatusNotInSending) {
    Publish(Published::Approved);
    SignIn("Kira");
    // The play names somebody else, so the server refuses it.
    Payload::Account->Nick = "Kirb";
    Start({}, Map(true));
    FinishAndWait([this] { return !Status().empty(); });
    EXPECT_EQ(Status(), "Your result could not be sent to the server");
    // The replay went out once and was not tried again after the refusal.
    EXPECT_EQ(Calls("SendReplay"), 1);
    EXPECT_FALSE(finish()->uploadingText->gameObject()->activeSelf());
    EXPECT_FALSE(finish()->rankAnimator->gameObject()->activeSelf()) << "no grade without an answer";
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "game", "The play's report stopped"));
}

// One row of the parameterised test: how the map stands on the server, the exact status the board
// must show, and how many replays may reach the server.
struct UnrankedCase {
    FinishReportTest::Published published;
    const char* status;
    int replaysSent;
};

class UnrankedMapTest : public FinishReportTest, public testing::WithParamInterface<UnrankedCase> {};

TEST_P(UnrankedMapTest, MapsTheServerDoesNotRankShowTheirStatus) {
    const UnrankedCase& c = GetParam();
    Publish(c.published);
    SignIn("Kira");
    // The map page still thinks the deleted map approved.
    Start({}, Map(c.published == Published::No));
    FinishAndWait([this] { return !Status().empty(); });
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Calls("SendReplay"), c.replaysSent);
    // An unapproved map takes the replay and a deleted one does not, yet in both cases the player
    // gets no points and the board stays empty.
    EXPECT_FALSE(finish()->RPTextsContainer->activeSelf()) << "no points";
    EXPECT_TRUE(Rows().empty());
}

// For the deleted map the report stops before the replay is sent, hence 0. For the unapproved one
// the replay still goes out, hence 1, and only the ranking is left out.
INSTANTIATE_TEST_SUITE_P(DeletedOrUnapproved, UnrankedMapTest,
                         testing::Values(UnrankedCase{FinishReportTest::Published::No,
                                                      "This map has been deleted from the server", 0},
                                         UnrankedCase{FinishReportTest::Published::Unapproved,
                                                      "Leaderboards are kept for approved maps only", 1}));

TEST_F(FinishReportTest, ANewBestShowsTheRecordAndTheFireworks) {
    Publish(Published::Approved);
    SignIn("Kira");
    // Letting one of the ten cubes pass gives 90% and grade B, which leaves room for a better
    // second play.
    bot.letPass = [](const BeatCubeClass& b) { return b.time == 2.5f; };
    Start({}, Map(true));
    FinishAndWait([this] { return Rows().size() == 1; });
    EXPECT_EQ(finish()->accuracyText->text(), "90%");
    EXPECT_EQ(finish()->rankText->text(), "B");
    EXPECT_FALSE(finish()->recordText->gameObject()->activeSelf());
    EXPECT_FALSE(finish()->fireworkSSytem->ps->isPlaying()) << "no record, no top grade";
    // The score is copied now, because after the restart replay() belongs to the new play.
    float first = replay().Score;

    gm()->Restart();
    // A fresh test player has no letPass, so the second run cuts every cube.
    bot = PlayBot{};
    auto before = gm()->instanceId();
    // A changed instance id tells the new coordinator from the old one, which is still there right
    // after Restart. In between there may be none at all, hence the null check first.
    StepUntil([&] { return gm() && gm()->instanceId() != before && gm()->IsGameStartingMap; });
    FinishAndWait([this] { return !finish()->rankText->text().empty(); });
    ASSERT_GT(replay().Score, first);
    EXPECT_EQ(finish()->rankText->text(), "SS");
    EXPECT_TRUE(finish()->recordText->gameObject()->activeSelf());
    // The record and the SS both start them (a start while they play adds nothing).
    EXPECT_TRUE(finish()->fireworkSSytem->ps->isPlaying());
    // The second play replaces the first on the board, so there is still one row, and the wait has
    // to look at its grade to know that the board is the new one.
    StepUntil([this] { return Rows().size() == 1 && Rows()[0]->gradeText->text() == "SS"; });
    EXPECT_EQ(Rows()[0]->gradeText->text(), "SS") << "the board holds the best play";
    // The log has not been cleared since SignIn, so it holds the sends of both plays.
    EXPECT_EQ(Calls("SendReplay"), 2);
}

TEST_F(FinishReportTest, ADeadLobbyPlayerFinishesAndReportsToTheLobby) {
    Publish(Published::Approved);
    SignIn("Kira");
    struct Report {
        int32_t lobby;
        std::string nick;
        Ranking::Grade grade;
    };
    std::vector<Report> reports;
    // The lobby id and both senders are static state and are in place before the play starts.
    InGame::Game::LobbyGame::SetRunningLobbyId(4);
    InGame::Game::LobbyGame::SetAliveSender([](int32_t, const std::string&, bool) {});
    // The sender stores into the local vector by reference, so it must not outlive this test.
    InGame::Game::LobbyGame::SetFinishedSender(
        [&](int32_t lobby, const std::string& nick, const KorvaneServer::Dtos::Mapping::ReplayData& replay) {
            reports.push_back({lobby, nick, replay.Grade});
        });
    // An idle player misses everything and loses all health, yet the play still has to run to its
    // end and be reported.
    bot.mode = PlayBot::Mode::Idle;
    Start({}, Map(true));
    FinishAndWait([&] { return !reports.empty() && Rows().size() == 1; });
    EXPECT_FALSE(hp()->isAlive);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].lobby, 4);
    EXPECT_EQ(reports[0].nick, "Kira");
    // The grade comes with the server's answer, so finding it in the lobby's report shows that the
    // lobby is told after the grading.
    EXPECT_EQ(reports[0].grade, Ranking::Grade::D) << "the graded play";
    EXPECT_EQ(finish()->rankText->text(), "D");
    // Both are cleared so that later tests neither run as a lobby game nor call a sender whose
    // vector is gone.
    InGame::Game::LobbyGame::SetFinishedSender({});
    InGame::Game::LobbyGame::SetRunningLobbyId(std::nullopt);
}

}  // namespace
}  // namespace play_test

#endif
