#include "engine/backend/sdl/SceneAndSound.h"

#include "engine/audio/AudioMixer.h"
#include "engine/backend/gles3/Renderer.h"

namespace engine::sdl {

SceneAndSound::~SceneAndSound() { Detach(); }

void SceneAndSound::Attach(gles3::Renderer& renderer, Sound sound, const SdlAudioDevice::Settings& audio) {
    Detach();
    renderer_ = &renderer;
    // The 3D renderer is made on the first frame, when the window's GL context is surely current.
    renderer.sceneDrawer = [this](const gles3::FrameInfo& frame) {
        if (!scene_ && !sceneFailed_) {
            scene_ = gles3::Renderer3D::Create();
            sceneFailed_ = !scene_;
        }
        if (scene_) scene_->DrawMainCamera(frame.width, frame.height);
    };
    if (sound == Sound::On) audio_.Open(audio, AudioMixer::Main());
}

void SceneAndSound::Detach() {
    audio_.Close();
    if (renderer_) {
        renderer_->sceneDrawer = nullptr;
        renderer_ = nullptr;
    }
    scene_.reset();
    sceneFailed_ = false;
}

}  // namespace engine::sdl
