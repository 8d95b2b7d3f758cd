#pragma once
// Thin stand-in for the play record keeper until the scoring work lands.
#include <vector>

#include "engine/core/Component.h"
#include "gameplay/IBeat.h"
#include "maps/MapCatalogue.h"
#include "maps/SceneloadParameters.h"
#include "net/ReplayRecords.h"

namespace InGame::Game {

class ScoringManager : public engine::Component {
public:
    KorvaneServer::Dtos::Mapping::ReplayData Replay;
    float comboValue = 0, comboValueMax = 16, comboMultiplier = 1, maxCombo = 1, scoreMultiplier = 1;

    void OnGameStart(const InGame::Models::BasicMapData&, const ProjectManagement::DifficultyInfo&, const Difficulty*,
                     SceneloadParameters::LoadType, const std::vector<InGame::Menu::Mods::ModSO>& mods) {
        Replay = {};
        for (const auto& m : mods) Replay.Mods |= m.modEnum;
    }
    void OnCubeHit(Beats::IBeat* beat) {
        if (beat->GetClass()->type == BeatCubeClass::Type::Bomb) ++Replay.Missed;
        else { ++Replay.CubesSliced; Replay.Score += 1; }
    }
    void OnCubeMiss(Beats::IBeat* beat) {
        if (beat->GetClass()->type == BeatCubeClass::Type::Bomb) { ++Replay.CubesSliced; Replay.Score += 1; }
        else ++Replay.Missed;
    }
    void OnLineHold() {}
    void OnLineHit() { ++Replay.CubesSliced; }
};

}  // namespace InGame::Game
