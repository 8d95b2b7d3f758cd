/*
 * Queues timed base and tip pairs, drops expired ones from the front, and turns what is left into
 * coloured edges for a swept surface.
 */
#include "engine/render/TrailPath.h"

namespace engine {

void TrailPath::AddSample(Vector3 base, Vector3 tip, float time) {
    if (skip_) samples_.clear();
    while (!samples_.empty() && time - samples_.front().time > lifetime) samples_.pop_front();
    if (!samples_.empty()) {
        Sample& last = samples_.back();
        if (Vector3::Distance(last.base, base) < minVertexDistance &&
            Vector3::Distance(last.tip, tip) < minVertexDistance) {
            // Replacing the newest sample also renews its time, so points at rest neither add
            // edges nor let that sample expire.
            last = {base, tip, time};
            return;
        }
    }
    samples_.push_back({base, tip, time});
}

void TrailPath::SkipFrame() { skip_ = true; }

void TrailPath::Clear() { samples_.clear(); }

SweepDraw TrailPath::Sweep(float now, BlendMode blend) const {
    SweepDraw sweep;
    sweep.blend = blend;
    if (skip_ || samples_.size() < 2 || lifetime <= 0.0f) return sweep;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        // With a lifetime of 0.4, a sample 0.1 s old gets age 0.25, a quarter of the way to
        // endColor.
        const float age = Mathf::Clamp01((now - it->time) / lifetime);
        sweep.edges.push_back({it->base, it->tip, Color::Lerp(startColor, endColor, age)});
    }
    return sweep;
}

}  // namespace engine
