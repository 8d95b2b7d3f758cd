/*
 * Builds clips of interleaved float samples, silent or decoded in slices from a file, and copies
 * sample ranges in and out after checking their bounds.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/audio/AudioDecoder.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::size_t samples, int channels, int frequency) {
    if (channels <= 0 || frequency <= 0)
        throw std::invalid_argument("audio clip needs at least one channel and a positive frequency");
    return std::make_shared<AudioClip>(std::move(name), channels, frequency,
                                       std::vector<float>(samples * static_cast<std::size_t>(channels), 0.0f));
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& path) {
    AudioClipLoader loader(path);
    // Step returns true only after a read that yields nothing, so this runs until the whole file
    // is decoded.
    while (!loader.Step(1 << 16)) {}
    return loader.TakeClip();
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(data)) {}

bool AudioClip::GetData(float* out, std::size_t count, std::size_t offsetSamples) const {
    // The offset counts frames, while count is in single floats: in a stereo clip, offset 3 starts
    // at element 6. Testing start first keeps the subtraction on the next line from wrapping.
    std::size_t start = offsetSamples * static_cast<std::size_t>(channels_);
    if (start > data_.size() || count > data_.size() - start) return false;
    std::copy_n(data_.data() + start, count, out);
    return true;
}

bool AudioClip::SetData(const float* in, std::size_t count, std::size_t offsetSamples) {
    std::size_t start = offsetSamples * static_cast<std::size_t>(channels_);
    if (start > data_.size() || count > data_.size() - start) return false;
    std::copy_n(in, count, data_.data() + start);
    return true;
}

}  // namespace engine
