/*
 * Exercises a store of options kept as "key|value" lines in ssave.txt, reached through the static
 * calls of SSytem. The first call of a getter loads the file and adds the default keys it lacks,
 * and each setter writes the file again before it returns. Loaded values stay in static state, so
 * a test that puts text on disk must call ResetStores before reading, and a test that checks what
 * was saved calls it to force a fresh load. The later tests block the read or the write of the
 * file and check what stays in memory and what reaches the disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "StoresFixture.h"
#include "maps/OldSettingsManager.h"
#include "platform/files/Files.h"

namespace {

class SSytemTest : public StoresTest {
protected:
    std::string FilePath() const { return DataFile("/ssave.txt"); }
    // A save goes to ssave.txt.tmp and is renamed over the file, so even a rewrite with equal
    // content changes the inode. Two equal inodes therefore show that nothing was written. If stat
    // fails the zeroed struct gives 0, so compare inodes of an existing file.
    ino_t Inode() const {
        struct stat st {};
        stat(FilePath().c_str(), &st);
        return st.st_ino;
    }
    // Sets one stored line by hand, as an older or foreign version of the game may have written it.
    void StoreRaw(const std::string& key, const std::string& value) {
        // The defaults end with a line break, so the added line stands on its own. If the key is
        // one of the defaults it now occurs twice, and the added value wins because it comes last.
        WriteFile(FilePath(), SSytem::defaultSave() + key + "|" + value + "\n");
        ResetStores();
    }
};

TEST_F(SSytemTest, FirstStartWritesTheDefaultsOnceAndInOrder) {
    // There is no load call: this first read creates the file as a side effect.
    EXPECT_EQ(SSytem::GetString("TrailLength"), "50");
    std::string text = ReadFile(FilePath());
    EXPECT_EQ(text, SSytem::defaultSave());
    // One line break for each of the 30 defaults, the last line included. The entry counts in
    // later tests build on this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
    // The first two lines take 15 characters each with their line breaks and "console|false" takes
    // 13, which gives 43.
    EXPECT_EQ(text.substr(0, 43), "bloomQuality|2\nfileLoad|false\nconsole|false");
    EXPECT_NE(text.find("\nleftCubeColor|0;0.9;1\nrightCubeColor|1;0.5;0\n"), std::string::npos);
    EXPECT_NE(text.find("\nSliceVolume|0.3\n"), std::string::npos);
    // A second start reads the file and writes nothing.
    ino_t before = Inode();
    ResetStores();
    EXPECT_EQ(SSytem::GetInt("GlowPowerCubeLeft"), 50);
    EXPECT_EQ(Inode(), before);
}

TEST_F(SSytemTest, OlderFileGetsTheMissingKeysOnce) {
    // Four cases in one file: a default key with its own value, an unknown key whose value holds
    // more bars, a line without a bar, and Windows line ends.
    WriteFile(FilePath(), "TrailLength|7\nCustom|a|b|c\nno bar on this line\r\nMenuMusic|False\r\n");
    EXPECT_EQ(SSytem::TrailLength(), 7);
    EXPECT_EQ(SSytem::GetString("Custom"), "a|b|c");
    EXPECT_FALSE(SSytem::GetBool("MenuMusic"));
    EXPECT_EQ(SSytem::GetInt("GlowPowerSaberLeft"), 50);
    auto entries = SSytem::Entries();
    // TrailLength and MenuMusic are among the 30 defaults and Custom is not, so 30 + 1 = 31. The
    // line without a bar gives no entry.
    ASSERT_EQ(entries.size(), 31u);
    EXPECT_EQ(entries[0].first, "TrailLength");
    EXPECT_EQ(entries[1].first, "Custom");
    // Entries of the file keep their places at the front, and the missing defaults follow in
    // default order.
    EXPECT_EQ(entries[3].first, "bloomQuality");
    std::string text = ReadFile(FilePath());
    // Adding the missing keys rewrote the file, which dropped the line without a bar and the
    // carriage returns. The three lines take 14 + 13 + 15 = 42 characters.
    EXPECT_EQ(text.substr(0, 42), "TrailLength|7\nCustom|a|b|c\nMenuMusic|False");
    ino_t before = Inode();
    ResetStores();
    SSytem::GetString("Custom");
    EXPECT_EQ(Inode(), before);
}

TEST_F(SSytemTest, KeyThatOccursTwiceKeepsTheLastValue) {
    WriteFile(FilePath(), "CubesSpeed|10\nCubesSpeed|12\n");
    EXPECT_EQ(SSytem::GetFloat("CubesSpeed"), 12.0f);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "CubesSpeed occurs twice"));
}

TEST_F(SSytemTest, IntReadsNumbersAndTheBoolWords) {
    const std::pair<std::string, int32_t> cases[] = {{"True", 1}, {"False", 0}, {"-5", -5}, {" 7 ", 7}, {"+3", 3}};
    for (const auto& [stored, expected] : cases) {
        StoreRaw("k", stored);
        EXPECT_EQ(SSytem::GetInt("k"), expected) << stored;
    }
    // None of these is a 32-bit integer: 12345678901 is above 2147483647. GetInt logs and gives 0
    // here, whereas GetFloat throws on malformed text.
    for (std::string bad : {"word", "", "12345678901", "1.5"}) {
        StoreRaw("k", bad);
        log().Clear();
        EXPECT_EQ(SSytem::GetInt("k"), 0) << bad;
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "ERROR FOR KEY k")) << bad;
    }
}

TEST_F(SSytemTest, BoolReadsDigitsAndWordsInAnyCase) {
    const std::pair<std::string, bool> cases[] = {{"1", true},      {"0", false},     {"TRUE", true},
                                                  {" true ", true}, {"False", false}, {"false", false}};
    for (const auto& [stored, expected] : cases) {
        StoreRaw("k", stored);
        // Cleared in each round, so that an error left by an earlier value can't be counted
        // against this one.
        log().Clear();
        EXPECT_EQ(SSytem::GetBool("k"), expected) << stored;
        EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u) << stored;
    }
    StoreRaw("k", "yes");
    EXPECT_FALSE(SSytem::GetBool("k"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "[SSytem] Bool key: k"));
}

TEST_F(SSytemTest, FloatsReadInEveryLocaleFormAndWriteInvariant) {
    // Comma and dot both work as the decimal sign, and digits may be missing on one side of it.
    // "-1.5e2" is -1.5 times 100, so -150.
    const std::pair<std::string, float> cases[] = {{"0.5", 0.5f},    {"0,5", 0.5f}, {"-1.5e2", -150.0f}, {"+3", 3.0f},
                                                   {"1E-3", 0.001f}, {"10", 10.0f}, {",25", 0.25f},      {"7.", 7.0f}};
    for (const auto& [stored, expected] : cases) {
        StoreRaw("k", stored);
        EXPECT_FLOAT_EQ(SSytem::GetFloat("k"), expected) << stored;
    }
    // A second decimal sign, an exponent without digits and a leading space are all refused.
    // GetInt is more lenient about spaces and accepts " 7 ".
    for (std::string bad : {"abc", "", "1.2.3", "1e", "1,5,0", " 1", "--1"}) {
        StoreRaw("k", bad);
        EXPECT_THROW(SSytem::GetFloat("k"), SSytem::ParseError) << bad;
        EXPECT_EQ(SSytem::GetString("k"), bad);
    }
    // Written with a dot and as the short text 0.3, not with the digits of the nearest binary
    // value such as 0.300000012.
    SSytem::SetFloat("k", 0.3f);
    EXPECT_EQ(SSytem::GetString("k"), "0.3");
    SSytem::SetFloat("k", -1234.5f);
    EXPECT_EQ(SSytem::GetString("k"), "-1234.5");
}

TEST_F(SSytemTest, MissingKeysLogAndGiveEmptyValues) {
    EXPECT_EQ(SSytem::GetString("nothing"), "");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Try get var with key nothing but value is empty"));
    EXPECT_EQ(SSytem::score(), 0);
    EXPECT_FALSE(SSytem::postProcessing());
    // A missing key reads as 0 without an exception, while an empty text stored under a key makes
    // GetFloat throw.
    EXPECT_EQ(SSytem::GetFloat("nothing"), 0.0f);
    EXPECT_EQ(SSytem::GetColor("nothing"), (SSytem::Color{0, 0, 0, 1}));
    EXPECT_TRUE(SSytem::GetDictionary("nothing").empty());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Try get dict with key nothing but value is empty"));
}

TEST_F(SSytemTest, ColoursAreOpaqueAndStoredWithoutAlpha) {
    EXPECT_EQ(SSytem::leftDirColor(), (SSytem::Color{1, 1, 1, 1}));
    EXPECT_EQ(SSytem::leftColor(), (SSytem::Color{0, 0.9f, 1, 1}));
    // The alpha of 0.1 is dropped on writing, so the colour comes back with alpha 1 after the
    // reset.
    SSytem::rightColor({0.25f, 0.5f, 1, 0.1f});
    EXPECT_EQ(SSytem::GetString("rightCubeColor"), "0.25;0.5;1");
    ResetStores();
    EXPECT_EQ(SSytem::rightColor(), (SSytem::Color{0.25f, 0.5f, 1, 1}));
    // Semicolons part the components, which leaves the comma free as a decimal sign: 0.5, 1 and 0.
    StoreRaw("c", "0,5;1,0;0");
    EXPECT_EQ(SSytem::GetColor("c"), (SSytem::Color{0.5f, 1, 0, 1}));
}

TEST_F(SSytemTest, ADamagedColourGivesItsDefaultWithAWarning) {
    struct Case {
        const char* key;
        const char* stored;
        SSytem::Color read;
    } cases[] = {
        {"leftCubeColor", "0;zero;1", {0, 0.9f, 1, 1}},
        {"rightCubeColor", "1;0.5", {1, 0.5f, 0, 1}},
        {"leftDirColor", "", {1, 1, 1, 1}},
        {"c", "1;1", {0, 0, 0, 1}},  // no default: opaque black, as for a missing key
    };
    for (const auto& c : cases) {
        // The first three keys also have a default line, so this relies on the last of two equal
        // keys winning.
        StoreRaw(c.key, c.stored);
        log().Clear();
        EXPECT_EQ(SSytem::GetColor(c.key), c.read) << c.key;
        EXPECT_TRUE(
            log().Contains(engine::LogLevel::Warning, "ssytem", std::string("of ") + c.key + " is not a colour"))
            << c.key;
        EXPECT_EQ(SSytem::GetString(c.key), c.stored);  // reading changes nothing
    }
    StoreRaw("rightCubeColor", "x");
    EXPECT_EQ(SSytem::rightColor(), (SSytem::Color{1, 0.5f, 0, 1}));
}

TEST_F(SSytemTest, EveryChangeIsOnDiskAtOnce) {
    SSytem::SetBool("KickVideo", false);
    SSytem::GlowPowerSaberRight(12);
    SSytem::SetString("new key", "value");
    ResetStores();
    // SetBool writes "False" with a capital, while the defaults use "false". GetBool accepts both.
    EXPECT_EQ(SSytem::GetString("KickVideo"), "False");
    EXPECT_EQ(SSytem::GlowPowerSaberRight(), 12);
    EXPECT_EQ(SSytem::GetString("new key"), "value");
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".tmp"));
}

TEST_F(SSytemTest, UnreadableFileIsNeverWrittenOverAndGetsTheChangesOnceItReads) {
    MakeUnreadable(FilePath());
    EXPECT_EQ(SSytem::TrailLength(), 50);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "the default options are used"));
    // A change stays in memory: the file that could not be read is not replaced by the defaults.
    EXPECT_NO_THROW(SSytem::TrailLength(3));
    EXPECT_EQ(SSytem::TrailLength(), 3);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "TrailLength is kept in memory only"));
    EXPECT_TRUE(StillUnreadable(FilePath()));

    // Readable again: the next change writes the file's own options with every change made meanwhile.
    MakeReadable(FilePath(), "Custom|mine\nTrailLength|9\nGlowPowerCubeLeft|7\n");
    // This change reads the file again and merges. TrailLength is 9 in the file but was set to 3
    // meanwhile, so 3 wins; GlowPowerCubeLeft was not touched and keeps the file's 7.
    SSytem::GlowPowerSaberLeft(12);
    ResetStores();
    EXPECT_EQ(SSytem::GetString("Custom"), "mine");
    EXPECT_EQ(SSytem::GlowPowerCubeLeft(), 7);
    EXPECT_EQ(SSytem::TrailLength(), 3);
    EXPECT_EQ(SSytem::GlowPowerSaberLeft(), 12);
    EXPECT_EQ(SSytem::Entries().size(), 31u);
}

TEST_F(SSytemTest, StoreThatCannotBeWrittenAtFirstStartStillServes) {
    // A directory under the temporary name makes opening it for writing fail, while ssave.txt
    // itself can still be read.
    std::filesystem::create_directory(FilePath() + ".tmp");
    EXPECT_EQ(SSytem::GetInt("GlowPowerSaberLeft"), 50);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "ssave.txt.tmp"));
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    std::filesystem::remove(FilePath() + ".tmp");
    // Nothing reached the disk at the start, so this is the first write that succeeds.
    SSytem::SetInt("GlowPowerSaberLeft", 51);
    ResetStores();
    EXPECT_EQ(SSytem::GetInt("GlowPowerSaberLeft"), 51);
}

TEST_F(SSytemTest, FailedWriteKeepsTheFileAndReachesTheCaller) {
    SSytem::SetInt("TrailLength", 5);
    std::string before = ReadFile(FilePath());
    std::filesystem::create_directory(FilePath() + ".tmp");
    EXPECT_THROW(SSytem::SetInt("TrailLength", 6), platform::files::FileError);
    // The value enters memory before the write is tried. After the exception, memory holds 6 and
    // the file still holds 5.
    EXPECT_EQ(SSytem::TrailLength(), 6);
    EXPECT_EQ(ReadFile(FilePath()), before);
}

TEST_F(SSytemTest, DictionariesAndCipherWrappers) {
    SSytem::SetDictionary("d", std::map<std::string, int32_t>{{"a", 1}, {"b", -2}});
    // Bars part the entries and semicolons part key from value. Bars inside a value survive
    // loading because a line is cut at its first bar.
    EXPECT_EQ(SSytem::GetString("d"), "a;1|b;-2");
    EXPECT_EQ(SSytem::GetDictionaryInt("d"), (std::map<std::string, int32_t>{{"a", 1}, {"b", -2}}));
    ResetStores();
    EXPECT_EQ(SSytem::GetDictionary("d"), (std::map<std::string, std::string>{{"a", "1"}, {"b", "-2"}}));
    std::string secret = SSytem::Encrypt("hidden text");
    EXPECT_EQ(SSytem::Decrypt(secret), "hidden text");
}

TEST_F(SSytemTest, ScoreMultiplierOfTheOlderSettings) {
    EXPECT_FLOAT_EQ(InGame::Settings::Old::SettingsManager::GetScoreMultiplier(), 1.0f);
    SSytem::SetBool("NoArrows", true);
    SSytem::SetBool("NoLines", true);
    SSytem::SetFloat("CubesSpeed", 15);
    // The factors multiply: 1.5 * 0.4 * 0.8 = 0.48.
    EXPECT_FLOAT_EQ(InGame::Settings::Old::SettingsManager::GetScoreMultiplier(), 1.5f * 0.4f * 0.8f);
}

}  // namespace
