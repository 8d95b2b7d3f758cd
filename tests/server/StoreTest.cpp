// The server's database: SQLite behind the store interface, transactions, bound values, the
// versioned schema and the data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "server/GameServer.h"
#include "server/ServerData.h"
#include "server/db/Migrations.h"
#include "server/db/SqliteStore.h"
#include "TestSupport.h"

using namespace gameserver;
using namespace gameserver::db;
namespace fs = std::filesystem;

namespace {

// Tests the store from single statements up to the server's own data folder. Work runs in
// callbacks handed to Write or Read, which supply the session and carry the callback's result or
// exception back out. Migrate brings a schema up to date in numbered steps, and the sample module
// from Notes lets a test choose how many of them exist. Tests about lasting data close the first
// store at the end of a block before they open the same file again.
class StoreTest : public testing_support::EngineTest {
protected:
    std::string File() const { return (fs::path(dataPath()) / "test.db").string(); }

    // Builds the module with its first steps only, so Notes(1) and Notes(3) act as an older and a
    // newer program. The argument must lie between 0 and 3, the size of the list below.
    static SchemaModule Notes(int steps) {
        SchemaModule module{"notes", {}};
        const char* sql[] = {
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)",
            "ALTER TABLE notes ADD COLUMN author TEXT",
            "CREATE INDEX notes_by_author ON notes (author)",
        };
        // Steps are numbered from 1 while the array counts from 0: Notes(2) holds steps 1 and 2.
        for (int i = 0; i < steps; ++i) module.steps.push_back({i + 1, "step " + std::to_string(i + 1), {sql[i]}});
        return module;
    }
};

TEST_F(StoreTest, ValuesTravelOnlyAsBoundParameters) {
    SqliteStore store(File());
    Migrate(store, {Notes(1)});
    // Pasted into the statement, this text would close the literal and drop the table. As a bound
    // value it is stored and read back unchanged.
    const std::string hostile = "x'); DROP TABLE notes; --";
    store.Write([&](Session& s) { s.Execute("INSERT INTO notes (text) VALUES (?)", {hostile}); });
    auto texts = store.Read([](Session& s) { return s.Query("SELECT text FROM notes"); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text(0), hostile);
    // Values of every kind come back as they went in.
    store.Write([](Session& s) {
        s.Execute("CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)");
        // The integer is one past 2 to the 53rd in size, which a double cannot hold, so a detour
        // through floating point would show. The text takes three bytes, two for é in UTF-8 and
        // the zero byte, so text cut at a zero byte would show too.
        s.Execute("INSERT INTO kinds VALUES (?, ?, ?, ?, ?)",
                  {int64_t(-9007199254740993), 0.1, std::string("é\0x", 3), Value::Bytes{0, 255, 7}, nullptr});
    });
    auto row = store.Read([](Session& s) { return *s.QueryOne("SELECT i, r, t, b, n FROM kinds"); });
    EXPECT_EQ(row.Int(0), -9007199254740993);
    EXPECT_EQ(row.Real(1), 0.1);
    EXPECT_EQ(row.Text(2), std::string("é\0x", 3));
    EXPECT_EQ(row.Bytes(3), (Value::Bytes{0, 255, 7}));
    EXPECT_TRUE(row.IsNull(4));
    // A second statement in one text would run unseen: refused.
    EXPECT_THROW(store.Write([](Session& s) { s.Execute("DELETE FROM notes; DELETE FROM kinds"); }), StoreError);
    // One placeholder and no value must end in StoreError. SQLite reads an unbound parameter as
    // NULL, which this NOT NULL column does not take either.
    EXPECT_THROW(store.Write([](Session& s) { s.Execute("INSERT INTO notes (text) VALUES (?)", {}); }), StoreError);
}

TEST_F(StoreTest, AWriteCommitsWholeOrNotAtAll) {
    SqliteStore store(File());
    Migrate(store, {Notes(1)});
    // Taken after Migrate, so the checks below compare with this count and do not depend on what
    // the schema steps added.
    uint64_t writes = store.committedWrites();
    // The first insert is valid by itself; the failure of the second has to take it back as well.
    EXPECT_THROW(store.Write([](Session& s) {
        s.Execute("INSERT INTO notes (text) VALUES ('a')");
        s.Execute("INSERT INTO notes (text) VALUES (NULL)");  // NOT NULL
    }),
                 StoreError);
    EXPECT_THROW(store.Write([](Session& s) {
        s.Execute("INSERT INTO notes (text) VALUES ('b')");
        // An exception of the caller's own also rolls the write back, and it still reaches the
        // code that called Write.
        throw std::runtime_error("the caller changed its mind");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.Read([](Session& s) { return *s.QueryInt("SELECT COUNT(*) FROM notes"); }), 0);
    EXPECT_EQ(store.committedWrites(), writes);

    // Write hands back what the callback returns, here the id of a row inserted in the same
    // transaction.
    int64_t id = store.Write([](Session& s) {
        s.Execute("INSERT INTO notes (text) VALUES ('c')");
        return *s.QueryInt("SELECT id FROM notes WHERE text = 'c'");
    });
    EXPECT_GT(id, 0);
    EXPECT_EQ(store.committedWrites(), writes + 1);
    // A write that changes nothing is not counted.
    store.Write([](Session& s) { s.Execute("DELETE FROM notes WHERE text = 'none'"); });
    EXPECT_EQ(store.committedWrites(), writes + 1);
}

TEST_F(StoreTest, AReadRefusesWritesAndTransactionsDoNotNest) {
    SqliteStore store(File());
    Migrate(store, {Notes(1)});
    EXPECT_THROW(store.Read([](Session& s) { s.Execute("INSERT INTO notes (text) VALUES ('a')"); }), StoreError);
    // A read begun inside a write throws at once instead of waiting for the transaction that
    // surrounds it.
    EXPECT_THROW(store.Write([&](Session&) { store.Read([](Session&) {}); }), StoreError);
    // Also shows that the store still works after both refusals.
    EXPECT_EQ(store.Read([](Session& s) { return *s.QueryInt("SELECT COUNT(*) FROM notes"); }), 0);
}

TEST_F(StoreTest, AFileUsesAWalJournalIsPrivateAndKeepsItsDataWhenReopened) {
    {
        SqliteStore store(File());
        EXPECT_EQ(store.journalMode(), "wal");
        Migrate(store, {Notes(1)});
        store.Write([](Session& s) { s.Execute("INSERT INTO notes (text) VALUES (?)", {"kept"}); });
    }
    struct stat info {};
    ASSERT_EQ(stat(File().c_str(), &info), 0);
    // Owner may read and write, and nobody else has access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    SqliteStore again(File());
    // Migrate returns the number of steps it ran. 0 means that the version was kept in the file
    // and not just in the closed store.
    EXPECT_EQ(Migrate(again, {Notes(1)}), 0);
    EXPECT_EQ(again.Read([](Session& s) { return s.QueryOne("SELECT text FROM notes")->Text(0); }), "kept");
    // SQLite has no write-ahead log for a database in memory, so the mode there is "memory".
    EXPECT_EQ(SqliteStore(":memory:").journalMode(), "memory");
}

TEST_F(StoreTest, EachSchemaStepRunsOnceInOrder) {
    SqliteStore store(File());
    EXPECT_EQ(Migrate(store, {Notes(1)}), 1);
    EXPECT_EQ(Migrate(store, {Notes(1)}), 0);
    // The stored version is 1, so steps 2 and 3 run and the result is 2.
    EXPECT_EQ(Migrate(store, {Notes(3)}), 2);
    EXPECT_EQ(SchemaVersion(store, "notes"), 3);
    // A module that was never migrated has version 0.
    EXPECT_EQ(SchemaVersion(store, "other"), 0);
    store.Write([](Session& s) { s.Execute("INSERT INTO notes (text, author) VALUES ('t', 'Ann')"); });
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "server", "Schema notes step 3: step 3"));
}

TEST_F(StoreTest, AFailingStepStopsTheSchemaWhereTheStepBeforeLeftIt) {
    SqliteStore store(File());
    SchemaModule broken = Notes(2);
    // The first statement of step 3 works; the second fails because step 1 already made a table
    // called notes.
    broken.steps.push_back({3, "broken", {"CREATE TABLE later (x)", "CREATE TABLE notes (again)"}});
    EXPECT_THROW(Migrate(store, {broken}), StoreError);
    EXPECT_EQ(SchemaVersion(store, "notes"), 2);
    // The table from the first statement is gone as well: a step is applied whole or not at all,
    // while steps 1 and 2 stay.
    EXPECT_FALSE(store.Read(
        [](Session& s) { return s.QueryInt("SELECT 1 FROM sqlite_master WHERE name = 'later'").has_value(); }));
    // The failed step left its number unused, so a sound step 3 runs now, alone.
    EXPECT_EQ(Migrate(store, {Notes(3)}), 1);
}

TEST_F(StoreTest, ADatabaseOfANewerServerAndBadNumberingAreRefused) {
    SqliteStore store(File());
    Migrate(store, {Notes(3)});
    // The file stands at step 3 while this module knows 2, as when an older program opens a newer
    // database.
    EXPECT_THROW(Migrate(store, {Notes(2)}), StoreError);
    SchemaModule gap = Notes(1);
    // The only step is now number 2, so the numbering no longer starts at 1.
    gap.steps[0].number = 2;
    EXPECT_THROW(Migrate(store, {gap}), StoreError);
    // Versions are looked up by module name, so one name may not appear twice in a list.
    EXPECT_THROW(Migrate(store, {Notes(1), Notes(1)}), StoreError);
}

TEST_F(StoreTest, TheServerKeepsItsDatabaseInItsOwnFolder) {
    // The test does not make these folders itself; opening the store has to create them.
    std::string folder = (fs::path(dataPath()) / "server" / "data").string();
    {
        auto store = OpenServerStore(folder);
        store->Write([](Session& s) { s.Execute("CREATE TABLE marks (x)"); });
    }
    EXPECT_TRUE(fs::exists(fs::path(folder) / kDatabaseFile));
    // Only the owner may list, enter or change the folder. The mask leaves out special bits beyond
    // the ordinary permissions.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    auto again = OpenServerStore(folder);
    EXPECT_TRUE(again->Read(
        [](Session& s) { return s.QueryInt("SELECT 1 FROM sqlite_master WHERE name = 'marks'").has_value(); }));

    // Copies the value, because setenv may invalidate the pointer from getenv. nullopt keeps an
    // unset variable apart from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto xdg = saved("XDG_DATA_HOME");
    auto home = saved("HOME");
    ServerOptions options;
    // An explicit path keeps the server away from the default folder, which lies under the real
    // home.
    options.dataPath = (fs::path(dataPath()) / "served").string();
    {
        GameServer server(options);
        server.store().Write([](Session& s) { s.Execute("CREATE TABLE served (x)"); });
    }
    EXPECT_TRUE(fs::exists(fs::path(options.dataPath) / kDatabaseFile));

    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(DefaultDataFolder(), "/xdg/korvane-server");
    // Without XDG_DATA_HOME the folder is derived from HOME, which the next check relies on.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DefaultDataFolder(), "/home/player/.local/share/korvane-server");
    // The variable is unset at this point, so it needs setting again only if it had a value
    // before.
    if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    if (home) setenv("HOME", home->c_str(), 1);
}

}  // namespace
