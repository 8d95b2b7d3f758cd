#pragma once
// Window options for tests and benchmarks that draw with GLES: a hidden window on SDL's offscreen
// driver (CI has no display, and the driver still gives a real GLES context), no vsync so frames
// come as fast as asked. A driver chosen in the environment is kept.
#include <cstdlib>

#include "engine/backend/sdl/SdlWindow.h"

namespace testing_support {

inline engine::sdl::WindowOptions OffscreenWindowOptions(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::sdl::WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.vsync = false;
    return options;
}

}  // namespace testing_support
