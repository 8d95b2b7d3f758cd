/*
 * Names icon glyphs as compile-time character constants, so drawing code can write a name instead
 * of a raw code point; the values lie in Unicode's private use area and mean an icon only in the
 * matching font.
 */
#pragma once
// Code points of the Material Icons font the game draws its icons with (see theme::IconFont).
namespace engine::ui::icons {

// Two names can share a glyph: kFavorite and kHeart are both 0xE87D.
inline constexpr char32_t kPlay = 0xE037, kPause = 0xE034, kReplay = 0xE042, kHome = 0xE88A, kClose = 0xE5CD,
                          kSettings = 0xE8B8, kSkipNext = 0xE044, kFastForward = 0xE01F, kThumbUp = 0xE8DC,
                          kThumbDown = 0xE8DB, kCheck = 0xE5CA, kCheckCircle = 0xE86C, kTune = 0xE429, kStar = 0xE838,
                          kLock = 0xE897, kHistory = 0xE889, kFlash = 0xE3E7, kTimer = 0xE425, kMusicNote = 0xE405,
                          kFavorite = 0xE87D, kBlock = 0xE14A, kArrowBack = 0xE5C4, kRefresh = 0xE5D5,
                          kWhatshot = 0xE80E, kInfo = 0xE88E, kHeart = 0xE87D, kShoppingCart = 0xE8CC, kPerson = 0xE7FD,
                          kGroup = 0xE7EF, kSearch = 0xE8B6, kLeaderboard = 0xE24B, kWarning = 0xE002,
                          kCloudDownload = 0xE2C0;

}  // namespace engine::ui::icons
