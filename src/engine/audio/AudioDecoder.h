#pragma once
// Turning audio files into clips: all at once, a slice per frame, or on a worker thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"

namespace engine {

// One open audio stream of a file, read as interleaved float frames.
class AudioStreamDecoder {
public:
    virtual ~AudioStreamDecoder() = default;
    virtual int channels() const = 0;
    virtual int frequency() const = 0;
    // Total frames when the file tells; 0 when unknown.
    virtual std::size_t expectedFrames() const = 0;
    // Reads up to `frames` frames; returns how many were read, 0 at the end. Throws AudioDecodeError.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
};

// Opens the decoder that fits the file's extension (.mp3, .ogg, .wav; letter case ignored).
// Throws AudioDecodeError when the file is missing, of another kind, or not decodable.
std::unique_ptr<AudioStreamDecoder> OpenAudioDecoder(const std::string& path);

// A load that decodes a slice on each Step, so that a frame routine can spread a long song over
// several frames. Construction opens the file and throws AudioDecodeError when it cannot.
class AudioClipLoader {
public:
    explicit AudioClipLoader(const std::string& path);

    // Decodes up to `maxFrames` more frames. Returns true once the clip is complete.
    // Throws AudioDecodeError on a decoding fault or when the file held no audio at all.
    bool Step(std::size_t maxFrames);
    bool isDone() const { return done_; }
    // 0..1; exact only when the file tells its length.
    float progress() const;
    // The finished clip; empty before the load is done.
    AudioClipPtr TakeClip();

private:
    std::string path_;
    std::unique_ptr<AudioStreamDecoder> decoder_;
    std::vector<float> data_;
    bool done_ = false;
    AudioClipPtr clip_;
};

// A load on its own thread. Poll isDone() from the frame loop, then take the clip or the error.
class AsyncAudioClipLoad {
public:
    explicit AsyncAudioClipLoad(std::string path);
    ~AsyncAudioClipLoad();
    AsyncAudioClipLoad(const AsyncAudioClipLoad&) = delete;
    AsyncAudioClipLoad& operator=(const AsyncAudioClipLoad&) = delete;

    bool isDone() const { return done_.load(std::memory_order_acquire); }
    float progress() const { return progress_.load(std::memory_order_relaxed); }
    // After isDone(): the clip, or empty with error() telling why.
    AudioClipPtr clip() const;
    std::string error() const;
    // Blocks until the worker has finished.
    void Wait();

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<float> progress_{0.0f};
    mutable std::mutex mutex_;
    AudioClipPtr clip_;
    std::string error_;
    std::thread worker_;
};

}  // namespace engine
