#include "server/db/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace gameserver::db {

namespace {

// The file holds password hashes and e-mail addresses: only its owner may read it. SQLite gives
// its journal files the database file's permissions, so creating the file first is enough.
void CreatePrivateFile(const std::string& path) {
    if (path == ":memory:" || path.empty()) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot create the database file " + path);
    ::close(fd);
}

const std::string& Prepared(const std::string& path) {
    CreatePrivateFile(path);
    return path;
}

// Past this many distinct statements something builds SQL text at run time, which nothing may.
constexpr std::size_t kStatementCacheLimit = 1000;

}  // namespace

class SqliteStore::SqliteSession : public Session {
public:
    SqliteSession(SqliteStore& store, bool write) : store_(store), write_(write) {}

    std::vector<Row> Query(std::string_view sql, const Values& values) override {
        SqliteStatement& statement = Use(sql, values);
        std::vector<Row> rows;
        try {
            while (statement.Step()) rows.push_back(statement.CurrentRow());
        } catch (...) {
            statement.Reset();
            throw;
        }
        statement.Reset();
        return rows;
    }

    int64_t Execute(std::string_view sql, const Values& values) override {
        SqliteStatement& statement = Use(sql, values);
        try {
            while (statement.Step()) {}
        } catch (...) {
            statement.Reset();
            throw;
        }
        statement.Reset();
        return store_.db_.changes();
    }

private:
    SqliteStatement& Use(std::string_view sql, const Values& values) {
        SqliteStatement& statement = store_.Statement(sql);
        if (!write_ && !statement.readOnly())
            throw StoreError("a read transaction may not run \"" + std::string(sql.substr(0, 80)) + "\"");
        statement.BindAll(values);
        return statement;
    }

    SqliteStore& store_;
    bool write_;
};

SqliteStore::SqliteStore(const std::string& path) : db_(Prepared(path)) {
    db_.Exec("PRAGMA foreign_keys = ON");
    // Waits for another process (a second server on the same folder, a backup) instead of failing.
    sqlite3_busy_timeout(db_.handle(), 5000);
    if (path != ":memory:") {
        std::string mode = journalMode();
        if (mode != "wal") {
            db_.Exec("PRAGMA journal_mode = WAL");
            mode = journalMode();
            if (mode != "wal") throw StoreError("the database " + path + " cannot use a WAL journal");
        }
    }
    // In WAL mode NORMAL never corrupts the file; a power cut may lose the last commits, a crash
    // of the server loses nothing.
    db_.Exec("PRAGMA synchronous = NORMAL");
}

SqliteStore::~SqliteStore() {
    std::lock_guard lock(mutex_);
    statements_.clear();
}

std::string SqliteStore::journalMode() {
    std::lock_guard lock(mutex_);
    SqliteStatement statement = db_.Prepare("PRAGMA journal_mode");
    if (!statement.Step()) return {};
    return statement.CurrentRow().Text(0);
}

uint64_t SqliteStore::committedWrites() const {
    std::lock_guard lock(mutex_);
    return committedWrites_;
}

std::string SqliteStore::Describe() const { return std::string("SQLite ") + sqlite3_libversion() + ", " + db_.path(); }

SqliteStatement& SqliteStore::Statement(std::string_view sql) {
    auto it = statements_.find(std::string(sql));
    if (it != statements_.end()) return it->second;
    if (statements_.size() >= kStatementCacheLimit) {
        engine::Log::Warning("server", "More than " + std::to_string(kStatementCacheLimit) +
                                           " distinct SQL statements: the statement cache starts over");
        statements_.clear();
    }
    return statements_.emplace(std::string(sql), db_.Prepare(sql)).first->second;
}

void SqliteStore::Transact(bool write, const std::function<void(Session&)>& work) {
    if (holder_.load() == std::this_thread::get_id()) throw StoreError("a transaction was started inside another one");
    std::lock_guard lock(mutex_);
    holder_ = std::this_thread::get_id();
    struct Release {
        std::atomic<std::thread::id>& holder;
        ~Release() { holder = std::thread::id(); }
    } release{holder_};

    // IMMEDIATE takes the write lock at once, so two writers never deadlock on an upgrade.
    db_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    int64_t before = db_.totalChanges();
    try {
        SqliteSession session(*this, write);
        work(session);
        db_.Exec("COMMIT");
    } catch (...) {
        if (db_.inTransaction()) {
            try {
                db_.Exec("ROLLBACK");
            } catch (const StoreError& e) {
                engine::Log::Error("server", std::string("Rolling back failed: ") + e.what());
            }
        }
        throw;
    }
    if (write && db_.totalChanges() != before) ++committedWrites_;
}

}  // namespace gameserver::db
