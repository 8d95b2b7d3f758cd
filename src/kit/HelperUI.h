#pragma once
// The list helper every screen fills its rows with: the template-row operations of the UI layer
// (engine/ui/TemplateRows.h: the template row stays hidden after every fill, also a failed one)
// and the colours of a checked text field.
#include "engine/ui/InputField.h"
#include "engine/ui/TemplateRows.h"

namespace InGame::Helpers {

struct HelperUI : engine::ui::TemplateRows {
    // Colours the field's background picture.
    static void ColorInputField(engine::ui::InputField* field, engine::Color color);
    // The background of a field whose text is correct, or of one that is not.
    static void ColorInputField(engine::ui::InputField* field, bool correct);
};

}  // namespace InGame::Helpers
