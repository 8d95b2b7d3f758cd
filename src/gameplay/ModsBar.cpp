/*
 * Colours and labels one pill per chosen modifier, with FillContent supplying the pills from the
 * template under the content object.
 */
#include "gameplay/ModsBar.h"

#include "engine/ui/TemplateRows.h"
#include "engine/ui/ThemedControls.h"

namespace InGame::Game::Mods {

using InGame::Menu::Mods::ModSO;

void ModsBarItem::Refresh(const ModSO& mod) {
    if (pillow) pillow->color = mod.modPillowColor;
    if (nameText) {
        nameText->SetText(mod.shortname);
        // The ink is derived from the pill's own colour, so the short name stays legible on light
        // and dark pills.
        nameText->color = engine::ui::controls::InkOn(mod.modPillowColor);
    }
}

void ModsBar::Refresh(const std::vector<ModSO>& mods) {
    if (!content) return;
    engine::ui::TemplateRows::FillContent<ModsBarItem, ModSO>(
        content.get(), mods, [](ModsBarItem* pill, const ModSO& mod) { pill->Refresh(mod); });
}

}  // namespace InGame::Game::Mods
