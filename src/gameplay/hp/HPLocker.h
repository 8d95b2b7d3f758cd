#pragma once
// The colour warning that fades in as health drops, and the game-over window of a single player.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace InGame::Game::HP {

class HPManager;

class HPLocker : public engine::Component {
public:
    engine::Ref<HPManager> manager;  // set by the manager at its creation
    // Scene links and values.
    engine::Ref<engine::ui::Image> colorFilterOverlay;  // full screen
    engine::Ref<engine::GameObject> gameOverWindow;
    engine::Color maxColor{0.6f, 0, 0, 0.35f};
    engine::Color gameOverLockerColor{0, 0, 0, 0.6f};
    float colorFilterStartHP = 40;
    float colorFilterEndHP = 10;

    float HP() const;
    bool IsAlive() const;

    void Update() override;

    // The warning colour at a health value while alive and without NoFail.
    engine::Color WarningColor(float health) const;
};

}  // namespace InGame::Game::HP
