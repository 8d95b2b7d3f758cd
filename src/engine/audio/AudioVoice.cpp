/*
 * Steps a clip position once per output frame and adds the sample interpolated there to the
 * buffer, so several voices can share one buffer. Position, playing and loop carry over between
 * calls; a caller can learn of the end from the outcome or from playing turning false.
 */
#include "engine/audio/AudioVoice.h"

#include <cmath>

namespace engine {

AudioVoice::Outcome AudioVoice::Render(float* out, std::size_t frames, int channels, int rate, float pitch,
                                       float gain) {
    if (!playing || !clip) return Outcome::Continues;
    const std::size_t length = clip->samples();
    const int clipChannels = clip->channels();
    if (length == 0) {
        playing = false;
        position = 0.0;
        return Outcome::ReachedEnd;
    }
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output moves 0.91875
    // per frame.
    const double step = static_cast<double>(pitch) * clip->frequency() / static_cast<double>(rate);
    if (step == 0.0) return Outcome::Continues;
    const float* data = clip->frames();
    const double end = static_cast<double>(length);

    for (std::size_t f = 0; f < frames; ++f) {
        if (position >= end) {
            if (!loop) {
                playing = false;
                position = 0.0;
                return Outcome::ReachedEnd;
            }
            // Keeps the overshoot so that loops do not drift: 1002.5 in a clip of 1000 frames
            // becomes 2.5.
            position = std::fmod(position, end);
        } else if (position < 0.0) {
            if (loop) {
                position = std::fmod(position, end) + end;
            } else {
                position = 0.0;
            }
        }
        const std::size_t i = static_cast<std::size_t>(position);
        const float frac = static_cast<float>(position - static_cast<double>(i));
        std::size_t next = i + 1;
        // At the last frame a loop blends into the first one; otherwise that frame is blended with
        // itself instead of reading past the clip.
        if (next >= length) next = loop ? 0 : i;
        const float* a = data + i * static_cast<std::size_t>(clipChannels);
        const float* b = data + next * static_cast<std::size_t>(clipChannels);
        float* o = out + f * static_cast<std::size_t>(channels);
        if (clipChannels == channels) {
            for (int c = 0; c < channels; ++c) o[c] += (a[c] + (b[c] - a[c]) * frac) * gain;
        } else if (clipChannels == 1) {
            const float v = (a[0] + (b[0] - a[0]) * frac) * gain;
            for (int c = 0; c < channels; ++c) o[c] += v;
        } else if (channels == 1) {
            float sum = 0.0f;
            for (int c = 0; c < clipChannels; ++c) sum += a[c] + (b[c] - a[c]) * frac;
            o[0] += sum / static_cast<float>(clipChannels) * gain;
        } else {
            for (int c = 0; c < channels; ++c) {
                const int s = c % clipChannels;
                o[c] += (a[s] + (b[s] - a[s]) * frac) * gain;
            }
        }
        position += step;
        // Checked again after the step so that the end is reported in the buffer that holds the
        // last frame, not in the next.
        if (position >= end && !loop) {
            playing = false;
            position = 0.0;
            return Outcome::ReachedEnd;
        }
    }
    return Outcome::Continues;
}

}  // namespace engine
