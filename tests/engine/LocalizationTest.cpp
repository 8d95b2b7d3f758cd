/*
 * Checks text lookup in a tab-separated table, the notice sent when the language changes, and the
 * seeded random source. The language is shared state: a test selects it first and then reads
 * texts, which are compared with the expected string.
 */
#include <set>
#include <string>

#include "TestSupport.h"
#include "engine/core/Localization.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

class LocalizationTest : public testing_support::EngineTest {};

TEST_F(LocalizationTest, LooksTextsUpByLanguageWithArgumentsAndFallbacks) {
    // The header names the languages. Its "\r\n" matters: were the "\r" kept, the last column
    // would not be called "French" and "par" would not be found. Later rows have an empty or a
    // missing cell.
    Localization::LoadText(
        "# comment\n"
        "key\tEnglish\tRussian\tFrench\r\n"
        "by\tby\tот\tpar\n"
        "UpdateAvailable\tUpdate {0} of {1}\tОбновление {0}\t\n"
        "TwoLines\tfirst\\nsecond {{0}}\n");
    struct Case {
        const char* language;
        const char* key;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"English", "by", {}, "by"},
        {"Russian", "by", {}, "от"},
        {"French", "by", {}, "par"},
        {"French", "UpdateAvailable", {"1.2", "3"}, "Update 1.2 of 3"},  // empty cell: English
        {"Russian", "UpdateAvailable", {"1.2"}, "Обновление 1.2"},
        {"Russian", "TwoLines", {}, "first\nsecond {0}"},  // missing column: English
        {"German", "by", {}, "by"},
        {"English", "NotLoggedIn", {}, "NotLoggedIn"},  // missing key shows the key
        {"English", "UpdateAvailable", {"only one"}, "Update only one of {1}"},
    };
    for (const Case& c : cases) {
        // Must come before Get, which takes no language itself.
        Localization::SetLanguage(c.language);
        EXPECT_EQ(Localization::Get(c.key, c.args), c.expected) << c.language << " " << c.key;
    }
    // The arguments are finished texts, so the number format after the colon changes nothing and
    // "2,5" goes in as it is.
    EXPECT_EQ(Localization::FormatText("{0:0.0} x{1}", {"2,5", "3"}), "2,5 x3");
    EXPECT_EQ(Localization::Format("UpdateAvailable", 2, "x"), "Update 2 of x");
}

TEST_F(LocalizationTest, ReadsTheShippedTableAndTellsScreensAboutLanguageChanges) {
    EXPECT_TRUE(Localization::Has("Done"));
    Localization::SetLanguage("Russian");
    EXPECT_EQ(Localization::Get("Loading.."), "Загрузка..");
    int changes = 0;
    OwnerToken screen;
    Localization::languageChanged().Subscribe(screen, [&] { ++changes; });
    // The second call sets the language already in use and sends no notice, so the count stays at
    // 1.
    Localization::SetLanguage("French");
    Localization::SetLanguage("French");
    EXPECT_EQ(changes, 1);
}

TEST(RandomTest, SeededSourcesRepeatAndStayInRange) {
    // Sources a and b share a seed and must make the same draws in the same order. That is why b
    // repeats each Range call with its result unused.
    RandomSource a(12345), b(12345), c(12346);
    bool differs = false;
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        float v = a.value();
        EXPECT_EQ(v, b.value());
        differs |= v != c.value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        // The whole-number range leaves out its upper end, giving 0 to 9; the float range below
        // may reach it.
        int pick = a.Range(0, 10);
        b.Range(0, 10);
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 10);
        seen.insert(pick);
        float angle = a.Range(-100.0f, 99.0f);
        b.Range(-100.0f, 99.0f);
        EXPECT_GE(angle, -100.0f);
        EXPECT_LE(angle, 99.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(seen.size(), 10u);
    // An empty range gives its lower end.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_LE(a.insideUnitSphere().magnitude(), 1.0f);
}

}  // namespace
