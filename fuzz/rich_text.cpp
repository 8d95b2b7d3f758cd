// link: korvane_engine
// Texts from the server (nicks, chat, map names) reach the rich-text parser and the layout as
// they are: no input may crash them or make them loop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto spans = engine::ui::ParseRichText(text);
    (void)spans;
    static auto font = engine::Font::Default();
    if (!font) return 0;
    engine::ui::TextSettings settings;
    settings.font = font.get();
    settings.fontSize = 14;
    settings.width = 120;
    settings.height = 40;
    auto layout = engine::ui::LayoutText(text, settings);
    (void)layout;
    return 0;
}
