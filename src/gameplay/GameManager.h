#pragma once
// The playing scene's coordinator: it reads the hand-over, prepares the beats, the play record, the
// music and the camera, starts the game, drives spawning and the in-game texts every frame, takes
// the beats' notices and runs pause, resume, exit and restart.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "gameplay/Analyzer.h"
#include "gameplay/IBeat.h"
#include "gameplay/PlayLinks.h"
#include "gameplay/PlaySeams.h"
#include "gameplay/stages/StageTemplates.h"
#include "maps/MapCatalogue.h"
#include "maps/Prefs.h"
#include "maps/Project.h"
#include "maps/SceneloadParameters.h"
#include "net/records/ReplayRecords.h"

namespace InGame::Game {
class ScoringManager;
namespace HP {
class HPManager;
}
namespace Spawn {
class BeatManager;
}
}  // namespace InGame::Game

class GameManager : public engine::Component, public InGame::Game::PlayCoordinator {
public:
    using LoadType = SceneloadParameters::LoadType;

    static inline engine::Ref<GameManager> instance;

    engine::Ref<FinishHandler> finishHandler;
    engine::Ref<GameUIManager> UIManager;
    engine::Ref<InGame::Game::Spawn::BeatManager> beatManager;
    engine::Ref<InGame::Game::ScoringManager> scoringManager;
    engine::Ref<CheatEngine> cheatEngine;
    engine::Ref<MapTutorial> tutorial;
    engine::Ref<InGame::Animations::MissAnim> missAnim;
    engine::Ref<InGame::Game::Analyzer> analyzer;
    engine::Ref<InGame::Game::HP::HPManager> hpManager;
    engine::Ref<InGame::Game::Mods::ModsBar> modsBar;
    engine::Ref<InGame::Game::AudioManager> audioManager;
    engine::Ref<engine::AudioSource> asource;          // the music
    engine::Ref<engine::AudioSource> spectrumAsource;  // the analysis copy of an own audio file
    engine::Ref<engine::Transform> cameraParent;
    engine::Ref<engine::BloomEffect> PostProcessing;
    std::vector<InGame::Game::Stages::StageTemplate> scenes;  // one stage per location

    std::shared_ptr<Project> project;
    ProjectManagement::DifficultyInfo difficultyInfo;
    Difficulty* difficulty = nullptr;
    std::shared_ptr<InGame::Models::BasicMapData> mapData;

    engine::Ref<engine::ui::Text> trackText, scoreText, missedText, perText, comboText, comboMultiplierText, gradeText,
        timeInSecondsText, fpsText;
    // The progress through the music (0 to 100), which the finish handler fills.
    engine::Ref<engine::ui::Slider> trackTimeSlider;
    engine::Ref<engine::ui::Text> trackTextSliderText;
    // The cover of a map that has none.
    std::shared_ptr<engine::Texture> defaultTrackTexture;
    engine::Ref<engine::GameObject> pausePanel, blurImage, likeBtn, dislikeBtn;
    engine::Ref<engine::ui::Image> comboValueImg;
    engine::Ref<engine::ui::UiAnimator> skipBtnAnimator;
    // The equipped skill: its picture (an icon glyph), the fill of a running time travel and the
    // charges left, as the first three children; the glyphs of the skills by index.
    engine::Ref<engine::GameObject> skillImg, timeTravelPanel;
    std::vector<char32_t> skillSprites;
    float comboMultiplierAnimValue = 0;

    bool StartGameAuto = true;
    bool paused = false;
    bool gameCompleted = false;
    bool IsGameStartingMap = false;
    bool IsGameStarted = false;
    std::string trackname;
    float Pitch = 1;
    float startTime = 0;  // music time the music starts from
    engine::Ref<engine::Camera> cam;

    std::vector<InGame::Game::Beats::IBeat*> activeCubes;

    LoadType loadType() const;
    bool practiceMode() const { return load_ && load_->IsPracticeMode; }
    InGame::Game::Scoring::Mods::ModEnum mods() const;
    bool HasMod(InGame::Game::Scoring::Mods::ModEnum flag) const;

    void StartGame();
    void Pause();
    void Unpause();
    void Exit();
    void Restart();
    void GoToEditor() {}
    void OnSkipBtnClick();
    void UseSkill();
    void StartForUI();
    void TimeTravel();
    void Explode();
    // Both rating buttons; the like button is named "LikeBtn".
    void OnRateTrackBtnClicked(engine::GameObject* button);
    void RateBtnUpdate();
    bool timeTraveling() const { return timeTraveling_; }

    void MissedBeatCube(InGame::Game::Beats::IBeat* beat);
    void BeatCubeSliced(InGame::Game::Beats::IBeat* beat);
    void BeatLineSliced(InGame::Game::Beats::IBeat* beat);
    void BeatLineHold();

    static std::string SecondsToString(float allTimeInSeconds);
    static Ranking::Grade GetRuntimeGrade(float accuracy, int misses);
    engine::Routine ComboMultiplierAnim();
    bool IsPaused() const override { return paused; }
    void StartMultiplierAnimation() override { StartCoroutine(ComboMultiplierAnim()); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Set once the start-up found everything it needs; a broken hand-over leaves it false.
    bool ready() const { return ready_; }
    // Frames the last resume ramp ran.
    int resumeFrames = 0;

private:
    bool PrepareProject(const SceneloadParameters& load);
    void PrepareAudio(const SceneloadParameters& load);
    void ApplySettings();
    void CheckFingerPause();
    void RefreshTexts();
    void RemoveActive(InGame::Game::Beats::IBeat* beat);
    engine::Routine Resume();
    engine::Routine ITimeTravel();
    // The equipped skill, or null when none is (or the index is outside the skills).
    Skill* SelectedSkill() const;
    void RefreshSkillCount();
    void ColorRateButtons(int state);
    std::shared_ptr<SceneloadParameters> load_;
    bool timeTraveling_ = false;
    bool ready_ = false;
};
