/*
 * Tints an input field's background, dark grey for correct input and dark red otherwise; a null
 * field or one without an Image is left alone.
 */
#include "kit/HelperUI.h"

#include "engine/ui/Graphic.h"

namespace InGame::Helpers {

void HelperUI::ColorInputField(engine::ui::InputField* field, engine::Color color) {
    if (!field) return;
    if (auto* background = field->GetComponent<engine::ui::Image>()) background->color = color;
}

void HelperUI::ColorInputField(engine::ui::InputField* field, bool correct) {
    ColorInputField(field, correct ? engine::Color(engine::Color32(45, 45, 45, 255))
                                   : engine::Color(engine::Color32(120, 0, 0, 255)));
}

}  // namespace InGame::Helpers
