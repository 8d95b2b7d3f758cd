/*
 * Compares each module's steps with the schema_steps table and runs the missing ones in list
 * order. Migrate first checks the numbering, then asks SchemaVersion for a module's highest
 * recorded step and carries on after it. That table is the only memory between runs.
 */
#include "server/db/Migrations.h"

#include <set>

#include "engine/core/Log.h"

namespace gameserver::db {

namespace {

constexpr const char* kStepsTable =
    "CREATE TABLE IF NOT EXISTS schema_steps ("
    " module TEXT NOT NULL,"
    " step INTEGER NOT NULL,"
    " what TEXT NOT NULL,"
    " applied_utc TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (module, step))";

// A step's number must be its index plus one, because Migrate uses the highest step run as the
// index of the next. Steps 1, 2, 4 are refused at index 2: step 3 is numbered 4.
void CheckNumbering(const std::vector<SchemaModule>& modules) {
    std::set<std::string> names;
    for (const auto& module : modules) {
        if (module.name.empty()) throw StoreError("a schema module without a name");
        if (!names.insert(module.name).second)
            throw StoreError("the schema module " + module.name + " is listed twice");
        for (std::size_t i = 0; i < module.steps.size(); ++i) {
            if (module.steps[i].number != int(i + 1))
                throw StoreError("schema module " + module.name + ": step " + std::to_string(i + 1) + " is numbered " +
                                 std::to_string(module.steps[i].number));
        }
    }
}

}  // namespace

// Runs as a write because it may have to create the table, which a new database lacks. MAX over no
// rows is NULL, hence the fallback to 0.
int SchemaVersion(Store& store, const std::string& module) {
    return store.Write([&](Session& s) {
        s.Execute(kStepsTable);
        return int(s.QueryInt("SELECT MAX(step) FROM schema_steps WHERE module = ?", {module}).value_or(0));
    });
}

int Migrate(Store& store, const std::vector<SchemaModule>& modules) {
    CheckNumbering(modules);
    int ran = 0;
    for (const auto& module : modules) {
        int done = SchemaVersion(store, module.name);
        if (done > int(module.steps.size())) {
            throw StoreError("the database has run step " + std::to_string(done) + " of the schema module " +
                             module.name + ", which this server knows only up to step " +
                             std::to_string(module.steps.size()) + ": it was written by a newer server");
        }
        // With 2 steps done, the loop starts at index 2, which is step 3.
        for (std::size_t i = std::size_t(done); i < module.steps.size(); ++i) {
            const SchemaStep& step = module.steps[i];
            store.Write([&](Session& s) {
                // Another server on the same file may have run it meanwhile.
                if (s.QueryInt("SELECT 1 FROM schema_steps WHERE module = ? AND step = ?", {module.name, step.number}))
                    return;
                // Statements and record share one transaction, so a failure in either leaves the
                // step unrecorded and due again next time.
                for (const auto& sql : step.sql) s.Execute(sql);
                s.Execute("INSERT INTO schema_steps (module, step, what) VALUES (?, ?, ?)",
                          {module.name, step.number, step.what});
            });
            engine::Log::Info("server",
                              "Schema " + module.name + " step " + std::to_string(step.number) + ": " + step.what);
            ++ran;
        }
    }
    return ran;
}

}  // namespace gameserver::db
