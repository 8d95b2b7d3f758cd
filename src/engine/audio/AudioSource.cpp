/*
 * Gives a component its own playback and drives it from the enable and disable callbacks.
 */
#include "engine/audio/AudioSource.h"

namespace engine {

AudioSource::AudioSource() : playback_(std::make_unique<AudioPlayback>()) {}

// The copy gets a fresh playback, so the time, the pause state and running one-shots stay behind.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), playOnAwake(other.playOnAwake), playback_(std::make_unique<AudioPlayback>()) {
    playback_->setClip(other.clip());
    playback_->setPitch(other.pitch());
    playback_->setVolume(other.volume());
    playback_->setMute(other.mute());
    playback_->setLoop(other.loop());
}

AudioSource::~AudioSource() = default;

void AudioSource::OnEnable() {
    if (playOnAwake) playback_->Play();
}

void AudioSource::OnDisable() { playback_->Stop(); }

}  // namespace engine
