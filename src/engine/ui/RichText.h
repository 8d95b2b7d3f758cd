#pragma once
// The rich-text tags the game's texts carry: <b>, <i>, <size=N> and <color=...> with #RGB,
// #RRGGBB, #RRGGBBAA or a colour name. A tag that is malformed, unknown, unclosed or closed in the
// wrong order is not a tag: it stays in the text and is shown as typed.
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine::ui {

struct TextSpan {
    std::string text;  // UTF-8
    bool bold = false;
    bool italic = false;
    std::optional<float> size;
    std::optional<Color32> color;
    bool operator==(const TextSpan&) const = default;
};

// Splits a text into runs of one style. Adjacent runs of the same style are merged.
std::vector<TextSpan> ParseRichText(const std::string& text);

// The text as it is shown, without its working tags.
std::string StripRichText(const std::string& text);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name such as "red"; nullopt for anything else.
std::optional<Color32> ParseHtmlColor(const std::string& value);

}  // namespace engine::ui
