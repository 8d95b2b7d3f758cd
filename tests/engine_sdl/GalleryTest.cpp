/*
 * Runs the screen gallery program in four parallel processes that write pictures into one
 * temporary directory, then checks those pictures. A failed process stops the test before any
 * picture is read. Each PNG must load, have the width its name promises and pass two simple
 * content checks, and its screen name is collected by orientation. At the end both collections are
 * compared with the fixed list of names, so a screen that was never drawn is found even though no
 * picture exists to fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/render/Texture.h"

namespace {

namespace fs = std::filesystem;

// The gallery renders every screen in both phone orientations; each picture must show a screen,
// not an empty or single-coloured frame.
TEST(GalleryTest, EveryScreenIsRenderedInBothOrientations) {
    const char* build = std::getenv("KORVANE_BUILD_DIR");
    // Has to end the test here: building a path from a null pointer is undefined.
    ASSERT_TRUE(build) << "ctest sets KORVANE_BUILD_DIR";
    fs::path program = fs::path(build) / "src/app/gallery/korvane-screens";
    ASSERT_TRUE(fs::exists(program)) << program;
    testing_support::TempDir out;
    // Four processes share the screens, so the run stays short on a busy machine.
    constexpr int kShards = 4;
    std::vector<std::thread> runs;
    // One slot for each process, sized before the threads start. Each thread writes only its own
    // slot, so no lock is needed, and -1 keeps an unset slot from passing as success.
    std::vector<int> codes(kShards, -1);
    // The index is captured by value because the loop goes on while the threads run; everything
    // else is shared by reference and outlives them, as they are joined below.
    for (int k = 0; k < kShards; ++k)
        runs.emplace_back([&, k] {
            // For k = 1 the arguments are --shard 1/4 and the output directory, with both output
            // streams sent to run1.log in that directory. The offscreen driver lets SDL render
            // without a display, and the quotes keep paths with spaces in one piece.
            std::string command = "SDL_VIDEODRIVER=offscreen '" + program.string() + "' --shard " + std::to_string(k) +
                                  "/" + std::to_string(kShards) + " '" + out.path() + "' > '" + out.path() + "/run" +
                                  std::to_string(k) + ".log' 2>&1";
            // Blocks until the gallery process ends, which is why each one gets a thread of its
            // own.
            codes[k] = std::system(command.c_str());
        });
    // All threads are joined before the first ASSERT. An ASSERT returns from the test, and
    // destroying a thread that is still joinable terminates the whole program.
    for (auto& run : runs) run.join();
    for (int k = 0; k < kShards; ++k) ASSERT_EQ(codes[k], 0) << "see the gallery's output in " << out.path();

    // Screen names without the size suffix; each is needed in both orientations. A picture whose
    // name is not listed still has its content checked but fails nothing by being extra, so a new
    // screen has to be added here for its absence to be noticed.
    const std::set<std::string> expected = {"loading",
                                            "play",
                                            "play-paused",
                                            "game-over",
                                            "finish",
                                            "finish-guest",
                                            "leaderboard",
                                            "modifiers",
                                            "menu",
                                            "menu-update",
                                            "menu-maps",
                                            "menu-maps-approved",
                                            "menu-maps-page2",
                                            "menu-maps-empty",
                                            "menu-maps-offline",
                                            "menu-maps-failing",
                                            "menu-search",
                                            "menu-queue",
                                            "map-page",
                                            "map-page-waiting",
                                            "map-page-downloading",
                                            "map-page-update",
                                            "map-page-deleted",
                                            "map-page-practice",
                                            "sign-in-invalid",
                                            "sign-in-failed",
                                            "sign-up",
                                            "menu-banner-reconnecting",
                                            "menu-banner-connected",
                                            "menu-banner-lost",
                                            "menu-banner-nointernet",
                                            "menu-settings",
                                            "menu-shop",
                                            "menu-own-music",
                                            "menu-spectrum-bars",
                                            "menu-spectrum-mirrored",
                                            "settings-graphics",
                                            "settings-sound",
                                            "settings-gameplay",
                                            "settings-menu",
                                            "settings-devtools",
                                            "settings-dropdown",
                                            "settings-hint",
                                            "settings-reset",
                                            "legacy-login",
                                            "legacy-signup",
                                            "legacy-account",
                                            "legacy-account-other",
                                            "legacy-leaderboard",
                                            "chat",
                                            "friends",
                                            "friends-search",
                                            "notification-popup",
                                            "notifications",
                                            "profile",
                                            "profile-edit",
                                            "profile-friend",
                                            "shop",
                                            "shop-trails",
                                            "shop-locations",
                                            "shop-colours",
                                            "shop-colour-picker",
                                            "shop-quick-colours",
                                            "shop-guest",
                                            "stage-lines-road",
                                            "stage-space-road",
                                            "stage-squared-circle",
                                            "stage-triangle",
                                            "stage-wall-map",
                                            "lobby-list",
                                            "lobby-password",
                                            "lobby-host",
                                            "lobby-actions",
                                            "lobby-member",
                                            "lobby-map-download",
                                            "lobby-map-download-failed",
                                            "lobby-game",
                                            "lobby-game-waiting",
                                            "lobby-game-results",
                                            "tutorial-offer",
                                            "tutorial-offer-download",
                                            "tutorial-step-1",
                                            "tutorial-step-2",
                                            "tutorial-step-3",
                                            "tutorial-step-4",
                                            "tutorial-step-5",
                                            "tutorial-play",
                                            "tutorial-finish"};
    std::set<std::string> portrait, landscape;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        // The run logs lie in the same directory and are skipped here.
        if (entry.path().extension() != ".png") continue;
        // Adds the file name to each failure below, since the checks themselves do not mention it.
        SCOPED_TRACE(entry.path().filename().string());
        auto shot = engine::Texture::LoadFile(entry.path().string());
        ASSERT_TRUE(shot);
        // A stem is the screen name, a dash and the size. Names contain dashes too, so the cut
        // further down is made at the last one: "menu-maps-page2-720x1280" gives
        // "menu-maps-page2".
        std::string stem = entry.path().stem().string();
        bool isPortrait = stem.ends_with("-720x1280");
        ASSERT_TRUE(isPortrait || stem.ends_with("-1280x720"));
        EXPECT_EQ(shot->width(), isPortrait ? 720 : 1280);
        (isPortrait ? portrait : landscape).insert(stem.substr(0, stem.rfind('-')));
        // Content: many colours, and no single colour filling almost all of the frame.
        std::set<std::uint32_t> colours;
        std::size_t background = 0;
        // The corner pixel stands for the background, and only its colour is counted. In a frame
        // of one colour every pixel matches it, so the limit below is exceeded.
        const engine::Color32 corner = shot->GetPixel(0, 0);
        for (const engine::Color32& c : shot->GetPixels()) {
            // Packs red, green and blue into one number, so (255, 128, 0) becomes 0xFF8000. Alpha
            // is left out: pixels that differ only in alpha count as one colour.
            colours.insert(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
            if (c == corner) ++background;
        }
        EXPECT_GT(colours.size(), 200u);
        // Either orientation has 720 * 1280 = 921600 pixels, so the limit is 875520 and at least
        // 46081 pixels must differ from the corner. Multiplying before dividing keeps the integer
        // result exact.
        EXPECT_LT(background, shot->GetPixels().size() * 95 / 100);
    }
    // EXPECT rather than ASSERT, so one run names every missing screen and not just the first.
    for (const std::string& name : expected) {
        EXPECT_TRUE(portrait.count(name)) << name;
        EXPECT_TRUE(landscape.count(name)) << name;
    }
}

}  // namespace
