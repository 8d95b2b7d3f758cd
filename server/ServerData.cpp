/*
 * Picks the server's data folder from the environment and opens the SQLite store in it, running
 * the schema steps still due before the caller gets the store.
 */
#include "server/ServerData.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "server/Schema.h"
#include "server/db/SqliteStore.h"

namespace gameserver {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset. With neither set, the folder is relative to
// the working directory.
std::string DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korvane-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/korvane-server";
    return "korvane-server-data";
}

std::unique_ptr<db::Store> OpenServerStore(const std::string& folder) {
    std::string path = ":memory:";
    if (!folder.empty()) {
        std::error_code ec;
        // Permissions are set only on a folder made here; an existing one keeps its own.
        if (!fs::exists(folder, ec)) {
            fs::create_directories(folder, ec);
            if (ec) throw db::StoreError("cannot create the data folder " + folder + ": " + ec.message());
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
        path = (fs::path(folder) / kDatabaseFile).string();
    }
    auto store = std::make_unique<db::SqliteStore>(path);
    int ran = db::Migrate(*store, ServerSchema());
    if (!folder.empty())
        engine::Log::Info(
            "server", "Database " + store->Describe() + (ran ? ", " + std::to_string(ran) + " schema steps run" : ""));
    return store;
}

}  // namespace gameserver
