/*
 * Tests the path from marked-up text to drawn glyphs: tag parsing, UTF-8 decoding, measuring and
 * line breaking, and the atlas that holds rasterised letters. Widths are mostly compared with each
 * other rather than with fixed numbers, since they depend on the font. Measuring needs only the
 * font's metrics, and a glyph enters the atlas when it is requested with AtlasEntry. Several tests
 * load fonts from system paths and fail, or in one case skip, where those are not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/render/Font.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

using namespace engine;
using namespace engine::ui;

TEST(RichText, TagsAndBadTags) {
    struct Case {
        std::string input;
        std::string shown;
        // Number of runs with one style: nested tags around the same text give one, and empty
        // input gives none.
        std::size_t spans;
    };
    const Case cases[] = {
        {"plain", "plain", 1},
        {"<b>bold</b> text", "bold text", 2},
        {"<color=#f00>red</color>", "red", 1},
        {"<color=#00FF00>g</color><color=#0000ff80>b</color>", "gb", 2},
        {"<size=20>big</size>", "big", 1},
        {"<b><i>both</i></b>", "both", 1},
        {"<color=\"#fff\">q</color>", "q", 1},
        {"<color=red>named</color>", "named", 1},
        // Bad tags are text.
        {"<b>open", "<b>open", 1},
        {"close</b>", "close</b>", 1},
        {"<b><i>x</b></i>", "<b>x</b>", 2},  // the italic pair is whole, the bold one crosses it
        {"<color=#12>x</color>", "<color=#12>x</color>", 1},
        {"<color=#GGGGGG>x</color>", "<color=#GGGGGG>x</color>", 1},
        {"<size=abc>x</size>", "<size=abc>x</size>", 1},
        {"<size=-3>x</size>", "<size=-3>x</size>", 1},
        {"<u>x</u>", "<u>x</u>", 1},
        {"a < b > c", "a < b > c", 1},
        {"<<b>x</b>", "<x", 2},
        {"<", "<", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        auto spans = ParseRichText(c.input);
        EXPECT_EQ(StripRichText(c.input), c.shown) << c.input;
        EXPECT_EQ(spans.size(), c.spans) << c.input;
    }
}

TEST(RichText, StylesOfSpans) {
    // Styles nest: b and c sit inside the colour tag, and each adds a style of its own that ends
    // with its tag.
    auto spans = ParseRichText("a<color=#ff000080><b>b</b><size=30>c</size></color>");
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_FALSE(spans[0].color);
    EXPECT_EQ(spans[1].text, "b");
    EXPECT_TRUE(spans[1].bold);
    EXPECT_EQ(*spans[1].color, Color32(255, 0, 0, 128));
    EXPECT_EQ(spans[2].text, "c");
    EXPECT_FALSE(spans[2].bold);
    EXPECT_FLOAT_EQ(*spans[2].size, 30);
    // Three-digit colours double each digit, and alpha is 255 when none is given.
    EXPECT_EQ(*ParseHtmlColor("#abc"), Color32(0xAA, 0xBB, 0xCC, 255));
}

class TextLayoutTest : public testing_support::EngineTest {
protected:
    std::shared_ptr<Font> font = Font::Default();
    // The settings point to the font without owning it, so the fixture's shared pointer has to
    // outlive them.
    TextSettings Settings(float width = 0, float height = 100) {
        TextSettings s;
        s.font = font.get();
        s.fontSize = 20;
        s.width = width;
        s.height = height;
        return s;
    }
};

TEST_F(TextLayoutTest, DefaultFontHasLatinCyrillicAndFrench) {
    ASSERT_TRUE(font);
    for (char32_t c : {U'A', U'Ж', U'я', U'é', U'ç', U'Ё'}) EXPECT_TRUE(font->Glyph(c, 20).present) << int(c);
    LineMetrics line = font->Line(20);
    EXPECT_GT(line.ascender, 10);
    EXPECT_LT(line.descender, 0);
    EXPECT_GT(line.lineHeight, 20);
}

// The lists' status faces ("﹏", "︿") are not in DejaVu Sans: they come from the fallback face,
// measured with its own advance and drawn into the same atlas.
TEST_F(TextLayoutTest, CodePointsTheFontLacksComeFromTheFallbackFace) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string droid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (!std::filesystem::exists(droid)) GTEST_SKIP() << "fonts-droid-fallback is not installed (scripts/setup)";
    auto plain = Font::Load(dejavu);
    ASSERT_TRUE(plain);
    // Without this check the rest could pass on a font that already had the character.
    EXPECT_FALSE(plain->Glyph(U'\uFE4F', 20).present);
    auto alone = Font::Load(droid);
    ASSERT_TRUE(alone);
    ASSERT_TRUE(alone->Glyph(U'\uFE4F', 20).present);

    ASSERT_TRUE(plain->AddFallback(droid));
    for (char32_t c : {U'\uFE4F', U'\uFE3F'}) {
        EXPECT_TRUE(plain->Glyph(c, 20).present) << int(c);
        // The advance must be the one the fallback font reports on its own, not a width from the
        // first font.
        EXPECT_FLOAT_EQ(plain->Glyph(c, 20).advance, alone->Glyph(c, 20).advance) << int(c);
        const AtlasGlyph* g = plain->AtlasEntry(c, 20);
        ASSERT_NE(g, nullptr) << int(c);
        EXPECT_GT(g->width, 3);
    }
    // What the font has stays its own.
    EXPECT_FLOAT_EQ(plain->Glyph(U'W', 20).advance, Font::Load(dejavu)->Glyph(U'W', 20).advance);
    EXPECT_FALSE(plain->AddFallback(dataPath() + "/missing.ttf"));
    EXPECT_TRUE(font->Glyph(U'\uFE4F', 20).present);
}

TEST_F(TextLayoutTest, MeasureScalesLinearlyAndUsesKerning) {
    auto w20 = LayoutText("Привет, Korvane!", Settings()).preferredWidth;
    auto s40 = Settings();
    s40.fontSize = 40;
    auto w40 = LayoutText("Привет, Korvane!", s40).preferredWidth;
    EXPECT_GT(w20, 100);
    // Rounding advances to whole pixels at each size would break this tolerance.
    EXPECT_NEAR(w40, 2 * w20, 0.01);
    // "AV" is kerned tighter than its two letters apart.
    float separate = font->Glyph(U'A', 20).advance + font->Glyph(U'V', 20).advance;
    EXPECT_LT(font->Kerning(U'A', U'V', 20), 0);
    EXPECT_LT(LayoutText("AV", Settings()).preferredWidth, separate);
    // Rich-text tags take no room; bold is wider.
    EXPECT_FLOAT_EQ(LayoutText("<color=#fff>abc</color>", Settings()).preferredWidth,
                    LayoutText("abc", Settings()).preferredWidth);
    EXPECT_GT(LayoutText("<b>abc</b>", Settings()).preferredWidth, LayoutText("abc", Settings()).preferredWidth);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndAligns) {
    float wordWidth = LayoutText("word", Settings()).preferredWidth;
    // Room for two words and the space between them, but not for three.
    auto settings = Settings(wordWidth * 2.5f, 200);
    auto layout = LayoutText("word word word", settings);
    ASSERT_EQ(layout.lines.size(), 2u);
    // Four glyphs: the space at the break is not carried to the next line.
    EXPECT_EQ(layout.lines[1].glyphCount, 4);
    float lineHeight = font->Line(20).lineHeight;
    EXPECT_NEAR(layout.preferredHeight, 2 * lineHeight, 0.01);
    EXPECT_GT(layout.preferredWidth, settings.width);  // preferred width ignores wrapping
    // Upper-left: first baseline one ascender below the top.
    EXPECT_NEAR(layout.lines[0].baseline, 200 - font->Line(20).ascender, 0.01);
    settings.alignment = TextAnchor::LowerRight;
    layout = LayoutText("word word word", settings);
    // y runs upwards from 0 at the bottom of the box, so the last line rests on 0 and,
    // right-aligned, its last glyph ends at the full width.
    EXPECT_NEAR(layout.lines[1].bottom, 0, 0.01);
    EXPECT_NEAR(layout.glyphs.back().x + layout.glyphs.back().advance, settings.width, 0.01);
    // A word wider than the line breaks inside; newlines always break.
    EXPECT_GE(LayoutText("abcdefghijklmnop", Settings(wordWidth, 100)).lines.size(), 3u);
    // The final newline opens a third, empty line.
    EXPECT_EQ(LayoutText("a\nb\n", Settings()).lines.size(), 3u);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    // Characters of one, two, two and four bytes, then a lead byte with nothing after it.
    std::string text = "Aé\xD0\x96\xF0\x9F\x98\x80\xC3";
    std::vector<char32_t> cps;
    // NextCodePoint moves i forward itself. It has to do so on malformed bytes too, or this loop
    // would not end.
    for (std::size_t i = 0; i < text.size();) cps.push_back(NextCodePoint(text, i));
    EXPECT_EQ(cps, (std::vector<char32_t>{U'A', U'é', U'Ж', 0x1F600, 0xFFFD}));
    std::string back;
    for (char32_t c : {U'A', U'é', U'Ж', char32_t(0x1F600)}) AppendUtf8(back, c);
    // The stray last byte stands for no character, so it is left out of the comparison.
    EXPECT_EQ(back, text.substr(0, text.size() - 1));
}

TEST_F(TextLayoutTest, FontsLoadFromFilesAndFillTheAtlasOnlyWhenDrawn) {
    std::string error;
    EXPECT_FALSE(Font::Load(dataPath() + "/missing.ttf", {}, {}, {}, &error));
    EXPECT_NE(error.find("missing.ttf"), std::string::npos);
    // A serif face with no styled files: bold and italic are made from the regular face.
    auto serif = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_TRUE(serif);
    EXPECT_NE(serif->Glyph(U'W', 20).advance, font->Glyph(U'W', 20).advance);
    EXPECT_GT(serif->Glyph(U'a', 20, FontStyle::Bold).advance, serif->Glyph(U'a', 20).advance);
    // Measuring rasterises nothing; drawing packs each glyph once per pixel size.
    auto revision = serif->atlas()->revision();
    TextSettings s = Settings();
    s.font = serif.get();
    LayoutText("Measure only", s);
    EXPECT_EQ(serif->atlas()->revision(), revision);
    const AtlasGlyph* a = serif->AtlasEntry(U'Ж', 20);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->width, 5);
    // Asking again returns the stored entry, at the same address.
    EXPECT_EQ(serif->AtlasEntry(U'Ж', 20), a);
    // A space has nothing to draw and gets no entry.
    EXPECT_EQ(serif->AtlasEntry(U' ', 20), nullptr);
    // Entries count rows from the top and GetPixel from the bottom, hence height - 1 - y. The
    // middle of this letter is inked.
    EXPECT_GT(serif->atlas()
                  ->GetPixel(a->atlasX + a->width / 2, serif->atlas()->height() - 1 - (a->atlasY + a->height / 2))
                  .a,
              0);
}

TEST_F(TextLayoutTest, AtlasGrowsAndKeepsEarlierGlyphs) {
    auto big = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(big);
    int startHeight = big->atlas()->height();
    const AtlasGlyph* first = big->AtlasEntry(U'Ш', 180);
    ASSERT_NE(first, nullptr);
    // Copied by value, so the comparison does not depend on the entry staying at its address while
    // more are added.
    AtlasGlyph kept = *first;
    // Sums alpha over the glyph's area. The height is read on each call, because turning a row
    // counted from the top into a GetPixel row depends on how tall the atlas is by then.
    auto coverageAt = [&](const AtlasGlyph& g) {
        const Texture& atlas = *big->atlas();
        int sum = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                sum += atlas.GetPixel(g.atlasX + x, atlas.height() - 1 - (g.atlasY + y)).a;
        return sum;
    };
    int before = coverageAt(kept);
    // 32 capitals at size 180 are more than the starting height can hold.
    for (char32_t c = U'А'; c <= U'Я'; ++c) ASSERT_NE(big->AtlasEntry(c, 180), nullptr);
    EXPECT_GT(big->atlas()->height(), startHeight);
    // An equal sum shows that the old pixels survived the growth and are still found at the same
    // atlas position.
    EXPECT_EQ(coverageAt(kept), before);
}
