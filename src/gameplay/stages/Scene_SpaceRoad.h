#pragma once
// A road through space: two rows of spectrum bars that jump and fall, arches of kick lights that
// flash on every kick, light beams sweeping the sky and white squares rolling down the road.
#include <deque>
#include <vector>

#include "engine/render/Camera.h"
#include "gameplay/stages/StageKit.h"

namespace InGame::Game::Stages {

class Scene_SpaceRoad : public Stage {
public:
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::GameObject> barTemplate;
    std::vector<engine::Ref<engine::Transform>> spectrumVisualArrays;
    engine::Ref<engine::Transform> kickVisualParent;
    std::vector<engine::Ref<engine::MeshRenderer>> kickVisualAll;
    SpectrumSamples spectrumVisualScale{};
    SpectrumSamples spectrumVisualScaleDecrease{};
    SpectrumSamples spectrumSamples{};
    float spectrumAmplitude = 0;
    std::vector<engine::Ref<engine::GameObject>> lightBeams;
    engine::Color lightBeamColor = engine::Color(0.35f, 0.55f, 1.0f, 1);
    float lightBeamValue = 0;
    float lightBeamDecrease = 0;
    float lightShotValue = 0;
    float lightShotDecrease = 0;
    engine::Ref<engine::Transform> rollingSquaresParent;
    std::vector<float> rollingSquaresAngles;
    float rollingEmissionValue = 0;
    float prevSpectrumAmplitude = 0;
    int squareRollingDir = 1;
    float squareRollingDirBlock = 5;
    // The last second of loudness values and of their one-second sums.
    std::deque<float> amplitudeHistory;
    std::deque<float> amplitudeSums;

    void Start() override;
    void Update() override;
    void Animate();

    // Values kept: enough for a second at a thousand frames a second.
    static constexpr std::size_t kHistoryLimit = 1024;
};

engine::GameObject* BuildSpaceRoad();

}  // namespace InGame::Game::Stages
