#pragma once
// Two small scene effects: a particle effect that removes its object once it has played out, and a
// copy of the cameras' picture of each frame into a texture shown by a picture widget.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

class ParticleLiquidator : public engine::Component {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> systems;
    bool started = false;

    void Start() override;
    void Update() override;
};

// Copies the 3D picture (without the interface) of each drawn frame into `texture` and shows it
// in `image`; blurring it is the picture's business. It reads what a drawing backend gives
// (engine::FrameCapture), so a headless run leaves the texture as it was made.
class CameraBlur : public engine::Component {
public:
    engine::Ref<engine::ui::RawImage> image;
    std::shared_ptr<engine::Texture> texture;
    int width = 0, height = 0;

    void Awake() override;
    void LateUpdate() override;
    // Copies the rectangle (0, 0, width, height) of a frame into the texture and shows it.
    void CopyFrame(const engine::Texture& frame);

private:
    bool waiting_ = false;
};
