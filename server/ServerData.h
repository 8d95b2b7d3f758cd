#pragma once
// Where the server keeps its data: one folder of its own (not the game's), holding the database.
#include <memory>
#include <string>

#include "server/db/Store.h"

namespace gameserver {

// The database file inside the data folder.
inline constexpr const char* kDatabaseFile = "korvane-server.db";

// $XDG_DATA_HOME/korvane-server, else ~/.local/share/korvane-server.
std::string DefaultDataFolder();

// Opens the database in `folder` (created, readable by its owner only, when missing) and brings
// its schema up to date. An empty folder gives a database in memory that ends with the store:
// for tests and benchmarks that keep nothing. Throws db::StoreError when it cannot.
std::unique_ptr<db::Store> OpenServerStore(const std::string& folder);

}  // namespace gameserver
