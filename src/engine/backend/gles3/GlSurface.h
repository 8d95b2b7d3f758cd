#pragma once
// What the renderers need of the surface they draw on: its size and a way to show the frame. The
// SDL window implements it; the renderers never see SDL.

namespace engine::gles3 {

class GlSurface {
public:
    virtual ~GlSurface() = default;
    // Drawable pixels; the context is current on the calling thread.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void SwapBuffers() = 0;
};

}  // namespace engine::gles3
