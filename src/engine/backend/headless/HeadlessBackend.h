#pragma once
// The backend without a window: frames at a fixed or scripted duration, as fast as they can run.
// Real time follows the frame durations (Time::UseFrameClock), so runs are exact and repeatable.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Backend.h"

namespace engine {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double frameSeconds = 1.0 / 60.0);

    // Durations for the next frames, used in order; after them the fixed duration again.
    void SetFrameScript(std::vector<double> durations);
    void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }

    // Runs `frames` frames now (tests drive the game with this).
    void Step(int frames);

    bool Open() override;
    bool PumpEvents() override;
    double NextFrameDelta() override;
    // Nothing is drawn, but the interface is laid out as a drawn frame would be.
    void Draw() override;
    void Close() override {}
    // A desktop's data folder; links are logged, not opened (nobody looks at a headless run).
    std::string PersistentDataFolder() const override { return DesktopDataFolder(); }
    bool OpenUrl(const std::string& url) override;

private:
    double frameSeconds_;
    std::vector<double> script_;
    std::size_t scriptPos_ = 0;
    // Sound is mixed as the frames pass, so music time in a headless run is exact.
    HeadlessAudioDevice audio_;
};

}  // namespace engine
