#pragma once
// RIFF/WAVE reader: integer PCM of 8, 16, 24 and 32 bits and float of 32 and 64 bits, plain or
// in the extensible header. The whole file is read into memory; WAV files here are short effects.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioDecoder.h"

namespace engine {

class WavDecoder final : public AudioStreamDecoder {
public:
    explicit WavDecoder(const std::string& path);
    // Parses bytes already in memory; `name` only labels the errors.
    WavDecoder(std::vector<std::uint8_t> bytes, std::string name);

    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }
    std::size_t expectedFrames() const override { return frames_; }
    std::size_t Read(float* out, std::size_t frames) override;

private:
    enum class SampleKind { Integer, Float };
    void Parse();

    std::string name_;
    std::vector<std::uint8_t> bytes_;
    SampleKind kind_ = SampleKind::Integer;
    int channels_ = 0;
    int frequency_ = 0;
    int bytesPerSample_ = 0;
    std::size_t dataOffset_ = 0;
    std::size_t frames_ = 0;
    std::size_t nextFrame_ = 0;
};

}  // namespace engine
