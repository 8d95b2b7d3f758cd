/*
 * Plays loaded clips as short-lived streams that are mixed through Render. Load puts a clip into
 * the sound table, Play turns it into a stream at the back of the list, and Render mixes the
 * streams and drops the finished ones. The mixer's mutex guards both tables; Render takes no lock
 * itself and must be called with it held.
 */
#include "engine/audio/SoundPool.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

SoundPool::SoundPool(int streamCount, AudioMixer& mixer) : mixer_(mixer), streamCount_(std::max(streamCount, 1)) {
    mixer_.Add(this);
}

// Must leave the mixer before the streams are destroyed, since Render reads them.
SoundPool::~SoundPool() { mixer_.Remove(this); }

int SoundPool::Load(const std::string& path) {
    AudioClipPtr clip;
    try {
        clip = AudioClip::LoadFromFile(path);
    } catch (const AudioDecodeError& e) {
        Log::Error("audio", std::string("sound pool: ") + e.what());
        return 0;
    }
    // Decoding comes before the lock, so a slow file does not hold up the mix. The pool may have
    // been released meanwhile, hence the check here.
    std::lock_guard lock(mixer_.mutex());
    if (released_) {
        Log::Error("audio", "sound pool: load of \"" + path + "\" after the pool was released");
        return 0;
    }
    const int id = nextSoundId_++;
    sounds_.emplace(id, std::move(clip));
    return id;
}

int SoundPool::Play(int soundId, float volume) {
    std::lock_guard lock(mixer_.mutex());
    auto it = sounds_.find(soundId);
    if (released_ || it == sounds_.end()) return 0;
    // Makes room for one more: with 4 streams and a limit of 4 it erases 4 - 4 + 1 = 1 from the
    // front, paused or not.
    if (static_cast<int>(streams_.size()) >= streamCount_)
        streams_.erase(streams_.begin(), streams_.begin() + (static_cast<int>(streams_.size()) - streamCount_ + 1));
    const int id = nextStreamId_++;
    // clamp would let NaN through; a volume that is not finite plays silently and still takes a
    // slot.
    const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    streams_.push_back(Stream{id, AudioVoice{it->second, 0.0, true, false}, v});
    return id;
}

void SoundPool::Stop(int streamId) {
    std::lock_guard lock(mixer_.mutex());
    std::erase_if(streams_, [streamId](const Stream& s) { return s.id == streamId; });
}

void SoundPool::Pause(int streamId) {
    std::lock_guard lock(mixer_.mutex());
    for (Stream& s : streams_)
        if (s.id == streamId) s.paused = true;
}

void SoundPool::Resume(int streamId) {
    std::lock_guard lock(mixer_.mutex());
    for (Stream& s : streams_)
        if (s.id == streamId) s.paused = false;
}

bool SoundPool::isPaused(int streamId) const {
    std::lock_guard lock(mixer_.mutex());
    for (const Stream& s : streams_)
        if (s.id == streamId) return s.paused;
    return false;
}

bool SoundPool::Unload(int soundId) {
    std::lock_guard lock(mixer_.mutex());
    return sounds_.erase(soundId) > 0;
}

void SoundPool::Release() {
    std::lock_guard lock(mixer_.mutex());
    streams_.clear();
    sounds_.clear();
    released_ = true;
}

bool SoundPool::isReleased() const {
    std::lock_guard lock(mixer_.mutex());
    return released_;
}

int SoundPool::activeStreams() const {
    std::lock_guard lock(mixer_.mutex());
    return static_cast<int>(streams_.size());
}

std::vector<int> SoundPool::activeStreamIds() const {
    std::lock_guard lock(mixer_.mutex());
    std::vector<int> ids;
    for (const Stream& s : streams_) ids.push_back(s.id);
    return ids;
}

void SoundPool::Render(float* out, std::size_t frames, int channels, int rate) {
    for (Stream& s : streams_)
        if (!s.paused) s.voice.Render(out, frames, channels, rate, 1.0f, s.volume);
    // Paused streams still count as playing and survive this. Stop, Pause and Resume ignore the
    // ids of erased ones.
    std::erase_if(streams_, [](const Stream& s) { return !s.voice.playing; });
}

}  // namespace engine
