/*
 * Pairs each location's name with the function that builds its stage, then builds the one that a
 * number picks by its position in the list. Only that one function runs, so the other stages cost
 * no more than their table entry.
 */
#include "gameplay/stages/StageTemplates.h"

#include "engine/core/Log.h"
#include "gameplay/stages/Scene_LinesRoad.h"
#include "gameplay/stages/Scene_SpaceRoad.h"
#include "gameplay/stages/SquaredCircle.h"
#include "gameplay/stages/Triangle_Level.h"
#include "gameplay/stages/WallMap_Level.h"

namespace InGame::Game::Stages {

std::vector<StageTemplate> StageTemplates() {
    return {
        {"Scene_LinesRoad", BuildLinesRoad},   {"Scene_SpaceRoad", BuildSpaceRoad},
        {"SquaredCircle", BuildSquaredCircle}, {"Triangle_Level", BuildTriangleLevel},
        {"WallMap_Level", BuildWallMapLevel},
    };
}

engine::GameObject* PlaceStage(const std::vector<StageTemplate>& scenes, int selectedMapId) {
    if (scenes.empty()) return nullptr;
    std::size_t index = static_cast<std::size_t>(selectedMapId);
    if (selectedMapId < 0 || index >= scenes.size()) {
        engine::Log::Warning("game", "The selected location " + std::to_string(selectedMapId) +
                                         " has no stage; the first stage is placed");
        index = 0;
    }
    // The stage links its parts before any of them wakes.
    engine::DeferredAwake linking;
    // `linking` lives until the return, so the root is also moved to the origin before its
    // components wake. The null check covers a builder that returns no stage.
    engine::GameObject* stage = scenes[index].build();
    if (stage) stage->transform()->SetPosition(engine::Vector3::zero());
    return stage;
}

}  // namespace InGame::Game::Stages
