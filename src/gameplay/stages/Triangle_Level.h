#pragma once
// Spinning red and blue triangles over the road, a wave of the loudness running out along the
// horizon and two rows of lamps down which every kick shoots away.
#include <vector>

#include "gameplay/stages/StageKit.h"

class GameManager;

namespace InGame::Game::Stages {

class Triangle_Level : public Stage {
public:
    engine::Ref<GameManager> gs;
    engine::Ref<engine::Transform> waveParent;
    int waveElementsCount = 40;
    engine::Ref<engine::Transform> leftLights, rightLights;
    engine::Ref<engine::Transform> rollingSquaresParent;
    std::vector<float> rollingSquaresAngles;
    float rollingEmissionValue = 0;
    SpectrumSamples spectrumSamples{};
    float spectrumAmplitude = 0;
    float prevSpectrumAmplitude = 0;
    engine::Color redColor = engine::Color(1.0f, 0.1f, 0.15f, 1);
    engine::Color blueColor = engine::Color(0.1f, 0.3f, 1.0f, 1);
    engine::Color waveColor = engine::Color(0.55f, 0.15f, 1.0f, 1);
    std::vector<float> waveSamples;
    std::vector<float> lightShotsSamples;

    static constexpr int kLights = 30;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Animate();
};

engine::GameObject* BuildTriangleLevel();

}  // namespace InGame::Game::Stages
