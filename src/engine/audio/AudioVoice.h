#pragma once
// One clip being played at a position: the part of a source, a one-shot or a pool stream that the
// mixer steps. Not thread-safe on its own; its owner holds the mixer's lock.
#include <cstddef>

#include "engine/audio/AudioClip.h"

namespace engine {

struct AudioVoice {
    AudioClipPtr clip;
    // In frames of the clip. A double keeps a song's position exact to far below one sample
    // for hours of playback at any pitch.
    double position = 0.0;
    bool playing = false;
    bool loop = false;

    enum class Outcome { Continues, ReachedEnd };

    // Adds `frames` output frames, resampled by `pitch` (0 holds the position and renders silence,
    // negative plays backwards down to the start) and scaled by `gain`, into `out`. When a clip that
    // does not loop runs out, the voice stops at position 0 and the rest stays silent.
    Outcome Render(float* out, std::size_t frames, int channels, int rate, float pitch, float gain);
};

}  // namespace engine
