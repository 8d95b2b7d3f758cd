#pragma once
// The tutorial director of the playing scene: on the tutorial map it runs five scripted steps.
// Each step shows its instruction video with a hint and waits for the player to go on, then
// spawns a fixed run of beats; after each step it notes the beats cut and missed in it, and after
// the last it shows the finish panel with fireworks and sends the result with "Tutorial_Played".
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "gameplay/tutorial/InstructionVideo.h"
#include "maps/BeatCubeClass.h"
#include "net/records/TutorialRecords.h"

class GameManager;
namespace InGame::Game {
class ScoringManager;
namespace Spawn {
class BeatManager;
}
}  // namespace InGame::Game
namespace InGame::Animations {
class FireworkSSytem;
}

namespace InGame::Game::Tutorial {

// An audio clip and a time; the director keeps a list of them that nothing reads.
class AudioTimeCode {
public:
    engine::AudioClipPtr clip;
    float time = 0;
};

class MapTutorial : public engine::Component {
public:
    using SubType = BeatCubeClass::SubType;

    engine::Ref<engine::AudioSource> asource;
    engine::Ref<InstructionVideoPlayer> videoPlayer;
    engine::Ref<engine::ui::UiAnimator> videoAnimator;  // "Show" when a video starts
    engine::Ref<engine::ui::CanvasGroup> videoFade;
    engine::Ref<Spawn::BeatManager> bm;
    engine::Ref<GameManager> gm;
    engine::Ref<ScoringManager> sm;
    engine::Ref<engine::ui::Text> hintText;
    engine::Ref<engine::GameObject> videoLocker;
    // The in-play display: shown exactly while no video view is open.
    std::vector<engine::Ref<engine::GameObject>> meshUI;
    engine::Ref<engine::GameObject> finishLocker;
    engine::Ref<engine::ui::UiAnimator> finishAnimator;  // "Show-finish"
    engine::Ref<InGame::Animations::FireworkSSytem> fireworks;
    engine::Ref<engine::GameObject> skipBtnOverlay, continueOverlay;
    engine::Ref<engine::GameObject> coinsText, coinsLocker;
    ClipPtr arrowVideo, pointsVideo, colorVideo, linesVideo, bombsVideo;
    bool isVideoSkipped = false, isVideoContinued = false, isVideoRepeated = false;
    std::vector<AudioTimeCode> timeCodes;

    // Beyond the scene data: the step's place ("Step 1 of 5"), and on the finish panel the run's
    // summary line and each step's cuts, in step order.
    engine::Ref<engine::ui::Text> stepText, summaryText;
    std::vector<engine::Ref<engine::ui::Text>> stepResults;

    void StartTutorial();

    void OnSkipVideoBtnClick();
    void OnContinueBtnClick();
    void OnAgainBtnClick();
    void OnFinishBtnClick();
    void OnReplayBtnClick();

    void SpawnArrow(int road, int height, int saberType, SubType direction);
    void SpawnPoint(int road, int height, int saberType);
    void SpawnLine(int road, int lenght);
    void SpawnBomb(int road, int height);

    engine::Routine ShowVideo(ClipPtr clip, std::string hint);

    // The run so far (its steps once they are closed).
    const TutorialResult& result() const { return result_; }
    // Set once the last step has been closed and the result sent.
    bool finished() const { return finished_; }
    // The step whose video or beats run now, 1 to 5; 0 before the first.
    int step() const { return step_; }

    void Awake() override;
    // A single player who dies ends the run: the steps stop and nothing is sent.
    void Update() override;

private:
    engine::Routine ITutorialSteps();
    engine::Routine Step1();
    engine::Routine Step2();
    engine::Routine Step3();
    engine::Routine Step4();
    engine::Routine Step5();
    void CloseStep(const std::string& name);
    void Finish();
    void Spawn(const BeatCubeClass& beat);
    void OpenView(bool open);

    TutorialResult result_;
    engine::RoutineHandle steps_;
    bool finished_ = false;
    int step_ = 0;
};

}  // namespace InGame::Game::Tutorial

using InGame::Game::Tutorial::MapTutorial;
