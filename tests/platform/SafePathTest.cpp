/*
 * Checks that JoinName puts plain names, even odd ones such as three dots, under a directory and
 * throws on empty names, separators, dot names and control characters, and that TrimWhiteSpace
 * strips Unicode white space at both ends but keeps invalid bytes.
 */
#include <gtest/gtest.h>

#include "platform/files/SafePath.h"
#include "platform/text/Trim.h"

using namespace platform;

TEST(SafePath, OnlyPlainNamesBecomePathComponents) {
    for (std::string_view ok : {"Artist-Song", "AC & DC", " spaced ", "Ünïcødé 曲", "...", "a.b", "-"})
        EXPECT_EQ(files::JoinName("/maps", ok), "/maps/" + std::string(ok));
    // The explicit length 3 keeps the zero byte, at which a plain literal would end.
    const std::string refused[] = {"",          ".",      "..",   "a/b",      "/", "a\\b", std::string("a\0b", 3),
                                   "tab\there", "line\n", "\x7F", "../../etc"};
    for (const auto& name : refused) EXPECT_THROW(files::JoinName("/maps", name), files::UnsafeNameError) << name;
}

TEST(Trim, TrimsEveryUnicodeWhiteSpace) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\r\na\n", "a"},
        {"\u00A0a\u3000", "a"},
        {"\u2009\u2002x\u202F", "x"},
        {"", ""},
        {"   ", ""},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xFF a \xFF", "\xFF a \xFF"},
        {"a\u200B", "a\u200B"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::TrimWhiteSpace(c.in), c.out) << c.in;
}
