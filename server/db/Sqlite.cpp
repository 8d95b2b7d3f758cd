/*
 * Wraps SQLite's C calls so that destructors release the handles and error codes become
 * StoreError. A SqliteDatabase prepares statements on its connection; a statement then goes
 * through BindAll, Step until it returns false, with CurrentRow after each true, and Reset before
 * its next use. Statements keep the raw connection pointer for error texts, so they must not
 * outlive their database in use.
 */
#include "server/db/Sqlite.h"

#include <sqlite3.h>

#include <limits>

namespace gameserver::db {

// The detail is the connection's latest error, so call this before another SQLite call replaces
// it.
std::string SqliteMessage(sqlite3* db, int code) {
    std::string text = sqlite3_errstr(code);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text += std::string(": ") + detail;
    }
    return text;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sql.size() > std::size_t(std::numeric_limits<int>::max())) throw StoreError("SQL text too long");
    const char* tail = nullptr;
    int code = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
    if (code != SQLITE_OK) {
        throw StoreError("cannot prepare \"" + std::string(sql.substr(0, 120)) + "\": " + SqliteMessage(db, code));
    }
    // Empty text or a lone comment prepares without error but gives no statement.
    if (!stmt_) throw StoreError("no statement in \"" + std::string(sql.substr(0, 120)) + "\"");
    // One statement per call: a second one in the same text would be silently ignored.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
            // The destructor does not run when a constructor throws, so the statement is finalized
            // here.
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw StoreError("more than one statement in \"" + std::string(sql.substr(0, 120)) + "\"");
        }
    }
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The source is nulled so that only one object finalizes the statement.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

// SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy text and blobs, so the value
// may go away after the call.
void SqliteStatement::Bind(int index, const Value& value) {
    const auto& raw = value.raw();
    int code = SQLITE_OK;
    if (value.isNull()) {
        code = sqlite3_bind_null(stmt_, index);
    } else if (value.isInteger()) {
        code = sqlite3_bind_int64(stmt_, index, std::get<int64_t>(raw));
    } else if (value.isReal()) {
        code = sqlite3_bind_double(stmt_, index, std::get<double>(raw));
    } else if (value.isText()) {
        const auto& text = std::get<std::string>(raw);
        code = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const auto& bytes = std::get<Value::Bytes>(raw);
        // A null pointer would bind NULL, and an empty vector may hold one; "" keeps the value an
        // empty blob.
        code = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                                   bytes.size(), SQLITE_TRANSIENT);
    }
    if (code != SQLITE_OK)
        throw StoreError("cannot bind value " + std::to_string(index) + ": " + SqliteMessage(db_, code));
}

void SqliteStatement::BindAll(const Values& values) {
    int expected = sqlite3_bind_parameter_count(stmt_);
    // SQLite reads an unbound parameter as NULL without an error, so too few values are refused
    // here.
    if (int(values.size()) != expected) {
        throw StoreError("the statement \"" + std::string(sqlite3_sql(stmt_)).substr(0, 120) + "\" takes " +
                         std::to_string(expected) + " values, not " + std::to_string(values.size()));
    }
    for (std::size_t i = 0; i < values.size(); ++i) Bind(int(i + 1), values[i]);
}

bool SqliteStatement::Step() {
    int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw StoreError(SqliteMessage(db_, code));
}

// Call only after Step returned true. Values are copied out, since SQLite's pointers end with the
// next step or reset.
Row SqliteStatement::CurrentRow() const {
    int count = sqlite3_column_count(stmt_);
    Values values;
    values.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                values.emplace_back(int64_t(sqlite3_column_int64(stmt_, i)));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(sqlite3_column_double(stmt_, i));
                break;
            case SQLITE_TEXT: {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                // The length comes from SQLite, so text with a NUL byte inside stays whole.
                values.emplace_back(std::string(text ? text : "", std::size_t(sqlite3_column_bytes(stmt_, i))));
                break;
            }
            case SQLITE_BLOB: {
                auto data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
                int size = sqlite3_column_bytes(stmt_, i);
                values.emplace_back(Value::Bytes(data, data + size));
                break;
            }
            default:
                values.emplace_back();
        }
    }
    return Row(std::move(values));
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings.
    sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::readOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path) {
    // NOMUTEX leaves locking to the caller: two threads must not use the connection at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open can still give a handle, which holds the message and must be closed after
        // reading it.
        std::string message = SqliteMessage(db_, code);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError("cannot open the database " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    // With statements still open, close_v2 puts off the real close until the last is finalized.
    if (db_) sqlite3_close_v2(db_);
}

void SqliteDatabase::Exec(const char* sql) {
    char* error = nullptr;
    int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(code);
        sqlite3_free(error);
        throw StoreError(std::string(sql) + ": " + message);
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

// Counts the latest INSERT, UPDATE or DELETE; other statements leave the number as it was.
int64_t SqliteDatabase::changes() const { return sqlite3_changes64(db_); }
int64_t SqliteDatabase::totalChanges() const { return sqlite3_total_changes64(db_); }
// SQLite rolls back by itself on some errors, so Transact asks this before its ROLLBACK.
bool SqliteDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

}  // namespace gameserver::db
