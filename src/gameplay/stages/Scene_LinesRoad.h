#pragma once
// A road of glowing lines that draw the loudness of the last second from the horizon out to both
// sides, mirrored below, in three bands (all, highs, lows), with a tunnel of rolling squares.
#include <deque>
#include <vector>

#include "engine/render/LineRenderer.h"
#include "gameplay/stages/StageKit.h"

namespace InGame::Game::Stages {

class Scene_LinesRoad : public Stage {
public:
    static constexpr int kPoints = 60;

    engine::Ref<engine::LineRenderer> line, leftLine, _line, _leftLine, highLine, leftHighLine, _highLine,
        _leftHighLine, lowLine, leftLowLine, _lowLine, _leftLowLine;
    engine::Ref<engine::Transform> rollingStuff;
    std::vector<float> rollingSquaresAngles;
    int rollDir = -1;
    bool rollDirBlock = false;
    float rollingEmissionValue = 0;
    engine::Color curColor = engine::Color(0.9f, 0.2f, 0, 1);
    engine::Ref<engine::AudioSource> asource;
    SpectrumSamples data{};
    std::deque<float> volumeLs;

    void Start() override;
    void Update() override;
    void Animate();

private:
    engine::LineRenderer* Copy(engine::LineRenderer* original, engine::Vector3 offset);
};

engine::GameObject* BuildLinesRoad();

}  // namespace InGame::Game::Stages
