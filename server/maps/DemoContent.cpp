/*
 * Runs an external maker program that writes map archives into a temporary folder, then publishes
 * each one as approved through the catalogue. Each success is remembered as a (track name, mapper)
 * pair, and that set later filters the maker's starter list, so the sink hears only of maps the
 * catalogue holds. The order is fixed by this: archives first, the starter list second, the
 * folder's removal last. One broken archive or a broken list is logged and the rest goes on.
 */
#include "server/maps/DemoContent.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/Log.h"
#include "platform/files/Files.h"
#include "platform/serial/Json.h"
#include "server/GameRunner.h"
#include "server/maps/MapsCatalogue.h"

namespace gameserver::maps {

namespace fs = std::filesystem;

namespace {

ArchiveSummary PublishArchive(MapsCatalogue& catalogue, const std::string& path, bool approved) {
    auto text = platform::files::ReadAll(path);
    if (!text) throw std::runtime_error("no such file: " + path);
    return catalogue.Publish(*text, approved);
}

}  // namespace

std::string PublishFile(MapsCatalogue& catalogue, const std::string& path, bool approved) {
    ArchiveSummary summary = PublishArchive(catalogue, path, approved);
    return summary.trackname() + " by " + summary.nick;
}

std::string FindDemoMaker() {
    // An empty variable counts as unset. A set value is returned as it is, without a look at
    // whether the file exists.
    if (const char* set = std::getenv("KORVANE_DEMO_MAKER"); set && *set) return set;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    // Two steps up from the executable: /build/bin/server gives /build, and so
    // /build/tools/democontent/korvane-democontent.
    fs::path maker = self.parent_path().parent_path() / "tools" / "democontent" / "korvane-democontent";
    return fs::exists(maker, ec) ? maker.string() : "";
}

namespace {

using MapKey = std::pair<std::string, std::string>;

// Hands each kind of the maker's starter list to `starters`, with only the maps that were
// published; a missing or broken list is logged and gives none.
void SetStarterMaps(const fs::path& list, const std::set<MapKey>& published, const StarterMapsSink& starters) {
    auto text = platform::files::ReadAll(list.string());
    if (!text) {
        engine::Log::Warning("server", "The demo maker wrote no starter-map list: the tutorial offer has no maps");
        return;
    }
    try {
        platform::json::Json kinds = platform::json::Parse(*text);
        for (const char* kind : {"tutorial", "easy", "hard"}) {
            std::vector<MapKey> maps;
            // A kind absent from the list still reaches the sink, with no maps.
            if (kinds.is_object() && kinds.contains(kind))
                for (const auto& entry : kinds.at(kind)) {
                    // Each entry is a [track name, mapper] pair. An exception here ends the whole
                    // list: kinds already handed over stay so, later ones are not called.
                    MapKey map{entry.at(0).get<std::string>(), entry.at(1).get<std::string>()};
                    if (published.count(map)) maps.push_back(std::move(map));
                }
            starters(kind, maps);
            engine::Log::Info("server", std::string("Starter maps \"") + kind + "\": " + std::to_string(maps.size()));
        }
    } catch (const std::exception& e) {
        engine::Log::Error("server", "Cannot read the starter-map list " + list.string() + ": " + e.what());
    }
}

}  // namespace

int PublishDemoContent(MapsCatalogue& catalogue, const std::string& maker, const StarterMapsSink& starters) {
    if (maker.empty()) {
        engine::Log::Warning("server", "No demo maker found: the server starts without maps");
        return 0;
    }
    std::error_code ec;
    // The process id keeps two servers on one machine out of each other's folder.
    fs::path folder = fs::temp_directory_path(ec) / ("korvane-demo-" + std::to_string(getpid()));
    fs::create_directories(folder, ec);
    engine::Log::Info("server", "Making the demo maps with " + maker);
    int code = RunProgram(maker, {folder.string()});
    // A failing maker does not stop the work: archives it had written by then are still published.
    if (code != 0) engine::Log::Warning("server", "The demo maker ended with " + std::to_string(code));
    std::vector<fs::path> archives;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".krz") archives.push_back(it->path());
    // Directory order is unspecified, so sorting makes the publishing order, and with it the order
    // of the new rows, the same on each run.
    std::sort(archives.begin(), archives.end());
    int published = 0;
    std::set<MapKey> made;
    for (const auto& archive : archives) {
        try {
            ArchiveSummary summary = PublishArchive(catalogue, archive.string(), true);
            engine::Log::Info("server", "Published " + summary.trackname() + " by " + summary.nick);
            // The names are those read from the archive, trimmed, so the starter list must spell
            // them the same way to match.
            made.insert({summary.trackname(), summary.nick});
            // Counts archives, not distinct maps: two files with the same track and mapper add 2
            // here but one pair to the set.
            ++published;
        } catch (const std::exception& e) {
            engine::Log::Error("server", "Cannot publish " + archive.string() + ": " + e.what());
        }
    }
    if (starters) SetStarterMaps(folder / "starter-maps.json", made, starters);
    fs::remove_all(folder, ec);
    return published;
}

}  // namespace gameserver::maps
