// The server records and their JSON forms.
#include <gtest/gtest.h>

#include <limits>

#include "net/records/AccountRecords.h"
#include "net/records/ChatRecords.h"
#include "net/records/LobbyRecords.h"
#include "net/records/ReplayRecords.h"
#include "net/records/TutorialRecords.h"

using namespace KorvaneServer::Multiplayer::Accounts;
using namespace KorvaneServer::Dtos::Mapping;
using InGame::Game::Scoring::Mods::ModEnum;
using KorvaneServer::Models::Database::PurchaseModel;
namespace pj = platform::json;

namespace {

// Builds the replay that two tests share. It fills the nested map, its group and the difficulty,
// so writing it passes through each of those records, and it leaves the group's maps empty, which
// has to come out as null.
ReplayData SampleReplay() {
    ReplayData r;
    AccountMapData map;
    map.Group = GroupData{"Daft-Punk", "One More Time", std::nullopt};
    map.Nick = "mapper";
    r.Map = map;
    r.DifficultyName = "Hard";
    r.Difficulty = DifficultyData{3, "Hard", 4, 1.1f};
    // The two flags are joined as integers and cast back to the enum. In JSON the set is one
    // number, 129 here, not a list of names.
    r.Mods = static_cast<ModEnum>(int32_t(ModEnum::NoFail) | int32_t(ModEnum::NoArrows));
    r.Nick = "Ann";
    r.Grade = Ranking::Grade::A;
    r.Score = 1234.5f;
    r.RP = 12.25;
    r.Missed = 1;
    r.CubesSliced = 3;
    return r;
}

// Compares the whole text, so a renamed key, a changed order or another number format fails.
// SampleReplay sets neither trackname nor accuracy: the first is joined as "Daft-Punk" + "-" +
// "One More Time", the second is 3 sliced / (3 + 1 missed) = 0.75. The float 1.1f has to appear as
// 1.1, without the digits that widening it to a double would add.
TEST(ServerRecordsTest, ASentReplayIsCamelCaseInOrderWithItsComputedMembers) {
    EXPECT_EQ(pj::Dump(SampleReplay().ToJson()),
              R"({"map":{"group":{"author":"Daft-Punk","name":"One More Time","maps":null},)"
              R"("trackname":"Daft-Punk-One More Time","nick":"mapper","replays":null},)"
              R"("difficultyName":"Hard","difficulty":{"id":3,"name":"Hard","stars":4,"cubesSpeed":1.1},)"
              R"("mods":129,"nick":"Ann","grade":2,"score":1234.5,"rp":12.25,"missed":1,"cubesSliced":3,)"
              R"("accuracy":0.75})");
}

// The input mixes upper and lower case in its keys and gives Trackname and Accuracy values that
// contradict the other members. Reading back "A-B" and 0 shows that both are worked out from the
// group and the counts, not taken from the text.
TEST(ServerRecordsTest, AReplayReadsBackRegardlessOfCaseAndIgnoresComputedMembers) {
    ReplayData r = ReplayData::FromJson(pj::Parse(
        R"({"Map":{"Group":{"Author":"A","Name":"B"},"Trackname":"ignored","Nick":"m"},"DIFFICULTYNAME":"Easy",)"
        R"("Mods":4,"Grade":0,"Score":0.1,"RP":2.5,"Missed":0,"CubesSliced":0,"Accuracy":0.9})"));
    // Stops the test here if either optional is empty, because the next check dereferences the
    // map.
    ASSERT_TRUE(r.Map && r.Map->Group);
    EXPECT_EQ(r.Map->Trackname(), "A-B");
    EXPECT_EQ(r.DifficultyName, "Easy");
    // The input has no difficulty at all, and a missing record stays an empty optional instead of
    // becoming a default one.
    EXPECT_FALSE(r.Difficulty.has_value());
    EXPECT_EQ(r.Mods, ModEnum::Hard);
    EXPECT_EQ(r.Grade, Ranking::Grade::SS);
    EXPECT_FLOAT_EQ(r.Score, 0.1f);
    EXPECT_EQ(r.Accuracy(), 0.0f);  // 0, not -1, when nothing was cut or missed
    // Write, read and write again: comparing the two texts covers each written member without
    // needing an equality operator on the records.
    ReplayData again = ReplayData::FromJson(SampleReplay().ToJson());
    EXPECT_EQ(pj::Dump(again.ToJson()), pj::Dump(SampleReplay().ToJson()));
}

// The parts are joined by a single "-" with their spaces kept. Since author and name may hold
// hyphens themselves, a trackname can't be split back into its parts by looking for one.
TEST(ServerRecordsTest, TracknamesJoinUntrimmedWithTheirOwnHyphens) {
    AccountMapData map;
    map.Group = GroupData{" A-B ", "C-D ", std::nullopt};
    EXPECT_EQ(map.Trackname(), " A-B -C-D ");
}

// With no hits and no misses the ratio would be 0 / 0, so an account answers -1 as a marker for
// "no plays", unlike a replay, which answers 0. With 3 hits and 1 miss it is 3 / 4.
TEST(ServerRecordsTest, AccountAccuracyIsMinusOneWithoutPlays) {
    AccountData a;
    EXPECT_EQ(a.Accuracy(), -1.0f);
    a.Hits = 3;
    a.Misses = 1;
    EXPECT_FLOAT_EQ(a.Accuracy(), 0.75f);
}

// The limit is exclusive: exactly 180 seconds ago is offline, 179 seconds ago is online. Passing
// the current time in as ticks keeps both checks independent of the clock.
TEST(ServerRecordsTest, OnlineMeansActiveLessThanThreeMinutesAgo) {
    AccountData a;
    const int64_t now = 638'000'000'000'000'000;
    a.LastActiveTimeUtcTicks = now - 3 * 60 * GameNet::kTicksPerSecond;
    EXPECT_FALSE(a.IsOnline(now));
    a.LastActiveTimeUtcTicks = now - (3 * 60 - 1) * GameNet::kTicksPerSecond;
    EXPECT_TRUE(a.IsOnline(now));
    // The overload without an argument takes the current time itself, so a stamp made just before
    // the call has to count as online.
    a.LastActiveTimeUtcTicks = GameNet::UtcNowTicks();
    EXPECT_TRUE(a.IsOnline());
}

// Stamps come in as plain 64-bit numbers, so extreme values must not break the arithmetic. Taking
// kMin from now, for instance, would give about 9.86e18, past the int64 maximum of about 9.22e18,
// and signed overflow is undefined behaviour in C++.
TEST(ServerRecordsTest, TicksAtTheSixtyFourBitLimitsAreClampedNotOverflowed) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // 9999-12-31 23:59:59.9999999: 3652059 days of 864e9 ticks, less one tick.
    constexpr int64_t kLast = 3'652'059LL * 864'000'000'000LL - 1;
    const int64_t now = 638'000'000'000'000'000;
    struct Case {
        int64_t lastActive;
        bool online;
    };
    // Negative stamps lie before the first representable date and count as long ago, so offline.
    // kMax and kLast lie in the future, where the time since the last activity is below three
    // minutes, so they count as online.
    for (Case c : {Case{kMin, false}, Case{kMin + 1, false}, Case{-1, false}, Case{kMax, true}, Case{kLast, true}}) {
        AccountData a;
        a.LastActiveTimeUtcTicks = c.lastActive;
        EXPECT_EQ(a.IsOnline(now), c.online) << c.lastActive;
    }
    // The opposite extreme: the oldest valid stamp against the largest possible current time, and
    // then against the real clock.
    AccountData far;
    far.LastActiveTimeUtcTicks = 0;
    EXPECT_FALSE(far.IsOnline(kMax));
    EXPECT_FALSE(far.IsOnline());

    // Dates are clamped to the range from tick 0 to kLast, but a duration is not a date and keeps
    // its full 64-bit range. That matters for kMin, which has no positive int64 counterpart: text
    // made by simply negating it would overflow.
    AccountData a;
    a.SignUpTimeUtcTicks = kMin;
    a.LastLoginTimeUtcTicks = kMax;
    a.InGameTimeTicks = kMin;
    EXPECT_EQ(GameNet::TicksFromInstant(a.SignUpTimeUtc()), 0);
    EXPECT_EQ(GameNet::TicksFromInstant(a.LastLoginTimeUtc()), kLast);
    // The way back is clamped as well: a time point beyond the date range turns into the nearest
    // end of it, not into a wrapped number.
    EXPECT_EQ(GameNet::TicksFromInstant(GameNet::UtcTime::max()), kLast);
    EXPECT_EQ(GameNet::TicksFromInstant(GameNet::UtcTime::min()), 0);
    pj::Json out = a.ToJson();
    EXPECT_EQ(out["signUpTimeUtc"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(out["lastLoginTimeUtc"], "9999-12-31T23:59:59.9999999Z");
    // 2^63 ticks are 922337203685.4775808 s: 10675199 days, 2 h 48 min 5 s and the fraction.
    EXPECT_EQ(out["inGameTime"], "-10675199.02:48:05.4775808");
    // The formatter is also called directly with the extreme time points, without an account
    // clamping its ticks first.
    EXPECT_EQ(platform::serial::FormatIso8601(GameNet::UtcTime::max()), "9999-12-31T23:59:59.9999999Z");
    EXPECT_EQ(platform::serial::FormatIso8601(GameNet::UtcTime::min()), "0001-01-01T00:00:00Z");
}

// The input holds one password on the account and another on a friend inside it, so the writer has
// to leave them out at both depths.
TEST(ServerRecordsTest, AnAccountWrittenOutNeverCarriesAPassword) {
    AccountData a = AccountData::FromJson(
        pj::Parse(R"({"nick":"Ann","password":"hunter2","friends":[{"nick":"Bo","password":"letmein"}]})"));
    OperationMessage m(OperationMessage::OperationType::Success, "LoggedIn");
    m.Account = std::make_shared<AccountData>(a);
    // An account can be written by itself or inside an operation message, and both forms are
    // searched, for the key as well as for the two values.
    for (const pj::Json& written : {a.ToJson(), m.ToJson()}) {
        std::string text = pj::Dump(written);
        EXPECT_EQ(text.find("password"), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("letmein"), std::string::npos) << text;
    }
    // The friend must still be in the text. Otherwise the search for the friend's password would
    // pass simply because the friends had been dropped.
    EXPECT_NE(pj::Dump(a.ToJson()).find("\"Bo\""), std::string::npos);
}

// Friends and notifications are plain lists, so a missing list reads as empty, and so does a null
// friends member. Purchases are optional and keep two cases apart: absent means no value, while []
// is a value that happens to be empty.
TEST(ServerRecordsTest, AnAccountReadWithoutListsHasEmptyFriendsAndNoPurchases) {
    AccountData a = AccountData::FromJson(pj::Parse(R"({"nick":"Ann","coins":-1,"role":1})"));
    EXPECT_EQ(a.Nick, "Ann");
    EXPECT_EQ(a.Coins, -1);
    EXPECT_EQ(a.Role, AccountRole::Moderator);
    EXPECT_TRUE(a.Friends.empty());
    EXPECT_TRUE(a.Notifications.empty());
    EXPECT_FALSE(a.Purchases.has_value());
    AccountData nulls = AccountData::FromJson(pj::Parse(R"({"friends":null,"purchases":[]})"));
    EXPECT_TRUE(nulls.Friends.empty());
    ASSERT_TRUE(nulls.Purchases.has_value());
    EXPECT_TRUE(nulls.Purchases->empty());
}

// The in-game ticks are 2^53 + 1, which a double would round to 9007199254740992. The account also
// nests a friend within a friend, to show that the reader follows lists at more than one level.
TEST(ServerRecordsTest, AnAccountKeepsTicksExactAndNestedRecords) {
    AccountData a = AccountData::FromJson(
        pj::Parse(R"({"Id":7,"Nick":"Ann","InGameTimeTicks":9007199254740993,"SignUpTimeUtcTicks":638000000000000001,)"
                  R"("Friends":[{"Nick":"Bo","Friends":[{"Nick":"Cy"}]}],)"
                  R"("Notifications":[{"Id":4,"Type":3,"TargetNick":"Ann","RequesterNick":"Mod"}],)"
                  R"("Purchases":[{"Id":1,"ItemId":12,"Name":"Saber","Cost":300}],"SS":2,"S":1,"RP":99})"));
    EXPECT_EQ(a.InGameTimeTicks, 9007199254740993LL);  // past a double's exact range
    EXPECT_EQ(a.SignUpTimeUtcTicks, 638000000000000001LL);
    ASSERT_EQ(a.Friends.size(), 1u);
    ASSERT_EQ(a.Friends[0].Friends.size(), 1u);
    EXPECT_EQ(a.Friends[0].Friends[0].Nick, "Cy");
    ASSERT_EQ(a.Notifications.size(), 1u);
    EXPECT_EQ(a.Notifications[0].Type, Notifications::NotificationType::MapModeration);
    EXPECT_EQ(a.Notifications[0].RequesterNick, "Mod");
    // Tests presence and size together before the purchase is dereferenced below.
    ASSERT_TRUE(a.Purchases && a.Purchases->size() == 1);
    EXPECT_EQ((*a.Purchases)[0].ItemId, 12);
    EXPECT_EQ(a.SS, 2);
    EXPECT_EQ(a.S, 1);
    EXPECT_EQ(a.RP, 99);

    pj::Json out = a.ToJson();
    // Compares the digits as written. A detour through a double on the way out would show in the
    // last digit, 3.
    EXPECT_EQ(out["inGameTimeTicks"].dump(), "9007199254740993");
    EXPECT_EQ(AccountData::FromJson(out).SignUpTimeUtcTicks, 638000000000000001LL);
}

// The key list is exact: it fails when a member is added, dropped or moved, so a change to the
// record has to be repeated here. It relies on the JSON object keeping insertion order, as a
// sorted one would begin with "a".
TEST(ServerRecordsTest, AnAccountIsWrittenInDeclarationOrderWithComputedMembers) {
    AccountData a;
    a.Nick = "Ann";
    // 90 minutes and 5 seconds plus 5 single ticks. A tick is 100 ns, so the rest prints as seven
    // decimals and the whole as 01:30:05.0000005.
    a.InGameTimeTicks = (90LL * 60 + 5) * GameNet::kTicksPerSecond + 5;
    a.SignUpTimeUtcTicks = GameNet::TicksFromInstant(GameNet::UtcTime(std::chrono::seconds(1'700'000'000)));
    std::vector<std::string> keys;
    pj::Json out = a.ToJson();
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "nick",
                                              "email",
                                              "role",
                                              "friends",
                                              "notifications",
                                              "inGameTimeTicks",
                                              "signUpTimeUtcTicks",
                                              "lastLoginTimeUtcTicks",
                                              "lastActiveTimeUtcTicks",
                                              "inGameTime",
                                              "signUpTimeUtc",
                                              "lastLoginTimeUtc",
                                              "lastActiveTimeUtc",
                                              "isOnline",
                                              "country",
                                              "allScore",
                                              "rp",
                                              "placeInRanking",
                                              "accuracy",
                                              "maxCombo",
                                              "hits",
                                              "misses",
                                              "ss",
                                              "s",
                                              "a",
                                              "b",
                                              "c",
                                              "d",
                                              "mapsPublished",
                                              "publishedMapsPlayed",
                                              "publishedMapsLiked",
                                              "coins",
                                              "purchases"}));
    EXPECT_EQ(out["inGameTime"], "01:30:05.0000005");
    EXPECT_EQ(out["signUpTimeUtc"], "2023-11-14T22:13:20Z");
    // This stamp was never set, and its default of 0 ticks is the first instant of year 1. It is
    // written as that date, not as null.
    EXPECT_EQ(out["lastLoginTimeUtc"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(out["accuracy"], -1);
    EXPECT_TRUE(out["purchases"].is_null());
    // The day part with its dot appears once a duration reaches whole days; the 90 minutes above
    // are written without it.
    EXPECT_EQ(GameNet::DurationText(3 * 86400 * GameNet::kTicksPerSecond), "3.00:00:00");
}

// The type travels as a number, 2 for Success and 0 for Fail. A message without an account still
// writes the member, as null.
TEST(ServerRecordsTest, OperationMessagesCarryTheAccountAsASharedRecord) {
    OperationMessage m =
        OperationMessage::FromJson(pj::Parse(R"({"type":2,"message":"LoggedIn","account":{"nick":"Ann","coins":5}})"));
    EXPECT_EQ(m.Type, OperationMessage::OperationType::Success);
    ASSERT_NE(m.Account, nullptr);
    EXPECT_EQ(m.Account->Coins, 5);
    OperationMessage fail(OperationMessage::OperationType::Fail, "WrongPassword");
    EXPECT_EQ(pj::Dump(fail.ToJson()), R"({"type":0,"message":"WrongPassword","account":null})");
}

// Four ways to be wrong: an enum number out of range, text for a number, an object for a list, and
// a list element that is no record. The error has to contain the member's name, so that a bad
// reply can be traced to its cause.
TEST(ServerRecordsTest, MalformedMembersAreErrorsThatNameThem) {
    struct Case {
        const char* json;
        const char* member;
    };
    for (const Case& c : {Case{R"({"role":9})", "role"}, Case{R"({"coins":"many"})", "coins"},
                          Case{R"({"friends":{}})", "friends"}, Case{R"({"purchases":[1]})", "purchase"}}) {
        SCOPED_TRACE(c.json);
        try {
            AccountData::FromJson(pj::Parse(c.json));
            // Reached if the reader accepted the input; without it, a reader that lets bad values
            // through would pass the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const pj::JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.member), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(OperationMessage::FromJson(pj::Parse("[]")), pj::JsonError);
    EXPECT_THROW(ReplayData::FromJson(pj::Parse(R"({"grade":7})")), pj::JsonError);
}

// `levels` records inside each other: {"<member>":[{"<member>":[ ... ]}]}, built in place, since
// the parse refuses text this deep before any record reader would see it.
pj::Json NestedRecords(int levels, const std::vector<std::string>& path) {
    // The innermost record is an empty object, and each pass wraps one more level around it. One
    // level with the path {"map", "replays"} gives {"map":{"replays":[{}]}}. The path needs at
    // least one name, because its last one holds the list.
    pj::Json value = pj::Json::object();
    for (int i = 0; i < levels; ++i) {
        pj::Json outer = pj::Json::object();
        pj::Json* at = &outer;
        // Walks down the path and creates an object for each name but the last. The pointer stays
        // usable because nothing else is added to an object once the pointer has moved inside it.
        for (std::size_t k = 0; k + 1 < path.size(); ++k) at = &((*at)[path[k]] = pj::Json::object());
        (*at)[path.back()] = pj::Json::array();
        (*at)[path.back()].push_back(std::move(value));
        // Moving hands the finished inner levels over as they are; a copy would duplicate the
        // whole nest at every level.
        value = std::move(outer);
    }
    return value;
}

// A reader that calls itself for each level could exhaust the stack on 10,000 of them, so depth
// has to end in a JsonError. The second path checks the loop in which a replay holds a map that
// holds replays. With 60 levels accepted, the limit lies somewhere between the two numbers.
TEST(ServerRecordsTest, DeeplyNestedRecordsAreRefusedNotFollowed) {
    EXPECT_THROW(AccountData::FromJson(NestedRecords(10'000, {"friends"})), pj::JsonError);
    EXPECT_THROW(ReplayData::FromJson(NestedRecords(10'000, {"map", "replays"})), pj::JsonError);
    EXPECT_NO_THROW(AccountData::FromJson(NestedRecords(60, {"friends"})));
    std::string fine = R"({"friends":[{"friends":[{"nick":"Cy"}]}]})";
    EXPECT_EQ(AccountData::FromJson(pj::Parse(fine)).Friends[0].Friends[0].Nick, "Cy");
}

// The default difficulty also pins the number types: stars is an integer and prints as 0,
// cubesSpeed is a float and prints as 0.0.
TEST(ServerRecordsTest, PurchasesAndDifficultiesRoundTrip) {
    PurchaseModel p{4, 12, "Fire saber", 250};
    EXPECT_EQ(pj::Dump(p.ToJson()), R"({"id":4,"itemId":12,"name":"Fire saber","cost":250})");
    EXPECT_EQ(PurchaseModel::FromJson(p.ToJson()).Name, "Fire saber");
    DifficultyData d;
    EXPECT_EQ(pj::Dump(d.ToJson()), R"({"id":0,"name":"","stars":0,"cubesSpeed":0.0})");
}

}  // namespace

namespace {

using InGame::Multiplayer::LobbyPlayer;
using InGame::Multiplayer::Lobby::Lobby;

// Makes a lobby member as a shared pointer, the form in which a lobby holds its players, so that a
// test can check whether a merge kept the very same object.
std::shared_ptr<LobbyPlayer> Member(const std::string& nick, int slot, bool host = false) {
    auto p = std::make_shared<LobbyPlayer>();
    p->Player.Nick = nick;
    p->SlotIndex = slot;
    p->IsHost = host;
    return p;
}

// The lobby already held takes over the values of a fresh copy but keeps its own password and its
// existing player objects. Bo is missing from the fresh list and is dropped. Ann was already held
// and comes first, followed by the newcomers in the order of the fresh list: Ann, cy, ann.
TEST(LobbyRecordsTest, AMergeKeepsTheHeldMembersAndPassword) {
    Lobby held;
    held.Password = "mine";
    auto ann = Member("Ann", 0, true);
    auto bo = Member("Bo", 1);
    held.Players = {ann, bo};
    Lobby fresh;
    fresh.Name = "Renamed";
    fresh.Id = 9;
    fresh.Password = "theirs";
    fresh.IsPlaying = true;
    // Slot 4, not host and ready: each differs from what the held Ann was given or starts with, so
    // the checks below can tell an update from a leftover.
    auto annAgain = Member("Ann", 4);
    annAgain->State = LobbyPlayer::ReadyState::Ready;
    fresh.Players = {Member("cy", 2), annAgain, Member("ann", 3)};

    held.UpdateValues(fresh);
    EXPECT_EQ(held.Name, "Renamed");
    EXPECT_EQ(held.Id, 9);
    EXPECT_TRUE(held.IsPlaying);
    EXPECT_EQ(held.Password, "mine");
    ASSERT_EQ(held.Players.size(), 3u);
    // Shared pointers compare by address, so this fails if the merge swaps in the fresh object,
    // even one with equal values. Code that kept the old pointer sees the new state through it.
    EXPECT_EQ(held.Players[0], ann) << "the same object, now as the server has it";
    EXPECT_EQ(ann->SlotIndex, 4);
    EXPECT_FALSE(ann->IsHost);
    EXPECT_EQ(ann->State, LobbyPlayer::ReadyState::Ready);
    EXPECT_EQ(held.Players[1]->Player.Nick, "cy");
    EXPECT_EQ(held.Players[2]->Player.Nick, "ann") << "nicks match exactly";

    // A password of nothing but spaces, tabs or line breaks counts as none, while one visible
    // character is enough, whatever surrounds it.
    for (const char* open : {"", " ", " \t\n"}) {
        held.Password = open;
        EXPECT_FALSE(held.HasPassword()) << '"' << open << '"';
    }
    held.Password = " x ";
    EXPECT_TRUE(held.HasPassword());
}

// Text that is no JSON throws a JsonError instead of yielding an empty message, so callers of the
// text readers have to be ready to catch it.
TEST(LobbyRecordsTest, ChatAndTutorialRecords) {
    auto message = Multiplayer::Chat::ChatMessage::FromJsonText(R"({"Nick":"Bo","message":"hi","role":1})");
    EXPECT_EQ(message.nick, "Bo");
    EXPECT_EQ(message.role, AccountRole::Moderator);
    EXPECT_THROW(Multiplayer::Chat::ChatMessage::FromJsonText("{broken"), pj::JsonError);
    EXPECT_EQ(Multiplayer::Chat::ChatMessage::ListFromJsonText(R"([{"nick":"a"},{"nick":"b"}])").size(), 2u);

    InGame::Multiplayer::Lobby::Chat::Models::LobbySystemChatMessage system;
    system.PlayerNick = "Bo";
    // Type 7 has no text of its own and gets the fallback with its number. The cast through
    // decltype sets it without naming the enum.
    system.MessageType = static_cast<decltype(system.MessageType)>(7);
    EXPECT_EQ(system.GetMessage(), "No localiztion for type 7");

    InGame::Game::Tutorial::TutorialResult tutorial;
    // One running replay is passed to each AddStep, and its counts are totals so far, not counts
    // per step. The second step is therefore the difference: 9 - 5 = 4 sliced and 1 - 1 = 0
    // missed. The totals in the text, 9 and 1, are those of the last call.
    ReplayData play;
    play.CubesSliced = 5;
    play.Missed = 1;
    tutorial.AddStep("Dir", play);
    play.CubesSliced = 9;
    tutorial.AddStep("Points", play);
    ASSERT_EQ(tutorial.Steps.size(), 2u);
    EXPECT_EQ(tutorial.Steps[1].Sliced, 4);
    EXPECT_EQ(tutorial.Steps[1].Missed, 0);
    EXPECT_EQ(tutorial.ToJsonText(),
              R"({"AllSliced":9,"AllMissed":1,"Steps":[{"Name":"Dir","Sliced":5,"Missed":1,"Accuracy":0.8333333},)"
              R"({"Name":"Points","Sliced":4,"Missed":0,"Accuracy":1.0}]})");
    auto back = InGame::Game::Tutorial::TutorialResult::FromJsonText(tutorial.ToJsonText());
    ASSERT_EQ(back.Steps.size(), 2u);
    EXPECT_EQ(back.Steps[0].Name, "Dir");
    EXPECT_EQ(back.AllSliced, 9);
}

}  // namespace
