#pragma once
// The game's standard pieces in its look (Theme.h): screen canvas, texts, icons, surfaces,
// buttons, list rows, windows, tabs, pills and progress bars. Like DefaultControls they are
// ordinary objects with named parts that a screen may move or restyle:
//   Button    "Icon" (when it has one), "Text"
//   ListRow   "Icon", "Title", "Subtitle"
//   Window    "Panel", "Panel/Header/Icon", "Panel/Header/Title", "Panel/Body"
//   Tab       "Selected", "Icon", "Label"
//   Pill      "Text"
//   Progress  "Fill"
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Widgets.h"

namespace engine::ui::controls {

// A root canvas with the game's reference scale; higher sorting orders draw on top.
Canvas* ScreenCanvas(const std::string& name, int sortingOrder = 0);

Text* ThemedText(const std::string& name, Transform* parent, const std::string& text, theme::TextRole role,
                 Color color = theme::kText, TextAnchor alignment = TextAnchor::MiddleLeft);
Text* Icon(const std::string& name, Transform* parent, char32_t codePoint, float size, Color color = theme::kText);
// A rounded rectangle of the given colour, centred in its parent.
Image* Surface(const std::string& name, Transform* parent, Vector2 size, Color color, float radius = theme::kRadius);

enum class ButtonKind { Primary, Secondary, Ghost, Danger };
// A rounded button with a label and an optional leading icon; a zero size takes the standard one.
Button* ThemedButton(const std::string& name, Transform* parent, const std::string& label,
                     ButtonKind kind = ButtonKind::Primary, char32_t icon = 0, Vector2 size = {});
// A round button holding only an icon.
Button* IconButton(const std::string& name, Transform* parent, char32_t icon, float diameter = theme::kButtonHeight,
                   ButtonKind kind = ButtonKind::Secondary);

// A list row for a vertical list: a rounded card with an icon, a title and a line below it. It
// carries a layout element with the row height.
GameObject* ListRow(const std::string& name, Transform* parent, const std::string& title, const std::string& subtitle,
                    char32_t icon = 0, float height = theme::kRowHeight);

struct WindowParts {
    GameObject* root = nullptr;  // the full-screen scrim that holds the window
    GameObject* panel = nullptr;
    Text* title = nullptr;
    RectTransform* body = nullptr;  // below the header, inset by the window's padding
};
// A modal window: a dimmed screen with a rounded panel, its header (icon and title) and a body.
WindowParts Window(const std::string& name, Transform* parent, const std::string& title, Vector2 size,
                   char32_t icon = 0);

// A tab: a switch whose "Selected" background shows while it is on.
Toggle* Tab(const std::string& name, Transform* parent, const std::string& label, char32_t icon = 0,
            Vector2 size = {280, theme::kTabHeight});

// A small rounded label in a colour (a modifier's short name); it is as wide as its text.
GameObject* Pill(const std::string& name, Transform* parent, const std::string& text, Color color,
                 float height = theme::kPillHeight);

// A rounded track with a rounded fill that grows from the left.
ProgressBar* ThemedProgressBar(const std::string& name, Transform* parent, Vector2 size, Color fill = theme::kAccent);

// The colour of text drawn on a surface of `background`: dark ink on light colours, light otherwise.
Color InkOn(Color background);

}  // namespace engine::ui::controls
