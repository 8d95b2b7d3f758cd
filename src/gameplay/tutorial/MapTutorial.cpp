/*
 * Runs the tutorial as one coroutine of five steps. Each step shows a clip with the music paused,
 * waits for the player to continue, spawns practice beats through the beat manager and, after a
 * pause, is counted from the scoring manager's record. The video buttons only set flags, which
 * ShowVideo polls once a frame. Finish shows the totals and sends the result, while Update ends
 * the run early if the player dies. StartTutorial must come first, since it gathers the objects
 * the steps use.
 */
#include "gameplay/tutorial/MapTutorial.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayDisplay.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPBar.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/tutorial/TutorialPanels.h"
#include "maps/LoadingData.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace InGame::Game::Tutorial {

using namespace engine;
using Type = BeatCubeClass::Type;

namespace {

// Accepts an unset reference, so a scene that lacks one of the optional panels still runs.
void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Gives null for a missing component or one at the top of the hierarchy; the list of display
// objects skips such entries.
GameObject* ParentOf(const Component* c) {
    if (!c || !c->transform()->parent()) return nullptr;
    return c->transform()->parent()->gameObject();
}

}  // namespace

void MapTutorial::Awake() {
    if (!gm) gm = GetComponent<GameManager>();
}

void MapTutorial::StartTutorial() {
    if (!gm) gm = GameManager::instance.get();
    if (gm) {
        // Fills only what has not been assigned already, so references set beforehand are kept.
        if (!bm) bm = gm->beatManager;
        if (!sm) sm = gm->scoringManager;
        if (!asource) asource = gm->asource;
        if (meshUI.empty()) {
            // The in-play display: the groups beside the field, the middle column, health, the
            // skill and the skip button.
            for (GameObject* o :
                 {ParentOf(gm->scoreText.get()), ParentOf(gm->comboMultiplierText.get()), ParentOf(gm->trackText.get()),
                  gm->skillImg.get(), gm->hpManager && gm->hpManager->bar ? gm->hpManager->bar->gameObject() : nullptr,
                  gm->skipBtnAnimator ? gm->skipBtnAnimator->gameObject() : nullptr})
                if (o) meshUI.emplace_back(o);
        }
    }
    if (!fireworks) fireworks = FindObjectOfType<InGame::Animations::FireworkSSytem>(true);
    // videoLocker stands for the whole set of panels: when it is set, none are built. This has to
    // happen before the coroutine starts, as its first step opens them.
    if (!videoLocker) gameplay::BuildTutorialPanels(this);
    steps_ = StartCoroutine(ITutorialSteps());
}

void MapTutorial::Update() {
    // Does nothing until health is gone while the steps are still running. Stopping them makes
    // isDone true, so the block below runs once per run.
    if (steps_.isDone() || !gm || !gm->hpManager || gm->hpManager->isAlive) return;
    // Under the game-over window the steps would go on spawning, start the music again and open
    // the finish panel; the window's restart begins a fresh run instead.
    StopCoroutine(steps_);
    // The player may have died with either view open; this brings back the play display and closes
    // the video panel.
    OpenView(false);
    Log::Info("game", "The player died in the tutorial at its step " + std::to_string(step_) +
                          "; the run ends without a result");
}

void MapTutorial::OnSkipVideoBtnClick() {
    // Both flags are needed: the first ends the countdown of the clip, the second passes the wait
    // for the continue button that follows it.
    isVideoSkipped = true;
    isVideoContinued = true;
}

void MapTutorial::OnContinueBtnClick() { isVideoContinued = true; }

void MapTutorial::OnAgainBtnClick() {
    // Continuing releases the wait in ShowVideo, and the repeat flag then sends it round again
    // instead of on to the beats.
    isVideoContinued = true;
    isVideoRepeated = true;
}

void MapTutorial::OnFinishBtnClick() {
    if (gm) gm->Exit();
}

void MapTutorial::OnReplayBtnClick() {
    // Restored before anything else, so that a scene loaded from a paused game does not start
    // frozen.
    Time::SetTimeScale(1);
    if (!LoadingData::loadparams) return;
    if (SceneManagement::SceneController::instance)
        SceneManagement::SceneController::instance->LoadScene(*LoadingData::loadparams);
    else
        SceneManager::LoadScene("Game");
}

void MapTutorial::Spawn(const BeatCubeClass& beat) {
    if (bm)
        bm->SpawnBeatCube(beat);
    else
        Log::Warning("game", "The tutorial has no beat manager to spawn its beats");
}

// Step 3, on colours, passes saber types -1 and 1; the other steps with cubes pass 0.
void MapTutorial::SpawnArrow(int road, int height, int saberType, SubType direction) {
    BeatCubeClass beat;
    beat.type = Type::Dir;
    beat.road = road;
    beat.level = height;
    beat.saberType = saberType;
    beat.subType = direction;
    Spawn(beat);
}

void MapTutorial::SpawnPoint(int road, int height, int saberType) {
    BeatCubeClass beat;
    beat.type = Type::Point;
    beat.road = road;
    beat.level = height;
    beat.saberType = saberType;
    Spawn(beat);
}

void MapTutorial::SpawnLine(int road, int lenght) {
    BeatCubeClass beat;
    beat.type = Type::Line;
    beat.road = road;
    beat.lineLenght = static_cast<float>(lenght);
    // Ends on the road where it starts, so the line runs straight.
    beat.lineEndRoad = road;
    Spawn(beat);
}

void MapTutorial::SpawnBomb(int road, int height) {
    BeatCubeClass beat;
    beat.type = Type::Bomb;
    beat.road = road;
    beat.level = height;
    Spawn(beat);
}

// Swaps the two views: the video panel is open exactly when the play display is hidden.
void MapTutorial::OpenView(bool open) {
    if (videoFade) videoFade->alpha = 0;
    Show(videoLocker, open);
    for (const auto& o : meshUI) Show(o, !open);
}

// The clip and hint are taken by value because a coroutine keeps its own copies across waits,
// where a reference could outlive its target.
Routine MapTutorial::ShowVideo(ClipPtr clip, std::string hint) {
    // Cleared before the panel opens, or a press left over from the previous video would skip this
    // one.
    isVideoSkipped = isVideoContinued = isVideoRepeated = false;
    if (asource) {
        asource->setPitch(0);
        asource->Pause();
    }
    OpenView(true);
    if (videoPlayer) {
        videoPlayer->clip = clip;
        videoPlayer->Play();
    }
    while (!videoPlayer || !videoPlayer->isPlaying()) co_await WaitForNextFrame{};

    Show(skipBtnOverlay, true);
    Show(continueOverlay, false);
    if (hintText) hintText->SetText(Localization::Get(hint));
    if (stepText) stepText->SetText(Localization::Format("Tutorial.Step", step_, 5));
    if (videoAnimator) videoAnimator->Play("Show");
    // The clip is already running from the call above, so this goes on with it and does not
    // restart it.
    videoPlayer->Play();
    // The time is counted here because the player still reports that it is playing after its clip
    // has reached the end.
    double remaining = clip ? clip->length : 0.0;
    while (remaining > 0 && !isVideoSkipped) {
        co_await WaitForNextFrame{};
        if (!isVideoSkipped) remaining -= Time::deltaTime();
    }
    // Also needed for a repeat: without it, Play would see the same clip still running and stay on
    // its last picture.
    if (videoPlayer) videoPlayer->Stop();
    Show(skipBtnOverlay, false);
    Show(continueOverlay, true);
    while (!isVideoContinued) co_await WaitForNextFrame{};

    if (isVideoRepeated) {
        // The nested call closes the view and starts the music again when it ends, so this one
        // must return without doing it a second time. Repeating again nests one level deeper.
        co_await ShowVideo(clip, hint);
        co_return;
    }
    OpenView(false);
    if (asource) {
        asource->setPitch(1);
        asource->Play();
    }
}

Routine MapTutorial::Step1() {
    // Set before the video, which prints the number in its step label; the log line on death uses
    // it too.
    step_ = 1;
    co_await ShowVideo(arrowVideo, "Tutorial-1");
    co_await WaitForSeconds{4};
    SpawnArrow(0, 0, 0, SubType::Down);
    co_await WaitForSeconds{4};
    SpawnArrow(3, 0, 0, SubType::Left);
}

Routine MapTutorial::Step2() {
    step_ = 2;
    co_await ShowVideo(pointsVideo, "Tutorial-2");
    co_await WaitForSeconds{3};
    SpawnPoint(1, 0, 0);
    co_await WaitForSeconds{0.5f};
    SpawnPoint(3, 0, 0);
    co_await WaitForSeconds{0.5f};
    SpawnPoint(1, 0, 0);
    co_await WaitForSeconds{0.3f};
    SpawnPoint(0, 0, 0);
    co_await WaitForSeconds{0.3f};
    SpawnPoint(3, 1, 0);
    co_await WaitForSeconds{0.3f};
    // Spawned with no wait between them, so the pair comes in the same frame and asks for both
    // hands. It follows 1.9 s after the first point.
    SpawnPoint(2, 1, 0);
    SpawnPoint(0, 0, 0);
}

Routine MapTutorial::Step3() {
    step_ = 3;
    co_await ShowVideo(colorVideo, "Tutorial-3");
    co_await WaitForSeconds{3};
    // Three beats for one saber come first, then four for the other. The last of those is on road
    // 1, on the left half, so that saber has to cross over.
    SpawnArrow(0, 0, -1, SubType::Down);
    co_await WaitForSeconds{0.5f};
    SpawnArrow(1, 0, -1, SubType::Up);
    co_await WaitForSeconds{1};
    SpawnArrow(2, 0, -1, SubType::Down);
    co_await WaitForSeconds{2};
    SpawnArrow(3, 0, 1, SubType::Down);
    co_await WaitForSeconds{0.5f};
    SpawnArrow(2, 0, 1, SubType::Up);
    co_await WaitForSeconds{0.3f};
    SpawnArrow(3, 1, 1, SubType::Right);
    co_await WaitForSeconds{0.6f};
    SpawnArrow(1, 0, 1, SubType::Left);
}

Routine MapTutorial::Step4() {
    step_ = 4;
    co_await ShowVideo(linesVideo, "Tutorial-4");
    co_await WaitForSeconds{3};
    SpawnLine(0, 1);
    co_await WaitForSeconds{4};
    SpawnLine(2, 1);
    co_await WaitForSeconds{3};
    SpawnLine(0, 1);
    SpawnLine(3, 1);
}

Routine MapTutorial::Step5() {
    step_ = 5;
    co_await ShowVideo(bombsVideo, "Tutorial-5");
    co_await WaitForSeconds{3};
    SpawnBomb(0, 0);
    co_await WaitForSeconds{2};
    SpawnBomb(3, 0);
    co_await WaitForSeconds{1};
    // Same road, heights 0 and 1: the two bombs stand one above the other, and the pair on road 3
    // repeats this on the other side.
    SpawnBomb(0, 0);
    SpawnBomb(0, 1);
    co_await WaitForSeconds{2};
    SpawnBomb(3, 0);
    SpawnBomb(3, 1);
}

// Must run after the pause that follows the step's last spawn, since beats not yet cut or missed
// would be absent from the record. Without a scoring manager no entry is added and the run goes
// on.
void MapTutorial::CloseStep(const std::string& name) {
    if (sm)
        result_.AddStep(name, sm->Replay);
    else
        Log::Warning("game", "The tutorial has no play record; its step \"" + name + "\" is not counted");
}

// The last beats of a step get 5 s to be cut or missed before the step is counted.
Routine MapTutorial::ITutorialSteps() {
    // Starts from an empty result, so a second run does not add to the counts of the first.
    result_ = TutorialResult{};
    finished_ = false;
    co_await Step1();
    co_await WaitForSeconds{5};
    CloseStep("Dir");
    co_await Step2();
    co_await WaitForSeconds{5};
    CloseStep("Points");
    co_await Step3();
    co_await WaitForSeconds{5};
    CloseStep("Colors");
    co_await Step4();
    co_await WaitForSeconds{5};
    CloseStep("Lines");
    co_await Step5();
    co_await WaitForSeconds{5};
    CloseStep("Bombs");
    Finish();
}

void MapTutorial::Finish() {
    Show(finishLocker, true);
    if (finishAnimator) finishAnimator->Play("Show-finish");
    if (fireworks) fireworks->StartEmitting();
    if (summaryText) {
        // Beats both cut and missed make up the total: 9 sliced and 3 missed read as 9 of 12.
        int all = result_.AllSliced + result_.AllMissed;
        summaryText->SetText(Localization::Format("Tutorial.Summary", result_.AllSliced, all));
    }
    // Stops at the shorter list, because uncounted steps leave fewer results than labels; labels
    // beyond the end keep their text.
    for (std::size_t i = 0; i < stepResults.size() && i < result_.Steps.size(); ++i)
        if (stepResults[i]) {
            const TutorialStep& s = result_.Steps[i];
            stepResults[i]->SetText(std::to_string(s.Sliced) + "/" + std::to_string(s.Sliced + s.Missed));
        }
    std::string text = result_.ToJsonText();
    Log::Info("game", text);
    GameNet::NetCore::ServerActions::Tutorial::TutorialPlayed(result_);
    // Without an account the coin text and its panel are shown; with one they are hidden. The
    // result is sent in both cases.
    bool guest = !GameNet::Payload::Account;
    Show(coinsText, guest);
    Show(coinsLocker, guest);
    finished_ = true;
}

}  // namespace InGame::Game::Tutorial
