/*
 * Feeds a TrailPath from two transforms in LateUpdate and hands out its sweep with the material's
 * blend mode, staying in the registry while enabled.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Registry.h"

namespace engine {

TrailRenderer::~TrailRenderer() { Registry<TrailRenderer>::Remove(this); }

void TrailRenderer::SkipFrame() { skipPending_ = true; }

bool TrailRenderer::skipsThisFrame() const { return skipPending_ || path_.skipsThisFrame(); }

void TrailRenderer::LateUpdate() {
    // The skip must reach the path before AddSample, which then clears the old samples; the next
    // LateUpdate ends it unless another skip was requested.
    if (skipPending_)
        path_.SkipFrame();
    else
        path_.EndFrame();
    skipPending_ = false;
    path_.lifetime = lifetime;
    const Color tint = material ? material->color() : Color::white();
    path_.startColor = startColor * tint;
    path_.endColor = Color(path_.startColor.r, path_.startColor.g, path_.startColor.b, 0.0f);
    Transform* base = basePoint.get();
    Transform* tip = tipPoint.get();
    if (emitting && base && tip) path_.AddSample(base->position(), tip->position(), Time::time());
}

SweepDraw TrailRenderer::Sweep() const {
    return path_.Sweep(Time::time(), material ? material->blend : BlendMode::Additive);
}

void TrailRenderer::OnEnable() { Registry<TrailRenderer>::Add(this); }

void TrailRenderer::OnDisable() {
    Registry<TrailRenderer>::Remove(this);
    // Without this, a trail enabled again soon could join on to the place where it was disabled.
    path_.Clear();
}

}  // namespace engine
