#pragma once
// Publishing archives from files, and the demo maps a fresh server starts with.
#include <string>
#include <vector>

namespace gameserver::maps {

class MapsCatalogue;

// Reads and publishes one ".krz" file; returns its track name and mapper ("Author-Name by nick").
// Throws std::runtime_error (ArchiveError for a file that is no map archive).
std::string PublishFile(MapsCatalogue& catalogue, const std::string& path, bool approved);

// The demo maker next to this server's executable (tools/democontent/korvane-democontent in the
// build folder), or KORVANE_DEMO_MAKER when set; empty when there is none.
std::string FindDemoMaker();

// Runs the maker into a temporary folder and publishes what it made as approved maps; returns
// how many were published. Failures are logged ("server"), never thrown.
int PublishDemoContent(MapsCatalogue& catalogue, const std::string& maker);

}  // namespace gameserver::maps
