/*
 * Checks and converts the values that pass between callers and SQL, and builds the two short query
 * forms on the virtual Query. A read through a Row passes its bounds check first and the Value
 * conversion second, so a wrong index or a wrong kind of column ends as a StoreError, while null
 * reads as zero or empty.
 */
#include "server/db/Store.h"

#include <limits>

namespace gameserver::db {

Value::Value(uint64_t i) {
    if (i > uint64_t(std::numeric_limits<int64_t>::max())) throw StoreError("a number too large to store");
    v_ = int64_t(i);
}

int64_t Value::AsInt() const {
    if (isNull()) return 0;
    if (isInteger()) return std::get<int64_t>(v_);
    // The cast drops the fraction towards zero: 2.9 reads as 2 and -2.9 as -2.
    if (isReal()) return int64_t(std::get<double>(v_));
    throw StoreError("a column read as a number holds text or bytes");
}

double Value::AsReal() const {
    if (isNull()) return 0;
    if (isReal()) return std::get<double>(v_);
    if (isInteger()) return double(std::get<int64_t>(v_));
    throw StoreError("a column read as a number holds text or bytes");
}

std::string Value::AsText() const {
    if (isNull()) return {};
    if (isText()) return std::get<std::string>(v_);
    if (isBytes()) {
        const auto& bytes = std::get<Bytes>(v_);
        return std::string(bytes.begin(), bytes.end());
    }
    throw StoreError("a column read as text holds a number");
}

Value::Bytes Value::AsBytes() const {
    if (isNull()) return {};
    if (isBytes()) return std::get<Bytes>(v_);
    if (isText()) {
        const auto& text = std::get<std::string>(v_);
        return Bytes(text.begin(), text.end());
    }
    throw StoreError("a column read as bytes holds a number");
}

const Value& Row::operator[](std::size_t i) const {
    if (i >= values_.size())
        throw StoreError("column " + std::to_string(i) + " of a row of " + std::to_string(values_.size()));
    return values_[i];
}

std::optional<Row> Session::QueryOne(std::string_view sql, const Values& values) {
    // Query builds the whole result before the first row is taken, so a statement that can match
    // many rows should carry its own LIMIT.
    auto rows = Query(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::optional<int64_t> Session::QueryInt(std::string_view sql, const Values& values) {
    auto row = QueryOne(sql, values);
    if (!row || row->size() == 0 || row->IsNull(0)) return std::nullopt;
    return row->Int(0);
}

}  // namespace gameserver::db
