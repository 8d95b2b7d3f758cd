/*
 * Drives the NRBF reader and writer against each other and against streams built by hand. One
 * sample graph is written, read back and compared, then cut short at each length and damaged at
 * random places. The hand-made streams go through a small byte builder whose chained calls append
 * records after a ready header. They check record kinds that carry no member types, and input that
 * has to end in NrbfError.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/serial/NrbfReader.h"
#include "platform/serial/NrbfWriter.h"

using namespace platform::nrbf;

namespace {

const char* kLibrary = "Game.Records, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";

// A graph that uses every record kind the writer makes: class metadata and its reuse, system
// classes, shared references, inline strings, value types under negative ids, every primitive,
// arrays of primitives, strings, objects and classes, null runs of every length.
Document Sample() {
    Document doc;
    // The root goes in empty because its own last member refers to it: the id must exist before
    // the members can be built. The finished class replaces this node under the same id further
    // down.
    Reference root = doc.Add(ClassNode{});
    doc.root = root.id;
    Reference shared = doc.Add(StringNode{"shared — текст"});
    Reference first = doc.Add(
        ClassNode{"Item",
                  kLibrary,
                  {{"label", TypeInfo::String(), shared}, {"n", TypeInfo::Of(PrimitiveType::Int32), int32_t{1}}}});
    Reference second = doc.Add(
        ClassNode{"Item",
                  kLibrary,
                  {{"label", TypeInfo::String(), Null{}}, {"n", TypeInfo::Of(PrimitiveType::Int32), int32_t{-2}}}});
    // Placed straight into the map, as the id is chosen here and must be negative; members then
    // refer to it by a plain Reference{-5}.
    doc.objects.emplace(
        -5, ClassNode{"System.Pair",
                      "",
                      {{"key", TypeInfo::String(), shared}, {"value", TypeInfo::Of(PrimitiveType::Double), 2.5}}});
    ArrayNode items{TypeInfo::Class("Item", kLibrary), {first, Null{}, second}};
    // With the null between the two items this gives runs of one, 300 and two nulls. 300 does not
    // fit the one-byte count of the short run record, so the four-byte form is needed too, and the
    // last run ends at the array's end. The array holds 306 elements.
    items.items.insert(items.items.end(), 300, Null{});
    items.items.push_back(first);
    items.items.insert(items.items.end(), 2, Null{});
    Reference itemArray = doc.Add(std::move(items));
    Reference flags = doc.Add(ArrayNode{TypeInfo::Of(PrimitiveType::Boolean), {true, false, true}});
    Reference texts = doc.Add(ArrayNode{TypeInfo::String(), {shared, Null{}, Null{}}});
    Reference objects = doc.Add(ArrayNode{TypeInfo{}, {int32_t{7}, shared, Reference{-5}}});
    Reference system = doc.Add(ClassNode{"System.Collections.Thing", "", {}});
    std::vector<Member> members{
        {"b", TypeInfo::Of(PrimitiveType::Boolean), true},
        {"u8", TypeInfo::Of(PrimitiveType::Byte), uint8_t{200}},
        {"i8", TypeInfo::Of(PrimitiveType::SByte), int8_t{-100}},
        {"c", TypeInfo::Of(PrimitiveType::Char), char32_t{0x44F}},
        {"i16", TypeInfo::Of(PrimitiveType::Int16), int16_t{-30000}},
        {"u16", TypeInfo::Of(PrimitiveType::UInt16), uint16_t{60000}},
        {"i32", TypeInfo::Of(PrimitiveType::Int32), int32_t{-123456789}},
        {"u32", TypeInfo::Of(PrimitiveType::UInt32), uint32_t{4000000000u}},
        {"i64", TypeInfo::Of(PrimitiveType::Int64), int64_t{-1} << 40},
        {"u64", TypeInfo::Of(PrimitiveType::UInt64), uint64_t{1} << 63},
        {"f", TypeInfo::Of(PrimitiveType::Single), 0.1f},
        {"d", TypeInfo::Of(PrimitiveType::Double), -1e300},
        {"m", TypeInfo::Of(PrimitiveType::Decimal), Decimal{"79228162514264337593543950335"}},
        {"span", TypeInfo::Of(PrimitiveType::TimeSpan), TimeSpan{-36000000000}},
        {"when", TypeInfo::Of(PrimitiveType::DateTime), DateTime{static_cast<int64_t>(0x48D1A2B3C4D5E6F7)}},
        {"text", TypeInfo::String(), doc.Add(StringNode{std::string(200, 'x')})},
        {"again", TypeInfo::String(), shared},
        {"none", TypeInfo::String(), Null{}},
        {"boxed", TypeInfo{}, int64_t{99}},
        {"pair", TypeInfo::System("System.Pair"), Reference{-5}},
        {"thing", TypeInfo::System("System.Collections.Thing"), system},
        {"items", TypeInfo::Class("Item[]", kLibrary), itemArray},
        {"flags", TypeInfo::PrimitiveArray(PrimitiveType::Boolean), flags},
        {"texts", TypeInfo{BinaryType::StringArray, PrimitiveType::Null, {}, {}}, texts},
        {"objects", TypeInfo{BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}, objects},
        {"self", TypeInfo::Class("Root", kLibrary), root},
    };
    doc.objects[root.id] = ClassNode{"Root", kLibrary, std::move(members)};
    return doc;
}

TEST(NrbfTest, WrittenGraphReadsBackEqual) {
    Document doc = Sample();
    std::vector<uint8_t> bytes = Write(doc);
    EXPECT_EQ(Read(bytes), doc);
    EXPECT_EQ(Write(Read(bytes)), bytes);
}

TEST(NrbfTest, EveryTruncationIsAnError) {
    std::vector<uint8_t> bytes = Write(Sample());
    // n stops one short of the full length, so even a stream that lacks just its last byte is an
    // error.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(Read(std::span(bytes.data(), n)), NrbfError) << "length " << n;
}

// Byte builders for hand-made hostile streams.
struct Bytes {
    std::vector<uint8_t> b{0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};  // header, root 1
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s) {
        // One length byte is enough for up to 127 characters; the format uses the top bit to say
        // that another length byte follows.
        u8(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

TEST(NrbfTest, ClassesWithoutMemberTypesRead) {
    // Member values of such classes are whole records: typed primitives, strings, references.
    Bytes stream;
    stream.u8(12).i32(9).str("Lib");
    // Class 1 with members a and b and library 9, which the record before has to introduce. No
    // types follow the names, so the next two records are the values: a typed Int32 of 42 for a,
    // string object 2 for b.
    stream.u8(3).i32(1).str("Old").i32(2).str("a").str("b").i32(9);
    stream.u8(8).u8(8).i32(42);
    stream.u8(6).i32(2).str("text");
    stream.u8(2).i32(3).str("System.Thing").i32(1).str("c").u8(9).i32(2);
    stream.u8(11);
    Document doc = Read(stream.b);
    const ClassNode& root = doc.Root();
    EXPECT_EQ(root.name, "Old");
    EXPECT_EQ(root.library, "Lib");
    EXPECT_EQ(std::get<int32_t>(root.members[0].value), 42);
    EXPECT_EQ(doc.String(root.members[1].value), "text");
    const auto& thing = std::get<ClassNode>(doc.objects.at(3));
    EXPECT_EQ(doc.String(thing.members[0].value), "text");
}

TEST(NrbfTest, HostileStreamsAreRefusedWithoutHugeAllocations) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    std::vector<Case> cases;
    cases.push_back({"primitive array claims 2^31 elements", Bytes{}.u8(15).i32(1).i32(0x7FFFFFFF).u8(8)});
    // Five bytes of null run stand for 2147483647 elements, so the counts agree with each other
    // and the refusal has to come from the size itself.
    cases.push_back({"object array filled by one huge null run",
                     Bytes{}.u8(16).i32(1).i32(0x7FFFFFFF).u8(14).i32(0x7FFFFFFF).u8(11)});
    cases.push_back({"null run longer than its array", Bytes{}.u8(16).i32(1).i32(2).u8(13).u8(3).u8(11)});
    cases.push_back({"class claims 2^31 members", Bytes{}.u8(4).i32(1).str("C").i32(0x7FFFFFFF)});
    // Seven bits per byte, lowest group first: four times 7F and then 07 make 2147483647, far more
    // than the bytes left.
    cases.push_back({"string length past the end", Bytes{}.u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x07)});
    cases.push_back(
        {"string length of six bytes", Bytes{}.u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0)});
    cases.push_back({"metadata that does not exist", Bytes{}.u8(1).i32(1).i32(77).u8(11)});
    cases.push_back({"unknown library", Bytes{}.u8(5).i32(1).str("C").i32(0).i32(9).u8(11)});
    cases.push_back({"the same id twice", Bytes{}.u8(6).i32(1).str("a").u8(6).i32(1).str("b").u8(11)});
    cases.push_back({"unknown record type", Bytes{}.u8(99)});
    cases.push_back({"unknown primitive type", Bytes{}.u8(15).i32(1).i32(1).u8(4).u8(0).u8(11)});
    cases.push_back({"rank two", Bytes{}.u8(7).i32(1).u8(2).i32(2).i32(1).i32(1).u8(0).u8(8).i32(0).u8(11)});
    cases.push_back({"root missing", Bytes{}.u8(6).i32(2).str("a").u8(11)});
    cases.push_back({"a string as a top-level null", Bytes{}.u8(10).u8(11)});
    Bytes deep;
    // Each array has one element, and that element is the next array. The error must come as an
    // exception, which a reader that used up the stack on nested calls could not give.
    for (int i = 0; i < 100000; ++i) deep.u8(16).i32(i + 1).i32(1);
    cases.push_back({"arrays nested 100000 deep", deep});
    Bytes libraries;
    for (int i = 0; i < 100000; ++i) libraries.u8(12).i32(i).str("L");
    cases.push_back({"a long run of library records", libraries});
    for (const auto& c : cases) EXPECT_THROW(Read(c.stream.b), NrbfError) << c.name;
}

TEST(NrbfTest, RandomDamageNeverCrashes) {
    std::vector<uint8_t> bytes = Write(Sample());
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> damaged = bytes;
        // The fixed seed repeats the same damage on each run. Up to four bytes change, as two
        // draws may hit one place or write the value already there.
        for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        try {
            // The result is dropped, since a damaged stream may still read. Another exception type
            // would get past the catch and fail the test.
            Read(damaged);
        } catch (const NrbfError&) {}
    }
}

}  // namespace
