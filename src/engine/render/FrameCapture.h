#pragma once
// Pictures of the drawn frame for the developer tools: a screenshot to a PNG file, or the frame's
// pixels handed to a component. A request waits for the next frame that a drawing backend draws,
// which serves it with what it read back at the asked stage: the 3D world alone (before the
// interface) or the whole screen. The headless backend draws nothing and serves nothing, so its
// requests wait (tests serve them with a picture of their own).
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class FrameCapture {
public:
    enum class Stage {
        Scene,   // the cameras' picture, before the interface is drawn over it
        Screen,  // the whole frame as the player sees it
    };
    // Gets the frame, bottom row first, on the main thread while the frame is drawn.
    using FrameHandler = std::function<void(const std::shared_ptr<Texture>& frame)>;

    // Writes the whole next drawn frame to `path` (a failed write is logged).
    static void CaptureScreenshot(std::string path);
    static void ReadNextFrame(Stage stage, FrameHandler handler);

    static bool HasRequests(Stage stage);
    // For backends: serves and forgets every request of that stage with `frame`. Requests made by
    // the handlers wait for the next frame.
    static void Serve(Stage stage, const std::shared_ptr<Texture>& frame);
    // Requests still waiting for a drawn frame.
    static int pendingCount();

    static void ResetForTests();
};

}  // namespace engine
