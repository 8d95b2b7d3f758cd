#pragma once
// Thin owners of SQLite's C API objects: a database connection and a prepared statement. Values
// reach a statement only through sqlite3_bind_*; nothing here builds SQL from values. Errors
// throw StoreError with SQLite's own message.
#include <string>
#include <string_view>

#include "server/db/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver::db {

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds every value in order; the count must match the statement's placeholders.
    void BindAll(const Values& values);
    // One step: true while it yields a row.
    bool Step();
    Row CurrentRow() const;
    // Ready to run again with new values.
    void Reset();
    bool readOnly() const;

private:
    void Bind(int index, const Value& value);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    // Opens (and creates when missing) the file; ":memory:" gives a private in-memory database.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs constant SQL without values (pragmas, BEGIN, COMMIT).
    void Exec(const char* sql);
    SqliteStatement Prepare(std::string_view sql);
    int64_t changes() const;
    int64_t totalChanges() const;
    bool inTransaction() const;
    sqlite3* handle() { return db_; }
    const std::string& path() const { return path_; }

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

// SQLite's own message for the last failure on `db`, with the code's name.
std::string SqliteMessage(sqlite3* db, int code);

}  // namespace gameserver::db
