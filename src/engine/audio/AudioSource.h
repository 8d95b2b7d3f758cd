#pragma once
// An audio source on a game object: the playback of AudioPlayback (see there for the meaning of
// time, pitch, the played-to-end flag and the read-outs) with the component's life around it.
// Disabling the source or its object stops it. Instantiate copies the settings and the clip, not
// the playing state.
#include <memory>

#include "engine/audio/AudioPlayback.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    // Plays when the source is enabled (scenes built in code set it where they want it).
    bool playOnAwake = false;

    AudioClipPtr clip() const { return playback_->clip(); }
    void setClip(AudioClipPtr clip) { playback_->setClip(std::move(clip)); }

    void Play() { playback_->Play(); }
    void Pause() { playback_->Pause(); }
    void UnPause() { playback_->UnPause(); }
    void Stop() { playback_->Stop(); }
    bool isPlaying() const { return playback_->isPlaying(); }
    // Paused by Pause (not stopped): UnPause goes on from here.
    bool isPaused() const { return playback_->isPaused(); }
    bool playedToEnd() const { return playback_->playedToEnd(); }

    float time() const { return playback_->time(); }
    void setTime(float seconds) { playback_->setTime(seconds); }
    std::size_t timeSamples() const { return playback_->timeSamples(); }
    void setTimeSamples(std::size_t frames) { playback_->setTimeSamples(frames); }
    float pitch() const { return playback_->pitch(); }
    void setPitch(float pitch) { playback_->setPitch(pitch); }
    float volume() const { return playback_->volume(); }
    void setVolume(float volume) { playback_->setVolume(volume); }
    bool mute() const { return playback_->mute(); }
    void setMute(bool mute) { playback_->setMute(mute); }
    bool loop() const { return playback_->loop(); }
    void setLoop(bool loop) { playback_->setLoop(loop); }

    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f) {
        playback_->PlayOneShot(std::move(clip), volumeScale);
    }

    void GetSpectrumData(float* out, std::size_t bins, int channel, FFTWindow window) const {
        playback_->GetSpectrumData(out, bins, channel, window);
    }
    void GetSpectrumData(std::vector<float>& out, int channel, FFTWindow window) const {
        playback_->GetSpectrumData(out, channel, window);
    }
    void GetOutputData(float* out, std::size_t count, int channel) const {
        playback_->GetOutputData(out, count, channel);
    }
    void GetOutputData(std::vector<float>& out, int channel) const { playback_->GetOutputData(out, channel); }

    AudioPlayback& playback() { return *playback_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::unique_ptr<AudioPlayback> playback_;
};

}  // namespace engine
