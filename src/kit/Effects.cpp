#include "kit/Effects.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/FrameCapture.h"

using namespace engine;

void ParticleLiquidator::Start() {
    systems.clear();
    for (ParticleSystem* system : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        systems.push_back(system);
}

void ParticleLiquidator::Update() {
    // A system plays while it emits and while its last particles still fly: removing the effect
    // when the emission stops would cut them off in mid-air.
    bool playing = false;
    for (const auto& ref : systems)
        if (ParticleSystem* system = ref.get(); system && system->IsAlive()) playing = true;
    if (playing)
        started = true;
    else if (started)
        Destroy(gameObject());
}

void CameraBlur::Awake() {
    width = Application::screenWidth();
    height = Application::screenHeight();
    texture = std::make_shared<Texture>(width, height);
}

void CameraBlur::LateUpdate() {
    if (waiting_) return;
    waiting_ = true;
    Ref<CameraBlur> self = this;
    FrameCapture::ReadNextFrame(FrameCapture::Stage::Scene, [self](const std::shared_ptr<Texture>& frame) {
        if (!self) return;
        self->waiting_ = false;
        self->CopyFrame(*frame);
    });
}

void CameraBlur::CopyFrame(const Texture& frame) {
    if (!texture) return;
    if (frame.width() == width && frame.height() == height) {
        texture->SetPixels(frame.GetPixels());
    } else {
        // The screen turned since: what lies outside the frame repeats its edge.
        std::vector<Color32> pixels(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = frame.GetPixel(x, y);
        texture->SetPixels(std::move(pixels));
    }
    texture->Apply();
    if (ui::RawImage* picture = image.get()) picture->texture = texture;
}
