/*
 * Asks the game server about maps and scans the maps folder, turning both into the same catalogue
 * records. The list loads fill one process-wide container: a server reply is parsed whole before
 * it replaces a list, and the folder scan does the same. Single-map questions block and throw
 * DatabaseError, while the per-track query reports through callbacks and can fall back to the
 * folder scan. Every request takes its base URL from an installed source, so that source has to be
 * set before the first request. A reply can carry a failure in its text, which the readers here
 * check for.
 */
#include "maps/DatabaseManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "maps/MapNames.h"
#include "maps/ProjectManager.h"
#include "platform/files/SafePath.h"
#include "platform/http/Http.h"
#include "platform/serial/JsonRecord.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/UriEscape.h"

namespace DatabaseManagement {

namespace fs = std::filesystem;
using InGame::Models::FullMapData;
using InGame::Models::MapsData;

namespace {

constexpr std::string_view kErr = "[ERR]";

// The mutex guards urlSource alone; the container and ownMusicUI are read and replaced without a
// lock.
struct State {
    DatabaseContainer container;
    DatabaseManager::OwnMusicLoad ownMusicUI;
    std::mutex urlMutex;
    std::function<std::string()> urlSource;
};

// Built on first use, so a call made during another file's static initialisation still finds it
// constructed.
State& S() {
    static State s;
    return s;
}

bool Online() { return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable; }

// Works left to right and never rescans inserted text, so a replacement may contain the searched
// text. The searched text must not be empty: an empty match would not move the position forward
// and the loop would not end.
std::string Replace(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t hit = text.find(what, at);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(at, hit - at));
        out.append(with);
        at = hit + what.size();
    }
    out.append(text.substr(at));
    return out;
}

// substr stops at the end of a short reply, so an empty one simply compares unequal.
bool IsErrReply(std::string_view reply) { return reply.substr(0, kErr.size()) == kErr; }

// "[ERR] Group has been deleted" becomes "Group has been deleted". The space belongs to the
// searched text, so a marker without it stays in the message.
std::string ErrMessage(std::string_view reply) { return Replace(reply, "[ERR] ", ""); }

// Case and trailing spaces or line ends don't matter: "True\r\n" reads as true. Anything else
// throws, an empty reply included, so an error is never taken for "false".
bool ReadTruth(const std::string& reply, const std::string& what) {
    std::string lower = platform::text::ToLowerAscii(reply);
    while (!lower.empty() && (lower.back() == '\n' || lower.back() == '\r' || lower.back() == ' ')) lower.pop_back();
    if (lower == "true") return true;
    if (lower == "false") return false;
    throw DatabaseError(what + ": the server answered " + (IsErrReply(reply) ? ErrMessage(reply) : "'" + reply + "'"));
}

// A failed request throws, with the server's own message added when the body has one. A successful
// request may still return an "[ERR]" body; callers have to check for it.
std::string BlockingGet(const std::string& url) {
    auto request = platform::http::Fetch(platform::http::Request::Get(url));
    if (!request->ok()) {
        std::string why = request->error();
        if (!request->body().empty() && IsErrReply(request->body())) why += ": " + ErrMessage(request->body());
        throw DatabaseError(why);
    }
    return request->body();
}

// A missing or unreadable folder gives an empty list, and an error midway ends the scan with the
// names found so far. Sorting gives a stable order, which directory iteration does not promise.
std::vector<std::string> SortedSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec: an entry that cannot be examined is skipped without ending the scan.
        std::error_code isDir;
        if (it->is_directory(isDir)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Member = DatabaseContainer::Groups DatabaseContainer::*;

// The member pointer selects which list the reply fills. errorPrefix is captured as a bare pointer
// and must outlive the request, hence the string literals at the callers.
void LoadGroups(const std::string& path, Member list, const char* errorPrefix, DatabaseManager::ListCallback callback) {
    auto request = platform::http::Request::Get(DatabaseManager::ServerUrl() + path);
    request->SetOnComplete([list, errorPrefix, callback = std::move(callback)](const platform::http::Request& r) {
        std::optional<std::string> failure;
        if (!r.ok()) {
            failure = r.error();
            engine::Log::Error("maps", std::string(errorPrefix) + r.error());
        } else {
            try {
                auto groups =
                    platform::json::FromJson<std::vector<MapsData>>(platform::json::Parse(r.body()), "groups");
                DatabaseContainer::Groups shared;
                shared.reserve(groups.size());
                for (auto& g : groups) shared.push_back(std::make_shared<MapsData>(std::move(g)));
                // Reached only once the whole reply has been converted; a parse error leaves the
                // previous list in place.
                S().container.*list = std::move(shared);
            } catch (const std::exception& e) {
                failure = e.what();
                engine::Log::Error("maps", std::string(errorPrefix) + e.what());
            }
        }
        // Runs after success and failure alike, and after the list is replaced, so the callback
        // can read the container.
        if (callback) callback(failure);
    });
    platform::http::Start(request);
}

}  // namespace

std::string LowerName(StatisticsKeyType key) {
    switch (key) {
        case StatisticsKeyType::Download:
            return "download";
        case StatisticsKeyType::Play:
            return "play";
        case StatisticsKeyType::Launch:
            return "launch";
        case StatisticsKeyType::Like:
            return "like";
        case StatisticsKeyType::Dislike:
            return "dislike";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "download";
}

// The replacement must come first, since encoding would leave no "&" to find. Its percent signs
// are then encoded too: "a&b" becomes "a%2526b" under Percent26 and "a%25amp%25b" under Amp.
std::string EscapeQueryValue(std::string_view value, AmpRule rule) {
    return platform::text::EscapeUriComponent(Replace(value, "&", rule == AmpRule::Amp ? "%amp%" : "%26"));
}

DatabaseContainer& DatabaseManager::container() { return S().container; }

// Empties all four lists. A request still under way looks the container up when it completes, so
// its result lands in the new one.
void DatabaseManager::Init(OwnMusicLoad ownMusicUI) {
    S().container = DatabaseContainer();
    S().ownMusicUI = std::move(ownMusicUI);
}

void DatabaseManager::LoadApproved(ListCallback callback) {
    LoadGroups("/Moderation/GetApprovedGroups", &DatabaseContainer::approvedGroups, "OnLoadedApproved error ",
               std::move(callback));
}

void DatabaseManager::LoadAllGroups(ListCallback callback) {
    LoadGroups("/Database/GetGroupsExtended", &DatabaseContainer::allGroups, "OnLoadedAllMusic error ",
               std::move(callback));
}

// Runs to the end before returning, callback included. The first folder level gives the tracks,
// the second the mappers' nicks; counts and dates keep their defaults because the server is not
// asked.
void DatabaseManager::LoadDownloadedGroups(const std::function<void()>& callback) {
    DatabaseContainer::Groups groups;
    std::string maps = ProjectManagement::ProjectManager::MapsFolder();
    for (const std::string& folder : SortedSubfolders(maps)) {
        auto cut = ProjectManagement::CutTrackname(folder);
        if (!cut) {
            engine::Log::Warning("maps", "A folder in the maps folder is not named author-name: " + folder);
            continue;
        }
        auto group = std::make_shared<MapsData>();
        group->Author = cut->author;
        group->Name = cut->name;
        group->MappersNicks = SortedSubfolders(maps + "/" + folder);
        groups.push_back(std::move(group));
    }
    S().container.DownloadedGroups = std::move(groups);
    if (callback) callback();
}

void DatabaseManager::LoadOwnGroups(std::function<void()> callback) {
    if (S().ownMusicUI) {
        S().ownMusicUI(std::move(callback));
    } else {
        engine::Log::Warning("maps", "Own music asked for before the own-music screen was given");
        // Still called, so a caller waiting for the load can go on.
        if (callback) callback();
    }
}

// Offline, both callbacks run before this returns: error first, then the maps found on disk.
// Online, a good reply calls only callback, and a failure calls only error, except for a deleted
// group, which calls both.
void DatabaseManager::GetMapsByTrackAsync(const MapsData& group, std::function<void(FullMaps)> callback,
                                          std::function<void(std::string)> error) {
    if (!Online()) {
        if (error) error("No internet connection");
        if (callback) callback(LoadMapDataFromStorage(group));
        return;
    }
    std::string url =
        ServerUrl() + "/Database/GetMapsWithResult?trackname=" + EscapeQueryValue(group.Trackname(), AmpRule::Amp);
    auto request = platform::http::Request::Get(url);
    request->SetOnComplete(
        [group, callback = std::move(callback), error = std::move(error)](const platform::http::Request& r) {
            // A cancelled request calls neither callback.
            if (r.state() == platform::http::RequestState::Cancelled) return;
            const std::string& body = r.body();
            // Checked before the status, so the server's own explanation wins over the general
            // HTTP error.
            if (IsErrReply(body)) {
                std::string message = ErrMessage(body);
                if (error) error(message);
                // Compared with the server's exact wording; any other text ends without the local
                // maps.
                if (message == "Group has been deleted" && callback) callback(LoadMapDataFromStorage(group));
                return;
            }
            if (!r.ok()) {
                if (error) error(r.error());
                return;
            }
            FullMaps maps;
            try {
                maps = platform::json::FromJson<FullMaps>(platform::json::Parse(body), "maps");
            } catch (const std::exception& e) {
                engine::Log::Error("maps", "GetMapsWithResult for " + group.Trackname() + ": " + e.what());
                if (error) error(e.what());
                return;
            }
            // Outside the try block, so an exception from the callback is not reported as an
            // unreadable reply.
            if (callback) callback(std::move(maps));
        });
    platform::http::Start(request);
}

// Only the identity fields are filled; difficulties stay empty and statistics zero. A track name
// that gives no acceptable path is logged and yields an empty list.
DatabaseManager::FullMaps DatabaseManager::LoadMapDataFromStorage(const MapsData& group) {
    FullMaps maps;
    std::string track;
    try {
        track = platform::files::JoinName(ProjectManagement::ProjectManager::MapsFolder(),
                                          ProjectManagement::LocalTrackName(group.Trackname()));
    } catch (const platform::files::UnsafeNameError& e) {
        engine::Log::Error("maps", e.what());
        return maps;
    }
    for (const std::string& nick : SortedSubfolders(track)) {
        FullMapData map;
        map.Author = group.Author;
        map.Name = group.Name;
        map.MapType = group.MapType;
        map.MapperNick = nick;
        maps.push_back(std::move(map));
    }
    return maps;
}

// Sends one blocking request per local mapper, one after another, so waiting times add up. The
// first failure throws and discards the maps already fetched.
DatabaseManager::FullMaps DatabaseManager::GetDownloadedMaps(const MapsData& group) {
    FullMaps maps;
    for (const FullMapData& local : LoadMapDataFromStorage(group))
        maps.push_back(GetMapInfo(group.Trackname(), local.MapperNick));
    return maps;
}

FullMapData DatabaseManager::GetMapInfo(const std::string& trackname, const std::string& nick) {
    std::string url = ServerUrl() + "/Database/GetMap?trackname=" + EscapeQueryValue(trackname, AmpRule::Percent26) +
                      "&nick=" + EscapeQueryValue(nick, AmpRule::Percent26);
    try {
        std::string reply = BlockingGet(url);
        if (IsErrReply(reply)) throw DatabaseError(ErrMessage(reply));
        // Parse errors join network errors in the handler below, so callers need to catch only
        // DatabaseError.
        return platform::json::FromJson<FullMapData>(platform::json::Parse(reply), "map");
    } catch (const std::exception& e) {
        engine::Log::Error("maps", "GetMapStatistics for " + trackname + "   " + nick + "\n" + e.what());
        throw DatabaseError(e.what());
    }
}

// A failed request throws rather than returning false, which keeps "not there" apart from "could
// not ask".
bool DatabaseManager::DoesMapExist(const std::string& trackname, const std::string& nick) {
    std::string url = ServerUrl() +
                      "/Database/DoesMapExist?trackname=" + EscapeQueryValue(trackname, AmpRule::Percent26) +
                      "&nick=" + EscapeQueryValue(nick, AmpRule::Percent26);
    return ReadTruth(BlockingGet(url), "DoesMapExist");
}

bool DatabaseManager::HasUpdateForMap(const std::string& trackname, const std::string& nick) {
    // Offline counts as no update, and this comes before the name and file checks, which can
    // throw.
    if (!Online()) return false;
    std::string file;
    try {
        auto location = ProjectManagement::MapLocation::Of(trackname, nick);
        file = location.basePath + ".kru";
    } catch (const platform::files::UnsafeNameError& e) {
        throw DatabaseError(e.what());
    }
    std::error_code ec;
    auto written = fs::last_write_time(file, ec);
    if (ec) throw DatabaseError("HasUpdateForMap: " + file + ": " + ec.message());
    // The file clock's epoch depends on the implementation, so the time is moved to the system
    // clock before ticks are counted.
    auto utc = std::chrono::file_clock::to_sys(written);
    int64_t ticks = platform::serial::TicksSinceYearOne(std::chrono::time_point_cast<platform::serial::Ticks>(utc));
    std::string url = ServerUrl() + "/Database/HasUpdateForMap?trackname=" + EscapeQueryValue(trackname, AmpRule::Amp) +
                      "&nick=" + EscapeQueryValue(nick, AmpRule::Amp) + "&utcTicks=" + std::to_string(ticks);
    return ReadTruth(BlockingGet(url), "HasUpdateForMap");
}

// No completion handler is set, so a failed send is not reported to the caller.
void DatabaseManager::SendStatistics(const std::string& trackname, const std::string& nick, int difficultyId,
                                     StatisticsKeyType key) {
    std::string url = ServerUrl() +
                      "/Database/SetDifficultyStatistics?trackname=" + EscapeQueryValue(trackname, AmpRule::Amp) +
                      "&nick=" + EscapeQueryValue(nick, AmpRule::Percent26) +
                      "&difficultyId=" + std::to_string(difficultyId) + "&key=" + LowerName(key);
    platform::http::Start(platform::http::Request::Get(url));
}

// Gives an empty string while no source is set. The source runs with the mutex held, so it must
// not call ServerUrl or SetServerUrlSource itself.
std::string DatabaseManager::ServerUrl() {
    std::lock_guard lock(S().urlMutex);
    return S().urlSource ? S().urlSource() : std::string();
}

void DatabaseManager::SetServerUrlSource(std::function<std::string()> source) {
    std::lock_guard lock(S().urlMutex);
    S().urlSource = std::move(source);
}

// The URL source stays installed across a reset.
void DatabaseManager::ResetForTests() {
    S().container = DatabaseContainer();
    S().ownMusicUI = nullptr;
}

namespace {
// Its constructor runs during static initialisation and registers the reset without any explicit
// call.
const engine::StaticServices::Registration registration("maps database client", engine::StaticServices::Stage::Game,
                                                        &DatabaseManager::ResetForTests);
}  // namespace

}  // namespace DatabaseManagement
