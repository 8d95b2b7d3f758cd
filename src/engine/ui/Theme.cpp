/*
 * Maps text roles to sizes and weights, loads the icon font on first use and sets up rounded
 * images. The font is kept in a function-local static, so all callers share one result.
 */
#include "engine/ui/Theme.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Graphic.h"

namespace engine::ui::theme {

float SizeOf(TextRole role) {
    switch (role) {
        case TextRole::Display:
            return kDisplaySize;
        case TextRole::Title:
            return kTitleSize;
        case TextRole::Heading:
            return kHeadingSize;
        case TextRole::Body:
            return kBodySize;
        case TextRole::Caption:
            return kCaptionSize;
        case TextRole::Small:
            return kSmallSize;
    }
    // Reached only by a value outside the enum.
    return kBodySize;
}

FontStyle StyleOf(TextRole role) {
    return role == TextRole::Display || role == TextRole::Title || role == TextRole::Heading ? FontStyle::Bold
                                                                                             : FontStyle::Normal;
}

// The static keeps a failed load too: a null result is not tried again while the program runs.
const std::shared_ptr<Font>& IconFont() {
    // Read-only after its first load, like the default font.
    static const std::shared_ptr<Font> font = [] {
        namespace fs = std::filesystem;
        const fs::path candidates[] = {
            fs::path(Application::assetsPath()) / "fonts" / "MaterialIcons-Regular.ttf",
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
        };
        std::string error;
        // The copy in the assets folder wins over the system one. A file that exists but fails to
        // load doesn't end the search; the next candidate is tried.
        for (const fs::path& path : candidates)
            if (fs::exists(path))
                if (auto loaded = Font::Load(path.string(), {}, {}, {}, &error)) return loaded;
        // The error text is empty when neither file exists, because Font::Load was then never
        // called.
        Log::Warning("ui", "No icon font (install fonts-material-design-icons-iconfont)" +
                               (error.empty() ? std::string() : ": " + error));
        return std::shared_ptr<Font>();
    }();
    return font;
}

std::string IconText(char32_t codePoint) {
    std::string text;
    AppendUtf8(text, codePoint);
    return text;
}

void Round(Image* image, float radius) {
    if (!image) return;
    image->sprite = shapes::RoundedRect();
    image->type = Image::Type::Sliced;
    // The multiplier is the inverse of the wanted radius: half of kRoundedRadius gives 2. A radius
    // of 0 or less avoids the division and uses a huge multiplier, which leaves practically square
    // corners.
    image->pixelsPerUnitMultiplier = radius > 0 ? shapes::kRoundedRadius / radius : 1e6f;
}

}  // namespace engine::ui::theme
