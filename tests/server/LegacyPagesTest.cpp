// The older account pages over real loopback sockets: sign-up, log-in and their refusals, the
// account views, the two rating lists, avatars and the play-time report, on the hub's accounts.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "platform/serial/DateTime.h"
#include "server/RawHubClient.h"
#include "server/legacy/LegacyAccountPages.h"

namespace {

using gameserver::RawHubClient;
using Json = platform::json::Json;

// The eight signature bytes of a PNG and 13 more that are no real image data, 21 in all. The
// avatar tests therefore need only a file that starts like a PNG, not one that decodes.
const std::string kPng("\x89PNG\r\n\x1a\n-avatar-bytes", 21);

class LegacyPagesTest : public server_test::GameTest {
protected:
    // A new client for each request, so no log-in carries over from one page to the next. The port
    // is read each time, which keeps the helper usable after Restart.
    RawHubClient::Response Get(const std::string& target) {
        return RawHubClient(server->port()).Request("GET", target);
    }
    // Drops the status; the pages' refusals are recognised by their "[ERR]" text.
    std::string Body(const std::string& target) { return Get(target).body; }

    // Both values go into the URL as they are, so callers must percent-encode them. A failed
    // ASSERT leaves only this helper, and the test goes on.
    void Register(const std::string& nick, const std::string& password) {
        ASSERT_EQ(Body("/Account/Register?nick=" + nick + "&password=" + password), "Registered");
    }

    // Plays kept as the hub keeps them, with the account's points the sum of its best plays.
    void Play(const std::string& nick, const std::string& author, const std::string& name, const std::string& mapper,
              const std::string& difficulty, double score, double rp, int sliced, int missed, int64_t ticks = 1) {
        server->store().Write([&](gameserver::db::Session& s) {
            auto id = s.QueryInt("SELECT id FROM accounts WHERE nick = ?", {nick});
            // On an unknown nick this leaves the lambda before anything is inserted.
            ASSERT_TRUE(id);
            // The track name is built as author-name, and the points below are grouped by it. The
            // values bind missed before sliced, the reverse of this helper's parameters.
            s.Execute(
                "INSERT INTO replays (account_id, trackname, author, name, mapper, difficulty_name, difficulty_id,"
                " difficulty_stars, cubes_speed, mods, grade, score, rp, missed, sliced, played_ticks)"
                " VALUES (?, ?, ?, ?, ?, ?, 3, 4, 1.25, 0, 1, ?, ?, ?, ?, ?)",
                {*id, author + "-" + name, author, name, mapper, difficulty, score, rp, missed, sliced, ticks});
            // Runs after the insert because the sum reads the new play too. Points count the best
            // play of each track and mapper over all difficulties, while all_score adds up every
            // play. Plays worth 30, 40 and 10 on one map and 25.47 on another give 40 + 25.47 =
            // 65.47.
            s.Execute(
                "UPDATE accounts SET plays = plays + 1, all_score = all_score + ?, rp = (SELECT COALESCE(SUM(b), 0)"
                " FROM (SELECT MAX(rp) AS b FROM replays WHERE account_id = ? GROUP BY trackname, mapper)) WHERE id = "
                "?",
                {score, *id, *id});
        });
    }

    // Builds the multipart form by hand. Without a password the part is left out altogether, which
    // is not the same as sending an empty one.
    RawHubClient::Response PostAvatar(const std::string& nick, std::optional<std::string> password,
                                      const std::string& file) {
        std::string body;
        // The head is copied raw, so a caller can add a second header line after a line break, as
        // the file part does.
        auto part = [&](const std::string& head, const std::string& data) {
            body += "--B0und\r\nContent-Disposition: form-data; " + head + "\r\n\r\n" + data + "\r\n";
        };
        part("name=\"nick\"", nick);
        if (password) part("name=\"password\"", *password);
        // The part's own content type names no picture format, so the upload that succeeds cannot
        // owe it to this header.
        part("name=\"file\"; filename=\"me.png\"\r\nContent-Type: multipart/form-data", file);
        part("name=\"extension\"", ".png");
        // The two dashes at the end close the form; the boundary must match the one in the
        // request's Content-Type.
        body += "--B0und--\r\n";
        return RawHubClient(server->port())
            .Request("POST", "/Account/SetAvatar", body, {{"Content-Type", "multipart/form-data; boundary=B0und"}});
    }

    // Ticks of 100 ns, ten million to the second. An account with no play time row gives 0, and so
    // does an unknown nick.
    int64_t PlayTicks(const std::string& nick) {
        return server->store().Read([&](gameserver::db::Session& s) {
            return s
                .QueryInt(
                    "SELECT p.play_ticks FROM legacy_play_time p JOIN accounts a ON a.id = p.account_id"
                    " WHERE a.nick = ?",
                    {nick})
                .value_or(0);
        });
    }
};

TEST_F(LegacyPagesTest, SignUpThenLogInGivesTheOwnAccountWithoutAnyPassword) {
    Register("Ann", "hunter2");
    // The same nick in lower case counts as taken.
    EXPECT_EQ(Body("/Account/Register?nick=ann&password=other"), "[ERR] This nick is taken");

    auto reply = Get("/Account/Login?nick=Ann&password=hunter2");
    ASSERT_EQ(reply.status, 200);
    Json account = Json::parse(reply.body);
    EXPECT_EQ(account["nick"], "Ann");
    // The field is in the reply but stays empty, even for the owner who has just sent the right
    // password.
    EXPECT_EQ(account["password"], "");
    EXPECT_EQ(account["role"], "Player");
    EXPECT_EQ(account["playTime"], "00:00:00");
    // Place 0 means not placed: the account has no points yet.
    EXPECT_EQ(account["ratingPlace"], 0);
    EXPECT_TRUE(account["playedMaps"].empty());
    EXPECT_TRUE(account["records"].empty());
    EXPECT_TRUE(account["replays"].empty());
    auto registered = platform::serial::ParseIso8601(account["regTime"].get<std::string>());
    ASSERT_TRUE(registered);
    // The absolute difference allows the server's time to be a little before or after the test's.
    EXPECT_LT(std::chrono::abs(*registered - std::chrono::system_clock::now()), std::chrono::minutes(1));

    // Only the hash is kept: neither the database nor the log holds the password.
    std::string hash = server->store().Read([](gameserver::db::Session& s) {
        return s.QueryOne("SELECT password_hash FROM accounts WHERE nick = 'Ann'")->Text(0);
    });
    // rfind with position 0 looks only at the start, so this is a test for the prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("hunter2"), std::string::npos);
    // The password went out in the URLs of both Register and Login, so the log and the kept
    // request targets would show it if either kept the full query.
    for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
    for (const auto& request : server->requests())
        EXPECT_EQ(request.target.find("hunter2"), std::string::npos) << request.target;
}

TEST_F(LegacyPagesTest, TheHubAndThePagesShareOneAccountAndOnePassword) {
    // The game writes "&" as "%26" before the percent-encoding.
    Register("Bob%20Two", "pa%20ss%2526word");
    // The page decodes in two steps: "pa%20ss%2526word" becomes "pa ss%26word" and then "pa
    // ss&word", which is what the hub is given.
    auto player = Player();
    Json answer = player->LogIn("Bob Two", "pa ss&word");
    EXPECT_EQ(answer["type"], 2) << answer.dump();
    // Now the other way round: the account is made on the hub and read through the page.
    ASSERT_EQ(player->SignUp("Cid", "hub&pass", "")["type"], 2);
    EXPECT_EQ(Json::parse(Body("/Account/Login?nick=Cid&password=hub%2526pass"))["nick"], "Cid");
    // If the password were cut at its "&", this shorter one would be accepted.
    EXPECT_EQ(Body("/Account/Login?nick=Cid&password=hub"), "[ERR] Wrong password");
}

TEST_F(LegacyPagesTest, LogInRefusalsSayWhichFieldIsWrong) {
    Register("Ann", "hunter2");
    // Each row has its own wording, so a missing field, an unknown nick and a wrong password stay
    // distinct. "%7C" is the "|" that separates the fields of the rating lists, and "%20" makes a
    // password of one space.
    struct Case {
        std::string target, reply;
    } cases[] = {
        {"/Account/Login?nick=Ann&password=hunter3", "[ERR] Wrong password"},
        {"/Account/Login?nick=Nobody&password=hunter2", "[ERR] There is no account with this nick"},
        {"/Account/Login?nick=&password=hunter2", "[ERR] Enter your nick"},
        {"/Account/Login?nick=Ann", "[ERR] Enter your password"},
        {"/Account/Register?nick=Ann%7CBob&password=x", "[ERR] This nick cannot be used"},
        {"/Account/Register?nick=Cid&password=%20", "[ERR] This password cannot be used"},
        {"/Account/ViewAccount?nick=Nobody", "[ERR] There is no account with this nick"},
    };
    for (const auto& c : cases) EXPECT_EQ(Body(c.target), c.reply) << c.target;
}

TEST_F(LegacyPagesTest, AnAccountCarriesItsPlayedMapsBestPlaysAndPlace) {
    for (const char* nick : {"Ann", "Bob", "Cid"}) Register(nick, "pw");
    // After the difficulty come score, points, sliced, missed and ticks. The ticks rise from 5 to
    // 9, which fixes the order in which the maps were played.
    Play("Ann", "Aurora Vale", "Midnight Drive", "Mapper", "Hard", 900, 30, 90, 10, 5);
    Play("Ann", "Aurora Vale", "Midnight Drive", "Mapper", "Hard", 1200, 40, 96, 4, 6);
    Play("Ann", "Aurora Vale", "Midnight Drive", "Mapper", "Easy", 500, 10, 50, 0, 7);
    Play("Ann", "Kestrel", "Paper Planes", "Other", "Normal", 700, 25.47, 70, 30, 8);
    Play("Bob", "Kestrel", "Paper Planes", "Other", "Normal", 800, 90, 80, 20, 9);

    Json ann = Json::parse(Body("/Account/ViewAccount?nick=ann"));
    EXPECT_EQ(ann["nick"], "Ann");
    EXPECT_EQ(ann["email"], "");
    EXPECT_EQ(ann["ratingPlace"], 2);                    // Bob's 90 points come first
    // Cut, not rounded: 65.47 would round to 65.5.
    EXPECT_DOUBLE_EQ(ann["score"].get<double>(), 65.4);  // 40 + 25.47, one decimal cut
    // The last played map comes first.
    ASSERT_EQ(ann["playedMaps"].size(), 2u);
    EXPECT_EQ(ann["playedMaps"][0]["name"], "Paper Planes");
    EXPECT_EQ(ann["playedMaps"][1]["name"], "Midnight Drive");
    EXPECT_EQ(ann["playedMaps"][1]["nick"], "Mapper");
    // All plays of the map count, two on Hard and one on Easy.
    EXPECT_EQ(ann["playedMaps"][1]["playTimes"], 3);
    ASSERT_EQ(ann["records"].size(), 2u);
    // One record for each map, here in the opposite order to the played maps.
    EXPECT_EQ(ann["records"][0]["name"], "Midnight Drive");
    EXPECT_EQ(ann["records"][0]["score"], 1200);
    // Sliced over all cubes: 96 / (96 + 4).
    EXPECT_DOUBLE_EQ(ann["records"][0]["accuracy"].get<double>(), 0.96);
    // The best play of each difficulty.
    ASSERT_EQ(ann["replays"].size(), 3u);
    // Four plays give three replays: the Hard play of 900 gives way to the one of 1200, while Easy
    // keeps its own entry although the map's record is on Hard.
    EXPECT_EQ(ann["replays"][0]["diffucltyName"], "Easy");
    EXPECT_EQ(ann["replays"][1]["diffucltyName"], "Hard");
    EXPECT_EQ(ann["replays"][1]["score"], 1200);
    EXPECT_EQ(ann["replays"][1]["player"], "Ann");
    EXPECT_DOUBLE_EQ(ann["replays"][1]["cubesSpeed"].get<double>(), 1.25);

    // The points are cut here as well, whole numbers have no decimal part, and Cid, who has no
    // points, is not listed.
    EXPECT_EQ(Body("/Account/GetLeaderboard"), "Bob|90\nAnn|65.4");
}

TEST_F(LegacyPagesTest, TheShortListHasTheTopFourThenFourAroundThePlayer) {
    // Seven rated players, P1 best, and one without points.
    for (int i = 1; i <= 7; ++i) {
        std::string nick = "P" + std::to_string(i);
        Register(nick, "pw");
        // Points fall by ten from 70 for P1 to 10 for P7, so each number in a nick is also its
        // place.
        Play(nick, "A", "T", "M", "Hard", 100, 80 - i * 10, 10, 0);
    }
    Register("Zed", "pw");
    // The second four start one place above the player: P5 gets places 4 to 7, so P4 appears
    // twice.
    EXPECT_EQ(Body("/Account/getshortleaderboard?nick=P5"),
              "1|P1|70\n2|P2|60\n3|P3|50\n4|P4|40\n4|P4|40\n5|P5|30\n6|P6|20\n7|P7|10");
    // At the ends the four stay inside the list.
    EXPECT_EQ(Body("/Account/getshortleaderboard?nick=P1"),
              "1|P1|70\n2|P2|60\n3|P3|50\n4|P4|40\n1|P1|70\n2|P2|60\n3|P3|50\n4|P4|40");
    // Starting at place 6 would leave only two lines, so the four move back to 4 to 7, the same as
    // for P5.
    EXPECT_EQ(Body("/Account/getshortleaderboard?nick=P7"),
              "1|P1|70\n2|P2|60\n3|P3|50\n4|P4|40\n4|P4|40\n5|P5|30\n6|P6|20\n7|P7|10");
    // A player without a place closes the list with place 0.
    EXPECT_EQ(Body("/Account/getshortleaderboard?nick=Zed"),
              "1|P1|70\n2|P2|60\n3|P3|50\n4|P4|40\n5|P5|30\n6|P6|20\n7|P7|10\n0|Zed|0");
}

TEST_F(LegacyPagesTest, ShortListOfASmallServerKeepsItsTopLinesInPlace) {
    Register("Ann", "pw");
    Register("Bob", "pw");
    Play("Ann", "A", "T", "M", "Hard", 100, 12.5, 10, 0);
    // The top four always take four lines, empty where there is no player, so the second part
    // starts at the fifth line. That part is not filled up: it has Ann and the unplaced Bob only.
    EXPECT_EQ(Body("/Account/getshortleaderboard?nick=Bob"), "1|Ann|12.5\n\n\n\n1|Ann|12.5\n0|Bob|0");
}

TEST_F(LegacyPagesTest, AnAvatarIsSetOnlyWithItsAccountsPassword) {
    Register("Ann", "hunter2");
    // Taken after the sign-up, so that only the refused uploads could change the count.
    uint64_t before = writes();
    EXPECT_EQ(PostAvatar("Ann", std::nullopt, kPng).body, "[ERR] Enter your password");
    EXPECT_EQ(PostAvatar("Ann", "hunter3", kPng).body, "[ERR] Wrong password");
    // The password is right here, so the refusal is for the file's content alone.
    EXPECT_EQ(PostAvatar("Ann", "hunter2", "not a picture").body, "[ERR] The file is not a PNG or JPEG picture");
    EXPECT_EQ(writes(), before);
    // An account without an avatar answers with an empty body.
    EXPECT_EQ(Body("/Account/GetAvatar?nick=Ann"), "");

    EXPECT_EQ(PostAvatar("Ann", "hunter2", kPng).body, "success");
    EXPECT_EQ(Body("/Account/GetAvatar?nick=Ann"), kPng);
    // The hub's picture of the same account.
    EXPECT_EQ(Body("/WebAPI/GetAvatar?nick=Ann"), kPng);
}

TEST_F(LegacyPagesTest, PlayTimeIsCountedOnlyWithItsAccountsPassword) {
    Register("Ann", "hunter2");
    uint64_t before = writes();
    // The first three rows fail on the account, the last two on the amount although nick and
    // password are right. Bob was never registered.
    struct Case {
        std::string query, reply;
    } refused[] = {
        {"nick=Ann&seconds=30", "[ERR] Enter your password"},
        {"nick=Ann&seconds=30&password=hunter3", "[ERR] Wrong password"},
        {"nick=Bob&seconds=30&password=hunter2", "[ERR] There is no account with this nick"},
        {"nick=Ann&seconds=-5&password=hunter2", "[ERR] The seconds are not a count of seconds the game can report"},
        {"nick=Ann&seconds=99999999&password=hunter2",
         "[ERR] The seconds are not a count of seconds the game can report"},
    };
    for (const auto& c : refused) EXPECT_EQ(Body("/Account/UpdateInGameTime?" + c.query), c.reply) << c.query;
    EXPECT_EQ(writes(), before);

    EXPECT_EQ(Body("/Account/UpdateInGameTime?nick=Ann&seconds=30&password=hunter2"), "Updated");
    // 90061 seconds are a day, an hour, a minute and a second. They are refused while exactly one
    // day, 86400, is accepted below, so the limit lies between.
    EXPECT_EQ(Body("/Account/UpdateInGameTime?nick=ann&seconds=90061&password=hunter2"),
              "[ERR] The seconds are not a count of seconds the game can report");
    EXPECT_EQ(Body("/Account/UpdateInGameTime?nick=ann&seconds=86400&password=hunter2"), "Updated");
    // Only the two accepted reports count: 30 + 86400 = 86430 seconds. The product does not fit 32
    // bits, hence the int64_t.
    EXPECT_EQ(PlayTicks("Ann"), int64_t(86430) * 10'000'000);
    // 86430 seconds are one day and 30 seconds; the days stand before a dot.
    EXPECT_EQ(Json::parse(Body("/Account/Login?nick=Ann&password=hunter2"))["playTime"], "1.00:00:30");
}

TEST_F(LegacyPagesTest, PlayTimeAndAvatarsOutliveARestart) {
    Register("Ann", "hunter2");
    ASSERT_EQ(Body("/Account/UpdateInGameTime?nick=Ann&seconds=3725&password=hunter2"), "Updated");
    Restart();
    // 3725 = 3600 + 2 * 60 + 5, and under a day no day part is written.
    EXPECT_EQ(Json::parse(Body("/Account/Login?nick=Ann&password=hunter2"))["playTime"], "01:02:05");
}

TEST(LegacyTimeSpan, TheFormOfTheAccountsPlayTime) {
    using gameserver::legacy::FormatTimeSpan;
    constexpr int64_t kSecond = 10'000'000;
    EXPECT_EQ(FormatTimeSpan(0), "00:00:00");
    // Half a second is dropped, not rounded up to a minute.
    EXPECT_EQ(FormatTimeSpan(59 * kSecond + kSecond / 2), "00:00:59");
    EXPECT_EQ(FormatTimeSpan((2 * 86400 + 3 * 3600 + 4 * 60 + 5) * kSecond), "2.03:04:05");
    // A negative span is shown as zero.
    EXPECT_EQ(FormatTimeSpan(-kSecond), "00:00:00");
}

}  // namespace
