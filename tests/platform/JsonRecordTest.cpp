// The declared JSON records in their two forms: files (declared names, enumerations by name too)
// and the hub (camelCase or a member's own name, enumerations as numbers, unknown flags kept).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include "platform/serial/JsonRecord.h"

namespace pj = platform::json;
using pj::Naming;

namespace sample {

enum class Kind { Plain = 0, Fancy = 1 };
// The unnamed parameter serves only to pick the overload by type. The table gives each value the
// name used in the file form.
constexpr auto EnumMembers(Kind) {
    using M = platform::serial::EnumMember<Kind>;
    return std::array{M{Kind::Plain, "Plain"}, M{Kind::Fancy, "Fancy"}};
}

enum class Flags { None = 0, A = 1, B = 2 };
constexpr auto EnumMembers(Flags) {
    using M = platform::serial::EnumMember<Flags>;
    return std::array{M{Flags::None, "None"}, M{Flags::A, "A"}, M{Flags::B, "B"}};
}
// Lets values be combined: 3 is accepted as A and B together, although no member has that value.
constexpr bool EnumIsFlags(Flags) { return true; }

enum class Open { First = 0 };
constexpr auto EnumMembers(Open) {
    using M = platform::serial::EnumMember<Open>;
    return std::array{M{Open::First, "First"}};
}
// Lets values outside the table through, in both forms.
constexpr bool EnumIsOpen(Open) { return true; }

struct Inner {
    std::string Name;
    // Self can be const or not, so one list of fields serves both writing and reading.
    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        field("Name", self.Name);
    }
};

struct Outer {
    int32_t RP = 0;
    float Speed = 0;
    // The type is qualified because the member of the same name hides it inside the struct.
    sample::Kind Kind = sample::Kind::Plain;
    sample::Flags Flags = sample::Flags::None;
    sample::Open Open = sample::Open::First;
    std::optional<Inner> Maybe;
    std::shared_ptr<Inner> Shared;
    std::vector<std::shared_ptr<Inner>> List;

    // The order of these calls is the order of the members in the output, which the tests compare
    // as text.
    template <typename Self, typename Visit>
    static void JsonFields(Self& self, Visit&& field) {
        // The given name replaces the camelCase one in the hub form; the file form still writes
        // "RP".
        field("RP", self.RP, pj::HubName{"rp"});
        field("Speed", self.Speed);
        field("Kind", self.Kind);
        field("Flags", self.Flags);
        field("Open", self.Open);
        field("Maybe", self.Maybe);
        field("Shared", self.Shared);
        field("List", self.List);
        // Worked out from RP when the record is written: 21 gives 42. There is no member behind
        // it, so reading has nowhere to store a value.
        field("Double", pj::Computed{[&] { return self.RP * 2; }});
    }
};

}  // namespace sample

using sample::Outer;

TEST(JsonRecordTest, TheHubFormCamelCasesUnlessAMemberNamesItselfAndWritesComputedMembers) {
    Outer o;
    o.RP = 21;
    // 0.1f widened to double would print as 0.10000000149011612, so the output has to use the
    // shortest text that fits a float.
    o.Speed = 0.1f;
    o.Shared = std::make_shared<sample::Inner>(sample::Inner{"s"});
    EXPECT_EQ(pj::Dump(pj::ToJson(o, Naming::CamelCase)),
              R"({"rp":21,"speed":0.1,"kind":0,"flags":0,"open":0,"maybe":null,"shared":{"name":"s"},"list":[],)"
              R"("double":42})");
    EXPECT_EQ(pj::Dump(pj::ToJson(o)),
              R"({"RP":21,"Speed":0.1,"Kind":0,"Flags":0,"Open":0,"Maybe":null,"Shared":{"Name":"s"},"List":[],)"
              R"("Double":42})");
    // A computed member in the input is ignored; names match whatever their case.
    Outer back = pj::FromJson<Outer>(pj::Parse(R"({"RP":5,"DOUBLE":99,"maybe":{"name":"m"}})"), "o", Naming::CamelCase);
    EXPECT_EQ(back.RP, 5);
    ASSERT_TRUE(back.Maybe);
    EXPECT_EQ(back.Maybe->Name, "m");
    // A member missing from the input keeps its default.
    EXPECT_EQ(back.Shared, nullptr);
}

TEST(JsonRecordTest, EnumerationRulesOfTheTwoForms) {
    struct Case {
        const char* json;
        bool file;  // accepted in the file form
        bool hub;   // accepted in the hub form
    };
    // 12 is made of bits 4 and 8, which no member of Flags names. The last value is 2^32: cut to
    // 32 bits it would become 0 and pass as Plain, so the range has to be checked before the
    // conversion.
    const Case cases[] = {
        {R"({"kind":1})", true, true},
        {R"({"kind":"Fancy"})", true, false},  // the hub sends numbers only
        {R"({"kind":"1"})", true, false},
        {R"({"kind":2})", false, false},  // not a member
        {R"({"flags":3})", true, true},
        {R"({"flags":"A, B"})", true, false},
        {R"({"flags":12})", false, true},  // a newer peer's flags survive the hub
        {R"({"open":7})", true, true},     // an open enumeration keeps what it does not know
        {R"({"kind":4294967296})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed outside the lambdas, so a mistake in the row's own text is not counted as a
        // refusal.
        pj::Json json = pj::Parse(c.json);
        // The lambda is called on the spot and turns "threw or not" into a bool that can be
        // compared with the row.
        EXPECT_EQ(c.file, [&] {
            try {
                pj::FromJson<Outer>(json);
                return true;
            } catch (const pj::JsonError&) {
                return false;
            }
        }());
        EXPECT_EQ(c.hub, [&] {
            try {
                pj::FromJson<Outer>(json, "o", Naming::CamelCase);
                return true;
            } catch (const pj::JsonError& e) {
                // A peer's bad message can be traced only if the error quotes the member's name.
                EXPECT_NE(std::string(e.what()).find('\''), std::string::npos) << "names the member: " << e.what();
                return false;
            }
        }());
    }
    // The table above shows only that these values are accepted; here they must also arrive
    // unchanged.
    EXPECT_EQ(static_cast<int>(pj::FromJson<Outer>(pj::Parse(R"({"flags":12})"), "o", Naming::CamelCase).Flags), 12);
    EXPECT_EQ(static_cast<int>(pj::FromJson<Outer>(pj::Parse(R"({"open":7})")).Open), 7);
}

TEST(JsonRecordTest, AListHoldsNoNullRecords) {
    EXPECT_EQ(pj::FromJson<Outer>(pj::Parse(R"({"list":[{"name":"a"}]})")).List.at(0)->Name, "a");
    try {
        pj::FromJson<Outer>(pj::Parse(R"({"list":[{"name":"a"},null]})"));
        // Reached only when nothing was thrown; otherwise the test would pass without having
        // checked the message.
        ADD_FAILURE() << "no error";
    } catch (const pj::JsonError& e) {
        // The error uses the declared name "List" although the input spelled it "list".
        EXPECT_NE(std::string(e.what()).find("'List' holds a null item"), std::string::npos) << e.what();
    }
}
