// The leaderboards: the compact board of a map and the global page, their rows by the shared row
// rules, filled from the local game server's plays; and the legacy play record.
#include <gtest/gtest.h>

#include "../server/HubPlayer.h"
#include "ServedHub.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "social/LeaderboardScreens.h"
#include "social/Replay.h"

namespace {

using GameNet::Payload;
using InGame::Leaderboard::CompactLeaderboard;
using InGame::Leaderboard::CompactLeaderboardItem;
using InGame::Leaderboard::LeaderboardItem;
using InGame::Leaderboard::LeaderboardUIItem;
using InGame::Leaderboard::PlayerLeaderboardUI;
using Json = platform::json::Json;

// Place and play count have defaults so that rows can leave them out. The compact board's test
// passes places that disagree with the list order on purpose.
LeaderboardItem Item(const std::string& nick, int sliced, int missed, double rp, double score, Ranking::Grade grade,
                     int place = 0, int plays = 1) {
    LeaderboardItem item;
    item.Nick = nick;
    item.SlicedCount = sliced;
    item.MissedCount = missed;
    item.RP = rp;
    item.Score = score;
    item.Grade = grade;
    item.Place = place;
    item.PlayCount = plays;
    return item;
}

// Replaces the account held on the client only; nothing is sent to the server. The boards find the
// own row by this nick, so a test sets it before it fills or opens one.
void SignInLocally(const std::string& nick) {
    Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    Payload::Account->Nick = nick;
}

// Plays reach the server through one HubPlayer connection per nick, apart from the client under
// test, which tests open with Connect(). The boards are then built under `canvas` and read back
// through Rows, Marked and Status.
class LeaderboardTest : public social_test::ServedHubTest {
protected:
    // The base class goes first because the server used here belongs to it.
    void SetUp() override {
        ServedHubTest::SetUp();
        // The maps these plays name are not published: every one counts as approved here.
        server->game().SetApprovalCheck([](const std::string&, const std::string&) { return true; });
        canvas = engine::ui::controls::ScreenCanvas("Canvas")->transform();
    }
    // The players' connections go before the base class takes down its part, the reverse of the
    // order they came up in.
    void TearDown() override {
        players.clear();
        ServedHubTest::TearDown();
    }

    // A play sent by `nick` on a connection of their own.
    void Played(const std::string& nick, const std::string& author, int sliced, int missed, double score) {
        // The lookup leaves a null pointer for a new nick, so the first play connects and joins,
        // and later plays of the same nick reuse that connection.
        auto& player = players[nick];
        if (!player) {
            player = std::make_unique<server_test::HubPlayer>(server->port());
            player->Join(nick);
        }
        Json play = Json::object();
        // The song name is fixed, so `author` alone picks the map: "Author" gives the one that the
        // compact board asks for as "Author-Song".
        play["map"] = {{"group", {{"author", author}, {"name", "Song"}}}, {"nick", "mapper"}};
        play["difficultyName"] = "Hard";
        // Difficulty and speed are the same for every play, so points differ only by accuracy: 40
        // for a full cut, 40 × 0.9⁴ = 26.244 for 90 of 100.
        play["difficulty"] = {{"id", 1}, {"name", "Hard"}, {"stars", 4}, {"cubesSpeed", 1.0}};
        play["nick"] = nick;
        play["score"] = score;
        play["missed"] = missed;
        play["cubesSliced"] = sliced;
        player->Result("SendReplay", Json::array({play}));
    }

    // Collects the filled rows in display order. Child 0 is the hidden template that stays in the
    // content, so the walk starts at 1 and an empty board gives an empty list.
    template <class Row>
    static std::vector<Row*> Rows(engine::Transform* content) {
        std::vector<Row*> rows;
        for (int i = 1; i < content->childCount(); ++i)
            rows.push_back(content->GetChild(i)->gameObject()->template GetComponent<Row>());
        return rows;
    }
    // True only when the body and both texts have the selected colours. A row marked in part
    // counts as unmarked, so a false result does not prove that all three are in the default
    // colours.
    static bool Marked(const CompactLeaderboardItem* row) {
        return engine::Color32(row->cornerCut->body->color) == row->colors.selectedBodyColor &&
               engine::Color32(row->accuracyText->color) == row->colors.selectedTextColor &&
               engine::Color32(row->gradeText->color) == row->colors.selectedTextColor;
    }
    // The same rule for a row of the global page, where the play count is checked in place of the
    // grade.
    static bool Marked(const LeaderboardUIItem* row) {
        return engine::Color32(row->cornerCut->body->color) == row->colors.selectedBodyColor &&
               engine::Color32(row->accuracyText->color) == row->colors.selectedTextColor &&
               engine::Color32(row->playedTimesText->color) == row->colors.selectedTextColor;
    }
    // A hidden label reads as an empty string, so a test need not care whether a board clears its
    // status text or hides it.
    static std::string Status(const engine::ui::Text* text) {
        return text->gameObject()->activeSelf() ? text->text() : "";
    }

    engine::Transform* canvas = nullptr;
    // Keyed by nick, which is what keeps a player with several plays on a single connection.
    std::map<std::string, std::unique_ptr<server_test::HubPlayer>> players;
};

TEST_F(LeaderboardTest, TheCompactBoardNumbersItsRowsByPositionAndMarksTheirKinds) {
    CompactLeaderboard* board = InGame::Leaderboard::BuildCompactLeaderboard(canvas);
    SignInLocally("Kira");
    // The last argument names the map's author, whose row gets the tag. The places 9, 2, 3 and 1
    // would show up in the texts if the board used them.
    board->FillLeaderboard(
        {
            Item("Aurora", 987, 13, 45.69, 3310.9, Ranking::Grade::SS, 9),
            Item("mapper", 5, 5, 0.3, 12.4, Ranking::Grade::Unknown, 2),
            Item("Kira", 2, 1, 70, 99.99, Ranking::Grade::A, 3),
            Item("kira", 0, 0, 0, 0, Ranking::Grade::D, 1),
        },
        "mapper");
    auto rows = Rows<CompactLeaderboardItem>(board->content.get());
    // Fatal on a mismatch, because the loop below indexes `expected` by the number of rows.
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        const char *place, *nick, *accuracy, *missed, *rp, *score, *grade;
        bool marked;
    };
    // Numbers are cut, not rounded: 45.69 shows as 45.6, 3310.9 as 3310, and 2 of 3 cubes,
    // 66.66…%, as 66.6%. A zero decimal is dropped, as in 50%, and a row with no cubes at all
    // shows a dash for its accuracy.
    const Expected expected[] = {
        {"#1", "Aurora", "98.7%", "13", "45.6", "3310", "SS", false},
        {"#2", "<color=#888>(Author)</color> mapper", "50%", "5", "0.3", "12", "-", false},
        {"#3", "Kira", "66.6%", "1", "70", "99", "A", true},
        {"#4", "kira", "-", "0", "0", "0", "D", false},  // nicks compare with their case
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].nick);
        EXPECT_EQ(rows[i]->placeText->text(), expected[i].place) << "the position, not the server's place";
        EXPECT_EQ(rows[i]->nickText->text(), expected[i].nick);
        EXPECT_EQ(rows[i]->accuracyText->text(), expected[i].accuracy);
        EXPECT_EQ(rows[i]->missedText->text(), expected[i].missed);
        EXPECT_EQ(rows[i]->RPText->text(), expected[i].rp);
        EXPECT_EQ(rows[i]->scoreText->text(), expected[i].score);
        EXPECT_EQ(rows[i]->gradeText->text(), expected[i].grade);
        EXPECT_EQ(Marked(rows[i]), expected[i].marked);
    }

    // A mapper on their own map is the author, in the default colours.
    SignInLocally("mapper");
    // The signed-in nick and the author are now the same, so both rules apply to one row: the
    // author's tag stays and the own mark gives way.
    board->FillLeaderboard({Item("mapper", 10, 0, 40, 500, Ranking::Grade::SS)}, "mapper");
    rows = Rows<CompactLeaderboardItem>(board->content.get());
    ASSERT_EQ(rows.size(), 1u) << "each fill replaces the rows";
    EXPECT_EQ(rows[0]->nickText->text(), "<color=#888>(Author)</color> mapper");
    EXPECT_FALSE(Marked(rows[0]));

    // A guest's board marks nobody.
    Payload::Account = nullptr;
    board->FillLeaderboard({Item("Kira", 1, 0, 1, 1, Ranking::Grade::SS)}, "mapper");
    EXPECT_FALSE(Marked(Rows<CompactLeaderboardItem>(board->content.get())[0]));
    EXPECT_FALSE(board->content->GetChild(0)->gameObject()->activeSelf()) << "the template stays hidden";
}

TEST_F(LeaderboardTest, TheCompactBoardLoadsTheMapsRowsFromTheServer) {
    // Rows are expected by score, not by points: Bob's 1200 leads although his 26.2 points are
    // below Ann's 40. Cid's 5000 would top the list if rows of another map slipped in.
    Played("Ann", "Author", 100, 0, 900);
    Played("Bob", "Author", 90, 10, 1200);
    Played("mapper", "Author", 95, 5, 1000);
    Played("Cid", "Other", 10, 0, 5000);  // another map
    Connect();
    CompactLeaderboard* board = InGame::Leaderboard::BuildCompactLeaderboard(canvas);

    engine::Task<void> load = board->LoadLeaderboard("Author-Song", "mapper");
    // Checked before any pumping, so the status has to be set within the call itself, ahead of the
    // server's answer.
    EXPECT_EQ(Status(board->leaderboardText.get()), "Loading..");
    // A failed task is done as well, hence the separate check for a fault.
    ASSERT_TRUE(PumpUntil([&] { return load.isDone(); }));
    EXPECT_FALSE(load.isFaulted());
    EXPECT_EQ(Status(board->leaderboardText.get()), "");
    auto rows = Rows<CompactLeaderboardItem>(board->content.get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->nickText->text(), "Bob");
    EXPECT_EQ(rows[0]->accuracyText->text(), "90%");
    EXPECT_EQ(rows[0]->gradeText->text(), "B");
    EXPECT_EQ(rows[0]->RPText->text(), "26.2") << "40 × 0.9⁴ = 26.244";
    EXPECT_EQ(rows[1]->nickText->text(), "<color=#888>(Author)</color> mapper");
    EXPECT_EQ(rows[2]->nickText->text(), "Ann");
    EXPECT_EQ(rows[2]->scoreText->text(), "900");

    // A map nobody played: no rows, no status.
    engine::Task<void> empty = board->LoadLeaderboard("Nobody-Here", "mapper");
    ASSERT_TRUE(PumpUntil([&] { return empty.isDone(); }));
    EXPECT_TRUE(Rows<CompactLeaderboardItem>(board->content.get()).empty());
    EXPECT_EQ(Status(board->leaderboardText.get()), "");

    // A call that fails fails the load and leaves the board as it was.
    engine::Task<void> again = board->LoadLeaderboard("Author-Song", "mapper");
    ASSERT_TRUE(PumpUntil([&] { return again.isDone(); }));
    server->Stop();
    engine::Task<void> failed = board->LoadLeaderboard("Author-Song", "mapper");
    ASSERT_TRUE(PumpUntil([&] { return failed.isDone(); }));
    EXPECT_TRUE(failed.isFaulted());
    // Reading the result of a faulted task throws the error that ended it.
    EXPECT_THROW(failed.result(), platform::signalr::HubError);
    // The status was set before the call failed and is not cleared, so it stays beside the old
    // rows.
    EXPECT_EQ(Status(board->leaderboardText.get()), "Loading..");
    EXPECT_EQ(Rows<CompactLeaderboardItem>(board->content.get()).size(), 3u);
}

TEST_F(LeaderboardTest, TheGlobalPageShowsEveryPlayerWithTheirPlaysAndMarksTheOwnRow) {
    // Ann plays two different maps so that her row has to add them up: 40 + 12.65625 points, shown
    // as 52.6, and a score of 900 + 300 = 1200.
    Played("Ann", "Author", 100, 0, 900);   // 40 points
    Played("Ann", "Other", 30, 10, 300);    // 40 × 0.75⁴ = 12.65625
    Played("Bob", "Author", 90, 10, 1200);  // 26.244
    Played("Cid", "Author", 50, 50, 100);   // 2.5
    Connect();
    SignInLocally("Bob");
    PlayerLeaderboardUI* page = InGame::Leaderboard::BuildGlobalLeaderboard(canvas);
    page->OnShowBtnClick();
    EXPECT_EQ(Status(page->leaderboardText.get()), "Loading..");
    // The click hands back no task to wait on, so the arrival of the three rows is the sign that
    // the load is over.
    ASSERT_TRUE(PumpUntil([&] { return Rows<LeaderboardUIItem>(page->content.get()).size() == 3; }));
    EXPECT_EQ(Status(page->leaderboardText.get()), "");
    auto rows = Rows<LeaderboardUIItem>(page->content.get());
    struct Expected {
        const char *place, *nick, *accuracy, *plays, *rp, *score;
        bool marked;
    };
    // Ann and Bob tie on score at 1200, so the score cannot explain their order; the points fall
    // from row to row. Ann's accuracy is taken over all her cubes, 130 / 140 = 92.857…%, and not
    // as the mean of 100% and 75%.
    const Expected expected[] = {
        {"#1", "Ann", "92.8%", "2", "52.6", "1200", false},  // 130 of 140 cut
        {"#2", "Bob", "90%", "1", "26.2", "1200", true},
        {"#3", "Cid", "50%", "1", "2.5", "100", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].nick);
        EXPECT_EQ(rows[i]->placeText->text(), expected[i].place);
        EXPECT_EQ(rows[i]->nickText->text(), expected[i].nick);
        EXPECT_EQ(rows[i]->item.Nick, expected[i].nick);
        EXPECT_EQ(rows[i]->accuracyText->text(), expected[i].accuracy);
        EXPECT_EQ(rows[i]->playedTimesText->text(), expected[i].plays);
        EXPECT_EQ(rows[i]->RPText->text(), expected[i].rp);
        EXPECT_EQ(rows[i]->scoreText->text(), expected[i].score);
        EXPECT_EQ(Marked(rows[i]), expected[i].marked);
    }
    // Opening the page once costs one call to the server.
    EXPECT_EQ(InvocationsOf("GetGlobalLeaderboard"), 1);
}

TEST(LegacyReplay, KeepsItsSpeedsInRangeAndItsMemberNames) {
    // The last two arguments are the cube and music speeds, both out of range on purpose: 0.1 is
    // raised to 0.5 and 2.0 is lowered to 1.5. The 9 sliced and 1 missed give 10 cubes and an
    // accuracy of 0.9.
    Ranking::Replay replay("Artist", "Song", "mapper", 2, 512.5f, 9, 1, 0.1f, 2.0f);
    EXPECT_EQ(replay.cubesSpeed, 0.5f);
    EXPECT_EQ(replay.musicSpeed, 1.5f);
    EXPECT_EQ(replay.AllCubes(), 10);
    EXPECT_FLOAT_EQ(replay.Accuracy(), 0.9f);
    EXPECT_EQ(Ranking::Replay().Accuracy(), 0) << "no beats, no accuracy";
    EXPECT_EQ(Ranking::Replay().musicSpeed, 1);
    replay.player = "Kira";
    replay.diffucltyName = "Hard";
    // The whole text is compared, so key names, their order and the number format are all fixed
    // here. Renaming `diffucltyName` in the JSON would break this and the reading of records
    // written with that key.
    EXPECT_EQ(platform::json::Dump(replay.ToJson()),
              R"({"player":"Kira","author":"Artist","name":"Song","nick":"mapper","difficulty":2,)"
              R"("diffucltyName":"Hard","RP":0.0,"score":512.5,"sliced":9,"missed":1,"cubesSpeed":0.5,)"
              R"("musicSpeed":1.5})");
    Ranking::Replay back = Ranking::Replay::FromJson(replay.ToJson());
    EXPECT_EQ(back.diffucltyName, "Hard");
    EXPECT_EQ(back.musicSpeed, 1.5f);

    // A local type with just these members is enough for FromTrackRecord. It has no difficulty or
    // cube speed, so the 4 and the 1 expected below are filled in by the conversion.
    struct TrackRecord {
        std::string author = "A", name = "N", nick = "M";
        float score = 7;
        float accuracy = 1;
        int missed = 2, sliced = 5;
    };
    Ranking::Replay fromRecord = Ranking::Replay::FromTrackRecord(TrackRecord{});
    EXPECT_EQ(fromRecord.difficulty, 4);
    EXPECT_EQ(fromRecord.sliced, 5);
    EXPECT_EQ(fromRecord.missed, 2);
    EXPECT_EQ(fromRecord.cubesSpeed, 1);
}

}  // namespace
