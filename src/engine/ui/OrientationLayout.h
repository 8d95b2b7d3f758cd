#pragma once
// A screen piece that lays itself out again when the display turns between portrait and landscape.
// Each frame it compares the screen size with the size of its last layout; with the device's
// auto-rotation off only the first layout happens. It also lets the display turn by itself exactly
// while the device's auto-rotation is on.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class OrientationLayout : public Component {
public:
    // The screen size of the last layout; zero until the first one.
    Vector2 layoutedResolution;

    virtual void OnResolutionChange(bool isVertical) = 0;

    // The device setting "accelerometer_rotation" is 1. A device that cannot answer counts as
    // auto-rotation off (logged once), so the first layout still happens.
    static bool DeviceAutoRotationIsOn();

    void Update() override;
};

}  // namespace engine::ui
