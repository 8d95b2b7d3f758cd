// link: korvane_engine
// The WAV reader on arbitrary bytes: it either refuses them with a decode error or returns
// samples, never reading outside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/WavDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        engine::WavDecoder decoder(std::vector<std::uint8_t>(data, data + size), "fuzz.wav");
        std::vector<float> out(256 * static_cast<std::size_t>(decoder.channels()));
        while (decoder.Read(out.data(), 256) > 0) {}
    } catch (const engine::AudioDecodeError&) {}
    return 0;
}
