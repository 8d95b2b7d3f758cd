#pragma once
// The audio device of the headless backend: nothing is heard, but the mixer advances by exactly
// the frame time it is given, so music time in tests is exact. Fractions of an output frame are
// carried to the next call.
#include <cstddef>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {

class HeadlessAudioDevice {
public:
    explicit HeadlessAudioDevice(int sampleRate = AudioMixer::kDefaultRate, int channels = AudioMixer::kDefaultChannels,
                                 AudioMixer& mixer = AudioMixer::Main());

    // Mixes the frames that `seconds` of real time hold and returns how many.
    std::size_t Advance(double seconds);
    // The mix of the last Advance, interleaved.
    const std::vector<float>& lastOutput() const { return output_; }

private:
    AudioMixer& mixer_;
    double carry_ = 0.0;
    std::vector<float> output_;
};

}  // namespace engine
