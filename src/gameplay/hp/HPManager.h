#pragma once
// The player's health, 0 to 100: cut beats heal, passed beats and hit bombs hurt, the modifiers
// change how much, and at 0 a single player dies. In a lobby game a dead player plays on behind a
// dark overlay and comes back at 40.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "gameplay/PlayLinks.h"

namespace InGame::Game {
class ScoringManager;
}

namespace InGame::Game::HP {

class HPBar;
class HPLocker;

class HPManager : public engine::Component {
public:
    static constexpr float kMaxHP = 100;

    // Scene links.
    engine::Ref<PlayCoordinator> gm;
    engine::Ref<GameOverHandler> bm;
    engine::Ref<ScoringManager> sm;
    engine::Ref<HPBar> bar;
    engine::Ref<HPLocker> locker;
    engine::Ref<engine::ui::CanvasGroup> deadOverlay;

    bool isAlive = true;
    float hp = kMaxHP;
    // Scene values: health per credit and per penalty, before the modifiers' factors.
    float rewardHP = 2;
    float punishHP = 10;

    bool IsNoFail = false;
    bool IsEasy = false;
    bool IsHard = false;
    bool IsInstantDeath = false;
    bool IsMultiplayer = false;

    float HP() const { return hp; }
    // Every written value is kept within 0..100.
    void SetHP(float value);

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnSlice();
    void OnMiss();
    void KillPlayer();

private:
    void SetOverlayShown(bool shown);
    void ReportAlive(bool alive);
};

}  // namespace InGame::Game::HP
