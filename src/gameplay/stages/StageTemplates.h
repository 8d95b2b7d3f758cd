#pragma once
// The stage templates of the playing scene, one per location of the shop, and the placing of the
// chosen one.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace InGame::Game::Stages {

struct StageTemplate {
    std::string name;  // the location's scenery template
    // Builds the stage at the origin and returns its root.
    std::function<engine::GameObject*()> build;
};

// In the order of the shop's locations: entry i is the stage of location id i.
std::vector<StageTemplate> StageTemplates();

// Builds scenes[selectedMapId] at the origin (null for an empty list). An index outside the list
// gives the first stage, with a warning: a prefs record from another version may name a location
// this one lacks.
engine::GameObject* PlaceStage(const std::vector<StageTemplate>& scenes, int selectedMapId);

}  // namespace InGame::Game::Stages
