/*
 * Decodes a WAV file held in memory into float samples. Both constructors fill bytes_ and run
 * Parse, which walks the chunks once, checks the format and notes where the samples lie, or throws
 * AudioDecodeError. Read then converts frames on demand and moves nextFrame_ on, so successive
 * calls deliver the samples in order. It repeats no format check and relies on what Parse stored.
 */
#include "engine/audio/WavDecoder.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

// Builds the value byte by byte, lowest first, so neither the host's byte order nor alignment
// matters: 44 AC 00 00 in hex is 44100.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

WavDecoder::WavDecoder(const std::string& path) : name_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioDecodeError("cannot decode audio file \"" + path + "\": cannot open it");
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Parse();
}

WavDecoder::WavDecoder(std::vector<std::uint8_t> bytes, std::string name)
    : name_(std::move(name)), bytes_(std::move(bytes)) {
    Parse();
}

void WavDecoder::Parse() {
    auto fail = [this](const char* why) {
        return AudioDecodeError("cannot decode audio file \"" + name_ + "\": " + why);
    };
    const std::size_t size = bytes_.size();
    const std::uint8_t* b = bytes_.data();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF/WAVE file");
    bool haveFormat = false;
    bool haveData = false;
    std::size_t pos = 12;
    // A chunk's id and size take eight bytes, so with this check the subtraction below cannot
    // wrap. The walk ends once both chunks are found; later ones are not looked at.
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const std::uint8_t* chunk = b + pos;
        std::size_t chunkSize = U32(chunk + 4);
        std::size_t body = pos + 8;
        std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) throw fail("truncated format chunk");
            std::uint16_t tag = U16(b + body);
            channels_ = U16(b + body + 2);
            frequency_ = static_cast<int>(U32(b + body + 4));
            int bits = U16(b + body + 14);
            if (tag == kFormatExtensible) {
                if (chunkSize < 40) throw fail("truncated extensible format chunk");
                // The extensible format keeps the real tag in the first two bytes of its
                // sub-format field, at offset 24.
                tag = U16(b + body + 24);
            }
            if (tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                kind_ = SampleKind::Integer;
            else if (tag == kFormatFloat && (bits == 32 || bits == 64))
                kind_ = SampleKind::Float;
            else
                throw fail("unsupported sample format");
            // A rate above the int range turns negative in the cast above and is refused here too.
            if (channels_ <= 0 || channels_ > 16 || frequency_ <= 0 || frequency_ > 768000)
                throw fail("implausible channel count or sample rate");
            bytesPerSample_ = bits / 8;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) throw fail("sample data before the format chunk");
            // Writers that stream often leave the size open; the samples then run to the end.
            std::size_t dataSize = chunkSize > available ? available : chunkSize;
            dataOffset_ = body;
            // A partial frame at the end is dropped: 10 bytes of 16-bit stereo give 10 / 4 = 2
            // frames.
            frames_ = dataSize / (static_cast<std::size_t>(bytesPerSample_) * static_cast<std::size_t>(channels_));
            haveData = true;
        }
        if (chunkSize > available) break;
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a size of 5
        // moves on by 6.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) throw fail("no format chunk");
    if (!haveData) throw fail("no sample data");
}

std::size_t WavDecoder::Read(float* out, std::size_t frames) {
    // Once the last frame has been read this gives 0, which a caller can take as the end.
    std::size_t n = std::min(frames, frames_ - nextFrame_);
    std::size_t count = n * static_cast<std::size_t>(channels_);
    const std::uint8_t* p =
        bytes_.data() + dataOffset_ +
        nextFrame_ * static_cast<std::size_t>(channels_) * static_cast<std::size_t>(bytesPerSample_);
    for (std::size_t i = 0; i < count; ++i, p += bytesPerSample_) {
        float v = 0.0f;
        if (kind_ == SampleKind::Float) {
            if (bytesPerSample_ == 4) {
                std::uint32_t raw = U32(p);
                // Float samples are copied bit for bit and not clamped, so they may lie outside
                // -1..1.
                std::memcpy(&v, &raw, 4);
            } else {
                std::uint64_t raw = static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
                double d;
                std::memcpy(&d, &raw, 8);
                v = static_cast<float>(d);
            }
        } else {
            switch (bytesPerSample_) {
                case 1:
                    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives
                    // about 0.992.
                    v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
                    break;
                case 2:
                    v = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
                    break;
                case 3: {
                    // Placed in the top three bytes so that the sample's sign bit becomes the sign
                    // of the int; 00 00 80 in hex gives -1.
                    std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                               static_cast<std::uint32_t>(p[1]) << 16 |
                                                               static_cast<std::uint32_t>(p[2]) << 24);
                    v = static_cast<float>(s) / 2147483648.0f;
                    break;
                }
                default:
                    v = static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
                    break;
            }
        }
        out[i] = v;
    }
    nextFrame_ += n;
    return n;
}

}  // namespace engine
