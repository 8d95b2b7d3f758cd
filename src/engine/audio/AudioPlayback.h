#pragma once
// Everything an audio source does, without the component around it: a clip played with pitch,
// volume, mute and loop, one-shots on top, the played-to-end flag, and read-outs of the source's
// own recent output (spectrum and raw samples).
//
// The recent output is what this source sent towards the mix, after its volume and before mute:
// a muted source stays silent yet keeps a spectrum (the game analyses a muted copy of a song).
// While the source plays nothing, its recent output is silence.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/AudioSpectrum.h"

namespace engine {

class AudioPlayback final : public MixerInput {
public:
    // Frames of recent output kept: enough for the largest spectrum (2 x 8192 samples).
    static constexpr std::size_t kHistoryFrames = 2 * Spectrum::kMaxBins;

    explicit AudioPlayback(AudioMixer& mixer = AudioMixer::Main());
    ~AudioPlayback() override;
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    // Changing the clip stops the source and puts its time back to 0.
    void setClip(AudioClipPtr clip);
    AudioClipPtr clip() const;

    // Plays from the current time (0 after a stop or the end of the clip; where a pause left it);
    // on a source that is already playing it starts the clip again from 0.
    void Play();
    void Pause();
    void UnPause();
    // Stops the clip and its one-shots; the time goes back to 0.
    void Stop();
    // True while the clip plays, pitch 0 included; false when paused or stopped.
    bool isPlaying() const;
    bool isPaused() const;
    // Set when the clip played to its end and stopped by itself; cleared by Play.
    bool playedToEnd() const;

    // Seconds into the clip. Setting clamps into [0, length]; at the length a non-looping clip ends
    // at the next mix. On a mixer with a playback clock a playing source reads the position being
    // played now, moving on between two buffers and never going back, except by a jump (setting the
    // time, playing from the start, stopping, a new clip, the end of the clip, a loop).
    float time() const;
    void setTime(float seconds);
    // Position in frames of the clip.
    std::size_t timeSamples() const;
    void setTimeSamples(std::size_t frames);

    float pitch() const;
    void setPitch(float pitch);
    float volume() const;
    // Clamped into [0, 1].
    void setVolume(float volume);
    bool mute() const;
    void setMute(bool mute);
    bool loop() const;
    void setLoop(bool loop);

    // Plays `clip` once on top of the source's own clip, at the source's pitch and volume times
    // `volumeScale`. Stop ends it too.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    // Fills `out` with `bins` magnitudes of `channel` (see Spectrum.h for the scale). Throws
    // std::invalid_argument for a bin count that is not a power of two in [64, 8192] or a channel
    // the output does not have.
    void GetSpectrumData(float* out, std::size_t bins, int channel, FFTWindow window) const;
    void GetSpectrumData(std::vector<float>& out, int channel, FFTWindow window) const {
        GetSpectrumData(out.data(), out.size(), channel, window);
    }
    // The last `count` output samples of `channel`, oldest first (count at most kHistoryFrames).
    void GetOutputData(float* out, std::size_t count, int channel) const;
    void GetOutputData(std::vector<float>& out, int channel) const { GetOutputData(out.data(), out.size(), channel); }

    void Render(float* out, std::size_t frames, int channels, int rate) override;

private:
    struct OneShot {
        AudioVoice voice;
        float volumeScale;
    };
    // Copies the last `count` samples of `channel` into `out`; needs the lock.
    void CopyHistory(float* out, std::size_t count, int channel) const;
    void AppendHistory(const float* frames, std::size_t count, int channels);
    // The clip position in frames as time() reads it; needs the lock.
    double PositionLocked() const;
    // The source's position moved by a jump, or stands: reads start again from the exact position.
    void Jumped();

    AudioMixer& mixer_;
    AudioVoice voice_;
    std::vector<OneShot> oneShots_;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool paused_ = false;
    bool playedToEnd_ = false;

    // The last buffer of the main clip, for reading the position between buffers.
    bool mixKnown_ = false;
    std::uint64_t mixFirstFrame_ = 0;  // output frame of the buffer's start
    double mixPosition_ = 0.0;         // clip position at that frame
    double mixStep_ = 0.0;             // clip frames per output frame
    std::size_t mixFrames_ = 0;
    // The last position read, so that reads never go back between jumps.
    mutable bool readKnown_ = false;
    mutable double lastRead_ = 0.0;

    std::vector<float> history_;  // ring of kHistoryFrames interleaved frames
    int historyChannels_ = 0;
    std::size_t historyHead_ = 0;   // next frame to write
    std::size_t silentFrames_ = 0;  // trailing frames of silence, to skip needless writes
    std::vector<float> scratch_;
};

}  // namespace engine
