#include "server/maps/DemoContent.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "platform/files/Files.h"
#include "server/GameRunner.h"
#include "server/maps/MapsCatalogue.h"

namespace gameserver::maps {

namespace fs = std::filesystem;

std::string PublishFile(MapsCatalogue& catalogue, const std::string& path, bool approved) {
    auto text = platform::files::ReadAll(path);
    if (!text) throw std::runtime_error("no such file: " + path);
    ArchiveSummary summary = catalogue.Publish(*text, approved);
    return summary.trackname() + " by " + summary.nick;
}

std::string FindDemoMaker() {
    if (const char* set = std::getenv("KORVANE_DEMO_MAKER"); set && *set) return set;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    fs::path maker = self.parent_path().parent_path() / "tools" / "democontent" / "korvane-democontent";
    return fs::exists(maker, ec) ? maker.string() : "";
}

int PublishDemoContent(MapsCatalogue& catalogue, const std::string& maker) {
    if (maker.empty()) {
        engine::Log::Warning("server", "No demo maker found: the server starts without maps");
        return 0;
    }
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec) / ("korvane-demo-" + std::to_string(getpid()));
    fs::create_directories(folder, ec);
    engine::Log::Info("server", "Making the demo maps with " + maker);
    int code = RunProgram(maker, {folder.string()});
    if (code != 0) engine::Log::Warning("server", "The demo maker ended with " + std::to_string(code));
    std::vector<fs::path> archives;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".krz") archives.push_back(it->path());
    std::sort(archives.begin(), archives.end());
    int published = 0;
    for (const auto& archive : archives) {
        try {
            engine::Log::Info("server", "Published " + PublishFile(catalogue, archive.string(), true));
            ++published;
        } catch (const std::exception& e) {
            engine::Log::Error("server", "Cannot publish " + archive.string() + ": " + e.what());
        }
    }
    fs::remove_all(folder, ec);
    return published;
}

}  // namespace gameserver::maps
