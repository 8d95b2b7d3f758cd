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
