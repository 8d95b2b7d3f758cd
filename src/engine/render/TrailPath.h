#pragma once
// The path of a trail that follows two points (a saber's base and tip): samples of both points
// that fade out over the trail's lifetime and are drawn as a swept surface between them.
#include <deque>

#include "engine/core/Math.h"
#include "engine/render/SceneFrame.h"

namespace engine {

class TrailPath {
public:
    float lifetime = 0.4f;  // seconds a sample stays
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);
    // Closer samples than this (in world units, both points) are merged into the newest one.
    float minVertexDistance = 0.01f;

    // Adds this frame's positions at `time` (seconds) and drops samples older than the lifetime.
    void AddSample(Vector3 base, Vector3 tip, float time);
    // The points jumped (the saber was hidden and shows again elsewhere): nothing is drawn this
    // frame and the path starts afresh at the next sample, so no streak joins the two places.
    void SkipFrame();
    bool skipsThisFrame() const { return skip_; }
    void Clear();

    std::size_t sampleCount() const { return samples_.size(); }
    // The surface to draw, newest edge first; empty while skipping or with fewer than two samples.
    SweepDraw Sweep(float now, BlendMode blend) const;
    // Ends the frame: a skip lasts one frame.
    void EndFrame() { skip_ = false; }

private:
    struct Sample {
        Vector3 base, tip;
        float time;
    };
    std::deque<Sample> samples_;  // oldest first
    bool skip_ = false;
};

}  // namespace engine
