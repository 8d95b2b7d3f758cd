/*
 * Checks the look of the ready-made interface pieces: icon glyphs, generated shape sprites,
 * composed controls and the choice of text colour. Each test starts from a fresh canvas under a
 * fixed screen size, builds controls beneath it and then reads them back, either through the
 * returned pointers or by looking up their object path. Sizes that depend on layout are read only
 * after Step has run a frame, so a test that measures a width has to step first.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/ThemedControls.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ThemeTest : public testing_support::EngineTest {
protected:
    // The base fixture brings up the engine first, and the screen size is fixed before the canvas
    // is made, so the canvas is built for 720 by 1280 whatever the defaults are.
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(720, 1280);
        canvas = controls::ScreenCanvas("Canvas");
    }
    Canvas* canvas = nullptr;
};

TEST_F(ThemeTest, EveryIconTheGameUsesIsInTheIconFont) {
    const auto& font = theme::IconFont();
    // Stops the test here when the font is absent, since the loop below dereferences it.
    ASSERT_TRUE(font) << "the icon font is installed by scripts/setup";
    namespace i = icons;
    // An icon newly used by the game has to be added to this list by hand, or its absence from the
    // font goes unnoticed. A failure prints the code point in hexadecimal.
    for (char32_t cp : {i::kPlay,      i::kPause,        i::kReplay,  i::kHome,      i::kClose,   i::kSettings,
                        i::kSkipNext,  i::kFastForward,  i::kThumbUp, i::kThumbDown, i::kCheck,   i::kCheckCircle,
                        i::kTune,      i::kStar,         i::kLock,    i::kHistory,   i::kFlash,   i::kTimer,
                        i::kMusicNote, i::kFavorite,     i::kBlock,   i::kArrowBack, i::kRefresh, i::kWhatshot,
                        i::kInfo,      i::kShoppingCart, i::kPerson,  i::kGroup,     i::kSearch,  i::kLeaderboard,
                        i::kWarning,   i::kCloudDownload})
        EXPECT_TRUE(font->Glyph(cp, 48).present) << std::hex << static_cast<unsigned>(cp);
    // The text font has no such glyphs: icons must not fall back to it.
    EXPECT_FALSE(Font::Default()->Glyph(i::kSkipNext, 48).present);
}

TEST_F(ThemeTest, RoundedShapesAreClearInTheCornersAndSolidInside) {
    const auto& rounded = shapes::RoundedRect();
    const Texture& t = *rounded->texture;
    EXPECT_EQ(t.GetPixel(0, 0).a, 0);
    EXPECT_EQ(t.GetPixel(t.width() - 1, t.height() - 1).a, 0);
    EXPECT_EQ(t.GetPixel(t.width() / 2, t.height() / 2).a, 255);
    EXPECT_EQ(t.GetPixel(t.width() / 2, 0).a, 255);  // the straight edge is solid to the border
    EXPECT_FLOAT_EQ(rounded->borderLeft, shapes::kRoundedRadius);
    const Texture& glow = *shapes::Glow()->texture;
    // The glow is nearly opaque at (64, 64) and has faded almost to nothing two pixels from the
    // top edge. The bounds are loose because the falloff is a gradient.
    EXPECT_GT(glow.GetPixel(64, 64).a, 240);
    EXPECT_LT(glow.GetPixel(64, 2).a, 10);
    EXPECT_EQ(shapes::Disc()->texture->GetPixel(0, 0).a, 0);

    // The sprite is shared by all radii, and the multiplier scales its border to the one asked
    // for: 64 / 3.2 = 20. The image must be Sliced, or stretching to 400 by 200 would distort the
    // corners.
    Image* surface = controls::Surface("Card", canvas->transform(), {400, 200}, theme::kSurface, 20);
    EXPECT_EQ(surface->type, Image::Type::Sliced);
    // Corners of 20 canvas units from the 64-pixel corners of the sprite.
    EXPECT_FLOAT_EQ(surface->sprite->borderLeft / surface->pixelsPerUnitMultiplier, 20);
}

TEST_F(ThemeTest, StandardPiecesHaveTheirNamedParts) {
    Transform* root = canvas->transform();
    // The object names are checked along with the parts, because lookups by path such as
    // Content/Icon stop working when a child is renamed or moved.
    Button* play = controls::ThemedButton("Play", root, "Play", controls::ButtonKind::Primary, icons::kPlay);
    EXPECT_TRUE(GameObject::Find("Canvas/Play/Content/Icon"));
    auto* label = GameObject::Find("Canvas/Play/Content/Text")->GetComponent<Text>();
    EXPECT_EQ(label->text(), "Play");
    // Dark ink on the light accent, light ink on dark surfaces.
    EXPECT_EQ(label->color, theme::kBackground);
    EXPECT_EQ(RectOf(play)->sizeDelta(), Vector2(theme::kButtonWidth, theme::kButtonHeight));

    controls::WindowParts window = controls::Window("Pause", root, "Paused", {800, 700}, icons::kPause);
    EXPECT_EQ(window.title->text(), "Paused");
    EXPECT_TRUE(GameObject::Find("Canvas/Pause/Panel/Header/Icon"));
    EXPECT_EQ(window.body->gameObject()->name, "Body");

    Toggle* tab = controls::Tab("Maps", root, "Maps", icons::kMusicNote);
    // Switched off first so that both states are seen: the tab's graphic is the child named
    // Selected, and its whole object is made inactive or active.
    tab->SetIsOn(false);
    EXPECT_FALSE(tab->graphic->gameObject()->activeSelf());
    tab->SetIsOn(true);
    EXPECT_TRUE(GameObject::Find("Canvas/Maps/Selected")->activeSelf());

    GameObject* row = controls::ListRow("Row", root, "Title", "Line", icons::kStar);
    EXPECT_EQ(GameObject::Find("Canvas/Row/Subtitle")->GetComponent<Text>()->color, theme::kTextMuted);
    EXPECT_TRUE(row->GetComponent<Image>());

    ProgressBar* bar = controls::ThemedProgressBar("Progress", root, {600, 14});
    // A quarter of the 600-wide bar is 150. The fill gets that width in the frame that Step runs,
    // so it is not measured before.
    bar->SetValue(0.25f);
    Step();
    EXPECT_NEAR(RectOf(GameObject::Find("Canvas/Progress/Fill"))->width(), 150, 0.01f);
}

TEST_F(ThemeTest, APillIsAsWideAsItsText) {
    GameObject* shortPill = controls::Pill("Short", canvas->transform(), "NF", theme::kAccent);
    GameObject* longPill = controls::Pill("Long", canvas->transform(), "NIGHTCORE", theme::kAccent);
    // The widths follow from the measured text, and are settled only once a frame has run.
    Step();
    float shortWidth = RectOf(shortPill)->width(), longWidth = RectOf(longPill)->width();
    auto* text = GameObject::Find("Canvas/Long/Text")->GetComponent<Text>();
    EXPECT_GT(longWidth, shortWidth);
    // The padding is 0.45 of the pill's height on the left and again on the right, hence the
    // factor 2. One unit of slack allows for rounding.
    EXPECT_NEAR(longWidth, text->preferredWidth() + 2 * theme::kPillHeight * 0.45f, 1);
    EXPECT_FLOAT_EQ(RectOf(shortPill)->height(), theme::kPillHeight);
}

TEST_F(ThemeTest, InkIsReadableOnEveryAccent) {
    // Light fills take the dark background colour as their ink.
    for (Color c : {theme::kAccent, theme::kSuccess, theme::kWarning})
        EXPECT_EQ(controls::InkOn(c), theme::kBackground);
    // Dark or saturated fills take the light text colour. The last one is a plain dark purple
    // outside the theme, so the choice has to come from the colour itself and not from a list of
    // theme names.
    for (Color c : {theme::kSurface, theme::kDanger, theme::kLeftSaber, Color(0.35f, 0.2f, 0.5f)})
        EXPECT_EQ(controls::InkOn(c), theme::kText);
}

}  // namespace
