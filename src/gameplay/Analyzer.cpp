#include "gameplay/Analyzer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/hp/HPManager.h"

namespace InGame::Game {

using namespace engine;
using Type = BeatCubeClass::Type;

namespace {

// Samples per loudness block when an onset is looked for: 1.3 ms at 48 kHz.
constexpr std::size_t kOnsetBlock = 64;

}  // namespace

void Analyzer::Update() {
    if (selfUpdate) AnalyzerUpdate();
}

void Analyzer::AnalyzerUpdate() {
    if (!gs || !gs->beatManager) return;
    KeepCopyAhead();
    // The limiter is tested before it runs down, so every analysis step is followed by at least
    // one frame without one: every second frame at 60 frames per second or fewer, every third at
    // 120. The microsecond keeps a rounding rest of frame times that add up to the step from
    // skipping a further frame.
    if (fpslimiter > 1e-6f) {
        fpslimiter -= Time::deltaTime();
        return;
    }
    fpslimiter = kStep;
    ++analysisSteps_;
    AudioSource* source = useDoubleAudioSource ? gs->spectrumAsource.get() : gs->asource.get();
    if (!source) return;
    source->GetSpectrumData(data, 0, FFTWindow::Triangle);
    if (useDoubleAudioSource)
        for (float& bin : data) bin *= kCopyGain;
    ThirdAlg(Time::deltaTime());
}

float Analyzer::Lead() {
    if (lead_ == 0 && gs && gs->beatManager)
        lead_ = gs->beatManager->LeadTime(BeatCubeClass()) + kDetectionAllowance * gs->Pitch;
    return lead_;
}

void Analyzer::KeepCopyAhead() {
    AudioSource* copy = gs->spectrumAsource.get();
    if (!useDoubleAudioSource || !copy || !copy->clip()) return;
    const float want = gs->beatManager->virtualTime + Lead();
    if (!copyStarted_) {
        // The copy waits until the clock is one lead before the music's start time: under a fast
        // pitch the start phase is longer than the lead.
        if (want < gs->startTime - 1e-4f) return;
        copy->setVolume(kCopyVolume);
        copy->setTime(std::max(want, gs->startTime));
        copy->Play();
        copyStarted_ = true;
        return;
    }
    // Music and copy move together; a copy that played to its end before the music was wound back
    // (and started again from 0) goes back to where it belongs, or stays stopped past its end.
    if (!gs->IsGameStarted || !gs->asource || !gs->asource->isPlaying() || copy->isPaused()) return;
    if (want >= copy->clip()->length()) {
        if (copy->isPlaying()) copy->Stop();
    } else if (std::abs(copy->time() - want) > kResync) {
        copy->setTime(want);
        if (!copy->isPlaying()) copy->Play();
    }
}

void Analyzer::ThirdAlg(float deltaTime) {
    if (ta_prevSamples.size() != data.size()) ta_prevSamples.assign(data.size(), 0.0f);
    float flux = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        float x = data[i];
        flux += std::abs(x - ta_prevSamples[i]);
        ta_prevSamples[i] = (static_cast<float>(i + 1) / 1.8f) * x;
    }
    ta_timeFromLastSpawn += deltaTime;
    if (m_cubeCooldown > 0) {
        m_cubeCooldown -= deltaTime;
    } else if (flux > ta_prevVolume + kFluxRise) {
        m_cubeCooldown = kCooldown;
        BeatCubeClass beat = MakeBeat();
        ta_timeFromLastSpawn = 0;
        ++beatsMade_;
        AudioSource* copy = gs ? gs->spectrumAsource.get() : nullptr;
        auto* bm = gs ? gs->beatManager.get() : nullptr;
        bool replaying = copy && copy->time() < heardUntil_;
        bool dead = bm && bm->hp && !bm->hp->isAlive && !LobbyGame::RunningLobbyId().has_value();
        if (bm && !replaying && !dead) {
            if (useDoubleAudioSource && copy && copy->isPlaying())
                bm->SpawnLiveBeat(beat, OnsetTime());
            else
                bm->SpawnBeatCube(beat);
        }
    }
    ta_prevVolume = flux;
    if (AudioSource* copy = gs ? gs->spectrumAsource.get() : nullptr) heardUntil_ = std::max(heardUntil_, copy->time());
}

BeatCubeClass Analyzer::MakeBeat() {
    Type type = ta_timeFromLastSpawn > kArrowGap ? Type::Dir : Type::Point;
    if (ta_timeFromLastSpawn >= kArrowGap && Random::value() >= kBombChance) type = Type::Bomb;
    int lane = Random::Range(0, 4);
    float height = Random::value();
    BeatCubeClass beat(-1, lane, type);
    beat.saberType = lane < 2 ? -1 : 1;
    beat.level = height >= kUpperChance ? 1 : 0;
    if (type == Type::Dir) beat.subType = static_cast<BeatCubeClass::SubType>(Random::Range(0, 8));
    return beat;
}

float Analyzer::OnsetTime() const {
    AudioSource* copy = gs->spectrumAsource.get();
    const float now = copy->time();
    const std::size_t count = 2 * data.size();
    samples_.resize(count);
    copy->GetOutputData(samples_, 0);
    const std::size_t blocks = count / kOnsetBlock;
    std::vector<float> energy(blocks, 0.0f);
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t k = b * kOnsetBlock; k < (b + 1) * kOnsetBlock; ++k) energy[b] += samples_[k] * samples_[k];
    std::size_t rise = 0;
    float best = 0;
    for (std::size_t b = 1; b < blocks; ++b)
        if (energy[b] - energy[b - 1] > best) {
            best = energy[b] - energy[b - 1];
            rise = b;
        }
    std::size_t onset = count / 2;  // no rise in the window: its middle, where the window weighs most
    if (rise > 0) {
        float peak = 0;
        for (std::size_t k = rise * kOnsetBlock; k < (rise + 1) * kOnsetBlock; ++k)
            peak = std::max(peak, std::abs(samples_[k]));
        onset = rise * kOnsetBlock;
        for (std::size_t k = (rise - 1) * kOnsetBlock; k < (rise + 1) * kOnsetBlock; ++k)
            if (std::abs(samples_[k]) >= 0.5f * peak) {
                onset = k;
                break;
            }
    }
    const float rate = static_cast<float>(AudioMixer::Main().sampleRate());
    const float after = static_cast<float>(count - 1 - onset);
    return std::max(0.0f, now - after * copy->pitch() / rate);
}

}  // namespace InGame::Game
