#pragma once
// The versioned schema. Each part of the server that keeps tables owns one module: a name and its
// steps, numbered 1, 2, 3 ... in the order they were written. Migrate runs every step that a
// database has not run yet, each in a transaction of its own, and records it with its module in
// the table "schema_steps"; a step that fails leaves the database as the step before left it.
// A database that has run a step this server does not know (a newer server wrote it) is refused.
//
// How a module adds tables: append a step to its own list, with the next number. Never edit,
// renumber or remove a step once it has run anywhere: databases out there have run it already. A
// new module writes a function that returns its SchemaModule (see server/Schema.h) and adds it to
// the list in ServerSchema(); modules run in that order, so a module whose tables refer to another
// module's tables comes after it.
#include <string>
#include <vector>

#include "server/db/Store.h"

namespace gameserver::db {

struct SchemaStep {
    int number = 0;
    std::string what;              // one line for the log
    std::vector<std::string> sql;  // statements run in order, without values
};

struct SchemaModule {
    std::string name;
    std::vector<SchemaStep> steps;
};

// Brings the database up to date; returns how many steps ran. Throws StoreError when a step fails,
// when the modules' numbering has a gap, or when the database is newer than these modules.
int Migrate(Store& store, const std::vector<SchemaModule>& modules);

// The steps a module has run in this database (0 for a new module).
int SchemaVersion(Store& store, const std::string& module);

}  // namespace gameserver::db
