/*
 * Tests the map records and the shop database as data: JSON read into records, sums and flags
 * computed from them, and records written back as text. Most cases go through Parse and then
 * FromJson, and compare either fields or the text that Dump gives, so names, order and defaults
 * are all pinned. Dates get the closest look, since text without a zone depends on the
 * process-wide TZ setting, which one helper changes and puts back. The tests that read the log or
 * the shipped shop data run on an engine fixture, the others need none.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>

#include "TestSupport.h"
#include "maps/MapCatalogue.h"
#include "maps/ShopDatabase.h"

namespace {

using namespace InGame::Models;
using platform::json::FromJson;
using platform::json::JsonError;
using platform::json::Parse;
using platform::json::ToJson;
using platform::serial::DateTime;
using platform::serial::FormatIso8601;
using platform::serial::ParseIso8601;
using namespace std::chrono;

TEST(Catalogue, AMapSumsItsDifficulties) {
    // The difficulties leave out different members, and each one left out counts as zero: likes 1
    // + 2 + 3 = 6, dislikes 0 + 4 + 0 = 4, plays 5 + 0 + 0 = 5.
    auto map = FromJson<FullMapData>(Parse(R"({"author":"A","name":"B","mappernick":"m","isApproved":true,"mapType":0,
        "downloads":12,"difficulties":[{"name":"E","likes":1,"playCount":5},{"likes":2,"dislikes":4},{"likes":3}],
        "publishTime":"2024-05-01T12:30:00Z"})"));
    EXPECT_EQ(map.Trackname(), "A-B");
    EXPECT_EQ(map.MapperNick, "m");
    EXPECT_TRUE(map.IsApproved);
    EXPECT_EQ(map.Likes(), 6);
    EXPECT_EQ(map.Dislikes(), 4);
    EXPECT_EQ(map.PlayCount(), 5);
    EXPECT_EQ(map.Downloads(), 12);
    EXPECT_EQ(map.Difficulties[1].id, -1);  // left out: as constructed
    EXPECT_EQ(map.PublishTime, ParseIso8601("2024-05-01T12:30:00Z"));
    FullMapData none;
    EXPECT_EQ(none.Likes() + none.Dislikes() + none.PlayCount(), 0);
    EXPECT_EQ(platform::json::Dump(ToJson(none.PublishTime)), "\"0001-01-01T00:00:00Z\"");  // .NET's unset date
    // A group that was never dated holds the first day of year 1, far more than five days ago, so
    // it must not show as new.
    EXPECT_FALSE(MapsData().IsNew());
}

TEST(Catalogue, HugeCountsSumWithoutWrappingRound) {
    // Three difficulties at the 32-bit limits, as a broken or hostile reply may list them.
    auto map = FromJson<FullMapData>(Parse(R"({"difficulties":[
        {"likes":2147483647,"dislikes":-2147483648,"playCount":2147483647},
        {"likes":2147483647,"dislikes":-2147483648,"playCount":-2147483648},
        {"likes":1,"dislikes":-1,"playCount":1}]})"));
    // The true sum is 4294967295, which is held at the largest 32-bit value. The dislikes add up
    // to -4294967297 and are held at the smallest.
    EXPECT_EQ(map.Likes(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so its negation would
    // not be an int constant either.
    EXPECT_EQ(map.Dislikes(), -2147483647 - 1);
    EXPECT_EQ(map.PlayCount(), 0);  // 2147483647 - 2147483648 + 1: in range, so exact
}

TEST(Catalogue, ComputedMembersAreNeitherWrittenNorRead) {
    BasicMapData map;
    map.Author = "A";
    map.Name = "B";
    platform::json::Json json = ToJson(map);
    EXPECT_EQ(platform::json::Dump(json),
              R"({"Author":"A","Name":"B","MapperNick":"","IsApproved":false,"MapType":0})");
    // A Trackname in the input is ignored like an unknown member: the result is joined from Author
    // and Name, A-B and not X-Y.
    auto back = FromJson<BasicMapData>(Parse(R"({"Author":"A","Name":"B","Trackname":"X-Y"})"));
    EXPECT_EQ(back.Trackname(), "A-B");
    EXPECT_EQ(platform::json::Dump(ToJson(map, platform::json::Naming::CamelCase)),
              R"({"author":"A","name":"B","mapperNick":"","isApproved":false,"mapType":0})");
}

TEST(Catalogue, NamesMatchWhateverTheirCase) {
    // The same group in two spellings. This one has declared names, the enum as a number and a
    // time with an offset; the other has camelCase names, the enum by name and the time in UTC.
    // 03:04:05 at +02:00 is 01:04:05Z, so both hold the same instant.
    const char* declared = R"([{"Author":"A","Name":"B","MapType":1,"IsApproved":true,"Downloads":3,"PlayCount":4,
        "Launches":5,"Likes":6,"Dislikes":7,"UpdateTime":"2024-01-02T03:04:05.1234567+02:00","MappersNicks":["x","y"]}])";
    const char* camel = R"([{"author":"A","name":"B","mapType":"Own","isApproved":true,"downloads":3,"playCount":4,
        "launches":5,"likes":6,"dislikes":7,"updateTime":"2024-01-02T01:04:05.1234567Z","mappersNicks":["x","y"]}])";
    auto a = FromJson<std::vector<MapsData>>(Parse(declared));
    auto b = FromJson<std::vector<MapsData>>(Parse(camel));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Comparing the written text covers every serialised field at once, including any added later.
    EXPECT_EQ(platform::json::Dump(ToJson(a[0])), platform::json::Dump(ToJson(b[0])));
    EXPECT_EQ(b[0].MapType, ProjectManagement::GroupType::Own);
    // All seven fraction digits survive, which needs a time type counting in steps of 100
    // nanoseconds.
    EXPECT_EQ(platform::json::Dump(ToJson(b[0].UpdateTime)), "\"2024-01-02T01:04:05.1234567Z\"");
}

TEST(Catalogue, BadMembersAreErrors) {
    // Covers enum values out of range or unknown, malformed and impossible dates, and values of
    // the wrong JSON type. Two dates are well formed but leave the range once moved to UTC:
    // 9999-12-31T23:00 at -02:00 would be 01:00 in year 10000, and year 1 at +01:00 would begin an
    // hour before the first date. A comma list is refused for MapType, although ModEnum accepts
    // one.
    for (const char* bad :
         {R"({"MapType":7})", R"({"MapType":"Bogus"})", R"({"MapType":"Own, Author"})", R"({"UpdateTime":"yesterday"})",
          R"({"UpdateTime":"2024-13-01T00:00:00Z"})", R"({"UpdateTime":"9999-12-31T23:00:00-02:00"})",
          R"({"UpdateTime":"0001-01-01T00:00:00+01:00"})", R"({"MappersNicks":"x"})", R"({"Downloads":"3"})",
          R"({"Likes":1.5})", R"([])"})
        EXPECT_THROW(FromJson<MapsData>(Parse(bad)), JsonError) << bad;
}

TEST(Catalogue, AGroupIsNewForFiveDays) {
    MapsData group;
    group.UpdateTime = *ParseIso8601("2024-03-10T12:00:00Z");
    // The limit is inclusive: exactly five days still counts as new, one second more does not. A
    // group dated in the future, as when the device's clock is behind, is new as well.
    EXPECT_TRUE(group.IsNew(group.UpdateTime + days(5)));
    EXPECT_FALSE(group.IsNew(group.UpdateTime + days(5) + seconds(1)));
    EXPECT_TRUE(group.IsNew(group.UpdateTime - days(1)));
}

// The device's time zone for the life of the object.
class InZone {
public:
    // The old value is copied into a string, because the pointer from getenv may stop being valid
    // once setenv changes the variable. tzset makes the C library take up the new zone. TZ belongs
    // to the whole process, so nothing else should be converting local times meanwhile.
    explicit InZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from being set to an empty string, so the
    // destructor removes the variable in that case.
    std::optional<std::string> previous_;
};

TEST(Catalogue, ATimeWithoutZoneIsTheDevicesClockAndNetsOwnEndsReadInEveryZone) {
    using platform::serial::Ticks;
    const DateTime first = platform::serial::kNoDate;
    // One tick before year 10000, which is 9999-12-31T23:59:59.9999999.
    const DateTime last = DateTime(sys_days{year{10000} / 1 / 1}.time_since_epoch()) - Ticks{1};
    const DateTime noon = DateTime(sys_days{year{2024} / 1 / 15}.time_since_epoch() + hours(12));
    // Zones of a fixed offset east of UTC, the same in year 1 as today, so the expected times
    // follow from the offset alone.
    struct Zone {
        // POSIX zone strings count hours west of UTC as positive, the reverse of the east column:
        // JST-9 is nine hours east, EST5 five hours west.
        const char* tz;
        minutes east;
    } zones[] = {
        {"UTC0", minutes(0)},    {"JST-9", hours(9)},     {"EST5", hours(-5)},
        {"<+14>-14", hours(14)}, {"<-11>11", hours(-11)}, {"<+0530>-5:30", hours(5) + minutes(30)},
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        InZone in(zone.tz);
        // A wall clock east of UTC is ahead, so the offset is subtracted: noon in JST-9 is 03:00
        // UTC.
        EXPECT_EQ(ParseIso8601("2024-01-15T12:00:00"), noon - zone.east);
        EXPECT_EQ(ParseIso8601("2024-01-15 12:00:00.5"), noon - zone.east + milliseconds(500));
        // .NET's unset date and its last one read, held at the ends of the range.
        EXPECT_EQ(ParseIso8601("0001-01-01T00:00:00"), std::max(first, first - zone.east));
        // At this end it is the western zones that are held: EST5 would run five hours past the
        // last tick and stays on it, while JST-9 gives nine hours before it. At the lower end the
        // roles are swapped.
        EXPECT_EQ(ParseIso8601("9999-12-31T23:59:59.9999999"), std::min(last, last - zone.east));
        // As replies of the maps database hold them.
        auto map = FromJson<FullMapData>(Parse(R"({"PublishTime":"0001-01-01T00:00:00"})"));
        EXPECT_EQ(map.PublishTime, std::max(first, first - zone.east));
        auto group = FromJson<MapsData>(Parse(R"({"UpdateTime":"9999-12-31T23:59:59.9999999"})"));
        EXPECT_EQ(group.UpdateTime, std::min(last, last - zone.east));
        // The second before 1970 gives the C library's error value, and is a time all the same.
        DateTime beforeEpoch = DateTime(sys_days{year{1970} / 1 / 1}.time_since_epoch()) - seconds(1);
        // Shifting the instant and formatting it as UTC yields the zone's own wall clock,
        // 1970-01-01T08:59:59 for JST-9. Without its Z the text is read as local time and must
        // lead back to the same instant. The C library's mktime returns -1 both for this second
        // and for failure, so that value alone cannot mean an error.
        std::string wall = FormatIso8601(beforeEpoch + zone.east);
        wall.pop_back();  // the "Z"
        EXPECT_EQ(ParseIso8601(wall), beforeEpoch) << wall;
        // Local times go through the same checks as the others: 30 February and hour 24 are
        // refused, not carried over into the next day as mktime would do.
        EXPECT_FALSE(ParseIso8601("2024-02-30T00:00:00"));
        EXPECT_FALSE(ParseIso8601("2024-01-15T24:00:00"));
    }
    // A zone with summer time, from the zone database: the offset of the day applies.
    InZone newYork("America/New_York");
    // January is UTC-5, so noon is 17:00Z. July is UTC-4, so noon is 16:00Z.
    EXPECT_EQ(ParseIso8601("2024-01-15T12:00:00"), noon + hours(5));
    EXPECT_EQ(ParseIso8601("2024-07-15T12:00:00"), *ParseIso8601("2024-07-15T16:00:00Z"));
    // Only that the ends of the range can be read is asserted here, not the instants, because the
    // offset in such years depends on the installed zone data.
    EXPECT_TRUE(ParseIso8601("0001-01-01T00:00:00"));
    EXPECT_TRUE(ParseIso8601("9999-12-31T23:59:59.9999999"));
}

class CatalogueLists : public testing_support::EngineTest {};

TEST_F(CatalogueLists, ANullItemIsSkippedWithAWarning) {
    // Two nulls at different depths: one among the MappersNicks of the first group and one in
    // place of a whole group. Each is dropped without failing its neighbours, and its warning
    // names the list it was in.
    auto groups = InGame::Models::ListFromJson<MapsData>(
        Parse(R"([{"Author":"A","MappersNicks":["x",null,"y"]},null,{"Author":"B"}])"), "groups");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].MappersNicks, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(groups[1].Author, "B");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "maps", "'groups' is skipped"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "maps", "'MappersNicks' is skipped"));

    auto map = FromJson<FullMapData>(Parse(R"({"Difficulties":[null,{"likes":2},null,{"likes":3}]})"));
    EXPECT_EQ(map.Difficulties.size(), 2u);
    EXPECT_EQ(map.Likes(), 5);
    // Written as any list, camelCased for the hub.
    EXPECT_EQ(platform::json::Dump(ToJson(map, platform::json::Naming::CamelCase)["difficulties"][0]["likes"]), "2");

    // Anything else that is not a record still fails the reply.
    EXPECT_THROW(InGame::Models::ListFromJson<MapsData>(Parse(R"([{"Author":"A"},5])")), JsonError);
    // A single record where a list is expected is an error, and is not taken as a list of one.
    EXPECT_THROW(InGame::Models::ListFromJson<MapsData>(Parse(R"({"Author":"A"})")), JsonError);
    // Only null is forgiven inside a list. A number among the names is a wrong type and fails the
    // whole record.
    EXPECT_THROW(FromJson<MapsData>(Parse(R"({"MappersNicks":["x",7]})")), JsonError);
}

TEST(Catalogue, OwnRecordsAreOwnMaps) {
    OwnMapsData group;
    group.Author = "A";
    group.Filepath = "/music/A-B.mp3";
    // A map made from a group takes over its file path and is of type Own from the start, as is
    // one constructed without a group. Neither depends on the caller setting the type.
    OwnMapData map(group);
    EXPECT_EQ(map.MapType, ProjectManagement::GroupType::Own);
    EXPECT_EQ(map.Filepath, group.Filepath);
    EXPECT_EQ(OwnMapData().MapType, ProjectManagement::GroupType::Own);
    DatabaseManagement::DatabaseContainer container;
    container.OwnGroups.push_back(std::make_shared<OwnMapsData>(group));
    EXPECT_EQ(container.OwnGroups[0]->MapType, ProjectManagement::GroupType::Own);
}

using InGame::Game::Scoring::Mods::ModEnum;

class ShopDatabaseTest : public testing_support::EngineTest {};

// The smallest record that JSON can be read into: the serialiser calls JsonFields with a visitor,
// which receives each member's name and a reference to it. Self is a template parameter so that
// one function serves both const and mutable records.
struct Holder {
    ModEnum mods = ModEnum::None;
    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("mods", self.mods);
    }
};

TEST_F(ShopDatabaseTest, TheShippedDatabaseHoldsWhatThePrefsAndStagesNeed) {
    const SODB& db = SODB::Instance();
    // The counts are asserted before any indexing, since the loops below use the same fixed
    // numbers.
    ASSERT_EQ(db.sabers.size(), 7u);
    ASSERT_EQ(db.tails.size(), 3u);
    ASSERT_EQ(db.locations.size(), 5u);  // a free one and four to unlock
    ASSERT_EQ(db.mods.size(), 8u);
    // An id is also the position in its list, so inserting or reordering entries breaks lookups by
    // index.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(db.sabers[i].id, i);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(db.tails[i].id, i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(db.locations[i].id, i);
    // The first entry of each kind costs nothing, so there is one of each that needs no purchase.
    EXPECT_EQ(db.sabers[0].cost, 0);
    EXPECT_EQ(db.tails[0].cost, 0);
    EXPECT_EQ(db.locations[0].cost, 0);
    std::set<int> purchaseIds;
    // The set is shared by the three lists, so a purchase id may not repeat even between a saber
    // and a location. lastUsedId has to be raised along with any new highest id.
    auto check = [&](const InGame::Shop::ShopItemSO& item) {
        EXPECT_FALSE(item.name.empty());
        EXPECT_FALSE(item.description.empty());
        EXPECT_TRUE(purchaseIds.insert(item.purchaseId).second) << item.name;
        EXPECT_LE(item.purchaseId, db.lastUsedId);
    };
    for (const auto& s : db.sabers) check(s);
    for (const auto& t : db.tails) check(t);
    for (const auto& l : db.locations) check(l);
    ModEnum all = FoldMods(db.mods);
    EXPECT_EQ(static_cast<int>(all), 255);  // each flag once
    for (const auto& m : db.mods) {
        EXPECT_FALSE(m.shortname.empty());
        EXPECT_GT(m.scoreMultiplier, 0.0f);
    }
}

TEST_F(ShopDatabaseTest, ModifiersFoldIntoOneFlagSet) {
    InGame::Menu::Mods::ModSO easy, noBombs;
    easy.modEnum = ModEnum::Easy;
    noBombs.modEnum = ModEnum::NoBombs;
    EXPECT_EQ(FoldMods(std::vector<InGame::Menu::Mods::ModSO>{}), ModEnum::None);
    // The flags combine by bits: Easy is 2 and NoBombs is 64, together 66.
    EXPECT_EQ(static_cast<int>(FoldMods(std::vector{easy, noBombs})), 66);

    EXPECT_EQ(static_cast<int>(FromJson<Holder>(Parse(R"({"mods":66})")).mods), 66);
    // Flags may also come as names separated by commas, in any case: NoFail is 1 and Easy is 2,
    // together 3.
    EXPECT_EQ(static_cast<int>(FromJson<Holder>(Parse(R"({"mods":"NoFail, easy"})")).mods), 3);
    // 256 is the first bit beyond the eight known flags, which end at 255.
    EXPECT_THROW(FromJson<Holder>(Parse(R"({"mods":256})")), JsonError);
    EXPECT_THROW(SODB::Parse(R"({"mods":[{"modEnum":"Sideways"}]})"), JsonError);
    EXPECT_THROW(SODB::Parse(R"({"sabers":)"), JsonError);
    // 1e300 is a valid double but lies far outside the range of float, so it is an error and does
    // not turn into infinity.
    EXPECT_THROW(SODB::Parse(R"({"mods":[{"scoreMultiplier":1e300}]})"), JsonError);
}

}  // namespace
