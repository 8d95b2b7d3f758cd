#pragma once
// A sunset road: a tunnel of orange and blue squares that twist with the loudness and turn about on
// big onsets, two spectrum ridges along the road and beams rising behind the sun.
#include <vector>

#include "engine/render/LineRenderer.h"
#include "gameplay/stages/StageKit.h"

namespace InGame::Game::Stages {

class SquaredCircle : public Stage {
public:
    engine::Ref<engine::AudioSource> asrc;
    float prevVolume = 0;
    engine::Color orange = engine::Color(1.0f, 0.35f, 0.05f, 1);
    engine::Color blue = engine::Color(0.1f, 0.35f, 1.0f, 1);
    engine::Ref<engine::Transform> rollingParent;
    int rollingCount = 16;
    std::vector<float> rollingSquaresAngles;
    float rollingEmissionValue = 0;
    int rotDir = 1;
    float rotDirCooldown = 0;
    float firstRotOffset = 0;
    std::vector<engine::Ref<engine::GameObject>> lightBeams;
    engine::Color lightBeamColor = engine::Color(1.0f, 0.4f, 0.6f, 1);
    float lightBeamValue = 0;
    float lightBeamDecrease = 0;
    engine::Ref<engine::LineRenderer> leftLine, rightLine;

    void Start() override;
    void Update() override;
    void Animate();
};

engine::GameObject* BuildSquaredCircle();

}  // namespace InGame::Game::Stages
