/*
 * Runs the desktop frame loop's platform side by tying a window, its GL renderer, and the 3D and
 * sound part into one lifetime. Open builds them in that order and Close takes them down in
 * reverse, since each leans on the one before. NextFrameDelta stamps lastFrame_ and Pace measures
 * from that stamp, so the two must run once per frame, with Pace last.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/FrameCapture.h"
#include "engine/ui/Canvas.h"

namespace engine::sdl {

SdlBackend::SdlBackend(WindowOptions options) : options_(std::move(options)) {}

SdlBackend::~SdlBackend() { Close(); }

bool SdlBackend::Open() {
    std::string error;
    window_ = Window::Open(options_, &error);
    if (!window_) return false;
    renderer_ = gles3::Renderer::Create(*window_);
    if (!renderer_) {
        // Leaves the backend as before Open: PumpEvents reports closed and Draw returns at once.
        window_.reset();
        return false;
    }
    world_.Attach(*renderer_, openAudio ? SceneAndSound::Sound::On : SceneAndSound::Sound::Off);
    Time::UseFrameClock(false);
    lastFrame_ = std::chrono::steady_clock::now();
    return true;
}

bool SdlBackend::PumpEvents() {
    if (!window_) return false;
    // Polling comes first so that events gathered now belong to the frame BeginFrame starts, not
    // to the next one.
    bool open = window_->PollEvents();
    Input::BeginFrame();
    return open;
}

double SdlBackend::NextFrameDelta() {
    auto now = std::chrono::steady_clock::now();
    double delta = std::chrono::duration<double>(now - lastFrame_).count();
    lastFrame_ = now;
    // Loading between Open and the first frame would otherwise show up as one huge step.
    if (firstFrame_) {
        firstFrame_ = false;
        return 1.0 / 60.0;
    }
    return delta;
}

void SdlBackend::Draw() {
    if (!renderer_) return;
    renderer_->BeginFrame(clearColor);
    // Read before the UI is drawn, so this stage holds the scene alone; the Screen stage below
    // includes the UI.
    if (FrameCapture::HasRequests(FrameCapture::Stage::Scene))
        FrameCapture::Serve(FrameCapture::Stage::Scene, renderer_->ReadFrame());
    drawList_.Clear();
    ui::UiSystem::BuildDrawList(drawList_);
    renderer_->DrawUi(drawList_);
    if (FrameCapture::HasRequests(FrameCapture::Stage::Screen))
        FrameCapture::Serve(FrameCapture::Stage::Screen, renderer_->ReadFrame());
    if (!screenshotPath_.empty()) {
        if (!renderer_->WriteFramePNG(screenshotPath_))
            Log::Error("sdl", "SdlBackend: screenshot " + screenshotPath_ + " failed");
        // Cleared on failure too, so a request is tried once and not every frame.
        screenshotPath_.clear();
    }
    renderer_->EndFrame();
}

void SdlBackend::Pace() {
    // Vsync alone is not enough: the offscreen driver and some desktops swap at once. The target
    // frame rate (60 when none is set) is always kept; a real vsync at 60 Hz leaves nothing to wait.
    int fps = Application::targetFrameRate();
    if (fps <= 0) fps = 60;
    auto frame = std::chrono::duration<double>(1.0 / fps);
    // At 60 fps a frame has about 16.7 ms; after 6 ms of work this sleeps about 10.7 ms.
    auto elapsed = std::chrono::steady_clock::now() - lastFrame_;
    if (elapsed < frame) std::this_thread::sleep_for(frame - elapsed);
}

void SdlBackend::Close() {
    // The 3D renderer's GL objects go while the window's context still exists.
    world_.Detach();
    // Must follow Detach, which still writes to the renderer's sceneDrawer.
    renderer_.reset();
    window_.reset();
}

std::string SdlBackend::PersistentDataFolder() const {
    char* folder = SDL_GetPrefPath("", "korvane");
    if (!folder) {
        Log::Warning("sdl", std::string("No data folder from SDL (") + SDL_GetError() + "); using the desktop's");
        return DesktopDataFolder();
    }
    std::string path = folder;
    // SDL allocated the string, so it is copied first and then freed with SDL's own function.
    SDL_free(folder);
    return path;
}

bool SdlBackend::OpenUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning("sdl", "Cannot open URL " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine::sdl
