#pragma once
// Thin stand-in for health until the health work lands.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

namespace InGame::Game::HP {

class HPManager : public engine::Component {
public:
    bool isAlive = true;
    float HP = 100;
    engine::Ref<engine::ui::Slider> bar;
    engine::Ref<engine::GameObject> deadOverlay;
};

}  // namespace InGame::Game::HP
