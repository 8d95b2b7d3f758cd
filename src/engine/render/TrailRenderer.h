#pragma once
// A trail that follows two points (a saber's base and tip) and fades over its lifetime. Samples
// are taken in LateUpdate, after everything has moved for the frame.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/TrailPath.h"

namespace engine {

class Transform;

class TrailRenderer : public Component {
public:
    ~TrailRenderer() override;

    // The trail's first colour; it fades to this colour with alpha 0.
    Color startColor = Color::white();
    // Tints the colour with its "_Color"; its blend mode is the trail's (additive without one).
    MaterialPtr material;
    // Seconds a sample stays.
    float lifetime = 0.4f;
    Ref<Transform> basePoint;
    Ref<Transform> tipPoint;
    bool emitting = true;

    // Not drawn this frame (or the next one, when called after this frame's LateUpdate), and the
    // trail starts afresh from where the points are then.
    void SkipFrame();
    bool skipsThisFrame() const;
    void Clear() { path_.Clear(); }

    const TrailPath& path() const { return path_; }
    SweepDraw Sweep() const;

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TrailPath path_;
    bool skipPending_ = false;
};

}  // namespace engine
