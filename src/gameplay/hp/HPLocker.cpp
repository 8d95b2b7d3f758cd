/*
 * Polls HPManager each frame to tint the screen and, for a single player, to show the game-over
 * window.
 */
#include "gameplay/hp/HPLocker.h"

#include "gameplay/hp/HPManager.h"

namespace InGame::Game::HP {

float HPLocker::HP() const { return manager ? manager->HP() : 0; }

// Without a manager the player counts as alive.
bool HPLocker::IsAlive() const { return !manager || manager->isAlive; }

void HPLocker::Update() {
    if (!manager) return;
    if (!manager->IsMultiplayer && gameOverWindow) {
        bool dead = !IsAlive();
        if (gameOverWindow->activeSelf() != dead) gameOverWindow->SetActive(dead);
    }
    if (!colorFilterOverlay) return;
    if (!IsAlive())
        colorFilterOverlay->color = gameOverLockerColor;
    else if (!manager->IsNoFail)
        colorFilterOverlay->color = WarningColor(HP());
}

engine::Color HPLocker::WarningColor(float health) const {
    float start = colorFilterStartHP;
    float end = colorFilterEndHP;
    if (health > start) return engine::Color{0, 0, 0, 0};
    // Fades linearly between the limits: health 25 lies halfway from 40 to 10 and gives half of
    // maxColor, alpha included.
    if (health > end) return maxColor * ((start - health) / (start - end));
    return maxColor;
}

}  // namespace InGame::Game::HP
