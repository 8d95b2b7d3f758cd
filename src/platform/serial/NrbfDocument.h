#pragma once
// The object graph of an MS-NRBF stream (the .NET binary object format), as plain data.
//
// Every object of the stream (class instance, array, string) is a node in `objects` under its
// object id; values that are not primitives are references to such a node. The reader fills a
// document from bytes, the writer turns one back into bytes, and the game's records convert to and
// from documents.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform::nrbf {

// A stream that is not a well-formed object graph, or one that asks for more than the reader allows.
class NrbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ObjectId = int32_t;

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The date-time primitive: 62 bits of 100 ns ticks since 0001-01-01 and 2 bits of kind, as stored.
struct DateTime {
    int64_t raw = 0;
    int64_t ticks() const { return raw & 0x3FFFFFFFFFFFFFFFLL; }
    int kind() const { return static_cast<int>((static_cast<uint64_t>(raw) >> 62) & 3); }
    bool operator==(const DateTime&) const = default;
};

struct TimeSpan {
    int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};

// Decimal travels as its invariant text.
struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};

struct Reference {
    ObjectId id = 0;
    bool operator==(const Reference&) const = default;
};

using Value = std::variant<Null, bool, uint8_t, int8_t, char32_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                           uint64_t, float, double, Decimal, TimeSpan, DateTime, Reference>;

// How a member or an array element is typed in the stream.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::string library;                            // Class: the library's name

    static TypeInfo Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static TypeInfo System(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
    }
    static TypeInfo Class(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(library)};
    }
    static TypeInfo PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    bool operator==(const TypeInfo&) const = default;
};

struct Member {
    std::string name;
    TypeInfo type;
    Value value;
    bool operator==(const Member&) const = default;
};

struct ClassNode {
    std::string name;
    std::string library;  // empty for the platform's own classes
    std::vector<Member> members;

    const Member* Find(std::string_view memberName) const;
    bool operator==(const ClassNode&) const = default;
};

struct ArrayNode {
    TypeInfo element;
    std::vector<Value> items;
    bool operator==(const ArrayNode&) const = default;
};

struct StringNode {
    std::string value;
    bool operator==(const StringNode&) const = default;
};

using Node = std::variant<ClassNode, ArrayNode, StringNode>;

struct Document {
    ObjectId root = 0;
    std::map<ObjectId, Node> objects;

    const Node* Find(ObjectId id) const;
    const ClassNode* FindClass(const Value& value) const;
    const ArrayNode* FindArray(const Value& value) const;
    // The text a value refers to; nullopt for a null value. Throws NrbfError for anything else.
    std::optional<std::string> String(const Value& value) const;
    const ClassNode& Root() const;

    // Adds a node under the next free id and returns a reference to it.
    Reference Add(Node node);
    bool operator==(const Document&) const = default;
};

}  // namespace platform::nrbf
