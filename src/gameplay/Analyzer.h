#pragma once
// Live beats for an own audio file. A muted copy of the music (the analysis copy) plays ahead of
// the audible music; once per analysis step the analyser reads the copy's spectrum, measures its
// spectral flux, and when the flux jumps above the previous step's by a margin, outside a short
// cooldown, it makes one random beat and hands it to the beat clock together with the moment of
// the copy's music it was heard at. The beat then reaches the play area when the audible music
// plays that moment.
//
// The copy runs ahead by the beat clock's spawn lead (the time a beat of speed 1 flies from the
// spawn depth to the play area, in seconds of music, so the modifiers' speeds are in it) plus the
// time an onset needs to show in the spectrum. Music and copy share the pitch, pauses, the resume
// ramp and the clock's seeks and rewinds, so the distance between them holds for the whole play.
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "maps/BeatCubeClass.h"

class GameManager;

namespace InGame::Game {

class Analyzer : public engine::Component {
public:
    // Bins of the spectrum read-out. Its window (twice as many output samples, 43 ms at 48 kHz)
    // is longer than the limiter's step at 60 frames per second, so no onset falls between two
    // analysis steps.
    static constexpr std::size_t kBins = 1024;
    // Spectrum gain of the analysis copy's read-out and the flux rise that makes a beat.
    static constexpr float kCopyGain = 250;
    static constexpr float kFluxRise = 0.25f;
    static constexpr float kCooldown = 0.06f;
    static constexpr float kArrowGap = 0.14f;
    static constexpr float kBombChance = 0.92f;  // draws at or above it turn a beat into a bomb
    static constexpr float kUpperChance = 0.75f;
    static constexpr float kStep = 1.0f / 60.0f;
    // Real seconds an onset may take to show in the spectrum: the window and one limiter step.
    static constexpr float kDetectionAllowance = 0.1f;
    // Seconds of music the copy may stand off its place before it is put back.
    static constexpr float kResync = 0.05f;
    // Loudness of the analysis copy (it is muted: this only scales what the analyser reads). At
    // full loudness the faint noise a lossy codec leaves after a sharp onset rises by the margin
    // again once the cooldown has run out, and one drum hit gives two beats.
    static constexpr float kCopyVolume = 0.1f;

    engine::Ref<GameManager> gs;
    std::vector<float> data = std::vector<float>(kBins);
    bool useDoubleAudioSource = true;
    bool selfUpdate = false;

    float fpslimiter = 0;
    std::vector<float> ta_prevSamples;
    float ta_prevVolume = 0;
    float m_cubeCooldown = 0;
    float ta_timeFromLastSpawn = 0;

    // One frame of the own-audio game: keeps the copy ahead of the music and runs at most one
    // analysis step.
    void AnalyzerUpdate();
    // The detection of one analysis step on `data`, with the frame's time step.
    void ThirdAlg(float deltaTime);

    // Seconds of music the copy runs ahead of the beat clock: fixed at the first call, once the
    // beat clock has measured its field and the play's pitch is set.
    float Lead();
    bool copyStarted() const { return copyStarted_; }
    // The random beat of one detection, from the time since the last one.
    BeatCubeClass MakeBeat();

    // Analysis steps run, and beats made (also those not handed on while the copy replays
    // wound-back music).
    int analysisSteps() const { return analysisSteps_; }
    int beatsMade() const { return beatsMade_; }

    void Update() override;

private:
    void KeepCopyAhead();
    // The copy's music time of the onset that raised the flux, found in the samples the spectrum
    // was read from: the start of the strongest rise of their loudness.
    float OnsetTime() const;

    float lead_ = 0;
    bool copyStarted_ = false;
    int analysisSteps_ = 0;
    int beatsMade_ = 0;
    // The furthest copy time analysed. After the clock winds the music (and the copy) back, the
    // music up to here already has its beats: they went back with the clock or were played.
    float heardUntil_ = -1;
    mutable std::vector<float> samples_;
};

}  // namespace InGame::Game
