/*
 * Decodes audio files into interleaved float clips. The file extension picks a decoder, and
 * AudioClipLoader pulls slices from it through Read into one growing buffer until a read returns
 * 0, then moves that buffer into an AudioClip. AsyncAudioClipLoad runs the same loader on its own
 * thread and hands over the clip or the error text under a mutex, raising done_ last. A stream
 * must keep the channel count and sample rate it opened with, since a clip stores just one of
 * each.
 */
#include "engine/audio/AudioDecoder.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/WavDecoder.h"

namespace engine {
namespace {

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

AudioDecodeError Fail(const std::string& path, const std::string& why) {
    return AudioDecodeError("cannot decode audio file \"" + path + "\": " + why);
}

// Owns an mpg123 handle, so that a constructor that throws half-way still frees it.
struct Mpg123Handle {
    mpg123_handle* handle = nullptr;
    bool opened = false;
    ~Mpg123Handle() {
        if (opened) mpg123_close(handle);
        if (handle) mpg123_delete(handle);
    }
};

class Mp3Decoder final : public AudioStreamDecoder {
public:
    explicit Mp3Decoder(const std::string& path) : path_(path) {
        int err = MPG123_OK;
        // owner_ does the freeing; handle_ is a plain copy of the pointer for the calls below.
        owner_.handle = handle_ = mpg123_new(nullptr, &err);
        if (!handle_) throw Fail(path, mpg123_plain_strerror(err));
        // Gapless decoding drops the encoder's delay and padding, so the clip has the song's exact
        // sample count and the beat clock does not drift against the map.
        mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
        // ADD_FLAGS adds to the flags set above; a second MPG123_FLAGS call would replace them.
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_SEEKBUFFER, 0.0);
        if (mpg123_open(handle_, path.c_str()) != MPG123_OK) throw Fail(path, mpg123_strerror(handle_));
        owner_.opened = true;
        long rate = 0;
        int encoding = 0;
        // Reading the format makes mpg123 parse up to the first audio frame, which also shows
        // whether the file holds MPEG audio.
        if (mpg123_getformat(handle_, &rate, &channels_, &encoding) != MPG123_OK || rate <= 0 || channels_ <= 0)
            throw Fail(path, "no MPEG audio frames found");
        frequency_ = static_cast<int>(rate);
        // Clearing the accepted formats first leaves the stream's own rate and channel count in
        // 32-bit float as the single permitted output.
        mpg123_format_none(handle_);
        if (mpg123_format(handle_, rate, channels_, MPG123_ENC_FLOAT_32) != MPG123_OK)
            throw Fail(path, mpg123_strerror(handle_));
        // A full scan makes the length exact even for files without a length tag.
        if (mpg123_scan(handle_) == MPG123_OK) {
            off_t length = mpg123_length(handle_);
            // A negative length is an error code. expected_ then stays 0, which means unknown.
            if (length > 0) expected_ = static_cast<std::size_t>(length);
        }
    }
    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }
    std::size_t expectedFrames() const override { return expected_; }

    // mpg123 counts bytes, so the request is converted and the result converted back: 1024 stereo
    // frames are 1024 * 2 * 4 = 8192 bytes, and 4096 bytes received are 512 frames.
    std::size_t Read(float* out, std::size_t frames) override {
        std::size_t wanted = frames * static_cast<std::size_t>(channels_) * sizeof(float);
        std::size_t got = 0;
        while (got < wanted) {
            std::size_t done = 0;
            int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + got, wanted - got, &done);
            // Bytes are counted before rc is looked at, because a call can deliver data together
            // with a status other than MPG123_OK.
            got += done;
            if (rc == MPG123_DONE) break;
            // This status also announces the format at the start of the stream, so it is an error
            // only when the rate or channel count really differs.
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate != frequency_ || channels != channels_)
                    throw Fail(path_, "the stream changes its sample rate or channel count");
                continue;
            }
            if (rc != MPG123_OK) throw Fail(path_, mpg123_strerror(handle_));
            // A successful call that brings no bytes would otherwise keep the loop spinning.
            if (done == 0) break;
        }
        return got / (static_cast<std::size_t>(channels_) * sizeof(float));
    }

private:
    std::string path_;
    Mpg123Handle owner_;
    mpg123_handle* handle_ = nullptr;
    int channels_ = 0;
    int frequency_ = 0;
    std::size_t expected_ = 0;
};

// Owns an open vorbisfile stream, so that a constructor that throws half-way still closes it.
struct VorbisFile {
    OggVorbis_File file{};
    bool open = false;
    ~VorbisFile() {
        if (open) ov_clear(&file);
    }
};

class OggDecoder final : public AudioStreamDecoder {
public:
    explicit OggDecoder(const std::string& path) : path_(path) {
        // On failure ov_fopen closes the file itself.
        int rc = ov_fopen(path.c_str(), &file_);
        if (rc != 0)
            throw Fail(path, rc == OV_ENOTVORBIS ? "not an Ogg Vorbis stream" : "unreadable Ogg Vorbis stream");
        // Set only after a successful open, so that the owner never clears a stream that was not
        // opened.
        owner_.open = true;
        vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels <= 0 || info->rate <= 0) throw Fail(path, "the stream has no valid format");
        channels_ = info->channels;
        frequency_ = static_cast<int>(info->rate);
        // Link -1 asks for the total over all logical streams in the file. The result is negative
        // when the file cannot be seeked, and expected_ then stays 0.
        ogg_int64_t total = ov_pcm_total(&file_, -1);
        if (total > 0) expected_ = static_cast<std::size_t>(total);
    }
    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }
    std::size_t expectedFrames() const override { return expected_; }

    std::size_t Read(float* out, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames) {
            float** pcm = nullptr;
            int section = 0;
            // The call may return fewer frames than asked for, hence the loop. The cap of 4096
            // also keeps the narrowing to int in range.
            long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min<std::size_t>(frames - got, 4096)), &section);
            if (n == 0) break;
            if (n == OV_HOLE) continue;  // a lost page: the stream goes on after it
            if (n < 0) throw Fail(path_, "corrupt Ogg Vorbis data");
            // An Ogg file can chain several logical streams, each with its own format, so the
            // section just read is checked every time.
            vorbis_info* info = ov_info(&file_, section);
            if (!info || info->channels != channels_ || info->rate != frequency_)
                throw Fail(path_, "the stream changes its sample rate or channel count");
            // Vorbis returns one array per channel, which is interleaved here. With got = 100 in
            // stereo, frame 2 of channel 1 lands at (100 + 2) * 2 + 1 = 205.
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < channels_; ++c)
                    out[(got + static_cast<std::size_t>(f)) * static_cast<std::size_t>(channels_) +
                        static_cast<std::size_t>(c)] = pcm[c][f];
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    std::string path_;
    VorbisFile owner_;
    // Refers into owner_, so owner_ has to be declared before it.
    OggVorbis_File& file_ = owner_.file;
    int channels_ = 0;
    int frequency_ = 0;
    std::size_t expected_ = 0;
};

}  // namespace

std::unique_ptr<AudioStreamDecoder> OpenAudioDecoder(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing
    // filesystem_error, so callers get an AudioDecodeError. Directories are refused here too.
    if (!std::filesystem::is_regular_file(path, ec)) throw Fail(path, "no such file");
    std::string ext = LowerExtension(path);
    if (ext == ".mp3") return std::make_unique<Mp3Decoder>(path);
    if (ext == ".ogg") return std::make_unique<OggDecoder>(path);
    if (ext == ".wav") return std::make_unique<WavDecoder>(path);
    throw Fail(path, "unknown audio format \"" + ext + "\" (only .mp3, .ogg and .wav)");
}

AudioClipLoader::AudioClipLoader(const std::string& path) : path_(path), decoder_(OpenAudioDecoder(path)) {
    // Reserving the expected size avoids repeated reallocation of a long song. An unknown length
    // reserves nothing, and the buffer grows as needed.
    data_.reserve(decoder_->expectedFrames() * static_cast<std::size_t>(decoder_->channels()));
}

// Grows the buffer by a full slice, then cuts it back to what was read. Only an empty read ends
// the load: 100000 frames in slices of 65536 take reads of 65536, 34464 and 0, so the third call
// returns true. maxFrames must be above 0, since a read of no frames counts as the end.
bool AudioClipLoader::Step(std::size_t maxFrames) {
    if (done_) return true;
    std::size_t channels = static_cast<std::size_t>(decoder_->channels());
    std::size_t start = data_.size();
    data_.resize(start + maxFrames * channels);
    std::size_t got = decoder_->Read(data_.data() + start, maxFrames);
    data_.resize(start + got * channels);
    if (got > 0) return false;
    if (data_.empty()) throw Fail(path_, "the file holds no audio");
    data_.shrink_to_fit();
    clip_ = std::make_shared<AudioClip>(std::filesystem::path(path_).stem().string(), decoder_->channels(),
                                        decoder_->frequency(), std::move(data_));
    // Releases the decoder once its format has been copied into the clip. From here on done_ has
    // to be tested before decoder_ is used.
    decoder_.reset();
    done_ = true;
    return true;
}

float AudioClipLoader::progress() const {
    if (done_) return 1.0f;
    std::size_t expected = decoder_->expectedFrames();
    if (expected == 0) return 0.0f;
    float p = static_cast<float>(data_.size() / static_cast<std::size_t>(decoder_->channels())) /
              static_cast<float>(expected);
    // The expected length can be too small, so 1 is kept for a finished load: 120000 frames
    // decoded of 100000 expected give 1.2, reported as 0.99.
    return std::min(p, 0.99f);
}

// Moves the clip out, so a second call returns an empty pointer.
AudioClipPtr AudioClipLoader::TakeClip() { return std::move(clip_); }

AsyncAudioClipLoad::AsyncAudioClipLoad(std::string path) : path_(std::move(path)) {
    worker_ = std::thread([this] {
        AudioClipPtr clip;
        std::string error;
        // An exception that leaves a thread function terminates the process, so it is turned into
        // text for error().
        try {
            AudioClipLoader loader(path_);
            while (!loader.Step(1 << 15)) progress_.store(loader.progress(), std::memory_order_relaxed);
            clip = loader.TakeClip();
        } catch (const std::exception& e) {
            error = e.what();
        }
        {
            // The result is stored before done_ is raised with release order, so a caller that
            // sees isDone() return true finds the clip or the error in place.
            std::lock_guard lock(mutex_);
            clip_ = std::move(clip);
            error_ = std::move(error);
        }
        // Progress reaches 1 after a failure as well; error() tells the two apart.
        progress_.store(1.0f, std::memory_order_relaxed);
        done_.store(true, std::memory_order_release);
    });
}

// Destroying a joinable std::thread terminates the process, so this waits, if need be for the rest
// of the decode.
AsyncAudioClipLoad::~AsyncAudioClipLoad() { Wait(); }

void AsyncAudioClipLoad::Wait() {
    // After the join the thread is no longer joinable, which makes repeated calls harmless.
    if (worker_.joinable()) worker_.join();
}

AudioClipPtr AsyncAudioClipLoad::clip() const {
    std::lock_guard lock(mutex_);
    return clip_;
}

std::string AsyncAudioClipLoad::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace engine
