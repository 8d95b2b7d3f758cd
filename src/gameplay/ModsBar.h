#pragma once
// The chosen modifiers as coloured pills in the playing scene (the lobby page shows the same pill).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "maps/ShopDatabase.h"

namespace InGame::Game::Mods {

class ModsBarItem : public engine::Component {
public:
    engine::Ref<engine::ui::Image> pillow;
    engine::Ref<engine::ui::Text> nameText;
    void Refresh(const InGame::Menu::Mods::ModSO& mod);
};

class ModsBar : public engine::Component {
public:
    // Its first child is the pill template.
    engine::Ref<engine::Transform> content;
    void Refresh(const std::vector<InGame::Menu::Mods::ModSO>& mods);
};

}  // namespace InGame::Game::Mods
