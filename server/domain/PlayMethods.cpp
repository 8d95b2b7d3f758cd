// Plays and their leaderboards, the coin shop and the tutorial.
#include <cmath>

#include "net/records/RecordJson.h"
#include "server/domain/GameDomain.h"
#include "server/domain/Ranking.h"
#include "net/records/RankingRecords.h"
#include "net/records/TutorialRecords.h"

namespace gameserver {

namespace {

namespace pj = platform::json;
using KorvaneServer::Dtos::Mapping::DifficultyData;
using KorvaneServer::Dtos::Mapping::ReplayData;
using KorvaneServer::Models::Database::PurchaseModel;
using KorvaneServer::Multiplayer::Accounts::AccountMapData;
using KorvaneServer::Multiplayer::Accounts::GroupData;

constexpr std::size_t kNameBytes = 256;  // nicks, track authors and names, difficulty names
// Room for two names at their limit and one byte more: 2 * 256 + 1 = 513.
constexpr std::size_t kTracknameBytes = 2 * kNameBytes + 1;
// Applied to the raw text of a tutorial result before it is parsed, so an oversized one costs no
// parsing.
constexpr std::size_t kTutorialBytes = 64 * 1024;
constexpr int kLeaderboardRows = 100;
// What one play can hold: more than any map has beats, more score than it can give.
constexpr int32_t kMostBeats = 1'000'000;
constexpr double kMostScore = 1e9;

// The order of these 13 columns is a contract. ReplayFromRow reads them by position, 0 to 12, and
// SendReplay binds its values in the same order, with account_id and trackname before them and
// played_ticks after, 16 in total. A column added or moved here has to be followed in both places.
constexpr const char* kReplayColumns =
    "author, name, mapper, difficulty_name, difficulty_id, difficulty_stars, cubes_speed, mods, grade, score, rp,"
    " missed, sliced";

// Builds a play from a row selected with kReplayColumns. The nick is a parameter because the
// replays table refers to the account by id; the callers have the account at hand already.
ReplayData ReplayFromRow(const db::Row& r, const std::string& nick) {
    ReplayData replay;
    AccountMapData map;
    GroupData group;
    group.Author = r.Text(0);
    group.Name = r.Text(1);
    // The record is built from the inside out: the group is filled before it moves into the map,
    // and the map before it moves into the play. A field set on the local after its move would be
    // lost.
    map.Group = std::move(group);
    map.Nick = r.Text(2);
    replay.Map = std::move(map);
    replay.DifficultyName = r.Text(3);
    DifficultyData difficulty;
    difficulty.Id = int32_t(r.Int(4));
    // The table holds one difficulty name, saved from the play's DifficultyName, so column 3 fills
    // both fields.
    difficulty.Name = r.Text(3);
    difficulty.Stars = int32_t(r.Int(5));
    difficulty.CubesSpeed = float(r.Real(6));
    replay.Difficulty = std::move(difficulty);
    replay.Mods = InGame::Game::Scoring::Mods::ModEnum(int32_t(r.Int(7)));
    replay.Nick = nick;
    replay.Grade = Ranking::Grade(int32_t(r.Int(8)));
    replay.Score = float(r.Real(9));
    replay.RP = r.Real(10);
    replay.Missed = int32_t(r.Int(11));
    replay.CubesSliced = int32_t(r.Int(12));
    return replay;
}

// A sent play, checked: what the game could not have played is refused before anything is kept.
ReplayData CheckedReplay(const Json& json) {
    ReplayData replay;
    try {
        replay = ReplayData::FromJson(json);
    } catch (const pj::JsonError& e) {
        throw HubError(std::string("'SendReplay': the play cannot be read: ") + e.what());
    }
    // This lambda throws on each call, so the lines after a test may rely on what it established.
    auto refuse = [](const std::string& why) { throw HubError("'SendReplay': " + why + "."); };
    // Both levels are optional and are tested before the reference below is taken. The || stops at
    // a missing map, so its group is not looked at.
    if (!replay.Map || !replay.Map->Group) refuse("the play names no map");
    const GroupData& group = *replay.Map->Group;
    // Trackname and mapper together tell maps apart in the queries below, so a play without these
    // texts could not be assigned to a map.
    if (group.Author.empty() || group.Name.empty() || replay.Map->Nick.empty())
        refuse("the map lacks its author, name or mapper");
    // Difficulty name and nick are limited in length but may be empty as far as this function
    // goes; the nick is settled afterwards by RequireActing.
    if (group.Author.size() > kNameBytes || group.Name.size() > kNameBytes || replay.Map->Nick.size() > kNameBytes ||
        replay.DifficultyName.size() > kNameBytes || replay.Nick.size() > kNameBytes)
        refuse("a name is longer than " + std::to_string(kNameBytes) + " bytes");
    // With both counts at 1,000,000 or less, their sum is at most 2,000,000 and fits easily in 32
    // bits.
    if (replay.CubesSliced < 0 || replay.Missed < 0 || replay.CubesSliced > kMostBeats || replay.Missed > kMostBeats)
        refuse("the beat counts are out of range");
    // The isfinite test is needed because NaN compares false with both bounds and would otherwise
    // pass as a valid score.
    if (!std::isfinite(replay.Score) || replay.Score < 0 || replay.Score > kMostScore)
        refuse("the score is out of range");
    // The difficulty may be missing; SendReplay then works with a default one.
    if (replay.Difficulty) {
        const DifficultyData& d = *replay.Difficulty;
        if (d.Stars < 0 || d.Stars > 100) refuse("the difficulty's stars are out of range");
        // As with the score, NaN has to be caught before the range comparison means anything.
        if (!std::isfinite(d.CubesSpeed) || d.CubesSpeed < 0 || d.CubesSpeed > 100)
            refuse("the cube speed is out of range");
        if (d.Name.size() > kNameBytes) refuse("a name is longer than " + std::to_string(kNameBytes) + " bytes");
    }
    return replay;
}

// Writes one pair as an object with the members Key and Value, unlike the starter map lists, which
// use the key itself as the member name.
Json KeyValue(const std::string& key, const std::string& value) {
    Json pair = Json::object();
    pair["Key"] = key;
    pair["Value"] = value;
    return pair;
}

}  // namespace

// SendReplay is the one writer among these calls: it stores the play and brings the account's
// totals up to date. The map leaderboard and the best plays are read from the stored plays, the
// global leaderboard from the totals, so a change to how SendReplay counts shows up there.
void GameDomain::AddPlayMethods() {
    Serve("SendReplay", [this](CallContext& c) {
        c.ExpectCount(1);
        ReplayData replay = CheckedReplay(c.Object(0));
        // The nick sits inside the record, so the play has to be read before it can be checked
        // that the caller may act for that player.
        c.RequireActing(replay.Nick);
        // Neither optional needs a test here: CheckedReplay has refused plays without a map or
        // group. The reference points into `replay`, which must stay unmoved until the write is
        // done.
        const GroupData& group = *replay.Map->Group;
        std::string trackname = replay.Map->Trackname();
        const std::string& mapper = replay.Map->Nick;
        DifficultyData difficulty = replay.Difficulty.value_or(DifficultyData{});
        int32_t mods = int32_t(replay.Mods);

        Ranking::ReplaySendData answer;
        // Grade, points and coins are worked out here from the beat counts, the score and the
        // mods. The grade and points that the sent play carries are not used.
        answer.Grade = GradeOf(replay.CubesSliced, replay.Missed);
        // On a map that is not approved the play earns 0 points but is still graded, paid in coins
        // and stored.
        double rp = Approved(trackname, mapper) ? RankingPointsOf(replay.CubesSliced, replay.Missed, difficulty.Stars,
                                                                  shop_.RankingFactor(mods))
                                                : 0.0;
        answer.RP = float(rp);
        // These coins are added to COALESCE(coins, 0), so an account that held no count gets one
        // with its first play. From then on Shop_SyncCoins refuses it.
        answer.Coins = CoinsOf(replay.Score, shop_.ScoreFactor(mods));
        // Bound six times in the UPDATE below. In SQL each comparison gives 1 or 0, so one grade
        // counter rises and the others stay: grade 2 adds 1 to `a` and 0 to the rest, grade 0
        // counts as `ss` and grade 5 as `d`.
        int32_t grade = int32_t(answer.Grade);

        store_.Write([&](db::Session& s) {
            auto me = FindAccount(s, replay.Nick);
            // Thrown before the first statement, so a play for an unknown account leaves no row
            // and no totals behind.
            if (!me) throw HubError("There is no account '" + replay.Nick + "'.");
            int64_t now = Now();
            // The insert must come before the UPDATE, whose subquery reads the new row too. It
            // takes the best rp per trackname and mapper and adds them up: plays worth 40 and 55
            // on one map and 30 on another give 55 + 30 = 85. Replaying a map thus cannot lower
            // the points.
            s.Execute(std::string("INSERT INTO replays (account_id, trackname, ") + kReplayColumns +
                          ", played_ticks) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {me->id, trackname, group.Author, group.Name, mapper, replay.DifficultyName, difficulty.Id,
                       difficulty.Stars, double(difficulty.CubesSpeed), mods, grade, double(replay.Score), rp,
                       replay.Missed, replay.CubesSliced, now});
            // The account's points: its best play on each map, added up.
            s.Execute(
                "UPDATE accounts SET plays = plays + 1, all_score = all_score + ?, hits = hits + ?, misses = misses + "
                "?,"
                " coins = COALESCE(coins, 0) + ?, last_active_ticks = ?,"
                " ss = ss + (? = 0), s = s + (? = 1), a = a + (? = 2), b = b + (? = 3), c = c + (? = 4), d = d + (? = "
                "5),"
                " rp = (SELECT COALESCE(SUM(best), 0) FROM"
                "       (SELECT MAX(rp) AS best FROM replays WHERE account_id = ? GROUP BY trackname, mapper))"
                " WHERE id = ?",
                {double(replay.Score), replay.CubesSliced, replay.Missed, answer.Coins, now, grade, grade, grade, grade,
                 grade, grade, me->id, me->id});
        });
        return HubReply::Value(answer.ToJson());
    });

    Serve("GetBestReplay", [this](CallContext& c) {
        c.ExpectCount(3);
        std::string nick = c.Text(0, kNameBytes);
        std::string trackname = c.Text(1, kTracknameBytes);
        std::string mapper = c.Text(2, kNameBytes);
        // The return type is spelled out because the lambda returns nullptr in some branches and a
        // Json in another. An unknown account and a player without a play on the map both answer
        // null instead of an error.
        Json best = store_.Read([&](db::Session& s) -> Json {
            auto me = FindAccount(s, nick);
            if (!me) return nullptr;
            // Best means the highest score here; on equal scores the older play, with the lower
            // id, wins.
            auto row = s.QueryOne(std::string("SELECT ") + kReplayColumns +
                                      " FROM replays WHERE account_id = ? AND trackname = ? AND mapper = ?"
                                      " ORDER BY score DESC, id LIMIT 1",
                                  {me->id, trackname, mapper});
            if (!row) return nullptr;
            return ReplayFromRow(*row, me->nick).ToJson();
        });
        return HubReply::Value(best);
    });

    // Each player once, with their best play by score; the most points first.
    Serve("GetMapLeaderboard", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string trackname = c.Text(0, kTracknameBytes);
        std::string mapper = c.Text(1, kNameBytes);
        // The inner query numbers the plays of an account on this map by score, and n = 1 keeps
        // the best. COUNT runs over the same group before that filter, so scores of 900, 700 and
        // 900 give one row, the older 900, with a play count of 3. The rows are sorted by score,
        // then by the older play.
        Json rows = store_.Read([&](db::Session& s) {
            Json list = Json::array();
            int32_t place = 0;
            for (const auto& r :
                 s.Query("SELECT a.nick, b.sliced, b.missed, b.rp, b.score, b.grade, b.mods, b.plays FROM"
                         " (SELECT account_id, id, sliced, missed, rp, score, grade, mods,"
                         "   ROW_NUMBER() OVER (PARTITION BY account_id ORDER BY score DESC, id) AS n,"
                         "   COUNT(*) OVER (PARTITION BY account_id) AS plays"
                         "  FROM replays WHERE trackname = ? AND mapper = ?) AS b"
                         " JOIN accounts a ON a.id = b.account_id WHERE b.n = 1 ORDER BY b.score DESC, b.id LIMIT ?",
                         {trackname, mapper, kLeaderboardRows})) {
                InGame::Leaderboard::LeaderboardItem item;
                item.Nick = r.Text(0);
                // Places simply count the rows, so two players with equal scores get different
                // places.
                item.Place = ++place;
                item.SlicedCount = int32_t(r.Int(1));
                item.MissedCount = int32_t(r.Int(2));
                item.RP = r.Real(3);
                item.Score = r.Real(4);
                item.Grade = Ranking::Grade(int32_t(r.Int(5)));
                item.Mods = InGame::Game::Scoring::Mods::ModEnum(int32_t(r.Int(6)));
                item.PlayCount = int32_t(r.Int(7));
                list.push_back(item.ToJson());
            }
            return list;
        });
        return HubReply::Value(rows);
    });

    // Players by their points, then by their total score.
    Serve("GetGlobalLeaderboard", [this](CallContext& c) {
        c.ExpectCount(0);
        // Reads the totals that SendReplay keeps on the accounts, without going through the plays.
        // Accounts without a play are left out, and nick settles what points and total score leave
        // equal.
        Json rows = store_.Read([&](db::Session& s) {
            Json list = Json::array();
            int32_t place = 0;
            for (const auto& r : s.Query("SELECT nick, plays, hits, misses, rp, all_score FROM accounts WHERE plays > 0"
                                         " ORDER BY rp DESC, all_score DESC, nick LIMIT ?",
                                         {kLeaderboardRows})) {
                InGame::Leaderboard::LeaderboardItem item;
                item.Nick = r.Text(0);
                item.Place = ++place;
                // The totals keep growing over an account's life and are read as 64-bit numbers,
                // while the record holds 32. A total of 3,000,000,000 is shown as 2,147,483,647
                // instead of wrapping to a negative number.
                item.PlayCount = int32_t(std::min<int64_t>(r.Int(1), INT32_MAX));
                item.SlicedCount = int32_t(std::min<int64_t>(r.Int(2), INT32_MAX));
                item.MissedCount = int32_t(std::min<int64_t>(r.Int(3), INT32_MAX));
                item.RP = r.Real(4);
                // The score is the account's total over its plays, where the map leaderboard puts
                // the score of a single play in the same field.
                item.Score = r.Real(5);
                list.push_back(item.ToJson());
            }
            return list;
        });
        return HubReply::Value(rows);
    });

    // A profile's best plays: the best on each map, by points, then by score.
    Serve("Accounts_GetBestReplays", [this](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Text(0, kNameBytes);
        int32_t count = c.Int(1);
        // The lower bound matters for more than tidiness: SQLite takes a negative LIMIT as no
        // limit, so -1 would return the whole list. A count of 0 is valid and gives an empty one.
        if (count < 0 || count > 50) throw HubError("'Accounts_GetBestReplays': count out of range (0 to 50).");
        // Here the best play on a map is the one with the most points, and score only breaks ties.
        // With plays of 40 points at score 9000 and 50 points at score 8000, this list shows the
        // second while GetBestReplay returns the first.
        Json list = store_.Read([&](db::Session& s) {
            Json replays = Json::array();
            auto me = FindAccount(s, nick);
            // An unknown player gets an empty list, so the event below is still sent.
            if (!me) return replays;
            for (const auto& r :
                 s.Query(std::string("SELECT ") + kReplayColumns +
                             " FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY trackname, mapper"
                             "   ORDER BY rp DESC, score DESC, id) AS n FROM replays WHERE account_id = ?)"
                             " WHERE n = 1 ORDER BY rp DESC, score DESC, id LIMIT ?",
                         {me->id, count}))
                replays.push_back(ReplayFromRow(r, me->nick).ToJson());
            return replays;
        });
        // The plays travel as an event to the caller and the call itself answers nothing. The
        // outer array is the argument list: it makes the whole list one argument instead of one
        // per play.
        c.ToCaller("Accounts_OnGetBestReplays", Json::array({list}));
        return HubReply::Nothing();
    });

    Serve("IsPassed", [this](CallContext& c) {
        c.ExpectCount(3);
        std::string nick = c.Text(0, kNameBytes);
        std::string author = c.Text(1, kNameBytes);
        std::string name = c.Text(2, kNameBytes);
        // One stored play is enough, whatever its mapper or grade. For an unknown nick the inner
        // SELECT yields NULL, which equals no account_id, so the answer is false and not an error.
        bool passed = store_.Read([&](db::Session& s) {
            return s
                .QueryInt(
                    "SELECT 1 FROM replays WHERE account_id = (SELECT id FROM accounts WHERE nick = ?)"
                    " AND author = ? AND name = ? LIMIT 1",
                    {nick, author, name})
                .has_value();
        });
        return HubReply::Value(passed);
    });
}

// An account's coins can be absent, which is not the same as 0. Shop_SendCoins counts absent as 0,
// Shop_SyncCoins fills in a count only while it is absent, and Shop_TryBuy refuses to sell without
// one.
void GameDomain::AddShopMethods() {
    // Takes the session as a parameter so that Shop_UpgradePurchases can list within its own write
    // and see the rows it has just inserted. Sorting by id gives the order in which they were
    // added.
    auto purchases = [](db::Session& s, int64_t accountId) {
        Json list = Json::array();
        for (const auto& p :
             s.Query("SELECT id, item_id, name, cost FROM purchases WHERE account_id = ? ORDER BY id", {accountId})) {
            PurchaseModel purchase;
            purchase.Id = int32_t(p.Int(0));
            purchase.ItemId = int32_t(p.Int(1));
            purchase.Name = p.Text(2);
            purchase.Cost = int32_t(p.Int(3));
            list.push_back(purchase.ToJson());
        }
        return list;
    };
    // Finds the account or ends the call. The callers use it as the first step inside their
    // session, so an unknown nick is refused before anything changes.
    auto existing = [](db::Session& s, const std::string& nick) {
        auto row = FindAccount(s, nick);
        if (!row) throw HubError("There is no account '" + nick + "'.");
        return *row;
    };

    // Coins leave the account this way (a location unlocked in the menu); none come in.
    Serve("Shop_SendCoins", [this, existing](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t coins = c.Int(1);
        if (coins > 0) throw HubError("'Shop_SendCoins' only spends coins; plays earn them.");
        store_.Write([&](db::Session& s) {
            AccountRow me = existing(s, nick);
            // `coins` is zero or negative here, so adding it spends: 100 with -30 leaves 70, while
            // 20 with -30 would give -10 and is refused. Balance and update share one write, so
            // the check applies to the value that is replaced.
            if (me.coins.value_or(0) + coins < 0) throw HubError(me.nick + " has too few coins.");
            s.Execute("UPDATE accounts SET coins = ? WHERE id = ?", {me.coins.value_or(0) + coins, me.id});
        });
        return HubReply::Nothing();
    });

    // The game's own count becomes the account's, once: only while the server holds none.
    Serve("Shop_SyncCoins", [this, existing](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t coins = c.Int(1);
        if (coins < 0) throw HubError("'Shop_SyncCoins': coins below 0.");
        store_.Write([&](db::Session& s) {
            AccountRow me = existing(s, nick);
            // Tests whether a count is present, not how large it is: an account holding 0 coins is
            // refused as well.
            if (me.coins) throw HubError("The server holds the coins of " + me.nick + " already.");
            s.Execute("UPDATE accounts SET coins = ? WHERE id = ?", {coins, me.id});
        });
        return HubReply::Nothing();
    });

    // The purchases the game kept on its own before accounts held them, moved once: an account
    // that holds any purchase gets its list back unchanged.
    Serve("Shop_UpgradePurchases", [this, existing, purchases](CallContext& c) {
        c.ExpectCount(4);
        std::string nick = c.Acting(0);
        // The position of a flag is the item's id within its kind, so the three lists must stay
        // apart.
        std::vector<bool> sabers = c.Flags(1, 256);
        std::vector<bool> tails = c.Flags(2, 256);
        std::vector<bool> locations = c.Flags(3, 256);
        Json list = store_.Write([&](db::Session& s) {
            AccountRow me = existing(s, nick);
            // This is what makes the move happen once. With a single purchase on the account the
            // flags are ignored, so repeating the call adds nothing.
            if (s.QueryInt("SELECT 1 FROM purchases WHERE account_id = ? LIMIT 1", {me.id})) return purchases(s, me.id);
            int64_t now = Now();
            // Turns set flags into purchases of one kind: {true, false, true} for sabers moves the
            // sabers with ids 0 and 2. The items' costs are recorded, but no coins are taken.
            auto move = [&](const std::vector<bool>& flags, ShopItem::Kind kind) {
                for (std::size_t i = 0; i < flags.size(); ++i) {
                    if (!flags[i]) continue;
                    const ShopItem* item = shop_.ById(kind, int32_t(i));
                    // A flag for an id the shop does not know is skipped, so one unknown item does
                    // not stop the rest from moving.
                    if (!item) continue;
                    s.Execute(
                        "INSERT OR IGNORE INTO purchases (account_id, item_id, name, cost, bought_ticks)"
                        " VALUES (?, ?, ?, ?, ?)",
                        {me.id, item->purchaseId, item->purchaseName, item->cost, now});
                }
            };
            // The order of these three calls decides the order of the new rows, and so of the list
            // returned below.
            move(sabers, ShopItem::Kind::Saber);
            move(tails, ShopItem::Kind::Tail);
            move(locations, ShopItem::Kind::Location);
            return purchases(s, me.id);
        });
        return HubReply::Value(list);
    });

    Serve("Shop_IsPurchaseBought", [this, existing](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t itemId = c.Int(1);
        bool bought = store_.Read([&](db::Session& s) {
            AccountRow me = existing(s, nick);
            // item_id holds the shop-wide purchase id, not the id within a kind that
            // Shop_UpgradePurchases takes from its flags.
            return s.QueryInt("SELECT 1 FROM purchases WHERE account_id = ? AND item_id = ?", {me.id, itemId})
                .has_value();
        });
        return HubReply::Value(bought);
    });

    // The price is the server's; null refuses (unknown item, owned already, too few coins).
    Serve("Shop_TryBuy", [this, existing](CallContext& c) {
        c.ExpectCount(2);
        std::string nick = c.Acting(0);
        int32_t purchaseId = c.Int(1);
        // The lookup needs no session, but its result is tested inside the write, after the
        // account. An unknown account is therefore an error even when the item is unknown too.
        const ShopItem* item = shop_.ByPurchaseId(purchaseId);
        Json bought = store_.Write([&](db::Session& s) -> Json {
            AccountRow me = existing(s, nick);
            if (!item) return nullptr;
            // Ownership is tested before the coins are touched, so buying the same item again
            // costs nothing.
            if (s.QueryInt("SELECT 1 FROM purchases WHERE account_id = ? AND item_id = ?", {me.id, item->purchaseId}))
                return nullptr;
            // An exact balance is enough: 50 coins buy an item for 50 and leave 0. An account
            // without a count is refused whatever the cost.
            if (!me.coins || *me.coins < item->cost) return nullptr;
            // The charge and the purchase belong in the same write, after all the refusals above;
            // a refusal placed between them would have to give the coins back.
            s.Execute("UPDATE accounts SET coins = coins - ? WHERE id = ?", {item->cost, me.id});
            // RETURNING hands back the new row's id, which the answer carries as the purchase's Id
            // beside the shop's ItemId.
            auto id = s.QueryInt(
                "INSERT INTO purchases (account_id, item_id, name, cost, bought_ticks) VALUES (?, ?, ?, ?, ?)"
                " RETURNING id",
                {me.id, item->purchaseId, item->purchaseName, item->cost, Now()});
            PurchaseModel purchase;
            purchase.Id = int32_t(id.value_or(0));
            purchase.ItemId = item->purchaseId;
            purchase.Name = item->purchaseName;
            purchase.Cost = item->cost;
            return purchase.ToJson();
        });
        return HubReply::Value(bought);
    });
}

// Results of the tutorial are stored with or without a login; the maps it offers are read from
// starter_maps, sorted by position.
void GameDomain::AddTutorialMethods() {
    Serve("Tutorial_Played", [this](CallContext& c) {
        c.ExpectCount(1);
        std::string text = c.Text(0, kTutorialBytes);
        InGame::Game::Tutorial::TutorialResult result;
        try {
            result = InGame::Game::Tutorial::TutorialResult::FromJsonText(text);
        } catch (const pj::JsonError& e) {
            throw HubError(std::string("'Tutorial_Played': the result cannot be read: ") + e.what());
        }
        // A run has five steps; counts past any map's beats would overflow the steps' sums.
        auto counted = [](int32_t n) { return n >= 0 && n <= kMostBeats; };
        // With at most 64 steps of at most 1,000,000 beats, a sum over the steps stays within
        // 64,000,000 and fits in 32 bits.
        bool fine = counted(result.AllSliced) && counted(result.AllMissed) && result.Steps.size() <= 64;
        // Once `fine` is false the && skips the remaining tests, and one message below covers
        // whatever was out of range.
        for (const auto& step : result.Steps)
            fine = fine && counted(step.Sliced) && counted(step.Missed) && step.Name.size() <= kNameBytes;
        if (!fine) throw HubError("'Tutorial_Played': the result holds counts or steps out of range.");
        std::optional<std::string> account = c.account();
        store_.Write([&](db::Session& s) {
            // Stays empty without a login, and also when the account is not found. The result is
            // then stored without an owner instead of being refused.
            std::optional<int64_t> accountId;
            if (account)
                if (auto me = FindAccount(s, *account)) accountId = me->id;
            // The result column gets the record written as text again, not the text that was sent.
            s.Execute(
                "INSERT INTO tutorial_results (account_id, all_sliced, all_missed, result, played_ticks)"
                " VALUES (?, ?, ?, ?, ?)",
                {accountId, result.AllSliced, result.AllMissed, result.ToJsonText(), Now()});
        });
        return HubReply::Nothing();
    });

    Serve("Tutorial_GetTutorialMap", [this](CallContext& c) {
        c.ExpectCount(0);
        auto map = store_.Read([](db::Session& s) {
            return s.QueryOne(
                "SELECT trackname, mapper FROM starter_maps WHERE kind = 'tutorial' ORDER BY position LIMIT 1");
        });
        // The position decides which map is offered when several are marked as tutorial; having
        // none is reported as an error, not answered with null.
        if (!map) throw HubError("No tutorial map is published.");
        return HubReply::Value(KeyValue(map->Text(0), map->Text(1)));
    });

    // Makes the handler for one kind of starter map. `kind` is kept as a bare pointer and used on
    // later calls, so it has to be a string literal or something else that lives as long as the
    // handler.
    auto starters = [this](const char* kind) {
        return [this, kind](CallContext& c) {
            c.ExpectCount(0);
            Json maps = store_.Read([kind](db::Session& s) {
                Json dictionary = Json::object();
                // The trackname is the key, so if one occurs twice within a kind, the row with the
                // later position decides the mapper.
                for (const auto& r :
                     s.Query("SELECT trackname, mapper FROM starter_maps WHERE kind = ? ORDER BY position", {kind}))
                    dictionary[r.Text(0)] = r.Text(1);
                return dictionary;
            });
            return HubReply::Value(maps);
        };
    };
    Serve("Tutorial_EasyMaps", starters("easy"));
    Serve("Tutorial_HardMaps", starters("hard"));
}

}  // namespace gameserver
