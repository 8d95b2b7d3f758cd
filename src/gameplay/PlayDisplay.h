#pragma once
// Small components that show things in the playing scene and hold its audio: the focus of the
// depth of field, the miss text, the fireworks, the two orientation wrappers and the audio holder.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/OrientationLayout.h"

class GameManager;

// The depth-of-field focus: far while playing, near on pause.
class GameUIManager : public engine::Component {
public:
    struct DepthOfField {
        float focusDistance = 5;
    };
    DepthOfField depthOfField;
    float focusTarget = 5;
    float focusingTime = 10;
    float _focusingTime = 10;
    engine::Ref<engine::GameObject> pauseOverlay;

    void Start() override { _focusingTime = focusingTime; }
    void OnPause();
    void OnResume();
    void OnFinish();
    // One step of the focus towards its target.
    void Animate();
};

namespace InGame::Animations {

class MissAnim : public engine::Component {
public:
    engine::Ref<engine::ui::Text> missText;
    // Plays "Missed"; its end ends the run of misses.
    engine::Ref<engine::ui::UiAnimator> animator;
    bool isClear = true;
    int consistentMisses = 0;
    std::string localizedText;

    void Start() override;
    void OnMiss();
    void OnAnimationEnd();
};

class FireworkSSytem : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<engine::AudioSource> asource;
    std::vector<engine::AudioClipPtr> clip;
    int registeredParticlesCount = 0;

    void StartEmitting();
    void Update() override;
};

}  // namespace InGame::Animations

namespace InGame::UI::Game {

class FinishWrapper : public engine::ui::OrientationLayout {
public:
    engine::Ref<engine::ui::RectTransform> leaderboard;
    // Anchor minimum x, y and anchor maximum x, y.
    engine::Vector4 leaderboardHorizontal, leaderboardVertical;

    void OnResolutionChange(bool isVertical) override;
    static engine::Vector2 GetVector2(engine::Vector4 v, bool takeMaxPart);
};

// The two groups of texts beside the field; portrait brings them in as mirror images and widens the
// camera's view so that the whole field stays in sight.
class MeshUIWrapper : public engine::ui::OrientationLayout {
public:
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::ui::RectTransform> leftGroup, rightGroup;
    engine::Vector3 leftGroupHorizontal, leftGroupVertical;
    float defaultFOV = 60;

    void Start() override;
    void OnResolutionChange(bool isVertical) override;
};

}  // namespace InGame::UI::Game

namespace InGame::Game {

class AudioManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> asource;          // the music
    engine::Ref<engine::AudioSource> spectrumAsource;  // the analysis copy of an own audio file
    engine::Ref<engine::AudioSource> uisource;         // interface sounds
    engine::AudioClipPtr keyPressClip, menuOpenClip;
    engine::Ref<GameManager> gm;
    bool sliceEffectEnabled = true;
    float sliceEffectVolume = 1;
    int currentSoundId = 0;

    void Start() override;
    void PlaySource();
    void PauseSource();
    void OnKeyPress();
    void OnMenuPress();
};

}  // namespace InGame::Game
