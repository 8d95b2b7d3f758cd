#pragma once
// Publishing archives from files, and the demo maps a fresh server starts with.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gameserver::maps {

class MapsCatalogue;

// Reads and publishes one ".krz" file; returns its track name and mapper ("Author-Name by nick").
// Throws std::runtime_error (ArchiveError for a file that is no map archive).
std::string PublishFile(MapsCatalogue& catalogue, const std::string& path, bool approved);

// The demo maker next to this server's executable (tools/democontent/korvane-democontent in the
// build folder), or KORVANE_DEMO_MAKER when set; empty when there is none.
std::string FindDemoMaker();

// The maps of one kind of the tutorial offer ("tutorial", "easy" or "hard") as (trackname, mapper).
using StarterMapsSink =
    std::function<void(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& maps)>;

// Runs the maker into a temporary folder and publishes what it made as approved maps; returns
// how many were published. The maker's "starter-maps.json" names the tutorial and starter maps
// among them: `starters` gets each kind with the maps of it that were published. Failures are
// logged ("server"), never thrown.
int PublishDemoContent(MapsCatalogue& catalogue, const std::string& maker, const StarterMapsSink& starters = {});

}  // namespace gameserver::maps
