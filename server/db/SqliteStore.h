#pragma once
// The store on one SQLite database file: WAL journal, foreign keys on, one transaction per
// Write or Read. One connection serves every thread in turn; SQLite runs one writer at a time
// anyway, and the server's slow work (password hashes) happens outside transactions.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/db/Sqlite.h"
#include "server/db/Store.h"

namespace gameserver::db {

class SqliteStore : public Store {
public:
    // Opens or creates the file (readable by its owner only); ":memory:" gives a private database
    // that lives as long as the store.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    uint64_t committedWrites() const override;
    std::string Describe() const override;
    // The journal mode SQLite reports: "wal" for a file, "memory" in memory.
    std::string journalMode();

protected:
    void Transact(bool write, const std::function<void(Session&)>& work) override;

private:
    class SqliteSession;

    SqliteStatement& Statement(std::string_view sql);

    mutable std::mutex mutex_;
    std::atomic<std::thread::id> holder_{};  // the thread inside a transaction, to refuse a nested one
    SqliteDatabase db_;
    std::unordered_map<std::string, SqliteStatement> statements_;
    uint64_t committedWrites_ = 0;
};

}  // namespace gameserver::db
