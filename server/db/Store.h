#pragma once
// The server's storage as the rest of the server sees it: a store that runs work in one
// transaction, and a session inside it that runs SQL statements whose values are always bound to
// "?" placeholders, never written into the SQL text. The SQL text itself is always a constant of
// ours. SQLite is the one implementation today (SqliteStore.h); a deployment that outgrows one
// machine implements Store and Session over PostgreSQL, which reads the same statements (the
// schema steps of Migrations.h are the part written per database).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace gameserver::db {

// A failure of the storage itself (cannot open, full disk, broken SQL, a constraint refused).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value bound to a placeholder or read from a column.
class Value {
public:
    struct Null {};
    using Bytes = std::vector<uint8_t>;

    Value() : v_(Null{}) {}
    Value(std::nullptr_t) : v_(Null{}) {}
    Value(bool b) : v_(int64_t(b ? 1 : 0)) {}
    Value(int32_t i) : v_(int64_t(i)) {}
    Value(uint32_t i) : v_(int64_t(i)) {}
    Value(int64_t i) : v_(i) {}
    Value(uint64_t i);  // throws StoreError past the largest int64
    Value(double d) : v_(d) {}
    Value(float f) : v_(double(f)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Bytes b) : v_(std::move(b)) {}
    template <typename T>
    Value(const std::optional<T>& o) : Value(o ? Value(*o) : Value()) {}

    bool isNull() const { return std::holds_alternative<Null>(v_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBytes() const { return std::holds_alternative<Bytes>(v_); }

    // Reads with the conversions a column needs: integers and reals into each other, null as 0
    // or empty. Text asked for as a number (or the reverse) throws StoreError.
    int64_t AsInt() const;
    double AsReal() const;
    std::string AsText() const;
    Bytes AsBytes() const;

    const std::variant<Null, int64_t, double, std::string, Bytes>& raw() const { return v_; }

private:
    std::variant<Null, int64_t, double, std::string, Bytes> v_;
};

using Values = std::vector<Value>;

// One row of a result, columns in the order of the SELECT.
class Row {
public:
    explicit Row(Values values) : values_(std::move(values)) {}
    std::size_t size() const { return values_.size(); }
    const Value& operator[](std::size_t i) const;
    int64_t Int(std::size_t i) const { return (*this)[i].AsInt(); }
    double Real(std::size_t i) const { return (*this)[i].AsReal(); }
    std::string Text(std::size_t i) const { return (*this)[i].AsText(); }
    Value::Bytes Bytes(std::size_t i) const { return (*this)[i].AsBytes(); }
    bool IsNull(std::size_t i) const { return (*this)[i].isNull(); }

private:
    Values values_;
};

// Statements inside one transaction. Valid only inside the work given to Store::Write or Read.
class Session {
public:
    virtual ~Session() = default;
    // Runs one statement with `values` bound to its placeholders in order and returns its rows.
    virtual std::vector<Row> Query(std::string_view sql, const Values& values = {}) = 0;
    // Runs one statement and returns the number of rows it inserted, changed or deleted.
    virtual int64_t Execute(std::string_view sql, const Values& values = {}) = 0;

    // The first row, or none.
    std::optional<Row> QueryOne(std::string_view sql, const Values& values = {});
    // The first column of the first row; none when there is no row or it is null.
    std::optional<int64_t> QueryInt(std::string_view sql, const Values& values = {});
};

class Store {
public:
    virtual ~Store() = default;

    // Runs `work` in one write transaction: committed when it returns, rolled back when it throws
    // (and the exception goes on to the caller). Whatever `work` returns is returned.
    template <typename F>
    auto Write(F&& work) -> std::invoke_result_t<F&, Session&> {
        return Run(true, std::forward<F>(work));
    }
    // Runs `work` over one consistent view of the data; a statement that writes fails.
    template <typename F>
    auto Read(F&& work) -> std::invoke_result_t<F&, Session&> {
        return Run(false, std::forward<F>(work));
    }

    // Write transactions that committed at least one change since the store was opened: tests
    // and the fuzz target check with it that a refused call wrote nothing.
    virtual uint64_t committedWrites() const = 0;
    // "SQLite 3.40.1, /path/to/file" or similar, for the log.
    virtual std::string Describe() const = 0;

protected:
    virtual void Transact(bool write, const std::function<void(Session&)>& work) = 0;

private:
    template <typename F>
    auto Run(bool write, F&& work) -> std::invoke_result_t<F&, Session&> {
        using R = std::invoke_result_t<F&, Session&>;
        if constexpr (std::is_void_v<R>) {
            Transact(write, [&](Session& s) { work(s); });
        } else {
            std::optional<R> result;
            Transact(write, [&](Session& s) { result.emplace(work(s)); });
            return std::move(*result);
        }
    }
};

}  // namespace gameserver::db
