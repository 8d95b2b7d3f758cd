#pragma once
// A sky picture behind a stage, scaled at start to cover what the player's camera sees at its
// distance, evenly in x and y, in either orientation.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "gameplay/stages/StageMeshes.h"

namespace InGame::Game::Stages {

class SkyboxEnvironment : public engine::Component {
public:
    engine::Ref<engine::Transform> sky;  // the sky picture object
    engine::Ref<engine::Camera> playerCamera;
    float scaleMultiplier = 1;
    bool isScaling = true;

    void Start() override;
    void ScaleToCamRect();
};

// A sky of this style under `parent`, its picture `distance` ahead of the camera's height, fitted
// to the playing scene's camera.
engine::GameObject* AddSky(engine::Transform* parent, StageMeshes::Sky style, float distance = 700);

}  // namespace InGame::Game::Stages
