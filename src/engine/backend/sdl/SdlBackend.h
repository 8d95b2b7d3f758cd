#pragma once
// The desktop backend for the frame loop (engine::RunGame): an SDL window with a GLES 3 context,
// SDL events into Input, each frame the 3D scene as the main camera sees it (Renderer3D through
// Renderer::sceneDrawer) and then the UI of every canvas, vsync or a paced target frame rate,
// shots to PNG files, and the sound device pulling the main mixer.
#include <chrono>
#include <memory>
#include <string>

#include "engine/backend/gles3/Renderer.h"
#include "engine/backend/sdl/SceneAndSound.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Backend.h"
#include "engine/ui/DrawList.h"

namespace engine::sdl {

class SdlBackend : public Backend {
public:
    explicit SdlBackend(WindowOptions options = {});
    ~SdlBackend() override;

    bool Open() override;
    bool PumpEvents() override;
    double NextFrameDelta() override;
    void Draw() override;
    void Pace() override;
    void Close() override;
    // SDL's folder for the game's own files (on a desktop the XDG data folder, on a phone the app's
    // internal storage) and the platform's way of opening a link.
    std::string PersistentDataFolder() const override;
    bool OpenUrl(const std::string& url) override;

    // Writes the next drawn frame to a PNG file (after the UI, before it is shown).
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

    Color clearColor{0, 0, 0, 1};
    // Set before Open: tests of the picture leave the sound device alone.
    bool openAudio = true;
    Window* window() const { return window_.get(); }
    gles3::Renderer* renderer() const { return renderer_.get(); }
    const SceneAndSound& world() const { return world_; }
    const ui::DrawList& lastDrawList() const { return drawList_; }

private:
    WindowOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<gles3::Renderer> renderer_;
    SceneAndSound world_;
    ui::DrawList drawList_;
    std::string screenshotPath_;
    std::chrono::steady_clock::time_point lastFrame_;
    bool firstFrame_ = true;
};

}  // namespace engine::sdl
