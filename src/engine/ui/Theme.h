#pragma once
// The game's look: one dark palette with the two saber colours as accents, the type scale, spacing,
// corner radii and control sizes, in canvas units of a screen canvas (about 1080 units on the short
// side of the phone in either orientation). Screens take every colour and size from here, and the
// standard pieces built from it are in ThemedControls.h.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Font.h"

namespace engine::ui {
class Canvas;
class Image;
}  // namespace engine::ui

namespace engine::ui::theme {

constexpr Color Hex(std::uint32_t rgb, float alpha = 1) {
    return Color(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

// Surfaces, from the screen's ground up.
inline constexpr Color kBackground = Hex(0x0B0E1A);
inline constexpr Color kSurface = Hex(0x161B2E);
inline constexpr Color kSurfaceRaised = Hex(0x20273F);
inline constexpr Color kSurfaceHigh = Hex(0x2C3554);
inline constexpr Color kOutline = Hex(0xFFFFFF, 0.08f);
inline constexpr Color kScrim = Hex(0x05070E, 0.72f);
// Ink.
inline constexpr Color kText = Hex(0xF3F5FF);
inline constexpr Color kTextMuted = Hex(0xA3ABCB);
inline constexpr Color kTextFaint = Hex(0x6B7396);
// The sabers' colours are the accents: the right (blue) one leads, the left (red) one marks
// what is hot or warm.
inline constexpr Color kLeftSaber = Hex(0xFF3D6E);
inline constexpr Color kRightSaber = Hex(0x3DA5FF);
inline constexpr Color kAccent = kRightSaber;
inline constexpr Color kAccentWarm = kLeftSaber;
inline constexpr Color kSuccess = Hex(0x41E08A);
inline constexpr Color kWarning = Hex(0xFFC53D);
inline constexpr Color kDanger = Hex(0xFF4D5E);

enum class TextRole { Display, Title, Heading, Body, Caption, Small };
inline constexpr float kDisplaySize = 110, kTitleSize = 64, kHeadingSize = 46, kBodySize = 36, kCaptionSize = 28,
                       kSmallSize = 24;
float SizeOf(TextRole role);
FontStyle StyleOf(TextRole role);

inline constexpr float kSpace1 = 8, kSpace2 = 16, kSpace3 = 24, kSpace4 = 32, kSpace6 = 48, kSpace8 = 64;
inline constexpr float kRadiusSmall = 16, kRadius = 28, kRadiusLarge = 40;
inline constexpr float kButtonHeight = 112, kButtonWidth = 460, kRowHeight = 132, kTabHeight = 92, kPillHeight = 48,
                       kIconSize = 56, kProgressHeight = 14;

// The screen canvases' reference: 1920 x 1080 matched half by width and half by height, so the
// short side is about 1080 units in portrait and landscape alike.
inline constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

// The icon font (Material Icons, from the system's font folder through assets/fonts); null, with
// one warning, when it is not installed, and icons then draw nothing.
const std::shared_ptr<Font>& IconFont();
// The UTF-8 text of one icon.
std::string IconText(char32_t codePoint);

// Gives an image the rounded shape with the given corner radius in canvas units.
void Round(Image* image, float radius);

}  // namespace engine::ui::theme
