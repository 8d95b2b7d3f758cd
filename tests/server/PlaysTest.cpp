// Plays sent to the game server: grades, points and coins, the account's totals, the per-map and
// global leaderboards, best plays, and the tutorial's calls.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "server/maps/MapsCatalogue.h"

using namespace server_test;

namespace {

Json Play(const std::string& nick, const std::string& author, const std::string& name, int stars, int sliced,
          int missed, double score, int mods = 0) {
    Json play = Json::object();
    play["map"] = {{"group", {{"author", author}, {"name", name}}}, {"nick", "Mapper"}};
    play["difficultyName"] = "Hard";
    play["difficulty"] = {{"id", 3}, {"name", "Hard"}, {"stars", stars}, {"cubesSpeed", 1.0}};
    play["mods"] = mods;
    play["nick"] = nick;
    play["grade"] = 0;  // the server grades
    play["score"] = score;
    play["rp"] = 9999;  // and counts the points
    play["missed"] = missed;
    play["cubesSliced"] = sliced;
    return play;
}

class PlaysTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The maps these plays name are not in the maps database: here every map counts as
        // approved (the maps database's own answer is tested below).
        server->game().SetApprovalCheck([](const std::string&, const std::string&) { return true; });
        ann = Player();
        ann->Join("Ann");
        bob = Player();
        bob->Join("Bob");
        cid = Player();
        cid->Join("Cid");
    }
    void TearDown() override {
        ann.reset();
        bob.reset();
        cid.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<HubPlayer> ann, bob, cid;
};

TEST_F(PlaysTest, APlayIsGradedAndEarnsPointsAndCoins) {
    struct Case {
        int sliced, missed, stars;
        int mods;
        double score;
        int grade;
        double rp;
        int coins;
    };
    // Grades by whole-number borders: 96 % with fewer than 3 misses S, 93 % A, 70 % B, 50 % C.
    // Points: 10 per star × accuracy⁴ × the modifiers' factors (NoFail 0.5, Hard 1.1, NoArrows 0.8 in
    // the shop table). Coins: the nearest whole number to score × 0.0625 × 0.5 × the modifiers'
    // score factors (the same 0.5, 1.1, 0.8 here), halves to the even one.
    const Case cases[] = {
        {100, 0, 5, 0, 100, 0, 50.0, 3},        {48, 2, 5, 0, 100, 1, 42.467328, 3},  // 96 %, two misses: S
        {97, 3, 5, 0, 100, 2, 44.2646405, 3},                                         // 97 %, three misses: A
        {93, 7, 5, 0, 100, 2, 37.4026005, 3},                                         // 93 % exactly: A
        {929, 71, 5, 0, 100, 3, 37.2419884, 3},                                       // 92.9 %: B
        {90, 10, 5, 0, 100, 3, 32.805, 3},                                            // 90 %: B
        {7, 3, 5, 0, 100, 3, 12.005, 3},                                              // 70 % exactly: B
        {60, 40, 1, 0, 100, 4, 1.296, 3},                                             // 60 %: C
        {1, 1, 1, 0, 100, 4, 0.625, 3},                                               // 50 % exactly: C
        {10, 90, 0, 0, 100, 5, 0.001, 3},                                             // no stars count as one
        {0, 0, 5, 0, 100, 5, 0.0, 3},                                                 // nothing cut: D
        {100, 0, 5, 1 | 4, 100, 0, 27.5, 2},                                          // NoFail and Hard: 1.71875 coins
        {100, 0, 5, 128, 100, 0, 40.0, 2},    // NoArrows: 2.5 coins, to the even 2
        {100, 0, 5, 0, 112, 0, 50.0, 4},      // 3.5 coins, to the even 4
        {100, 0, 5, 0, 0, 0, 50.0, 0},        // no score, no coins
        {100, 0, 5, 0, 1e6, 0, 50.0, 31250},  // no cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sliced) + "/" + std::to_string(c.missed) + " score " + std::to_string(c.score));
        Json answer =
            ann->Result("SendReplay", {Play("Ann", "Author", "Song", c.stars, c.sliced, c.missed, c.score, c.mods)});
        EXPECT_EQ(answer["grade"], c.grade);
        EXPECT_NEAR(answer["rp"].get<double>(), c.rp, 1e-4);
        EXPECT_EQ(answer["coins"], c.coins);
        // The same play again gets the same answer.
        Json again =
            ann->Result("SendReplay", {Play("Ann", "Author", "Song", c.stars, c.sliced, c.missed, c.score, c.mods)});
        EXPECT_EQ(again, answer);
    }
    // A map that is not approved earns no points.
    server->game().SetApprovalCheck([](const std::string& trackname, const std::string& mapper) {
        return !(trackname == "Hidden-Map" && mapper == "Mapper");
    });
    Json hidden = ann->Result("SendReplay", {Play("Ann", "Hidden", "Map", 5, 100, 0, 100)});
    EXPECT_EQ(hidden["rp"], 0);
    EXPECT_EQ(hidden["coins"], 3);
}

TEST_F(PlaysTest, LeaderboardsAfterSeveralPlays) {
    ann->Result("SendReplay", {Play("Ann", "Author", "Song", 5, 100, 0, 1000)});  // SS, 50 points
    bob->Result("SendReplay", {Play("Bob", "Author", "Song", 5, 90, 10, 1200)});  // B, 32.805
    ann->Result("SendReplay", {Play("Ann", "Author", "Song", 5, 95, 5, 1100)});   // A, 40.7253125
    cid->Result("SendReplay", {Play("Cid", "Author", "Song", 5, 48, 2, 900)});    // S, 42.467328
    cid->Result("SendReplay", {Play("Cid", "Other", "Tune", 2, 10, 0, 100)});     // SS, 20
    // The same track by another mapper is another map.
    Json elsewhere = Play("Bob", "Author", "Song", 5, 100, 0, 5000);
    elsewhere["map"]["nick"] = "Someone";
    bob->Result("SendReplay", {elsewhere});

    // A map's board: each player once with the best play by score, the best first.
    Json board = ann->Result("GetMapLeaderboard", {"Author-Song", "Mapper"});
    ASSERT_EQ(board.size(), 3u) << board.dump();
    EXPECT_EQ(board[0]["nick"], "Bob");
    EXPECT_EQ(board[0]["score"], 1200);
    EXPECT_EQ(board[0]["playCount"], 1);
    EXPECT_EQ(board[1]["nick"], "Ann");
    EXPECT_EQ(board[1]["score"], 1100);
    EXPECT_EQ(board[1]["playCount"], 2);
    EXPECT_EQ(board[1]["slicedCount"], 95);
    EXPECT_EQ(board[1]["missedCount"], 5);
    EXPECT_EQ(board[1]["grade"], 2);
    EXPECT_NEAR(board[1]["rp"].get<double>(), 40.7253125, 1e-9);
    EXPECT_EQ(board[2]["nick"], "Cid");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(board[i]["place"], i + 1);
    EXPECT_EQ(ann->Result("GetMapLeaderboard", {"Author-Song", "Nobody"}), Json::array());

    // The global board: the best play on each map adds up to a player's points.
    // Cid 42.467328 + 20, Bob 50 (the other mapper's map) + 32.805, Ann 50.
    Json global = ann->Result("GetGlobalLeaderboard");
    ASSERT_EQ(global.size(), 3u) << global.dump();
    EXPECT_EQ(global[0]["nick"], "Bob");
    EXPECT_NEAR(global[0]["rp"].get<double>(), 82.805, 1e-9);
    EXPECT_EQ(global[1]["nick"], "Cid");
    EXPECT_NEAR(global[1]["rp"].get<double>(), 62.467328, 1e-9);
    EXPECT_EQ(global[1]["playCount"], 2);
    EXPECT_EQ(global[1]["slicedCount"], 58);
    EXPECT_EQ(global[1]["missedCount"], 2);
    EXPECT_EQ(global[1]["score"], 1000);
    EXPECT_EQ(global[2]["nick"], "Ann");
    EXPECT_EQ(global[2]["place"], 3);

    // The totals in the account record.
    Json record = ann->LogIn("Ann", "secret")["account"];
    EXPECT_EQ(record["hits"], 195);
    EXPECT_EQ(record["misses"], 5);
    EXPECT_EQ(record["allScore"], 2100);
    EXPECT_EQ(record["rp"], 50);
    EXPECT_EQ(record["ss"], 1);
    EXPECT_EQ(record["a"], 1);
    EXPECT_EQ(record["s"], 0);
    EXPECT_EQ(record["placeInRanking"], 3);
    // Scores 1000 and 1100: 31.25 and 34.375 coins.
    EXPECT_EQ(record["coins"], 31 + 34);
    // Plays of the maps a player made count for the mapper.
    Player()->Join("Mapper");
    EXPECT_EQ(ann->Result("GetAccountByNick", {"Mapper"})["publishedMapsPlayed"], 5);
    EXPECT_EQ(ann->Result("GetAccountByNick", {"Mapper"})["placeInRanking"], 0);
}

TEST_F(PlaysTest, BestPlaysAndPassedMaps) {
    ann->Result("SendReplay", {Play("Ann", "Author", "Song", 5, 100, 0, 1000)});
    ann->Result("SendReplay", {Play("Ann", "Author", "Song", 5, 95, 5, 1100)});
    ann->Result("SendReplay", {Play("Ann", "Other", "Tune", 2, 10, 0, 100)});

    // The finish screen compares the new score with the best one.
    Json best = bob->Result("GetBestReplay", {"Ann", "Author-Song", "Mapper"});
    EXPECT_EQ(best["score"], 1100);
    EXPECT_EQ(best["nick"], "Ann");
    EXPECT_EQ(best["map"]["group"]["author"], "Author");
    EXPECT_EQ(best["map"]["trackname"], "Author-Song");
    EXPECT_EQ(best["difficulty"]["stars"], 5);
    EXPECT_TRUE(bob->Result("GetBestReplay", {"Bob", "Author-Song", "Mapper"}).is_null());
    EXPECT_TRUE(bob->Result("GetBestReplay", {"Nobody", "Author-Song", "Mapper"}).is_null());

    // A profile's best plays: one per map, the most points first.
    bob->Result("Accounts_GetBestReplays", {"Ann", 5});
    Json plays = bob->EventArgument("Accounts_OnGetBestReplays");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0]["score"], 1000);
    EXPECT_EQ(plays[0]["rp"], 50);
    EXPECT_EQ(plays[1]["map"]["trackname"], "Other-Tune");
    bob->Result("Accounts_GetBestReplays", {"Ann", 1});
    EXPECT_EQ(bob->EventArgument("Accounts_OnGetBestReplays").size(), 1u);
    bob->Result("Accounts_GetBestReplays", {"Nobody", 5});
    EXPECT_EQ(bob->EventArgument("Accounts_OnGetBestReplays"), Json::array());
    EXPECT_NE(bob->Error("Accounts_GetBestReplays", {"Ann", -1}), "");

    EXPECT_EQ(bob->Result("IsPassed", {"Ann", "Author", "Song"}), true);
    EXPECT_EQ(bob->Result("IsPassed", {"Ann", "Author", "Tune"}), false);
    EXPECT_EQ(bob->Result("IsPassed", {"Bob", "Author", "Song"}), false);
}

TEST_F(PlaysTest, APlayThatCannotHaveBeenPlayedIsRefusedAndKeptNowhere) {
    auto with = [](const char* member, Json value) {
        Json play = Play("Ann", "Author", "Song", 5, 10, 0, 100);
        play[member] = std::move(value);
        return play;
    };
    Json noGroup = Play("Ann", "Author", "Song", 5, 10, 0, 100);
    noGroup["map"]["group"] = nullptr;
    Json noMapper = Play("Ann", "Author", "Song", 5, 10, 0, 100);
    noMapper["map"]["nick"] = "";
    Json manyStars = Play("Ann", "Author", "Song", 101, 10, 0, 100);
    const Json cases[] = {
        with("map", nullptr),
        noGroup,
        noMapper,
        with("cubesSliced", -1),
        with("missed", 2000000),
        with("score", -5),
        with("score", 1e10),
        with("score", "lots"),
        with("mods", 1.5),
        manyStars,
        Play("Ann", "", "Song", 5, 10, 0, 100),
        Play("Ann", std::string(300, 'a'), "Song", 5, 10, 0, 100),
    };
    uint64_t before = writes();
    for (const auto& play : cases) {
        SCOPED_TRACE(play.dump().substr(0, 200));
        EXPECT_NE(ann->Error("SendReplay", {play}), "");
    }
    EXPECT_NE(ann->Error("SendReplay", Json::array()), "");
    EXPECT_NE(ann->Error("SendReplay", Json::array({"text"})), "");
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(ann->Result("GetMapLeaderboard", {"Author-Song", "Mapper"}), Json::array());
}

// A map archive as the maps database reads it (the audio a stand-in).
std::string Archive(const std::string& author, const std::string& name, const std::string& nick) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project><author>" + author + "</author><name>" + name +
           "</name><creatorNick>" + nick +
           "</creatorNick><audioFile>T2dnUw==</audioFile><difficulties><Difficulty><name>Hard</name><stars>5</stars>"
           "<id>3</id><speed>1</speed><beatCubeList><BeatCubeClass><time>1</time></BeatCubeClass></beatCubeList>"
           "</Difficulty></difficulties></Project>";
}

TEST_F(PlaysTest, TheMapsDatabaseSaysWhichMapsEarnPointsAndHoldsTheAvatars) {
    Restart();  // without the test's own approval check
    auto mapper = Player();
    mapper->Join("Mapper");
    gameserver::maps::MapsCatalogue catalogue(server->store());
    catalogue.Publish(Archive("Author", "Song", "Mapper"), true);
    catalogue.Publish(Archive("Other", "Tune", "Mapper"), false);
    auto ann = Player();
    ann->LogIn("Ann", "secret");
    EXPECT_NEAR(ann->Result("SendReplay", {Play("Ann", "Author", "Song", 5, 10, 0, 100)})["rp"].get<double>(), 50,
                1e-4);
    EXPECT_EQ(ann->Result("SendReplay", {Play("Ann", "Other", "Tune", 5, 10, 0, 100)})["rp"], 0);
    EXPECT_EQ(ann->Result("SendReplay", {Play("Ann", "Never", "Published", 5, 10, 0, 100)})["rp"], 0);
    // The profile counts the mapper's published maps and the plays of them.
    Json profile = ann->Result("GetAccountByNick", {"Mapper"});
    EXPECT_EQ(profile["mapsPublished"], 2);
    EXPECT_EQ(profile["publishedMapsPlayed"], 3);

    catalogue.SetPicture("Ann", gameserver::maps::PictureKind::Avatar, {'P', 'N', 'G'});
    mapper->Result("Accounts_GetAvatar", {"Ann"});
    EXPECT_EQ(mapper->EventArgument("Accounts_OnGetAvatar"), "UE5H");
    mapper->Result("Accounts_GetAvatar", {"Mapper"});
    EXPECT_EQ(mapper->EventArgument("Accounts_OnGetAvatar"), "");
}

TEST_F(PlaysTest, TheTutorialCalls) {
    EXPECT_NE(ann->Error("Tutorial_GetTutorialMap"), "");
    EXPECT_EQ(ann->Result("Tutorial_EasyMaps"), Json::object());
    server->game().SetStarterMaps("tutorial", {{"Korvane-Tutorial", "Korvane"}});
    server->game().SetStarterMaps("easy", {{"B-Easy", "M1"}, {"A-Easy", "M2"}});
    EXPECT_EQ(ann->Result("Tutorial_GetTutorialMap"), Json::parse(R"({"Key":"Korvane-Tutorial","Value":"Korvane"})"));
    EXPECT_EQ(ann->Result("Tutorial_EasyMaps").dump(), R"({"B-Easy":"M1","A-Easy":"M2"})");
    EXPECT_EQ(ann->Result("Tutorial_HardMaps"), Json::object());

    // The result arrives as JSON text; a guest's is kept as well as a player's.
    const std::string result =
        R"({"AllSliced":12,"AllMissed":1,"Steps":[{"Name":"Dir","Sliced":12,"Missed":1,"Accuracy":0.923077},)"
        R"({"Name":"Bombs","Sliced":0,"Missed":0,"Accuracy":"NaN"}]})";
    ann->Result("Tutorial_Played", {result});
    Player()->Result("Tutorial_Played", {result});
    auto kept = server->store().Read([](gameserver::db::Session& s) {
        return s.Query("SELECT account_id, all_sliced, result FROM tutorial_results ORDER BY id");
    });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[0].IsNull(0));
    EXPECT_TRUE(kept[1].IsNull(0));
    EXPECT_EQ(kept[0].Int(1), 12);
    EXPECT_EQ(Json::parse(kept[0].Text(2))["Steps"][1]["Accuracy"], "NaN");

    uint64_t before = writes();
    for (const std::string& bad : {std::string("not json"), std::string(R"({"AllSliced":-1})"),
                                   std::string(R"({"Steps":{}})"), std::string(R"([1,2])")})
        EXPECT_NE(ann->Error("Tutorial_Played", {bad}), "") << bad;
    EXPECT_NE(ann->Error("Tutorial_Played", {Json::parse(result)}), "");  // an object, not its text
    EXPECT_EQ(writes(), before);
}

}  // namespace
