#include "engine/backend/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

namespace engine::sdl {
namespace {

void SDLCALL PullMix(void* userdata, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(userdata);
    const std::size_t frames =
        static_cast<std::size_t>(length) / (sizeof(float) * static_cast<std::size_t>(mixer->channels()));
    mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SdlAudioDevice::SdlAudioDevice() = default;

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(const Settings& settings, AudioMixer& mixer) {
    Close();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Error("sdl", std::string("audio: no audio output: ") + SDL_GetError());
            return false;
        }
        ownsAudioSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = settings.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(settings.channels);
    want.samples = static_cast<Uint16>(settings.bufferFrames);
    want.callback = PullMix;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // Rate, channel count and buffer size may follow the device (a device that cannot run buffers
    // this small would otherwise get them cut out of its larger ones, in bursts); the sample format
    // stays float, which SDL converts if it must.
    device_ = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        Log::Error("sdl", std::string("audio: cannot open the audio device: ") + SDL_GetError());
        Close();
        return false;
    }
    sampleRate_ = have.freq;
    channels_ = have.channels;
    bufferFrames_ = have.samples;
    mixer.Configure(sampleRate_, channels_);
    // Music time moves in whole buffers here; the steady clock lets sources read it in between.
    mixer.SetPlaybackClock(
        [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
    mixer_ = &mixer;
    SDL_PauseAudioDevice(device_, 0);
    Log::Info("sdl", "audio: " + driverName() + " device at " + std::to_string(sampleRate_) + " Hz, " +
                         std::to_string(channels_) + " channels, " + std::to_string(bufferFrames_) +
                         " frames per buffer");
    return true;
}

void SdlAudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (mixer_) {
        mixer_->SetPlaybackClock(nullptr);
        mixer_ = nullptr;
    }
    if (ownsAudioSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
    }
}

std::string SdlAudioDevice::driverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "no";
}

}  // namespace engine::sdl
