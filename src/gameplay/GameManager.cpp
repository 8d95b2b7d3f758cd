/*
 * Brings up one round of play, drives it frame by frame and ends it. Awake turns the load record
 * in LoadingData into beats, scoring, audio and camera set-up, and sets ready_ as its last step;
 * Start, StartGame and Update do nothing until then. While the round runs, Update drives either
 * the analyzer or the beat manager, and misses and cuts come back here to be passed on to scoring,
 * animation, skills and events. Pause and Resume share the paused flag, the global time scale and
 * the base Pitch. Exit and Restart hand a load record to the scene controller.
 */
#include "gameplay/GameManager.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BeatManager.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/PlayHooks.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/ScoringManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SettingsManager.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"
#include "net/records/AccountRecords.h"
#include "net/Payload.h"
#include "platform/device/NativeSoundPool.h"

using namespace engine;
using InGame::Game::Beats::IBeat;
using InGame::Game::Scoring::Mods::ModEnum;
using InGame::SceneManagement::SceneController;
using Type = BeatCubeClass::Type;

namespace {

const SettingsModel& Settings() { return InGame::Settings::SettingsManager::Settings(); }

// Rounds halves away from zero before printing, because printf alone works from the exact binary
// value: 12.25 becomes 122.5, then 123, and prints "12.3", where "%.1f" on its own would commonly
// give "12.2".
std::string OneDecimal(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", std::round(value * 10) / 10);
    return buffer;
}

const char* GradeName(Ranking::Grade grade) {
    switch (grade) {
        case Ranking::Grade::SS:
            return "SS";
        case Ranking::Grade::S:
            return "S";
        case Ranking::Grade::A:
            return "A";
        case Ranking::Grade::B:
            return "B";
        case Ranking::Grade::C:
            return "C";
        case Ranking::Grade::D:
            return "D";
        default:
            return "Unknown";
    }
}

// Takes the record by value, so Restart's own load_ is not consumed by the move. Without a
// controller only the record's Type is used, to pick the scene by name; the rest of the record is
// not handed over.
void LoadThroughController(SceneloadParameters record) {
    if (SceneController::instance)
        SceneController::instance->LoadScene(std::move(record));
    else
        SceneManager::LoadScene(record.Type == SceneloadParameters::LoadType::Menu ? "Menu" : "Game");
}

}  // namespace

// Before Awake has taken a record this reads as Menu, so callers need no null check of their own.
GameManager::LoadType GameManager::loadType() const { return load_ ? load_->Type : LoadType::Menu; }

// The play record is the source of the mods, not the load record, so the answer is None until a
// scoring manager is there.
ModEnum GameManager::mods() const { return scoringManager ? scoringManager->Replay.Mods : ModEnum::None; }

bool GameManager::HasMod(ModEnum flag) const { return InGame::Game::Scoring::Mods::HasFlag(mods(), flag); }

// The order matters: the project gives the difficulty that scoring needs, scoring is given the
// mods before PrepareAudio asks for them through mods(), and the beats are set before the beat
// manager's Setup. Each early return leaves ready_ false, which keeps the later callbacks idle
// while the menu loads.
void GameManager::Awake() {
    if (!enabled()) return;
    instance = this;
    load_ = LoadingData::loadparams;
    if (!load_ || load_->Type == LoadType::Menu) {
        SceneManager::LoadScene("Menu");
        return;
    }
    mapData = load_->Map;
    if (!cam) cam = GetComponent<Camera>();
    InGame::Game::Stages::PlaceStage(scenes, AdvancedSaveManager::prefs().selectedMapId);
    // An own audio file skips this step, as its beats come from the analyzer and not from a
    // project, so difficulty stays null for it.
    if (load_->Type != LoadType::AudioFile && !PrepareProject(*load_)) {
        LoadThroughController(SceneloadParameters::GoToMenuPreset());
        return;
    }
    // Without music the map could never play to its end; it failed to load.
    if (!LoadingData::aclip || LoadingData::aclip->samples() == 0) {
        Log::Error("game", std::string("The map's music is ") + (LoadingData::aclip ? "empty" : "missing") +
                               "; back to the menu");
        LoadThroughController(SceneloadParameters::GoToMenuPreset());
        return;
    }
    if (scoringManager) {
        // An own audio file has no project: its difficulty is the scene's plain one.
        static const Difficulty kPlain;
        // The fallback difficulty is static, so a reference to it stays valid after Awake has
        // returned.
        scoringManager->OnGameStart(*mapData, load_->difficultyInfo, difficulty ? *difficulty : kPlain, load_->Type,
                                    load_->Mods);
    }
    if (modsBar) modsBar->Refresh(load_->Mods);
    PrepareAudio(*load_);
    ApplySettings();
    // Without a difficulty, as with an own audio file, the beats run at speed 1.
    if (beatManager) beatManager->Setup(this, difficulty ? difficulty->speed : 1.0f);
    StartForUI();
    // This exact text is also the key under which the track's rating is stored in the prefs, so
    // changing its format would lose touch with ratings already saved.
    trackname = mapData->Author + " - " + mapData->Name;
    if (trackText) trackText->SetText(trackname);
    if (trackText) {
        auto* rect = dynamic_cast<ui::RectTransform*>(trackText->transform());
        auto position = Settings().Graphics.TracknameTextPosition;
        // Top keeps the layout the scene was built with. Otherwise the text is anchored to the
        // bottom centre, 170 units up for Bottom and 90 for the rest; BottomReverse also moves the
        // first child to 110 relative to its anchor.
        if (rect && position != TracknameTextPosition::Top) {
            rect->SetAnchors(Vector2(0.5f, 0), Vector2(0.5f, 0));
            rect->SetAnchoredPosition(Vector2(0, position == TracknameTextPosition::Bottom ? 170.0f : 90.0f));
            if (position == TracknameTextPosition::BottomReverse && rect->childCount() > 0)
                if (auto* child = dynamic_cast<ui::RectTransform*>(rect->GetChild(0)))
                    child->SetAnchoredPosition(Vector2(0, 110));
        }
    }
    ready_ = true;
}

// Chooses the difficulty and hands its beats to the beat manager. False means that there is
// nothing to play, and Awake then goes back to the menu.
bool GameManager::PrepareProject(const SceneloadParameters& load) {
    project = LoadingData::project;
    if (!project) {
        Log::Error("game", "The playing scene has no project to play");
        return false;
    }
    if (load.difficultyInfo) difficultyInfo = *load.difficultyInfo;
    // The upgrade has to come before the empty check and the search by id, since both look at the
    // list of difficulties that it works on.
    if (project->IsLegacy()) ProjectUpgrader::UpgradeToDifficulty(*project);
    if (project->difficulties.empty()) {
        Log::Error("game", "The project \"" + trackname + "\" has no difficulty to play");
        return false;
    }
    // Bound by reference because the address is kept: difficulty points into the project's own
    // list. The project member keeps that list alive, but adding or removing difficulties during
    // play could leave the pointer dangling.
    for (Difficulty& d : project->difficulties)
        if (d.id == difficultyInfo.id) {
            difficulty = &d;
            break;
        }
    if (!difficulty) {
        Log::Warning("game", "The map has no difficulty with id " + std::to_string(difficultyInfo.id) +
                                 "; its first one is played");
        difficulty = &project->difficulties.front();
    }
    // The beat manager gets pointers to the difficulty's own beats, not copies, so beatCubeList
    // must not be resized while they are in use. Practice drops what lies before its start: with
    // StartTime 30 a beat at 29.9 is left out and one at 30 stays.
    std::vector<BeatCubeClass*> beats;
    for (BeatCubeClass& beat : difficulty->beatCubeList)
        if (!load.IsPracticeMode || beat.time >= load.StartTime) beats.push_back(&beat);
    if (beatManager) beatManager->SetBeats(beats);
    return true;
}

// Sets the music's clip, speed and start, and for an own audio file the same on the analysis
// source. Pitch keeps the full speed of this round, which Resume later scales while it ramps up.
void GameManager::PrepareAudio(const SceneloadParameters& load) {
    bool isTutorial = load_->Map && load_->Map->MapType == ProjectManagement::GroupType::Tutorial;
    if (asource) asource->setClip(LoadingData::aclip);
    Pitch = load.IsPracticeMode ? load.MusicSpeed : 1.0f;
    // NightCore is tested first and wins if both flags are set. The factor multiplies the practice
    // speed: 0.5 with NightCore gives 0.65, with DoubleTime 0.8.
    if (InGame::Game::Scoring::Mods::HasFlag(mods(), ModEnum::NightCore))
        Pitch *= 1.3f;
    else if (InGame::Game::Scoring::Mods::HasFlag(mods(), ModEnum::DoubleTime))
        Pitch *= 1.6f;
    startTime = load.IsPracticeMode ? load.StartTime : 0.0f;
    // Play followed at once by Pause leaves the tutorial's music paused rather than stopped. Its
    // start time replaces a practice start set just above.
    if (isTutorial && asource) {
        asource->Play();
        asource->Pause();
        startTime = 0.01f;
    }
    if (asource) {
        asource->setPitch(Pitch);
        asource->setTime(startTime);
    }
    // The analysis source gets a separate clip built from the same samples, and the same pitch and
    // start time, so that what it analyses matches what is heard.
    if (load.Type == LoadType::AudioFile && spectrumAsource && LoadingData::aclip) {
        const AudioClip& original = *LoadingData::aclip;
        auto copy = AudioClip::Create(original.name(), original.samples(), original.channels(), original.frequency());
        copy->SetData(original.data().data(), original.data().size(), 0);
        spectrumAsource->setClip(copy);
        spectrumAsource->setPitch(Pitch);
        spectrumAsource->setTime(startTime);
    }
}

void GameManager::ApplySettings() {
    const SettingsModel& s = Settings();
    if (cam) cam->fieldOfView = static_cast<float>(s.Gameplay.FOV);
    if (cameraParent) {
        // Both calls add to the present pose, so running this method twice would move and tilt the
        // camera twice. The shift is along the world axes and the tilt about the parent's own x
        // axis.
        cameraParent->Translate(Vector3(0, s.Gameplay.CameraHeight, s.Gameplay.CameraOffset), Transform::Space::World);
        cameraParent->Rotate(Vector3(1, 0, 0), static_cast<float>(s.Gameplay.CameraAngle), Transform::Space::Self);
    }
    if (PostProcessing) {
        PostProcessing->SetEnabled(s.Graphics.IsGlowEnabled());
        PostProcessing->intensity = s.Graphics.GlowPower == GlowPower::High     ? 3.0f
                                    : s.Graphics.GlowPower == GlowPower::Middle ? 2.0f
                                                                                : 1.0f;
    }
    if (fpsText) fpsText->gameObject()->SetActive(false);
    // An own audio file is no published map, so there is nothing to rate and both buttons are
    // hidden.
    bool rating = loadType() != LoadType::AudioFile;
    if (likeBtn) likeBtn->SetActive(rating);
    if (dislikeBtn) dislikeBtn->SetActive(rating);
    if (gradeText) gradeText->gameObject()->SetActive(s.Gameplay.ShowGrade);
    if (blurImage) blurImage->SetActive(s.Graphics.IsBlurEnabled);
}

void GameManager::Start() {
    if (ready_ && StartGameAuto) StartGame();
}

void GameManager::OnDestroy() {
    // Another manager may have taken the instance in its Awake before this one is destroyed; only
    // the own entry is cleared.
    if (instance.rawPointer() == this) instance = nullptr;
}

void GameManager::StartGame() {
    if (!ready_ || !beatManager) return;
    Log::Info("game", "Start game");
    // Opens the spawning branch in Update while IStartGame is still running, before IsGameStarted
    // is set.
    IsGameStartingMap = true;
    StartCoroutine(beatManager->IStartGame(loadType() == LoadType::Tutorial));
    if (loadType() == LoadType::Tutorial && tutorial) tutorial->StartTutorial();
}

void GameManager::Update() {
    if (!ready_) return;
    // Runs before the paused check, so a pause made here already stops the rest of this frame. In
    // a lobby Pause leaves the flag false and the frame goes on.
    CheckFingerPause();
    if (skipBtnAnimator && beatManager) {
        // Playing the state it is already in would start its fade again.
        const char* state = beatManager->CanSkip() ? "Show" : "Hide";
        if (skipBtnAnimator->currentState() != state) skipBtnAnimator->Play(state);
        // Only "Show" begins with S, so a hidden skip button lets touches through to what lies
        // beneath it.
        if (auto* group = skipBtnAnimator->GetComponent<engine::ui::CanvasGroup>())
            group->blocksRaycasts = state[0] == 'S';
    }
    if (paused) return;
    if (IsGameStartingMap || IsGameStarted) {
        if (loadType() == LoadType::AudioFile) {
            if (analyzer) analyzer->AnalyzerUpdate();
        } else if (beatManager) {
            beatManager->ProcessSpawnCycle();
        }
    }
    // The check for a positive delta avoids a division by zero; a smoothed delta of 0.016 s shows
    // as 62 FPS, as the fraction is cut off.
    if (fpsText && fpsText->gameObject()->activeSelf() && Time::smoothDeltaTime() > 0)
        fpsText->SetText(std::to_string(static_cast<int>(1 / Time::smoothDeltaTime())) + " FPS");
    if (!asource)
        Log::Error("game", "asource is null");
    else if (!asource->clip())
        Log::Error("game", "asource clip is null");
    else if (asource->time() != 0 && timeInSecondsText)
        timeInSecondsText->SetText(SecondsToString(asource->time()) + " / " +
                                   SecondsToString(asource->clip()->length()));
    if (finishHandler) finishHandler->CheckLevelFinish();
    RefreshTexts();
}

// Once gameCompleted is set the texts keep their last values. Accuracy is a fraction here, so
// 0.9567 shows as "95.7%".
void GameManager::RefreshTexts() {
    if (gameCompleted || !scoringManager) return;
    const auto& replay = scoringManager->Replay;
    if (scoreText) scoreText->SetText(OneDecimal(replay.Score));
    if (missedText) missedText->SetText(std::to_string(replay.Missed));
    if (perText) perText->SetText(OneDecimal(replay.Accuracy() * 100) + "%");
    if (comboValueImg) comboValueImg->SetFillAmount(scoringManager->comboValue / scoringManager->comboValueMax);
    if (comboMultiplierText) {
        comboMultiplierText->SetText("x" + std::to_string(static_cast<int>(scoringManager->comboMultiplier)));
        // ComboMultiplierAnim only sets this step; the scaling itself happens here, one step added
        // per frame while the value is not 0.
        if (comboMultiplierAnimValue != 0) {
            Transform* t = comboMultiplierText->transform();
            t->SetLocalScale(t->localScale() + Vector3(1, 1, 1) * comboMultiplierAnimValue);
        }
    }
    if (gradeText && gradeText->gameObject()->activeSelf())
        gradeText->SetText(GradeName(GetRuntimeGrade(replay.Accuracy(), replay.Missed)));
}

// Drives the pulse through comboMultiplierAnimValue, which RefreshTexts adds to the scale each
// frame. At 60 frames a second, 0.3 s is about 18 steps: the scale grows from 1 to about 4.6, then
// shrinks to about 0.64. The steps do not cancel out, so the end sets the scale back to exactly 1.
Routine GameManager::ComboMultiplierAnim() {
    comboMultiplierAnimValue = 0.2f;
    co_await WaitForSeconds{0.3f};
    comboMultiplierAnimValue = -0.22f;
    co_await WaitForSeconds{0.3f};
    comboMultiplierAnimValue = 0;
    if (comboMultiplierText) comboMultiplierText->transform()->SetLocalScale(Vector3(1, 1, 1));
}

// Minutes are not split into hours: 125.7 gives "2:05" and 3600 gives "60:00". Seconds are cut
// off, not rounded, so the text never shows a second that has not been reached.
std::string GameManager::SecondsToString(float s) {
    int m = static_cast<int>(std::floor(s / 60));
    int x = static_cast<int>(std::floor(s - 60 * m));
    return std::to_string(m) + ":" + (x < 10 ? "0" : "") + std::to_string(x);
}

Ranking::Grade GameManager::GetRuntimeGrade(float accuracy, int misses) {
    return InGame::Game::ScoringManager::GetRuntimeGrade(accuracy, misses);
}

// Pauses when three or more fingers rest on the screen. A touch among the first three that began
// in this very frame puts it off to a later frame, and every touch must lie more than 50 pixels
// from all edges: on a screen 1920 wide, one finger at x = 40 blocks the pause.
void GameManager::CheckFingerPause() {
    if (!Settings().Gameplay.FingerPauseEnabled || paused) return;
    const std::vector<Touch>& touches = Input::touches();
    if (touches.size() <= 2) return;
    for (int i = 0; i < 3; ++i)
        if (touches[i].phase == TouchPhase::Began) return;
    float w = static_cast<float>(Application::screenWidth()), h = static_cast<float>(Application::screenHeight());
    for (const Touch& t : touches)
        if (!(t.position.x > 50 && t.position.x < w - 50 && t.position.y > 50 && t.position.y < h - 50)) return;
    Pause();
}

void GameManager::Pause() {
    if (pausePanel) pausePanel->SetActive(true);
    bool ownAudio = loadType() == LoadType::AudioFile;
    // A lobby round cannot stop for one player, so the panel opens and the music is muted while
    // time, beats and the paused flag carry on.
    if (InGame::Game::LobbyGame::RunningLobbyId().has_value()) {
        if (asource) asource->setMute(true);
        if (ownAudio && spectrumAsource) spectrumAsource->setMute(true);
        return;
    }
    if (hpManager && !hpManager->isAlive) return;
    paused = true;
    if (asource) asource->Pause();
    if (ownAudio && spectrumAsource) spectrumAsource->Pause();
    if (UIManager) UIManager->OnPause();
    Time::SetTimeScale(0);
}

// Mirrors Pause: in a lobby only the mute has to be undone, as nothing was stopped; otherwise the
// Resume coroutine brings the game back gradually.
void GameManager::Unpause() {
    if (pausePanel) pausePanel->SetActive(false);
    bool ownAudio = loadType() == LoadType::AudioFile;
    if (InGame::Game::LobbyGame::RunningLobbyId().has_value()) {
        if (asource) asource->setMute(false);
        if (ownAudio && spectrumAsource) spectrumAsource->setMute(false);
        return;
    }
    if (UIManager) UIManager->OnResume();
    StartCoroutine(Resume());
}

Routine GameManager::Resume() {
    // Must be cleared before the loop, which takes a set flag as a new pause and would end at
    // once.
    paused = false;
    bool ownAudio = loadType() == LoadType::AudioFile;
    // A time travel that was running holds the music until it has wound back.
    if (!timeTraveling_) {
        // Before the game has started the music is not yet running, so there is nothing to take
        // out of its pause.
        if (asource && IsGameStarted) asource->UnPause();
        if (ownAudio && spectrumAsource) spectrumAsource->UnPause();
    }
    // The step grows by 0.1 percent a frame from 0.02, so t reaches 1 on the 49th frame, about 0.8
    // s at 60 frames a second. Pitch and time scale rise together to keep music and beats in step.
    float t = 0, d = 0.02f;
    resumeFrames = 0;
    while (true) {
        // A pause during the ramp has set the time scale to 0; going on would raise it again
        // behind the pause panel.
        if (paused) co_return;
        d *= 1.001f;
        t = std::min(t + d, 1.0f);
        if (asource) asource->setPitch(Pitch * t);
        if (ownAudio && spectrumAsource) spectrumAsource->setPitch(Pitch * t);
        Time::SetTimeScale(t);
        ++resumeFrames;
        // Waits by frame and not by seconds, since the time scale is what is being raised from 0
        // here.
        co_await WaitForEndOfFrame{};
        if (t >= 1) co_return;
    }
}

void GameManager::Exit() {
    InGame::Game::PlayHooks::ReportLegacyPlayTime();
    // The lobby is told only if a round is running there and an account is loaded to take the
    // nickname from.
    if (auto lobbyId = InGame::Game::LobbyGame::RunningLobbyId(); lobbyId && GameNet::Payload::Account)
        InGame::Game::LobbyGame::SendLeftGame(*lobbyId, GameNet::Payload::Account->Nick);
    LoadThroughController(SceneloadParameters::GoToMenuPreset());
}

void GameManager::Restart() {
    // The time scale is global and a pause leaves it at 0, so without this the new round would
    // start frozen.
    Time::SetTimeScale(1);
    if (load_) LoadThroughController(*load_);
}

// A beat that is no longer in the list is simply not found, so a second call for it does no harm.
void GameManager::RemoveActive(IBeat* beat) {
    if (beatManager) std::erase(beatManager->ActiveBeats, beat);
}

// A bomb that passes is reported to scoring like any other beat, but it plays no miss animation,
// uses no skill and raises OnBombMiss instead of OnCubeMiss. The type is read first, before the
// other parts handle the beat.
void GameManager::MissedBeatCube(IBeat* beat) {
    bool bomb = beat->GetClass()->type == Type::Bomb;
    if (scoringManager) scoringManager->OnCubeMiss(beat);
    // Out of the beats in flight before a skill walks them: the passed beat is not also cut.
    RemoveActive(beat);
    if (!bomb) {
        if (missAnim) missAnim->OnMiss();
        UseSkill();
    }
    if (cheatEngine) cheatEngine->RemoveCube(beat);
    if (bomb)
        OnBombMiss.Invoke();
    else
        OnCubeMiss.Invoke();
}

// Cutting a bomb shows the miss animation, as that is the player's error. The random sound index
// relies on Range leaving out its upper bound: with four sounds it has to give 0 to 3. The volume
// setting is scaled by 0.001, so 50 plays at 0.05.
void GameManager::BeatCubeSliced(IBeat* beat) {
    Type type = beat->GetClass()->type;
    const auto& sounds = GameNet::Payload::HitSoundIds;
    // Without loaded hit sounds the cut is silent.
    if (Settings().Sound.SliceEffectEnabled && !sounds.empty())
        platform::device::NativeSoundPool::Play(sounds[Random::Range(0, static_cast<int>(sounds.size()))],
                                                Settings().Sound.SliceEffectVolume * 0.001f);
    if (type == Type::Bomb && missAnim) missAnim->OnMiss();
    if (scoringManager) scoringManager->OnCubeHit(beat);
    if (cheatEngine) cheatEngine->RemoveCube(beat);
    RemoveActive(beat);
    if (type == Type::Line)
        OnLineSlice.Invoke();
    else if (type == Type::Bomb)
        OnBombSlice.Invoke();
    else
        OnCubeSlice.Invoke();
}

// Unlike BeatCubeSliced this plays no hit sound and scores through OnLineHit, which is not told
// which beat it was.
void GameManager::BeatLineSliced(IBeat* beat) {
    if (scoringManager) scoringManager->OnLineHit();
    if (cheatEngine) cheatEngine->RemoveCube(beat);
    RemoveActive(beat);
    OnLineSlice.Invoke();
}

// Holding a line only scores; the beat stays in flight until it is sliced or missed.
void GameManager::BeatLineHold() {
    if (scoringManager) scoringManager->OnLineHold();
}
