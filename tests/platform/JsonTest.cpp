#include <gtest/gtest.h>

#include "platform/serial/Json.h"

using namespace platform::json;

TEST(JsonTest, MembersMatchRegardlessOfCaseWithExactNamesFirst) {
    Json doc = Parse(R"({"NICK":"a","nick":"b","Coins":7})");
    std::string nick;
    int32_t coins = 0;
    EXPECT_TRUE(Read(doc, "nick", nick));
    EXPECT_EQ(nick, "b");
    EXPECT_TRUE(Read(doc, "coins", coins));
    EXPECT_EQ(coins, 7);
    EXPECT_FALSE(Read(doc, "missing", nick));
}

TEST(JsonTest, WrongTypesAndMalformedTextAreErrorsThatNameTheMember) {
    Json doc = Parse(R"({"coins":"seven","ticks":1e30,"big":637000000000000001})");
    int32_t coins = 0;
    EXPECT_THROW(Read(doc, "coins", coins), JsonError);
    int64_t ticks = 0;
    EXPECT_THROW(Read(doc, "ticks", ticks), JsonError);
    EXPECT_TRUE(Read(doc, "big", ticks));
    EXPECT_EQ(ticks, 637000000000000001LL);  // ticks stay exact, never through a double
    EXPECT_THROW(Parse("{\"a\":"), JsonError);
    try {
        Read(doc, "coins", coins);
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("coins"), std::string::npos);
    }
}

namespace {
// `levels` arrays and objects inside each other, innermost a number.
std::string Nested(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += i % 2 ? R"({"a":)" : "[";
        close.insert(0, i % 2 ? "}" : "]");
    }
    return open + "1" + close;
}
}  // namespace

TEST(JsonTest, NestingIsRefusedPastTheLimitWhileParsing) {
    Json deepest = Parse(Nested(kMaxParseDepth));
    Json copy = deepest;  // what a caller does next: copy, compare and write it
    EXPECT_EQ(copy, deepest);
    EXPECT_EQ(Dump(copy), Nested(kMaxParseDepth));

    // Far past the limit, as a hostile reply would be: refused before the value is ever built.
    for (int levels : {kMaxParseDepth + 1, 10'000, 200'000}) {
        try {
            Parse(Nested(levels));
            ADD_FAILURE() << levels << " levels were accepted";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find("nested more than 128 levels"), std::string::npos) << e.what();
        }
    }
    // Brackets inside strings are text, not levels.
    std::string brackets(100'000, '[');
    EXPECT_EQ(Parse("{\"a\":\"" + brackets + "\"}")["a"], brackets);
}
