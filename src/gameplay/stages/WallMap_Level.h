#pragma once
// Two walls of spectrum cubes that glow orange with their bins, and six gates down the road whose
// sliders ride the loudness and whose bars flash blue on jumps, the nearer ones on smaller jumps.
#include "gameplay/stages/StageKit.h"

class GameManager;

namespace InGame::Game::Stages {

class WallMap_Level : public Stage {
public:
    engine::Ref<GameManager> gs;
    engine::Ref<engine::Transform> rightSpectrum, leftSpectrum;
    float cubeSize = 14;
    engine::Ref<engine::Transform> columns;
    SpectrumSamples spectrumSamples{};
    float spectrumAmplitude = 0;
    float prevSpectrumAmplitude = 0;

    static constexpr int kGates = 6;

    void Awake() override;
    void Start() override;
    void Update() override;
    void AnimateSpectrum(float maxSpectrumSample);
    void AnimateGates();
};

engine::GameObject* BuildWallMapLevel();

}  // namespace InGame::Game::Stages
