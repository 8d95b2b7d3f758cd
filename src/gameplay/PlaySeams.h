#pragma once
// Neighbours of the playing scene that grow later: the finish handler, skills and the modifiers
// bar, display and audio holders, the developer panel, stages and the tutorial
// director. Each offers the calls the scene makes and does nothing yet.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "maps/ShopDatabase.h"

namespace InGame::Game::Beats {
class IBeat;
}

class FinishHandler : public engine::Component {
public:
    static inline engine::Ref<FinishHandler> instance;
    void Awake() override { instance = this; }
    void CheckLevelFinish() {}
};

// Skills, skip and rating buttons and the modifiers bar.
class ModsBar : public engine::Component {
public:
    void Refresh(const std::vector<InGame::Menu::Mods::ModSO>&) {}
};

class MissAnim : public engine::Component {
public:
    int misses = 0;  // how often it flashed
    void OnMiss() { ++misses; }
};

class GameUIManager : public engine::Component {
public:
    void OnPause() {}
    void OnResume() {}
};

// The developer panel on the coordinator's object.
class CheatEngine : public engine::Component {
public:
    void RegisterBeat(InGame::Game::Beats::IBeat*) {}
    void OnBeatEvent(InGame::Game::Beats::IBeat*) {}
};

class MapTutorial : public engine::Component {
public:
    void StartTutorial() {}
};
