#pragma once
// Decoded audio held in memory as interleaved 32-bit float frames.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A file that cannot be turned into audio. The message names the file and the reason.
class AudioDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioClip {
public:
    // A silent clip of `samples` frames, to be filled with SetData (the game's copy of a clip).
    static std::shared_ptr<AudioClip> Create(std::string name, std::size_t samples, int channels, int frequency);
    // Decodes a whole .mp3, .ogg or .wav file now. Throws AudioDecodeError.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& path);

    AudioClip(std::string name, int channels, int frequency, std::vector<float> data);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Frames per channel.
    std::size_t samples() const { return channels_ > 0 ? data_.size() / static_cast<std::size_t>(channels_) : 0; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Seconds.
    float length() const {
        return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples()) / frequency_) : 0.0f;
    }

    // Interleaved samples from frame `offsetSamples` on. Returns false (and copies nothing) when the
    // range does not lie inside the clip.
    bool GetData(float* out, std::size_t count, std::size_t offsetSamples) const;
    bool SetData(const float* in, std::size_t count, std::size_t offsetSamples);
    const std::vector<float>& data() const { return data_; }

    // The mixer reads the samples without copying; a clip is not resized after creation.
    const float* frames() const { return data_.data(); }

private:
    std::string name_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
