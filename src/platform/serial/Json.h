#pragma once
// JSON helpers shared by every record that travels as JSON (catalogue, server records, settings,
// hub arguments). Records are written with their members in declaration order (ordered_json) and
// read with member names matched regardless of case, as the game server and older files expect.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::json {

using Json = nlohmann::ordered_json;

// A value of the wrong type, or text that is not JSON. `what()` names the member.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Values nested deeper than this are refused while they are parsed: copying, comparing or
// writing a value walks it recursively, so a deep one from outside would run the stack out.
inline constexpr int kMaxParseDepth = 128;

// Parses text; throws JsonError with the parser's message on malformed input, and for arrays and
// objects nested more than kMaxParseDepth levels deep. Every JSON text from outside comes through
// here.
Json Parse(std::string_view text);

// Serialises without indentation; invalid UTF-8 in strings is replaced, never thrown.
std::string Dump(const Json& value);

// The member whose name equals `name` ignoring ASCII case, or null. An exact match wins over a
// case-folded one; otherwise the first in document order.
const Json* FindMember(const Json& object, std::string_view name);

// Typed reads of an optional member: a missing member or a JSON null leaves `out` as it is and
// returns false; a member of the wrong type throws JsonError naming the member. Integers accept
// any JSON number that holds an integral value in range.
bool Read(const Json& object, std::string_view name, std::string& out);
bool Read(const Json& object, std::string_view name, bool& out);
bool Read(const Json& object, std::string_view name, int32_t& out);
bool Read(const Json& object, std::string_view name, int64_t& out);
bool Read(const Json& object, std::string_view name, float& out);
bool Read(const Json& object, std::string_view name, double& out);
bool Read(const Json& object, std::string_view name, std::vector<std::string>& out);

// The same for values already found (array items), with `context` naming the value in errors.
std::string AsString(const Json& value, std::string_view context);
int64_t AsInt64(const Json& value, std::string_view context);
int32_t AsInt32(const Json& value, std::string_view context);
double AsDouble(const Json& value, std::string_view context);
bool AsBool(const Json& value, std::string_view context);

// A float as the number with the float's own shortest digits ("0.1", not "0.10000000149011612",
// the double nearest to the float).
Json FloatJson(float value);

// Records that hold records of their own type count the levels while they are read, so that a
// hostile message cannot run the stack out. Throws JsonError past 64 levels.
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Enumerations travel as numbers: reads the number and checks it against [min, max].
template <typename E>
bool ReadEnum(const Json& object, std::string_view name, E& out, int min, int max) {
    int32_t raw = 0;
    if (!Read(object, name, raw)) return false;
    if (raw < min || raw > max)
        throw JsonError("member '" + std::string(name) + "' has the unknown value " + std::to_string(raw));
    out = static_cast<E>(raw);
    return true;
}

}  // namespace platform::json
