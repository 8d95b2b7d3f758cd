#pragma once
// What the desktop backend adds for the 3D world and for sound: the 3D renderer in the window
// renderer's scene step (drawing the main camera's view) and the audio device pulling the mixer.
// The backend calls Attach once its window renderer exists.
#include <memory>

#include "engine/backend/gles3/Renderer3D.h"
#include "engine/backend/sdl/SdlAudioDevice.h"

namespace engine::gles3 {
class Renderer;
}

namespace engine::sdl {

class SceneAndSound {
public:
    enum class Sound { On, Off };

    SceneAndSound() = default;
    ~SceneAndSound();
    SceneAndSound(const SceneAndSound&) = delete;
    SceneAndSound& operator=(const SceneAndSound&) = delete;

    // Hooks the 3D pass into `renderer` and, with Sound::On, opens the audio device. Without a
    // usable audio device the game runs silent (logged); without working shaders it draws no 3D
    // (logged).
    void Attach(gles3::Renderer& renderer, Sound sound = Sound::On, const SdlAudioDevice::Settings& audio = {});
    void Detach();

    const SdlAudioDevice& audio() const { return audio_; }
    gles3::Renderer3D* scene() const { return scene_.get(); }

private:
    gles3::Renderer* renderer_ = nullptr;
    std::unique_ptr<gles3::Renderer3D> scene_;
    bool sceneFailed_ = false;
    SdlAudioDevice audio_;
};

}  // namespace engine::sdl
