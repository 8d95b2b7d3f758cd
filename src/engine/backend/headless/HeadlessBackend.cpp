#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"

namespace engine {

HeadlessBackend::HeadlessBackend(double frameSeconds) : frameSeconds_(frameSeconds) {}

void HeadlessBackend::SetFrameScript(std::vector<double> durations) {
    script_ = std::move(durations);
    scriptPos_ = 0;
}

bool HeadlessBackend::Open() {
    Time::UseFrameClock(true);
    return true;
}

double HeadlessBackend::NextFrameDelta() {
    if (scriptPos_ < script_.size()) return script_[scriptPos_++];
    return frameSeconds_;
}

void HeadlessBackend::Step(int frames) {
    for (int i = 0; i < frames; ++i) FrameLoop::RunFrame(NextFrameDelta(), [this] { Draw(); });
}

}  // namespace engine
