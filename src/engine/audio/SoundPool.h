#pragma once
// A pool of short sounds loaded once and fired by id with as little delay as the device allows:
// the desktop stand-in for the phone's native hit-sound pool. At most `streamCount` sounds play at
// once; a new one beyond that stops the one that started first.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioVoice.h"

namespace engine {

class SoundPool final : public MixerInput {
public:
    // A stream count below 1 is raised to 1.
    explicit SoundPool(int streamCount, AudioMixer& mixer = AudioMixer::Main());
    ~SoundPool() override;
    SoundPool(const SoundPool&) = delete;
    SoundPool& operator=(const SoundPool&) = delete;

    int streamCount() const { return streamCount_; }

    // Decodes the file now and returns its sound id (1, 2, ...). A file that cannot be decoded is
    // logged and gives 0, which plays nothing.
    int Load(const std::string& path);
    // Starts sound `soundId` at `volume` (0..1) and returns its stream id, or 0 when the id is not
    // loaded or the pool was released.
    int Play(int soundId, float volume);
    void Stop(int streamId);
    // A paused stream holds its place (and its slot among the streams) until it is resumed.
    void Pause(int streamId);
    void Resume(int streamId);
    bool isPaused(int streamId) const;
    // Forgets the sound; streams already playing it finish.
    bool Unload(int soundId);
    // Stops everything and forgets every sound; the pool plays nothing afterwards.
    void Release();
    bool isReleased() const;

    // Streams playing now.
    int activeStreams() const;
    std::vector<int> activeStreamIds() const;

    void Render(float* out, std::size_t frames, int channels, int rate) override;

private:
    struct Stream {
        int id;
        AudioVoice voice;
        float volume;
        bool paused = false;
    };

    AudioMixer& mixer_;
    const int streamCount_;
    std::map<int, AudioClipPtr> sounds_;
    std::vector<Stream> streams_;  // in starting order: the front is the oldest
    int nextSoundId_ = 1;
    int nextStreamId_ = 1;
    bool released_ = false;
};

}  // namespace engine
