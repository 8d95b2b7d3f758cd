/*
 * Runs the small display and sound components of the playing scene. The game's events set a state,
 * such as a focus target or a count of misses, and Animate, Update or the end of an animation
 * carries it on. References are tested before use, so a component with parts left unset skips
 * them.
 */
#include "gameplay/PlayDisplay.h"

#include "engine/core/Localization.h"
#include "engine/core/Random.h"
#include "gameplay/GameManager.h"
#include "maps/SettingsManager.h"

using namespace engine;

namespace {
const SettingsModel& GameSettings() { return InGame::Settings::SettingsManager::Settings(); }
}  // namespace

void GameUIManager::OnPause() {
    focusTarget = 0;
    _focusingTime = focusingTime;
}

void GameUIManager::OnResume() {
    focusTarget = 5;
    // Four times the divisor makes the way back slower than the pause: with the default of 10,
    // each step covers 1/40 of the rest instead of 1/10.
    _focusingTime = focusingTime * 4;
}

void GameUIManager::OnFinish() {
    focusTarget = 5;
    _focusingTime = focusingTime * 0.5f;
}

void GameUIManager::Animate() {
    // Each step covers a fixed share of the remaining distance, so it slows down near the target.
    // On pause with a divisor of 10, the focus goes from 5 to 4.5 and then 4.05. A divisor of zero
    // leaves it where it is.
    if (_focusingTime != 0) depthOfField.focusDistance += (focusTarget - depthOfField.focusDistance) / _focusingTime;
}

namespace InGame::Animations {

void MissAnim::Start() { localizedText = Localization::Get("Miss"); }

void MissAnim::OnMiss() {
    if (GameSettings().Gameplay.HideMissedText) return;
    if (animator) {
        animator->Stop();
        // The callback holds a Ref and tests it, because the component may be gone by the time the
        // animation ends.
        animator->Play("Missed", [self = Ref<MissAnim>(this)] {
            if (self) self->OnAnimationEnd();
        });
    }
    int previous = consistentMisses;
    consistentMisses = previous + 1;
    isClear = false;
    // The first miss reads "Miss!" in English and the second "Miss x2!", as long as the animation
    // has not ended in between and reset the count.
    if (missText)
        missText->SetText(previous == 0 ? localizedText + "!"
                                        : localizedText + " x" + std::to_string(consistentMisses) + "!");
}

void MissAnim::OnAnimationEnd() {
    consistentMisses = 0;
    isClear = true;
    if (missText) missText->SetText("");
}

void FireworkSSytem::StartEmitting() {
    if (!ps || ps->isPlaying()) return;
    ps->Play();
    ps->Emit(1);
}

void FireworkSSytem::Update() {
    if (!ps || !ps->isPlaying()) return;
    int count = ps->particleCount();
    // A rocket has burst when fewer particles live than a frame ago.
    if (count < registeredParticlesCount && asource && !clip.empty())
        asource->PlayOneShot(clip[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clip.size())))]);
    registeredParticlesCount = count;
}

}  // namespace InGame::Animations

namespace InGame::UI::Game {

Vector2 FinishWrapper::GetVector2(Vector4 v, bool takeMaxPart) {
    return takeMaxPart ? Vector2(v.z, v.w) : Vector2(v.x, v.y);
}

void FinishWrapper::OnResolutionChange(bool isVertical) {
    if (!leaderboard) return;
    Vector4 f = isVertical ? leaderboardVertical : leaderboardHorizontal;
    leaderboard->SetAnchorMin(GetVector2(f, false));
    leaderboard->SetAnchorMax(GetVector2(f, true));
}

void MeshUIWrapper::Start() {
    // Remembered once, so portrait always adds 20 to the original angle (60 becomes 80) and
    // repeated turns do not add up.
    if (cam) defaultFOV = cam->fieldOfView;
    // The texts are interface texts, drawn over the field whatever the setting "TextMeshOverlay"
    // says, so the overlay material has nothing to change here.
}

void MeshUIWrapper::OnResolutionChange(bool isVertical) {
    Vector3 left = isVertical ? leftGroupVertical : leftGroupHorizontal;
    if (leftGroup) leftGroup->SetAnchoredPosition(Vector2(left.x, left.y));
    if (rightGroup) rightGroup->SetAnchoredPosition(Vector2(-left.x, left.y));
    if (cam) cam->fieldOfView = isVertical ? defaultFOV + 20 : defaultFOV;
}

}  // namespace InGame::UI::Game

namespace InGame::Game {

void AudioManager::Start() {
    // Copied once at the start; later changes to the settings do not reach these fields by
    // themselves.
    sliceEffectEnabled = GameSettings().Sound.SliceEffectEnabled;
    sliceEffectVolume = static_cast<float>(GameSettings().Sound.SliceEffectVolume);
}

void AudioManager::PlaySource() {
    // Both sources are started and paused as a pair, which keeps the analysed copy in step with
    // the music.
    if (asource) asource->Play();
    if (spectrumAsource) spectrumAsource->Play();
}

void AudioManager::PauseSource() {
    if (asource) asource->Pause();
    if (spectrumAsource) spectrumAsource->Pause();
}

void AudioManager::OnKeyPress() {
    if (uisource && keyPressClip) uisource->PlayOneShot(keyPressClip);
}

void AudioManager::OnMenuPress() {
    if (uisource && menuOpenClip) uisource->PlayOneShot(menuOpenClip);
}

}  // namespace InGame::Game
