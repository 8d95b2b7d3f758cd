/*
 * Polls the screen size and the auto-rotation setting on each Update and calls OnResolutionChange
 * when a new layout is due. The logged flag is shared by all instances, so a failing setting does
 * not fill the log every frame.
 */
#include "engine/ui/OrientationLayout.h"

#include <atomic>
#include <exception>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace engine::ui {
namespace {

std::atomic<bool> failureLogged{false};

const StaticServices::Registration registration("orientation layout", StaticServices::Stage::Engine,
                                                [] { failureLogged = false; });

}  // namespace

bool OrientationLayout::DeviceAutoRotationIsOn() {
    try {
        return Application::SystemSetting("accelerometer_rotation") == 1;
    } catch (const std::exception& e) {
        // exchange returns the old value, so only the first failure since the last reset logs.
        if (!failureLogged.exchange(true))
            Log::Warning("ui", std::string("Cannot read the auto-rotation setting, taking it as off: ") + e.what());
        return false;
    }
}

void OrientationLayout::Update() {
    Vector2 screen(static_cast<float>(Application::screenWidth()), static_cast<float>(Application::screenHeight()));
    bool changed = screen != layoutedResolution;
    bool autoRotation = DeviceAutoRotationIsOn();
    // With auto-rotation off, a change counts only while no layout has been done yet.
    if (!autoRotation) changed = changed && layoutedResolution == Vector2::zero();
    Application::SetAutorotation({autoRotation, autoRotation, autoRotation, autoRotation});
    if (!changed) return;
    // Stored before the callback, which therefore already sees the new size.
    layoutedResolution = screen;
    OnResolutionChange(screen.x < screen.y);
}

}  // namespace engine::ui
