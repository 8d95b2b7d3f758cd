#include "engine/audio/AudioPlayback.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

AudioPlayback::AudioPlayback(AudioMixer& mixer) : mixer_(mixer) { mixer_.Add(this); }

AudioPlayback::~AudioPlayback() { mixer_.Remove(this); }

void AudioPlayback::setClip(AudioClipPtr clip) {
    std::lock_guard lock(mixer_.mutex());
    voice_.clip = std::move(clip);
    voice_.playing = false;
    voice_.position = 0.0;
    paused_ = false;
}

AudioClipPtr AudioPlayback::clip() const {
    std::lock_guard lock(mixer_.mutex());
    return voice_.clip;
}

void AudioPlayback::Play() {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    if (voice_.playing && !paused_) voice_.position = 0.0;
    voice_.playing = true;
    paused_ = false;
    playedToEnd_ = false;
}

void AudioPlayback::Pause() {
    std::lock_guard lock(mixer_.mutex());
    if (voice_.playing) paused_ = true;
}

void AudioPlayback::UnPause() {
    std::lock_guard lock(mixer_.mutex());
    paused_ = false;
}

void AudioPlayback::Stop() {
    std::lock_guard lock(mixer_.mutex());
    voice_.playing = false;
    voice_.position = 0.0;
    paused_ = false;
    oneShots_.clear();
}

bool AudioPlayback::isPlaying() const {
    std::lock_guard lock(mixer_.mutex());
    return voice_.playing && !paused_;
}

bool AudioPlayback::isPaused() const {
    std::lock_guard lock(mixer_.mutex());
    return voice_.playing && paused_;
}

bool AudioPlayback::playedToEnd() const {
    std::lock_guard lock(mixer_.mutex());
    return playedToEnd_;
}

float AudioPlayback::time() const {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return 0.0f;
    return static_cast<float>(voice_.position / voice_.clip->frequency());
}

void AudioPlayback::setTime(float seconds) {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    const double length = static_cast<double>(voice_.clip->samples());
    voice_.position = std::clamp(static_cast<double>(seconds) * voice_.clip->frequency(), 0.0, length);
}

std::size_t AudioPlayback::timeSamples() const {
    std::lock_guard lock(mixer_.mutex());
    return static_cast<std::size_t>(voice_.position);
}

void AudioPlayback::setTimeSamples(std::size_t frames) {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    voice_.position = static_cast<double>(std::min(frames, voice_.clip->samples()));
}

float AudioPlayback::pitch() const {
    std::lock_guard lock(mixer_.mutex());
    return pitch_;
}

void AudioPlayback::setPitch(float pitch) {
    std::lock_guard lock(mixer_.mutex());
    pitch_ = std::isfinite(pitch) ? pitch : 0.0f;
}

float AudioPlayback::volume() const {
    std::lock_guard lock(mixer_.mutex());
    return volume_;
}

void AudioPlayback::setVolume(float volume) {
    std::lock_guard lock(mixer_.mutex());
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool AudioPlayback::mute() const {
    std::lock_guard lock(mixer_.mutex());
    return mute_;
}

void AudioPlayback::setMute(bool mute) {
    std::lock_guard lock(mixer_.mutex());
    mute_ = mute;
}

bool AudioPlayback::loop() const {
    std::lock_guard lock(mixer_.mutex());
    return voice_.loop;
}

void AudioPlayback::setLoop(bool loop) {
    std::lock_guard lock(mixer_.mutex());
    voice_.loop = loop;
}

void AudioPlayback::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip) return;
    std::lock_guard lock(mixer_.mutex());
    OneShot shot{AudioVoice{std::move(clip), 0.0, true, false}, std::max(volumeScale, 0.0f)};
    oneShots_.push_back(std::move(shot));
}

void AudioPlayback::Render(float* out, std::size_t frames, int channels, int rate) {
    const bool mainPlays = voice_.playing && !paused_;
    if (!mainPlays && oneShots_.empty()) {
        if (silentFrames_ < kHistoryFrames || historyChannels_ != channels) {
            scratch_.assign(frames * static_cast<std::size_t>(channels), 0.0f);
            AppendHistory(scratch_.data(), frames, channels);
        }
        return;
    }
    scratch_.assign(frames * static_cast<std::size_t>(channels), 0.0f);
    if (mainPlays &&
        voice_.Render(scratch_.data(), frames, channels, rate, pitch_, volume_) == AudioVoice::Outcome::ReachedEnd)
        playedToEnd_ = true;
    for (OneShot& shot : oneShots_)
        shot.voice.Render(scratch_.data(), frames, channels, rate, pitch_, volume_ * shot.volumeScale);
    std::erase_if(oneShots_, [](const OneShot& shot) { return !shot.voice.playing; });
    AppendHistory(scratch_.data(), frames, channels);
    if (!mute_) {
        const std::size_t count = frames * static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < count; ++i) out[i] += scratch_[i];
    }
}

void AudioPlayback::AppendHistory(const float* frames, std::size_t count, int channels) {
    if (historyChannels_ != channels) {
        historyChannels_ = channels;
        history_.assign(kHistoryFrames * static_cast<std::size_t>(channels), 0.0f);
        historyHead_ = 0;
        silentFrames_ = kHistoryFrames;
    }
    const std::size_t ch = static_cast<std::size_t>(channels);
    bool silent = true;
    for (std::size_t f = 0; f < count; ++f) {
        float* slot = history_.data() + historyHead_ * ch;
        for (std::size_t c = 0; c < ch; ++c) {
            const float v = frames[f * ch + c];
            slot[c] = v;
            if (v != 0.0f) silent = false;
        }
        historyHead_ = (historyHead_ + 1) % kHistoryFrames;
    }
    silentFrames_ = silent ? std::min(silentFrames_ + count, kHistoryFrames) : 0;
}

void AudioPlayback::CopyHistory(float* out, std::size_t count, int channel) const {
    if (history_.empty()) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    const std::size_t ch = static_cast<std::size_t>(historyChannels_);
    std::size_t index = (historyHead_ + kHistoryFrames - count) % kHistoryFrames;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = history_[index * ch + static_cast<std::size_t>(channel)];
        index = (index + 1) % kHistoryFrames;
    }
}

void AudioPlayback::GetSpectrumData(float* out, std::size_t bins, int channel, FFTWindow window) const {
    if (!Spectrum::IsValidBinCount(bins))
        throw std::invalid_argument("spectrum bin count must be a power of two from 64 to 8192, got " +
                                    std::to_string(bins));
    // Spectra are read every frame: the copy buffer is kept per thread.
    thread_local std::vector<float> samples;
    samples.resize(2 * bins);
    {
        std::lock_guard lock(mixer_.mutex());
        const int channels = history_.empty() ? mixer_.channels() : historyChannels_;
        if (channel < 0 || channel >= channels)
            throw std::invalid_argument("the audio output has no channel " + std::to_string(channel));
        CopyHistory(samples.data(), samples.size(), channel);
    }
    Spectrum::Compute(samples.data(), bins, window, out);
}

void AudioPlayback::GetOutputData(float* out, std::size_t count, int channel) const {
    if (count > kHistoryFrames)
        throw std::invalid_argument("at most " + std::to_string(kHistoryFrames) + " output samples can be read");
    std::lock_guard lock(mixer_.mutex());
    const int channels = history_.empty() ? mixer_.channels() : historyChannels_;
    if (channel < 0 || channel >= channels)
        throw std::invalid_argument("the audio output has no channel " + std::to_string(channel));
    CopyHistory(out, count, channel);
}

}  // namespace engine
