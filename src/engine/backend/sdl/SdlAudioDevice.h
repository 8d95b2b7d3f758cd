#pragma once
// The SDL audio output: opens the default device in 32-bit float and lets SDL's audio thread pull
// the engine's mixer. The buffer is kept small so that hit sounds follow a cut closely, and the
// mixer gets the steady clock that lets music time move smoothly between two buffers.
#include <cstdint>
#include <string>

namespace engine {
class AudioMixer;
}

namespace engine::sdl {

class SdlAudioDevice {
public:
    struct Settings {
        int sampleRate = 48000;
        int channels = 2;
        // Frames per callback asked for; 256 at 48 kHz is about 5.3 ms. The device may choose
        // another size (bufferFrames() tells).
        int bufferFrames = 256;
    };

    SdlAudioDevice();
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Initialises SDL's audio part if needed, opens the device and starts it. Returns false and
    // logs why when there is no usable device; the game then runs without sound.
    bool Open(const Settings& settings, AudioMixer& mixer);
    void Close();
    bool isOpen() const { return device_ != 0; }

    // What the device gave, which may differ from what was asked.
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    int bufferFrames() const { return bufferFrames_; }
    double bufferMilliseconds() const { return sampleRate_ > 0 ? 1000.0 * bufferFrames_ / sampleRate_ : 0.0; }
    std::string driverName() const;

private:
    std::uint32_t device_ = 0;
    AudioMixer* mixer_ = nullptr;
    bool ownsAudioSubsystem_ = false;
    int sampleRate_ = 0;
    int channels_ = 0;
    int bufferFrames_ = 0;
};

}  // namespace engine::sdl
