#pragma once
// Ready-made widget trees for screens built in code, each with the usual parts named so that
// scene code and tests can find them by path:
//   Button      "Text"
//   Toggle      "Background/Checkmark", "Label"
//   Slider      "Background", "Fill Area/Fill", "Handle Slide Area/Handle"
//   InputField  "Placeholder", "Text"
//   Dropdown    "Label", "Template/Viewport/Content/Item/Item Label"
//   ScrollView  "Viewport/Content" (vertical list: a column layout and a size fitter)
// Every part is an ordinary object: a builder may restyle, move or replace any of it.
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"

namespace engine::ui::controls {

struct Style {
    float fontSize = 24;
    Color text{0.1f, 0.1f, 0.1f, 1};
    Color background = Color::white();
    Color accent{0.25f, 0.55f, 1, 1};
    Color placeholder{0.5f, 0.5f, 0.5f, 0.75f};
};

// Objects are made centred in their parent with the given size; move them with their RectTransform.
GameObject* Panel(const std::string& name, Transform* parent, Vector2 size, Color color = Color::white());
Text* Label(const std::string& name, Transform* parent, const std::string& text, Vector2 size, const Style& style = {});
Image* Picture(const std::string& name, Transform* parent, std::shared_ptr<Sprite> sprite, Vector2 size);
Button* MakeButton(const std::string& name, Transform* parent, const std::string& label, Vector2 size = {160, 48},
                   const Style& style = {});
Toggle* MakeToggle(const std::string& name, Transform* parent, const std::string& label, Vector2 size = {200, 40},
                   const Style& style = {});
Slider* MakeSlider(const std::string& name, Transform* parent, Vector2 size = {240, 24}, const Style& style = {});
InputField* MakeInputField(const std::string& name, Transform* parent, const std::string& placeholder,
                           Vector2 size = {240, 48}, const Style& style = {});
Dropdown* MakeDropdown(const std::string& name, Transform* parent, Vector2 size = {240, 48}, const Style& style = {});
ScrollRect* MakeScrollView(const std::string& name, Transform* parent, Vector2 size);
// The content of a scroll view made by MakeScrollView.
RectTransform* ContentOf(ScrollRect* scroll);

}  // namespace engine::ui::controls
