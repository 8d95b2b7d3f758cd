/*
 * Checks that comparison, prefix matching and lower-casing fold the letters A to Z and leave every
 * other tested byte alone, including the bytes of UTF-8 sequences.
 */
#include <gtest/gtest.h>

#include "platform/text/AsciiCase.h"

using platform::text::EqualsIgnoringCase;
using platform::text::StartsWithIgnoringCase;

TEST(AsciiCaseTest, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"CubesSpeed", "cubesspeed", true},
        {"/Hub/Negotiate", "/hub/negotiate", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"[", "{", false},                // 'Z' + 1 and 'z' + 1 are not letters
        {"@", "`", false},                // nor 'A' - 1 and 'a' - 1
        {"\xC3\x89", "\xC3\xA9", false},  // É and é: UTF-8 stays as it is
    };
    for (const Case& c : cases) EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AsciiCaseTest, PrefixesIgnoreCaseAndNeedTheWholePrefix) {
    EXPECT_TRUE(StartsWithIgnoringCase("/Maps/Covers/1.png", "/maps/"));
    // "/map" agrees with the prefix as far as it goes but is shorter, so the length has to count
    // too.
    EXPECT_FALSE(StartsWithIgnoringCase("/map", "/maps/"));
    EXPECT_EQ(platform::text::ToLowerAscii("Content-TYPE \xC3\x89"), "content-type \xC3\x89");
}
