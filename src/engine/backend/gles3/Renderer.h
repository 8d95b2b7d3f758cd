#pragma once
// One frame on the GPU, in this order:
//   BeginFrame(clear colour)  - viewport to the window, colour, depth and stencil cleared
//   sceneDrawer(frame)        - the 3D world (cameras, meshes, effects), when a drawer is set
//   DrawUi(draw list)         - the user interface over it, in a handful of batched draw calls
//   EndFrame()                - shows the frame (ReadFrame / WriteFramePNG before it, for shots)
// 3D code plugs in through `sceneDrawer` and owns its own GL state; the UI pass resets what it
// needs (blend, no depth test, its program and buffers) every frame.
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/gles3/GlSurface.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

namespace engine::gles3 {

struct FrameInfo {
    int width = 0, height = 0;  // drawable pixels
};

struct UiStats {
    int drawCalls = 0;
    int batches = 0;
    std::size_t quads = 0;
};

class Renderer {
public:
    // Needs the window's context current; null with a logged reason when the shaders do not build.
    static std::unique_ptr<Renderer> Create(GlSurface& surface);
    ~Renderer();

    void BeginFrame(Color clear);
    void DrawUi(const ui::DrawList& list);
    // The frame drawn so far, bottom row first.
    std::shared_ptr<Texture> ReadFrame() const;
    bool WriteFramePNG(const std::string& path) const;
    void EndFrame();

    std::function<void(const FrameInfo&)> sceneDrawer;

    const FrameInfo& frame() const { return frame_; }
    const UiStats& lastUiStats() const { return stats_; }

private:
    explicit Renderer(GlSurface& surface) : window_(surface) {}
    bool Init();

    GlSurface& window_;
    FrameInfo frame_;
    UiStats stats_;
    unsigned int program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int screenUniform_ = -1, alphaCutUniform_ = -1;
    std::size_t vboBytes_ = 0, iboBytes_ = 0;
};

}  // namespace engine::gles3
