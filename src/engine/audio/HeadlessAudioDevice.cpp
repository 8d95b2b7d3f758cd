#include "engine/audio/HeadlessAudioDevice.h"

#include <cmath>

namespace engine {

HeadlessAudioDevice::HeadlessAudioDevice(int sampleRate, int channels, AudioMixer& mixer) : mixer_(mixer) {
    mixer_.Configure(sampleRate, channels);
}

std::size_t HeadlessAudioDevice::Advance(double seconds) {
    if (!(seconds > 0.0)) return 0;
    const double exact = seconds * mixer_.sampleRate() + carry_;
    // The small bias keeps 1/60 s at 48 kHz from rounding down to 799 frames.
    const double whole = std::floor(exact + 1e-9);
    carry_ = exact - whole;
    const std::size_t frames = static_cast<std::size_t>(whole);
    output_.resize(frames * static_cast<std::size_t>(mixer_.channels()));
    if (frames > 0) mixer_.Mix(output_.data(), frames);
    return frames;
}

}  // namespace engine
