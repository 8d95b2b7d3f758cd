/*
 * Serves account, rating, avatar and play-time requests from the server's store. Each handler is
 * bound to a path by one of the two Route overloads, which turn a std::exception into an error
 * reply. Pages that need no password read the store and answer before they return. Log-in, avatar
 * upload and the play-time report first pass Refusal, then use Checked to move the costly hash
 * work to the check threads, where Prove must succeed before anything is written; sign-up uses
 * Checked to make its hash. The rating queries share one filter and one order, so a computed place
 * matches the row's position in a list.
 */
#include "server/legacy/LegacyAccountPages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>
#include <variant>

#include "engine/core/Log.h"
#include "net/records/RecordJson.h"
#include "platform/serial/DateTime.h"
#include "platform/text/AsciiCase.h"
#include "server/GameServer.h"
#include "server/HttpRoutes.h"
#include "server/Multipart.h"
#include "server/domain/Accounts.h"
#include "server/maps/MapsCatalogue.h"

namespace gameserver::legacy {

namespace {

using Json = platform::json::Json;

// These three limits are in bytes, not characters, and a value of exactly the limit is accepted.
constexpr std::size_t kNickBytes = 256;
constexpr std::size_t kPasswordBytes = 1024;
constexpr std::size_t kMaxPictureBytes = 8u * 1024 * 1024;
// The lists an account carries: enough for any player's history, bounded for the reply's sake.
constexpr int kMostListed = 500;

HttpResponse Err(const std::string& message) { return HttpResponse::Text("[ERR] " + message); }

// A query value as the game encodes it: percent-encoded, with each "&" first written "%26".
std::optional<std::string> Value(const HttpRequest& request, std::string_view name) {
    // Any "%26" still in the value that Query returns is turned into "&" here: "a%26b" becomes
    // "a&b". The step past each written "&" means replaced text is not scanned again, so "%2626"
    // gives "&26".
    auto value = request.Query(name);
    if (!value) return std::nullopt;
    std::string text = std::move(*value);
    for (std::size_t at = 0; (at = text.find("%26", at)) != std::string::npos; ++at) text.replace(at, 3, "&");
    return text;
}

// A role without a case of its own is sent as "Player", so an added enumerator needs a case here
// before the pages show it.
const char* RoleName(AccountRole role) {
    switch (role) {
        case AccountRole::Moderator:
            return "Moderator";
        case AccountRole::Developer:
            return "Developer";
        default:
            return "Player";
    }
}

std::string Iso(int64_t ticks) {
    return platform::serial::FormatIso8601(platform::serial::FromTicksSinceYearOne(ticks));
}

// Ranking points as the lists show them: one decimal at most, cut, not rounded.
double Shown(double rp) { return std::isfinite(rp) ? std::floor(rp * 10) / 10 : 0.0; }

std::string ScoreText(double rp) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 12.3 gives "12.3" and 12.0 gives "12". It adds no terminating zero, so
    // the string is built from the returned end pointer.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Shown(rp));
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// The rating order: ranking points, then all the score ever made, then who came first. Only
// accounts with points are rated.
constexpr const char* kRated = "SELECT nick, rp FROM accounts WHERE rp > 0 ORDER BY rp DESC, all_score DESC, id";

// Uses the same rp > 0 filter as kRated, which lets ShortLeaderboard work out offsets from the end
// of the list.
int64_t RatedCount(db::Session& s) { return s.QueryInt("SELECT COUNT(*) FROM accounts WHERE rp > 0").value_or(0); }

// The account's place in the rating from 1, or 0 when it is not rated.
int64_t PlaceOf(db::Session& s, const AccountRow& row) {
    // Written as a negation so that NaN also counts as not rated.
    if (!(row.rp > 0)) return 0;
    // The place is one more than the number of accounts ahead in the kRated order. With rp 40 and
    // all_score 900, against one account at rp 50 and another at rp 40 with all_score 1000, two
    // are ahead and the place is 3. The account does not count itself, since its own id is not
    // below its id.
    return 1 + s.QueryInt(
                    "SELECT COUNT(*) FROM accounts WHERE rp > 0 AND (rp > ? OR (rp = ? AND (all_score > ? OR"
                    " (all_score = ? AND id < ?))))",
                    {row.rp, row.rp, row.allScore, row.allScore, row.id})
                   .value_or(0);
}

// The offset counts from 0 while places count from 1, so the row at offset 3 holds place 4. Fewer
// rows than asked for come back near the end of the list, and callers go by the size of the
// result.
std::vector<std::pair<std::string, double>> RatedRows(db::Session& s, int64_t offset, int64_t count) {
    std::vector<std::pair<std::string, double>> rows;
    if (count <= 0) return rows;
    for (const auto& r : s.Query(std::string(kRated) + " LIMIT ? OFFSET ?", {count, offset}))
        rows.emplace_back(r.Text(0), r.Real(1));
    return rows;
}

// An account has no row here until its first play-time report, and that reads as 0 ticks.
int64_t PlayTicks(db::Session& s, int64_t accountId) {
    return s.QueryInt("SELECT play_ticks FROM legacy_play_time WHERE account_id = ?", {accountId}).value_or(0);
}

// The account as the pages send it. Another player's view carries no e-mail; no view carries the
// password, which the server does not have.
Json AccountJson(db::Session& s, const AccountRow& row, bool own) {
    Json a = Json::object();
    a["nick"] = row.nick;
    a["email"] = own ? row.email : std::string();
    // The key stays in the reply with an empty value, so its shape is the same for the owner's
    // view and for others.
    a["password"] = "";
    a["role"] = RoleName(row.role);
    a["playTime"] = FormatTimeSpan(PlayTicks(s, row.id));
    a["regTime"] = Iso(row.signUpTicks);
    a["activeTime"] = Iso(row.lastActiveTicks);
    a["ratingPlace"] = PlaceOf(s, row);
    a["score"] = Shown(row.rp);

    // One entry per map, with the number of plays over all difficulties, the most recently played
    // first. An account with more maps than the limit loses those it played longest ago.
    Json played = Json::array();
    for (const auto& r : s.Query("SELECT author, name, mapper, COUNT(*) FROM replays WHERE account_id = ?"
                                 " GROUP BY author, name, mapper ORDER BY MAX(played_ticks) DESC, MAX(id) DESC LIMIT ?",
                                 {row.id, kMostListed})) {
        Json map = Json::object();
        map["author"] = r.Text(0);
        map["name"] = r.Text(1);
        map["nick"] = r.Text(2);
        map["playTimes"] = r.Int(3);
        played.push_back(std::move(map));
    }
    a["playedMaps"] = std::move(played);

    // The best play of each map, and of each difficulty of it.
    Json records = Json::array();
    // The window query numbers the plays of each map from the highest score down, the lower id
    // first on a tie, and n = 1 keeps one whole row. Score, missed and sliced therefore come from
    // the same play. The limit cuts by author, name and mapper, not by score.
    for (const auto& r : s.Query("SELECT author, name, mapper, score, missed, sliced FROM"
                                 " (SELECT *, ROW_NUMBER() OVER (PARTITION BY author, name, mapper"
                                 " ORDER BY score DESC, id) AS n FROM replays WHERE account_id = ?)"
                                 " WHERE n = 1 ORDER BY author, name, mapper LIMIT ?",
                                 {row.id, kMostListed})) {
        Json record = Json::object();
        int64_t missed = r.Int(4), sliced = r.Int(5);
        record["author"] = r.Text(0);
        record["name"] = r.Text(1);
        record["nick"] = r.Text(2);
        record["score"] = r.Real(3);
        // A play with no cube sliced or missed would divide zero by zero, so it gets accuracy 0.
        // Otherwise 90 sliced and 10 missed give 0.9, a fraction and not a percentage.
        record["accuracy"] = sliced + missed == 0 ? 0.0 : double(sliced) / double(sliced + missed);
        record["missed"] = missed;
        record["sliced"] = sliced;
        records.push_back(std::move(record));
    }
    a["records"] = std::move(records);

    Json replays = Json::array();
    // Adding the difficulty name to the partition gives one row per map and difficulty. With
    // scores 500 and 700 on one difficulty of a map and 300 on another, the records above hold 700
    // alone, while this list holds 700 and 300.
    for (const auto& r :
         s.Query("SELECT author, name, mapper, difficulty_id, difficulty_name, rp, score, sliced, missed,"
                 " cubes_speed FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY author, name, mapper,"
                 " difficulty_name ORDER BY score DESC, id) AS n FROM replays WHERE account_id = ?)"
                 " WHERE n = 1 ORDER BY author, name, mapper, difficulty_name LIMIT ?",
                 {row.id, kMostListed})) {
        Json replay = Json::object();
        replay["player"] = row.nick;
        replay["author"] = r.Text(0);
        replay["name"] = r.Text(1);
        replay["nick"] = r.Text(2);
        replay["difficulty"] = r.Int(3);
        replay["diffucltyName"] = r.Text(4);
        replay["RP"] = r.Real(5);
        replay["score"] = r.Real(6);
        replay["sliced"] = r.Int(7);
        replay["missed"] = r.Int(8);
        replay["cubesSpeed"] = r.Real(9);
        // A constant, as the query reads no music speed from the replay.
        replay["musicSpeed"] = 1.0;
        replays.push_back(std::move(replay));
    }
    a["replays"] = std::move(replays);
    return a;
}

// The row is a copy from a read that has ended, so the account may change before the caller uses
// it. Code that writes later goes by the id or looks the account up again.
std::optional<AccountRow> Find(LegacyAccountPages& pages, const std::string& nick) {
    return pages.store().Read([&](db::Session& s) { return FindAccount(s, nick); });
}

// Runs a password check and what follows it on the check threads; the request is answered from
// there. Whatever goes wrong, the request gets an answer.
void Checked(const std::shared_ptr<LegacyAccountPages>& pages, const std::string& nick, HttpResponder respond,
             std::function<HttpResponse()> work) {
    // Two places may need to answer: the job, or this function when the queue refuses the job.
    // Moving the responder into the job alone would leave nothing to answer with in the second
    // case.
    auto shared = std::make_shared<HttpResponder>(std::move(respond));
    // The key is the nick in lower case, so spellings that differ only in ASCII case share one
    // key.
    bool queued = pages->checks().Submit(platform::text::ToLowerAscii(nick), [shared, work = std::move(work)] {
        // work() finishes before the responder is called, so when it throws the responder is still
        // unused and can carry the error. The exception's text goes to the log and the client gets
        // a fixed sentence.
        try {
            (*shared)(work());
        } catch (const std::exception& e) {
            engine::Log::Error("server", std::string("An account page failed: ") + e.what());
            (*shared)(Err("The server could not answer"));
        }
    });
    if (!queued) (*shared)(Err("The server is stopping"));
}

// The nick and password of a request that acts for an account, or the reply that refuses it.
struct Credentials {
    std::string nick, password;
};
// Fills `out` only when it returns nullopt. The oversize replies use the same words as Prove's, so
// an overlong value gets the usual answer without costing a lookup or a hash.
std::optional<HttpResponse> Refusal(const std::optional<std::string>& nick, const std::optional<std::string>& password,
                                    Credentials& out) {
    if (!nick || nick->empty()) return Err("Enter your nick");
    if (!password || password->empty()) return Err("Enter your password");
    if (nick->size() > kNickBytes) return Err("There is no account with this nick");
    if (password->size() > kPasswordBytes) return Err("Wrong password");
    out = {*nick, *password};
    return std::nullopt;
}

// The account of `nick` when `password` is its password; otherwise the refusal.
std::variant<AccountRow, HttpResponse> Prove(LegacyAccountPages& pages, const Credentials& c) {
    auto row = Find(pages, c.nick);
    if (!row) return Err("There is no account with this nick");
    if (!VerifyPassword(row->passwordHash, c.password)) return Err("Wrong password");
    return *row;
}

void LogIn(const std::shared_ptr<LegacyAccountPages>& pages, const HttpRequest& r, HttpResponder respond) {
    Credentials c;
    if (auto refused = Refusal(Value(r, "nick"), Value(r, "password"), c)) return respond(std::move(*refused));
    // The work runs after this function has returned, so it owns copies of the pages pointer and
    // the credentials and keeps no reference to the request.
    Checked(pages, c.nick, std::move(respond), [pages, c]() -> HttpResponse {
        auto proved = Prove(*pages, c);
        if (auto* refused = std::get_if<HttpResponse>(&proved)) return std::move(*refused);
        int64_t id = std::get<AccountRow>(proved).id;
        auto account = pages->store().Write([&](db::Session& s) -> std::optional<Json> {
            int64_t now = GameNet::UtcNowTicks();
            // The times are written before the row is read again, so the reply shows this log-in
            // as the latest activity. The second lookup goes by id and finds nothing if the
            // account was removed after the password check.
            s.Execute("UPDATE accounts SET last_login_ticks = ?, last_active_ticks = ? WHERE id = ?", {now, now, id});
            auto row = FindAccountById(s, id);
            if (!row) return std::nullopt;
            return AccountJson(s, *row, true);
        });
        if (!account) return Err("There is no account with this nick");
        return HttpResponse::JsonBody(*account);
    });
}

void Register(const std::shared_ptr<LegacyAccountPages>& pages, const HttpRequest& r, HttpResponder respond) {
    // A missing parameter becomes empty text and goes through the same rules as a value that was
    // sent.
    std::string nick = Value(r, "nick").value_or(""), password = Value(r, "password").value_or("");
    if (!NickProblem(nick).empty()) return respond(Err("This nick cannot be used"));
    if (!PasswordProblem(password).empty()) return respond(Err("This password cannot be used"));
    // An early answer that saves making a hash for a nick already in use. It does not reserve the
    // nick; the check beside the INSERT decides.
    if (Find(*pages, nick)) return respond(Err("This nick is taken"));
    Checked(pages, nick, std::move(respond), [pages, nick, password]() -> HttpResponse {
        // The hash is made before Write begins, so the slow step does not hold up the store's
        // other writers.
        std::string hash = HashPassword(password, pages->cost());
        bool made = pages->store().Write([&](db::Session& s) {
            // Another sign-up may have taken the nick while the hash was made.
            if (FindAccount(s, nick)) return false;
            int64_t now = GameNet::UtcNowTicks();
            s.Execute(
                "INSERT INTO accounts (nick, password_hash, sign_up_ticks, last_active_ticks) VALUES (?, ?, ?, ?)",
                {nick, hash, now, now});
            return true;
        });
        if (!made) return Err("This nick is taken");
        engine::Log::Info("server", "Account " + nick + " signed up on the account pages");
        return HttpResponse::Text("Registered");
    });
}

// Needs no password, hence the false passed to AccountJson, which blanks the e-mail.
HttpResponse ViewAccount(LegacyAccountPages& pages, const HttpRequest& r) {
    std::string nick = Value(r, "nick").value_or("");
    auto account = pages.store().Read([&](db::Session& s) -> std::optional<Json> {
        auto row = FindAccount(s, nick);
        if (!row) return std::nullopt;
        return AccountJson(s, *row, false);
    });
    if (!account) return Err("There is no account with this nick");
    return HttpResponse::JsonBody(*account);
}

// For example "3|nick|12.3"; the place comes first and 0 stands for not rated.
std::string Line(int64_t place, const std::string& nick, double rp) {
    return std::to_string(place) + "|" + nick + "|" + ScoreText(rp);
}

// Four lines of the top players (empty lines where there are fewer), then four lines around the
// player: one above, the player, two below, held inside the list at its ends. A player without a
// place closes the list with place 0.
HttpResponse ShortLeaderboard(LegacyAccountPages& pages, const HttpRequest& r) {
    std::string nick = Value(r, "nick").value_or("");
    auto lines = pages.store().Read([&](db::Session& s) -> std::optional<std::vector<std::string>> {
        auto row = FindAccount(s, nick);
        if (!row) return std::nullopt;
        std::vector<std::string> out;
        // This block is padded to exactly kShortListRows lines, so the lines around the player
        // start at a fixed position in the reply.
        auto top = RatedRows(s, 0, kShortListRows);
        for (std::size_t i = 0; i < std::size_t(kShortListRows); ++i)
            out.push_back(i < top.size() ? Line(int64_t(i) + 1, top[i].first, top[i].second) : "");
        int64_t rated = RatedCount(s), place = PlaceOf(s, *row);
        if (place > 0) {
            // The row above the player has offset place - 2. With 10 rated, place 5 gives min(3,
            // 6) = 3, so places 4 to 7; place 1 gives -1, raised to 0, so places 1 to 4; place 10
            // gives min(8, 6) = 6, so places 7 to 10. With fewer than four rated the start is 0
            // and the block is shorter.
            int64_t start = std::max<int64_t>(0, std::min<int64_t>(place - 2, rated - kShortListRows));
            auto around = RatedRows(s, start, kShortListRows);
            for (std::size_t i = 0; i < around.size(); ++i)
                out.push_back(Line(start + int64_t(i) + 1, around[i].first, around[i].second));
        } else {
            // One line is kept for the player, so three rated rows come before it: with 10 rated
            // the start is 7 and the lines show places 8, 9 and 10, then the player with 0.
            int64_t start = std::max<int64_t>(0, rated - (kShortListRows - 1));
            auto last = RatedRows(s, start, kShortListRows - 1);
            for (std::size_t i = 0; i < last.size(); ++i)
                out.push_back(Line(start + int64_t(i) + 1, last[i].first, last[i].second));
            out.push_back(Line(0, row->nick, 0));
        }
        return out;
    });
    if (!lines) return Err("There is no account with this nick");
    std::string text;
    // Newlines go between lines and not after the last one, so splitting the text gives no extra
    // entry. An empty padding line still keeps its separator.
    for (std::size_t i = 0; i < lines->size(); ++i) text += (i ? "\n" : "") + (*lines)[i];
    return HttpResponse::Text(text);
}

// Lines carry nick and points without a place, so the place is the line's position. With nobody
// rated the reply is empty text.
HttpResponse Leaderboard(LegacyAccountPages& pages, const HttpRequest&) {
    auto rows = pages.store().Read([](db::Session& s) { return RatedRows(s, 0, kLeaderboardRows); });
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += (i ? "\n" : "") + rows[i].first + "|" + ScoreText(rows[i].second);
    return HttpResponse::Text(text);
}

HttpResponse Avatar(LegacyAccountPages& pages, const HttpRequest& r) {
    auto nick = Value(r, "nick");
    // A missing nick and an account without a picture both give an empty body here, not an "[ERR]"
    // reply.
    if (!nick) return HttpResponse::Text("");
    auto bytes = maps::MapsCatalogue(pages.store()).Picture(*nick, maps::PictureKind::Avatar);
    if (!bytes || bytes->empty()) return HttpResponse::Text("");
    HttpResponse response;
    // 0x89 is the first byte of the PNG signature. One byte is enough to choose because SetAvatar
    // admits PNG and JPEG alone, and the emptiness check above makes reading it valid.
    response.contentType = (*bytes)[0] == 0x89 ? "image/png" : "image/jpeg";
    response.body.assign(bytes->begin(), bytes->end());
    return response;
}

// Looks at the leading bytes and does not decode the picture. Data shorter than the signature
// simply compares unequal. The casts matter where char is signed: a byte 0xFF would otherwise be
// -1 and never equal 0xFF.
bool IsPicture(const std::string& data) {
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    return data.compare(0, png.size(), png) == 0 || (data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
                                                     static_cast<unsigned char>(data[1]) == 0xD8);
}

void SetAvatar(const std::shared_ptr<LegacyAccountPages>& pages, const HttpRequest& r, HttpResponder respond) {
    std::vector<FormField> fields;
    // Caught here so the reply can say what is wrong with the form; Route's handler would send its
    // general sentence instead.
    try {
        fields = ParseMultipart(r.Header("content-type").value_or(""), r.body);
    } catch (const MultipartError& e) {
        return respond(Err(std::string("The upload cannot be read: ") + e.what()));
    }
    // The first field of a given name wins. The values are used as sent, without the "%26" step of
    // Value, because they come from the form body and not from a query.
    auto field = [&](const char* name) -> std::optional<std::string> {
        for (const auto& f : fields)
            if (f.name == name) return f.data;
        return std::nullopt;
    };
    Credentials c;
    if (auto refused = Refusal(field("nick"), field("password"), c)) return respond(std::move(*refused));
    auto file = field("file");
    if (!file) return respond(Err("The upload holds no picture"));
    // Size and format are checked before the job is queued, so an unusable upload costs no
    // password check.
    if (file->size() > kMaxPictureBytes) return respond(Err("The picture is too large"));
    if (!IsPicture(*file)) return respond(Err("The file is not a PNG or JPEG picture"));
    std::vector<uint8_t> bytes(file->begin(), file->end());
    Checked(pages, c.nick, std::move(respond), [pages, c, bytes = std::move(bytes)]() -> HttpResponse {
        auto proved = Prove(*pages, c);
        if (auto* refused = std::get_if<HttpResponse>(&proved)) return std::move(*refused);
        // The picture is stored under the nick as the account row spells it, not as the request
        // typed it.
        maps::MapsCatalogue(pages->store())
            .SetPicture(std::get<AccountRow>(proved).nick, maps::PictureKind::Avatar, bytes);
        return HttpResponse::Text("success");
    });
}

void UpdateInGameTime(const std::shared_ptr<LegacyAccountPages>& pages, const HttpRequest& r, HttpResponder respond) {
    Credentials c;
    if (auto refused = Refusal(Value(r, "nick"), Value(r, "password"), c)) return respond(std::move(*refused));
    std::string text = r.Query("seconds").value_or("");
    int seconds = -1;
    // from_chars takes no leading space or plus sign, and the end test refuses trailing text, so
    // "30" passes while "30s", " 30" and empty text do not. A number too large for int sets ec.
    // Both 0 and kMostReportedSeconds are accepted.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > kMostReportedSeconds)
        return respond(Err("The seconds are not a count of seconds the game can report"));
    Checked(pages, c.nick, std::move(respond), [pages, c, seconds]() -> HttpResponse {
        auto proved = Prove(*pages, c);
        if (auto* refused = std::get_if<HttpResponse>(&proved)) return std::move(*refused);
        int64_t id = std::get<AccountRow>(proved).id;
        pages->store().Write([&](db::Session& s) {
            // The first report inserts the row and later ones add to it in one statement, so
            // reports do not overwrite each other. Two reports of 30 s leave 60 s worth of ticks.
            // The seconds are widened to 64 bits first, as a full day in ticks does not fit in 32.
            s.Execute(
                "INSERT INTO legacy_play_time (account_id, play_ticks) VALUES (?, ?)"
                " ON CONFLICT (account_id) DO UPDATE SET play_ticks = play_ticks + excluded.play_ticks",
                {id, int64_t(seconds) * GameNet::kTicksPerSecond});
            s.Execute("UPDATE accounts SET last_active_ticks = ? WHERE id = ?", {GameNet::UtcNowTicks(), id});
        });
        return HttpResponse::Text("Updated");
    });
}

using AsyncPage = void (*)(const std::shared_ptr<LegacyAccountPages>&, const HttpRequest&, HttpResponder);
using SyncPage = HttpResponse (*)(LegacyAccountPages&, const HttpRequest&);

void Route(HttpRoutes& routes, const std::shared_ptr<LegacyAccountPages>& pages, const char* path, AsyncPage page) {
    // The path is kept as a bare pointer for the log, so it must outlive the routes; string
    // literals do. The handler's copy of `pages` keeps the object alive as long as the route
    // exists.
    routes.Add(path, HttpHandler([pages, page, path](const HttpRequest& request, HttpResponder respond) {
                   auto shared = std::make_shared<HttpResponder>(std::move(respond));
                   try {
                       // The page gets a wrapper around the shared responder, so the catch below
                       // can still answer if the page throws before it has replied or queued its
                       // work.
                       page(pages, request, [shared](HttpResponse response) { (*shared)(std::move(response)); });
                   } catch (const std::exception& e) {
                       engine::Log::Error("server", std::string(path) + ": " + e.what());
                       (*shared)(Err("The server could not answer"));
                   }
               }));
}

void Route(HttpRoutes& routes, const std::shared_ptr<LegacyAccountPages>& pages, const char* path, SyncPage page) {
    // The page's return value is the reply, so these pages run to their end inside the handler
    // call and should stay free of password hashing.
    routes.Add(path, HttpSyncHandler([pages, page, path](const HttpRequest& request) {
                   try {
                       return page(*pages, request);
                   } catch (const std::exception& e) {
                       engine::Log::Error("server", std::string(path) + ": " + e.what());
                       return Err("The server could not answer");
                   }
               }));
}

}  // namespace

// The primary key gives each account at most one row, and the ON CONFLICT clause in
// UpdateInGameTime depends on it. Deleting an account takes its play time along through the
// cascade.
db::SchemaModule LegacySchema() {
    return {"legacy",
            {
                {1,
                 "play time of the older account pages",
                 {
                     "CREATE TABLE legacy_play_time ("
                     " account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,"
                     " play_ticks INTEGER NOT NULL DEFAULT 0)",
                 }},
            }};
}

// The store is held by reference and must outlive this object and the jobs still in its queue.
LegacyAccountPages::LegacyAccountPages(db::Store& store, PasswordCost cost) : store_(store), cost_(cost), checks_(2) {}

// Parts of a second are dropped. For 93784 s, one day leaves 7384 s, which is 2 h, 3 min and 4 s,
// so the text is "1.02:03:04"; below one day the day part and its dot are left out.
std::string FormatTimeSpan(int64_t ticks) {
    int64_t seconds = ticks > 0 ? ticks / GameNet::kTicksPerSecond : 0;
    int64_t days = seconds / 86400;
    int h = int(seconds / 3600 % 24), m = int(seconds / 60 % 60), s = int(seconds % 60);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
    return days > 0 ? std::to_string(days) + "." + buffer : std::string(buffer);
}

std::shared_ptr<LegacyAccountPages> AddLegacyAccountRoutes(GameServer& server) {
    // The route handlers share this object with the caller, who needs the returned pointer to
    // drain and resume the checks.
    auto pages = std::make_shared<LegacyAccountPages>(server.store(), server.options().game.passwordCost);
    HttpRoutes& routes = server.routes();
    Route(routes, pages, "/Account/Login", &LogIn);
    Route(routes, pages, "/Account/Register", &Register);
    Route(routes, pages, "/Account/ViewAccount", &ViewAccount);
    Route(routes, pages, "/Account/getshortleaderboard", &ShortLeaderboard);
    Route(routes, pages, "/Account/GetLeaderboard", &Leaderboard);
    Route(routes, pages, "/Account/GetAvatar", &Avatar);
    Route(routes, pages, "/Account/SetAvatar", &SetAvatar);
    Route(routes, pages, "/Account/UpdateInGameTime", &UpdateInGameTime);
    return pages;
}

}  // namespace gameserver::legacy
