/*
 * Draws the health held by HPManager, easing the shown value a little each frame; without a
 * manager it shows 0.
 */
#include "gameplay/hp/HPBar.h"

#include <algorithm>
#include <cmath>

#include "gameplay/hp/HPManager.h"

namespace InGame::Game::HP {

float HPBar::HP() const { return manager ? manager->HP() : 0; }

void HPBar::Start() {
    if (hpbar) hpbar->SetMaxValue(maxHP);
    if (lowHpZone) {
        lowHpZone->SetAnchors({0, 0}, {lowHPThreshold / maxHP, 1});
        lowHpZone->SetOffsetMin({0, 0});
        lowHpZone->SetOffsetMax({0, 0});
    }
}

void HPBar::Update() {
    float health = HP();
    float larger = std::max(health, smoothHP);
    // The closer the two values, the slower the step: from 100 towards 90 the bar shows 99,
    // towards 10 it shows 19. The check avoids dividing zero by zero.
    float t = larger == 0 ? 0 : std::min(health, smoothHP) / larger;
    smoothHP = health + (smoothHP - health) * t;

    if (nickText) nickText->SetText(NickLine(playerNick, health));
    if (hpbar) hpbar->SetValue(smoothHP);
    engine::Color32 color = health > lowHPThreshold ? highColor : lowColor;
    if (hpFilling) hpFilling->color = color;
    if (hpTip) hpTip->color = color;
}

std::string HPBar::NickLine(const std::string& nick, float health) {
    // Rounding up keeps a living player at 0.4 from reading 0.
    int shown = static_cast<int>(std::ceil(health));
    return "<b>" + nick + "</b> <color=#888>" + std::to_string(shown) + "/100</color>";
}

}  // namespace InGame::Game::HP
