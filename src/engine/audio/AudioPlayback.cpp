/*
 * Plays one main clip plus overlapping one-shots into the mixer and reports a smooth playback
 * position. On each buffer the mixer calls Render, which mixes the voices into a private scratch
 * buffer, records it in a ring of recent output and adds it to the shared mix unless muted. The
 * other methods change or read the same state under the mixer's mutex, so they cannot interleave
 * with a buffer. Render also notes where the buffer started, from which PositionLocked works out
 * the position between callbacks.
 */
#include "engine/audio/AudioPlayback.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

AudioPlayback::AudioPlayback(AudioMixer& mixer) : mixer_(mixer) { mixer_.Add(this); }

// Remove takes the mixer's lock, so it waits for a buffer in progress, and afterwards the mixer
// holds no pointer to this object. The mixer must outlive it.
AudioPlayback::~AudioPlayback() { mixer_.Remove(this); }

// Stops and rewinds the main voice. One-shots already sounding go on.
void AudioPlayback::setClip(AudioClipPtr clip) {
    std::lock_guard lock(mixer_.mutex());
    voice_.clip = std::move(clip);
    voice_.playing = false;
    voice_.position = 0.0;
    paused_ = false;
    Jumped();
}

AudioClipPtr AudioPlayback::clip() const {
    std::lock_guard lock(mixer_.mutex());
    return voice_.clip;
}

// A running clip restarts from 0, a paused one resumes where it was, and a stopped one starts from
// its stored position, such as one given by setTime. Resuming is not a jump, so the last read
// position still holds and time does not step back.
void AudioPlayback::Play() {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    if (voice_.playing && !paused_) voice_.position = 0.0;
    if (!paused_) Jumped();
    voice_.playing = true;
    paused_ = false;
    playedToEnd_ = false;
}

void AudioPlayback::Pause() {
    std::lock_guard lock(mixer_.mutex());
    // playing stays true during a pause; the pair of flags is what tells paused from stopped.
    if (voice_.playing) paused_ = true;
    // The position is no longer extrapolated, but readKnown_ is kept so that the frozen time is
    // not behind one already reported.
    mixKnown_ = false;
}

void AudioPlayback::UnPause() {
    std::lock_guard lock(mixer_.mutex());
    paused_ = false;
    mixKnown_ = false;
}

void AudioPlayback::Stop() {
    std::lock_guard lock(mixer_.mutex());
    voice_.playing = false;
    voice_.position = 0.0;
    paused_ = false;
    oneShots_.clear();
    Jumped();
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
    return static_cast<float>(PositionLocked() / voice_.clip->frequency());
}

// Extrapolates from the start of the last buffer. With a 44100 Hz clip at pitch 1 on a 48000 Hz
// output, mixStep_ is 0.91875; if that buffer began at output frame 9600 and frame 9856 is
// playing, the position is 256 * 0.91875 = 235.2 clip frames past mixPosition_. The caller must
// hold the mixer's lock, as this also updates the last read position.
double AudioPlayback::PositionLocked() const {
    double position = voice_.position;
    if (!voice_.clip || !voice_.playing) return position;
    const bool forwards = mixStep_ >= 0.0;
    std::optional<double> playing;
    if (mixKnown_ && !paused_) playing = mixer_.PlayingFrameLocked();
    if (playing) {
        // Where the device is in the last buffer, or up to one buffer past it when the next
        // callback is late; the buffer before it when the callback came early.
        const double frames = static_cast<double>(mixFrames_);
        const double ahead = std::clamp(*playing - static_cast<double>(mixFirstFrame_), -frames, 2.0 * frames);
        position = mixPosition_ + mixStep_ * ahead;
        const double length = static_cast<double>(voice_.clip->samples());
        // fmod keeps the sign of its first argument, so a negative result is lifted by one length:
        // with 1000 frames, -30 becomes 970. Wrapping makes the position go back by design, so the
        // rule against backward reads is dropped here.
        if (voice_.loop && length > 0.0) {
            position = std::fmod(position, length);
            if (position < 0.0) position += length;
            readKnown_ = false;
            return position;
        }
        // The estimate can run past either end of the clip before the next buffer is mixed.
        position = std::clamp(position, 0.0, length);
    } else if (!readKnown_) {
        return position;
    }
    // Between jumps a read never goes back, also when a pause freezes the position a little
    // behind a read that ran ahead of the last buffer.
    if (readKnown_) position = forwards ? std::max(position, lastRead_) : std::min(position, lastRead_);
    readKnown_ = true;
    lastRead_ = position;
    return position;
}

// Needed after every deliberate change of position. Without it, the old buffer's line or the last
// read would override the new place.
void AudioPlayback::Jumped() {
    mixKnown_ = false;
    readKnown_ = false;
}

void AudioPlayback::setTime(float seconds) {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    const double length = static_cast<double>(voice_.clip->samples());
    // Out-of-range times go to the nearest end of the clip; 2.5 seconds at 44100 Hz is frame
    // 110250.
    voice_.position = std::clamp(static_cast<double>(seconds) * voice_.clip->frequency(), 0.0, length);
    Jumped();
}

std::size_t AudioPlayback::timeSamples() const {
    std::lock_guard lock(mixer_.mutex());
    // The fraction is cut off, so 235.2 reads as 235.
    return static_cast<std::size_t>(PositionLocked());
}

void AudioPlayback::setTimeSamples(std::size_t frames) {
    std::lock_guard lock(mixer_.mutex());
    if (!voice_.clip) return;
    voice_.position = static_cast<double>(std::min(frames, voice_.clip->samples()));
    Jumped();
}

float AudioPlayback::pitch() const {
    std::lock_guard lock(mixer_.mutex());
    return pitch_;
}

void AudioPlayback::setPitch(float pitch) {
    std::lock_guard lock(mixer_.mutex());
    const float next = std::isfinite(pitch) ? pitch : 0.0f;
    // Turning round: reads may go back from now on.
    if ((next < 0.0f) != (pitch_ < 0.0f)) readKnown_ = false;
    // The new pitch counts from the next buffer. mixStep_ keeps the speed at which the last one
    // was mixed, so the reported position matches what is heard.
    pitch_ = next;
}

float AudioPlayback::volume() const {
    std::lock_guard lock(mixer_.mutex());
    return volume_;
}

void AudioPlayback::setVolume(float volume) {
    std::lock_guard lock(mixer_.mutex());
    // The finite test comes first because clamp would let a NaN through into the mix.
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
    // The scale has a floor of 0 but no upper limit. It is multiplied by volume_ at mixing time,
    // so later volume changes reach one-shots already sounding.
    OneShot shot{AudioVoice{std::move(clip), 0.0, true, false}, std::max(volumeScale, 0.0f)};
    oneShots_.push_back(std::move(shot));
}

// Runs with the mixer's lock already held, so it must not call the public methods here that lock
// it again: std::mutex is not recursive.
void AudioPlayback::Render(float* out, std::size_t frames, int channels, int rate) {
    const bool mainPlays = voice_.playing && !paused_;
    if (!mainPlays) mixKnown_ = false;
    if (!mainPlays && oneShots_.empty()) {
        // Silence is written until the whole ring is silent; after that, idle buffers cost
        // nothing. A changed channel count still gets through, so that the ring is rebuilt in the
        // new layout.
        if (silentFrames_ < kHistoryFrames || historyChannels_ != channels) {
            scratch_.assign(frames * static_cast<std::size_t>(channels), 0.0f);
            AppendHistory(scratch_.data(), frames, channels);
        }
        return;
    }
    scratch_.assign(frames * static_cast<std::size_t>(channels), 0.0f);
    mixKnown_ = false;
    if (mainPlays && voice_.clip) {
        // These values must be taken before the voice renders and moves its position. The mixer
        // raises mixedFrames only after all inputs have run, so it is still the index of this
        // buffer's first frame.
        mixFirstFrame_ = mixer_.mixedFrames();
        mixPosition_ = voice_.position;
        mixStep_ = static_cast<double>(pitch_) * voice_.clip->frequency() / static_cast<double>(rate);
        mixFrames_ = frames;
        mixKnown_ = true;
    }
    if (mainPlays &&
        voice_.Render(scratch_.data(), frames, channels, rate, pitch_, volume_) == AudioVoice::Outcome::ReachedEnd) {
        playedToEnd_ = true;
        Jumped();
    }
    // One-shots sit outside the mainPlays test, so pausing the main clip does not silence them;
    // Stop does.
    for (OneShot& shot : oneShots_)
        shot.voice.Render(scratch_.data(), frames, channels, rate, pitch_, volume_ * shot.volumeScale);
    std::erase_if(oneShots_, [](const OneShot& shot) { return !shot.voice.playing; });
    // Recorded before the mute test, so a muted source still feeds the spectrum and output
    // readers.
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
        // The new ring is all zeros and therefore counts as fully silent.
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
    // One non-zero sample resets the count for the whole buffer. The cap stops the count from
    // growing without end.
    silentFrames_ = silent ? std::min(silentFrames_ + count, kHistoryFrames) : 0;
}

// Copies the newest count frames of one channel, oldest first. With historyHead_ at 10 and a count
// of 4 it reads slots 6 to 9. The count must not exceed kHistoryFrames, or the unsigned
// subtraction could wrap.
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
    // The transform takes two samples per bin, so 1024 bins use the latest 2048 samples.
    samples.resize(2 * bins);
    {
        std::lock_guard lock(mixer_.mutex());
        // Before anything has been recorded, the mixer's format decides which channels exist, and
        // the copy then yields zeros.
        const int channels = history_.empty() ? mixer_.channels() : historyChannels_;
        if (channel < 0 || channel >= channels)
            throw std::invalid_argument("the audio output has no channel " + std::to_string(channel));
        CopyHistory(samples.data(), samples.size(), channel);
    }
    // Computed after the lock is released, so that the audio thread waits for the copy at most.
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
