#pragma once
// The desktop window: SDL2 video, an OpenGL ES 3.0 context, and SDL's events turned into the
// engine's input. Works on a desktop, under Xvfb and with SDL_VIDEODRIVER=offscreen.
#include <memory>
#include <string>

#include "engine/backend/gles3/GlSurface.h"

struct SDL_Window;

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Korvane";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;
};

class Window : public gles3::GlSurface {
public:
    // Null (with the reason in `error`) when SDL, the window or the GL context cannot be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable area in pixels; Application's screen size follows it.
    int width() const override { return width_; }
    int height() const override { return height_; }
    void SetSize(int width, int height);

    // Feeds every pending event to engine::Input. False once the window was asked to close.
    bool PollEvents();
    void SwapBuffers() override;
    void SetVsync(bool on);
    bool vsync() const { return vsync_; }

    SDL_Window* handle() const { return window_; }

private:
    Window() = default;
    void UpdateSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0;
    bool vsync_ = true;
    bool quit_ = false;
};

}  // namespace engine::sdl
