#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/core/Log.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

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
    const double delta = scriptPos_ < script_.size() ? script_[scriptPos_++] : frameSeconds_;
    // The audio of the coming frame plays before its components run, as a device playing in real
    // time would have played it by then.
    audio_.Advance(delta);
    return delta;
}

void HeadlessBackend::Draw() { ui::UiSystem::UpdateLayout(); }

bool HeadlessBackend::PumpEvents() {
    // Input injected by tests since the last frame becomes this frame's touches and keys.
    Input::BeginFrame();
    return true;
}

void HeadlessBackend::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        PumpEvents();
        FrameLoop::RunFrame(NextFrameDelta(), [this] { Draw(); });
    }
}

bool HeadlessBackend::OpenUrl(const std::string& url) {
    Log::Info("engine", "Open URL: " + url);
    return true;
}

}  // namespace engine
