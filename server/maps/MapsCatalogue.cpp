/*
 * Keeps maps, statistics, pictures, counters and texts in SQL tables and hands them out as JSON,
 * bytes or plain values. Each method runs its statements inside one Read or Write callback on the
 * shared store, so what it reads and changes belongs together. A map is identified by track name
 * and mapper nick, while its difficulties hang on the row id, which stays the same when an archive
 * is replaced. Lookups that find nothing return none, false or zero and leave the choice of an
 * answer to the caller.
 */
#include "server/maps/MapsCatalogue.h"

#include <chrono>
#include <map>

#include "platform/serial/DateTime.h"

namespace gameserver::maps {

using db::Row;
using db::Session;
using db::Value;

// Describes the tables as schema step 1. The keys carry the rest of this code: UNIQUE (trackname,
// nick) allows one row per track and mapper, and the primary keys of the other tables are the
// conflict targets of the upserts below. Downloads are held twice, per map and per difficulty, as
// separate counters. Deleting a map is declared to take its difficulties along.
db::SchemaModule MapsSchema() {
    db::SchemaModule module;
    module.name = "maps";
    module.steps.push_back(
        {1,
         "published maps, their difficulties, players' pictures, usage counters and server texts",
         {
             "CREATE TABLE maps ("
             " id INTEGER PRIMARY KEY,"
             " author TEXT NOT NULL, name TEXT NOT NULL, trackname TEXT NOT NULL, nick TEXT NOT NULL,"
             " approved INTEGER NOT NULL DEFAULT 0,"
             " publish_ticks INTEGER NOT NULL, update_ticks INTEGER NOT NULL,"
             " downloads INTEGER NOT NULL DEFAULT 0,"
             " archive BLOB NOT NULL, cover BLOB, cover_type TEXT NOT NULL DEFAULT '',"
             " UNIQUE (trackname, nick))",
             "CREATE INDEX maps_by_track ON maps (trackname)",
             "CREATE TABLE map_difficulties ("
             " map_id INTEGER NOT NULL REFERENCES maps (id) ON DELETE CASCADE,"
             " difficulty_id INTEGER NOT NULL, name TEXT NOT NULL, stars INTEGER NOT NULL,"
             " downloads INTEGER NOT NULL DEFAULT 0, plays INTEGER NOT NULL DEFAULT 0,"
             " launches INTEGER NOT NULL DEFAULT 0, likes INTEGER NOT NULL DEFAULT 0,"
             " dislikes INTEGER NOT NULL DEFAULT 0,"
             " PRIMARY KEY (map_id, difficulty_id))",
             "CREATE TABLE account_pictures ("
             " nick TEXT NOT NULL, kind TEXT NOT NULL, picture BLOB NOT NULL, update_ticks INTEGER NOT NULL,"
             " PRIMARY KEY (nick, kind))",
             "CREATE TABLE usage_counters (name TEXT PRIMARY KEY, count INTEGER NOT NULL)",
             "CREATE TABLE server_texts (name TEXT PRIMARY KEY, text TEXT NOT NULL)",
         }});
    return module;
}

// The clock value is cast down to whole ticks of 100 nanoseconds, the unit in which the tables
// store times and clients compare them.
int64_t NowTicks() {
    return platform::serial::TicksSinceYearOne(
        std::chrono::time_point_cast<platform::serial::Ticks>(std::chrono::system_clock::now()));
}

namespace {

std::string Iso(int64_t ticks) {
    return platform::serial::FormatIso8601(platform::serial::FromTicksSinceYearOne(ticks));
}

// These words are stored in account_pictures.kind; changing one would leave the pictures already
// saved under the old word unfound.
const char* KindName(PictureKind kind) { return kind == PictureKind::Avatar ? "avatar" : "background"; }

// The difficulty column a statistic key counts in.
const char* StatisticColumn(const std::string& key) {
    // Keys match exactly, upper and lower case included. Only the literals returned here may
    // become part of an SQL statement.
    if (key == "download") return "downloads";
    if (key == "play") return "plays";
    if (key == "launch") return "launches";
    if (key == "like") return "likes";
    if (key == "dislike") return "dislikes";
    return nullptr;
}

// Works in the caller's session, so a map and its difficulties come from the same transaction. The
// column numbers follow the SELECT list, where the id is third although it is written after name
// and stars.
Json DifficultiesOf(Session& s, int64_t mapId) {
    Json list = Json::array();
    for (const Row& d : s.Query("SELECT name, stars, difficulty_id, downloads, plays, likes, dislikes"
                                " FROM map_difficulties WHERE map_id = ? ORDER BY difficulty_id",
                                {mapId})) {
        Json item = Json::object();
        item["name"] = d.Text(0);
        item["stars"] = d.Int(1);
        item["id"] = d.Int(2);
        item["downloads"] = d.Int(3);
        item["playCount"] = d.Int(4);
        item["likes"] = d.Int(5);
        item["dislikes"] = d.Int(6);
        list.push_back(std::move(item));
    }
    return list;
}

// MapJson reads these columns by position, so a change of order here needs the same change there.
// The id comes first and serves to find the difficulties.
constexpr const char* kMapColumns = "SELECT id, author, name, nick, approved, downloads, publish_ticks FROM maps";

// Expects a row selected with kMapColumns. It runs one more query for each map to fetch its
// difficulties.
Json MapJson(Session& s, const Row& m) {
    Json map = Json::object();
    map["Author"] = m.Text(1);
    map["Name"] = m.Text(2);
    map["MapperNick"] = m.Text(3);
    map["IsApproved"] = m.Int(4) != 0;
    map["MapType"] = 0;
    map["downloads"] = m.Int(5);
    map["Difficulties"] = DifficultiesOf(s, m.Int(0));
    map["PublishTime"] = Iso(m.Int(6));
    return map;
}

}  // namespace

ArchiveSummary MapsCatalogue::Publish(const std::string& archiveText, std::optional<bool> approved) {
    // Reading comes before the transaction, so an archive that is refused throws without touching
    // the store.
    ArchiveSummary summary = ReadArchive(archiveText);
    // One time for both columns: a new map starts with equal publish and update ticks.
    int64_t now = NowTicks();
    Value::Bytes archive(archiveText.begin(), archiveText.end());
    store_.Write([&](Session& s) {
        // The lookup shares the write transaction with the insert or update that depends on it.
        auto existing = s.QueryOne("SELECT id, approved FROM maps WHERE trackname = ? AND nick = ?",
                                   {summary.trackname(), summary.nick});
        // A missing cover is written as NULL, so replacing an archive by one without a cover also
        // removes the old cover.
        Value cover = summary.cover ? Value(*summary.cover) : Value();
        int64_t id;
        if (existing) {
            id = existing->Int(0);
            // With no flag given, an approved map stays approved; an explicit false takes the
            // approval away.
            bool flag = approved.value_or(existing->Int(1) != 0);
            // The publish time and the download count are not in this list and so survive the
            // replacement. The author and name are written again because only their joined form is
            // part of the key.
            s.Execute(
                "UPDATE maps SET author = ?, name = ?, approved = ?, update_ticks = ?, archive = ?, cover = ?,"
                " cover_type = ? WHERE id = ?",
                {summary.author, summary.name, flag, now, archive, cover, summary.coverType, id});
        } else {
            s.Execute(
                "INSERT INTO maps (author, name, trackname, nick, approved, publish_ticks, update_ticks, archive,"
                " cover, cover_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {summary.author, summary.name, summary.trackname(), summary.nick, approved.value_or(false), now, now,
                 archive, cover, summary.coverType});
            // The new row's id is read back by its unique key. The row was inserted just above in
            // the same transaction, so the value is there to dereference.
            id = *s.QueryInt("SELECT id FROM maps WHERE trackname = ? AND nick = ?",
                             {summary.trackname(), summary.nick});
        }
        // On a known difficulty only name and stars change, which keeps its counters. If an
        // archive repeats an id, the last entry gives the name and stars.
        for (const auto& d : summary.difficulties) {
            s.Execute(
                "INSERT INTO map_difficulties (map_id, difficulty_id, name, stars) VALUES (?, ?, ?, ?)"
                " ON CONFLICT (map_id, difficulty_id) DO UPDATE SET name = excluded.name, stars = excluded.stars",
                {id, d.id, d.name, d.stars});
        }
        // Difficulties the new archive no longer has go with their statistics.
        for (const Row& r : s.Query("SELECT difficulty_id FROM map_difficulties WHERE map_id = ?", {id})) {
            // With 0, 1 and 2 stored and a new archive holding 0 and 2, the row of 1 is deleted
            // and the other two keep their counts.
            bool still = false;
            for (const auto& d : summary.difficulties) still = still || d.id == r.Int(0);
            if (!still)
                s.Execute("DELETE FROM map_difficulties WHERE map_id = ? AND difficulty_id = ?", {id, r.Int(0)});
        }
    });
    return summary;
}

int64_t MapsCatalogue::MapCount() {
    return store_.Read([](Session& s) { return s.QueryInt("SELECT COUNT(*) FROM maps").value_or(0); });
}

// The query gives one row per map, with the statistics of its difficulties summed, and the loop
// folds neighbouring rows of a track into one group. The LEFT JOIN keeps maps without
// difficulties, whose sums would be NULL but for COALESCE. Grouping by map id also keeps
// m.downloads from being counted once per difficulty. When approvedOnly is false, `? = 0` holds
// for each row and the filter lets all through.
Json MapsCatalogue::Groups(bool approvedOnly) {
    return store_.Read([&](Session& s) {
        // One group per track; with approvedOnly only the approved maps make and count in it.
        auto rows = s.Query(
            "SELECT m.trackname, m.author, m.name, m.nick, m.approved, m.downloads, m.update_ticks,"
            " COALESCE(SUM(d.plays), 0), COALESCE(SUM(d.launches), 0), COALESCE(SUM(d.likes), 0),"
            " COALESCE(SUM(d.dislikes), 0)"
            " FROM maps m LEFT JOIN map_difficulties d ON d.map_id = m.id"
            " WHERE m.approved = 1 OR ? = 0"
            " GROUP BY m.id ORDER BY m.trackname, m.id",
            {approvedOnly});
        Json list = Json::array();
        std::string current;
        for (const Row& r : rows) {
            // Comparing with the previous track is enough because the rows are sorted by track
            // name. The test for an empty list opens the first group, whatever its name. Author
            // and name come from the track's map with the lowest id.
            if (list.empty() || r.Text(0) != current) {
                current = r.Text(0);
                Json group = Json::object();
                group["Author"] = r.Text(1);
                group["Name"] = r.Text(2);
                group["MapType"] = 0;
                group["IsApproved"] = false;
                group["Downloads"] = 0;
                group["PlayCount"] = 0;
                group["Launches"] = 0;
                group["Likes"] = 0;
                group["Dislikes"] = 0;
                group["UpdateTime"] = Iso(r.Int(6));
                group["UpdateTicks"] = r.Int(6);
                group["MappersNicks"] = Json::array();
                list.push_back(std::move(group));
            }
            // Fetched anew for each row, since adding a group can move the earlier elements. Two
            // maps with 3 and 5 downloads, one of them approved, give a group with 8 downloads
            // that counts as approved.
            Json& group = list.back();
            group["IsApproved"] = group["IsApproved"].get<bool>() || r.Int(4) != 0;
            group["Downloads"] = group["Downloads"].get<int64_t>() + r.Int(5);
            group["PlayCount"] = group["PlayCount"].get<int64_t>() + r.Int(7);
            group["Launches"] = group["Launches"].get<int64_t>() + r.Int(8);
            group["Likes"] = group["Likes"].get<int64_t>() + r.Int(9);
            group["Dislikes"] = group["Dislikes"].get<int64_t>() + r.Int(10);
            // The group shows its latest update. The raw ticks are kept beside the text so that
            // times are compared as numbers.
            if (r.Int(6) > group["UpdateTicks"].get<int64_t>()) {
                group["UpdateTicks"] = r.Int(6);
                group["UpdateTime"] = Iso(r.Int(6));
            }
            // A mapper has at most one map per track, so no nick appears twice in a group.
            group["MappersNicks"].push_back(r.Text(3));
        }
        // The ticks were needed only for the comparison above and are not part of the answer.
        for (Json& group : list) group.erase("UpdateTicks");
        return list;
    });
}

std::optional<Json> MapsCatalogue::MapsOfTrack(const std::string& trackname) {
    return store_.Read([&](Session& s) -> std::optional<Json> {
        // Lowest id first; the cover route relies on this order when it falls back to the first
        // map of a track.
        auto rows = s.Query(std::string(kMapColumns) + " WHERE trackname = ? ORDER BY id", {trackname});
        // None, not an empty array, lets the caller tell an unknown track apart.
        if (rows.empty()) return std::nullopt;
        Json list = Json::array();
        for (const Row& m : rows) list.push_back(MapJson(s, m));
        return list;
    });
}

std::optional<Json> MapsCatalogue::Map(const std::string& trackname, const std::string& nick) {
    return store_.Read([&](Session& s) -> std::optional<Json> {
        // The unique key allows one matching row at most.
        auto m = s.QueryOne(std::string(kMapColumns) + " WHERE trackname = ? AND nick = ?", {trackname, nick});
        if (!m) return std::nullopt;
        return MapJson(s, *m);
    });
}

bool MapsCatalogue::Exists(const std::string& trackname, const std::string& nick) {
    return store_.Read([&](Session& s) {
        return s.QueryInt("SELECT COUNT(*) FROM maps WHERE trackname = ? AND nick = ?", {trackname, nick}).value_or(0) >
               0;
    });
}

bool MapsCatalogue::HasUpdate(const std::string& trackname, const std::string& nick, int64_t utcTicks) {
    return store_.Read([&](Session& s) {
        auto ticks = s.QueryInt("SELECT update_ticks FROM maps WHERE trackname = ? AND nick = ?", {trackname, nick});
        // Strictly later: for a map updated at tick 500, asking with 499 gives true and with 500
        // gives false.
        return ticks && *ticks > utcTicks;
    });
}

bool MapsCatalogue::CountStatistic(const std::string& trackname, const std::string& nick, int difficultyId,
                                   const std::string& key) {
    // An unknown key is turned away before a write transaction is opened.
    const char* column = StatisticColumn(key);
    if (!column) return false;
    return store_.Write([&](Session& s) {
        auto id = s.QueryInt("SELECT id FROM maps WHERE trackname = ? AND nick = ?", {trackname, nick});
        if (!id) return false;
        // A negative id means the map as a whole.
        if (difficultyId < 0) {
            // A download is of the whole map; other keys need their difficulty.
            if (key != "download") return false;
            return s.Execute("UPDATE maps SET downloads = downloads + 1 WHERE id = ?", {*id}) > 0;
        }
        // The column name comes from the fixed table above, never from the request.
        std::string sql = std::string("UPDATE map_difficulties SET ") + column + " = " + column +
                          " + 1 WHERE map_id = ? AND difficulty_id = ?";
        // An update that touches no row means the map has no such difficulty; then nothing is
        // counted, the map's total included.
        bool counted = s.Execute(sql, {*id, difficultyId}) > 0;
        // A download of difficulty 2 adds one to that difficulty and one to the map, while a
        // download with id -1 adds to the map alone. The map's total can therefore exceed the sum
        // over its difficulties.
        if (counted && key == "download") s.Execute("UPDATE maps SET downloads = downloads + 1 WHERE id = ?", {*id});
        return counted;
    });
}

// The string is only a container for the stored bytes, which are those given to Publish.
std::optional<std::string> MapsCatalogue::Archive(const std::string& trackname, const std::string& nick) {
    return store_.Read([&](Session& s) -> std::optional<std::string> {
        auto row = s.QueryOne("SELECT archive FROM maps WHERE trackname = ? AND nick = ?", {trackname, nick});
        if (!row) return std::nullopt;
        auto bytes = row->Bytes(0);
        return std::string(bytes.begin(), bytes.end());
    });
}

std::optional<MapsCatalogue::Cover> MapsCatalogue::CoverOf(const std::string& trackname, const std::string& nick) {
    return store_.Read([&](Session& s) -> std::optional<Cover> {
        auto row = s.QueryOne("SELECT cover, cover_type FROM maps WHERE trackname = ? AND nick = ?", {trackname, nick});
        // An unknown map and a map without a cover give the same answer.
        if (!row || row->IsNull(0)) return std::nullopt;
        return Cover{row->Bytes(0), row->Text(1)};
    });
}

std::optional<std::vector<uint8_t>> MapsCatalogue::Picture(const std::string& nick, PictureKind kind) {
    return store_.Read([&](Session& s) -> std::optional<std::vector<uint8_t>> {
        auto row =
            s.QueryOne("SELECT picture FROM account_pictures WHERE nick = ? AND kind = ?", {nick, KindName(kind)});
        if (!row) return std::nullopt;
        return row->Bytes(0);
    });
}

// A player has one picture of each kind, and a new one replaces it. Size and format are not looked
// at here; the upload route tests both before it calls.
void MapsCatalogue::SetPicture(const std::string& nick, PictureKind kind, const std::vector<uint8_t>& bytes) {
    store_.Write([&](Session& s) {
        s.Execute(
            "INSERT INTO account_pictures (nick, kind, picture, update_ticks) VALUES (?, ?, ?, ?)"
            " ON CONFLICT (nick, kind) DO UPDATE SET picture = excluded.picture,"
            " update_ticks = excluded.update_ticks",
            {nick, KindName(kind), Value::Bytes(bytes), NowTicks()});
    });
}

// The first call creates the counter at 1 and later ones add to the stored value, so names need no
// registration.
void MapsCatalogue::Count(const std::string& counter) {
    store_.Write([&](Session& s) {
        s.Execute(
            "INSERT INTO usage_counters (name, count) VALUES (?, 1)"
            " ON CONFLICT (name) DO UPDATE SET count = count + 1",
            {counter});
    });
}

int64_t MapsCatalogue::Counter(const std::string& counter) {
    return store_.Read([&](Session& s) {
        // A counter that was never counted reads as 0.
        return s.QueryInt("SELECT count FROM usage_counters WHERE name = ?", {counter}).value_or(0);
    });
}

std::optional<std::string> MapsCatalogue::Text(const std::string& name) {
    return store_.Read([&](Session& s) -> std::optional<std::string> {
        auto row = s.QueryOne("SELECT text FROM server_texts WHERE name = ?", {name});
        // None means the text was never set, which leaves the caller free to use its own default;
        // a text stored as empty is still returned.
        if (!row) return std::nullopt;
        return row->Text(0);
    });
}

// Inserts or overwrites in one statement, so the caller need not know whether the name exists.
void MapsCatalogue::SetText(const std::string& name, const std::string& text) {
    store_.Write([&](Session& s) {
        s.Execute(
            "INSERT INTO server_texts (name, text) VALUES (?, ?)"
            " ON CONFLICT (name) DO UPDATE SET text = excluded.text",
            {name, text});
    });
}

}  // namespace gameserver::maps
