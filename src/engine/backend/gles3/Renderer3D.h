#pragma once
// Draws a SceneFrame with OpenGL ES 3: the background (colour or gradient sky), lit meshes with
// colour, emission and dissolve (opaque ones near to far, see-through ones with no alpha left out),
// camera-facing ribbons for lines and trails, particles as camera-facing quads, and an optional
// cheap bloom (bright pass at half size, two blur passes, added back with an intensity). It draws
// into whatever framebuffer is bound when Draw is called, so it plugs into the window renderer's
// scene step.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/SceneFrame.h"

namespace engine::gles3 {

class Renderer3D {
public:
    // Needs a current GLES 3 context; null with a logged reason when a shader does not build.
    static std::unique_ptr<Renderer3D> Create();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    void Draw(const SceneFrame& frame, int width, int height);
    // The scene as the main camera sees it (nothing without a camera). The window renderer's scene
    // step calls this: renderer.sceneDrawer = [&](const FrameInfo& f) { scene.DrawMainCamera(f.width, f.height); }
    void DrawMainCamera(int width, int height);

    struct Stats {
        int meshDraws = 0;
        int stripDraws = 0;
        int sweepDraws = 0;
        int particleQuads = 0;
        bool bloom = false;
    };
    const Stats& lastStats() const { return stats_; }

private:
    struct GpuMesh {
        std::weak_ptr<Mesh> source;
        std::uint64_t version = 0;
        unsigned int vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;  // (first index, count) per sub-mesh
    };
    struct Target {
        unsigned int framebuffer = 0, texture = 0, depth = 0;
        int width = 0, height = 0;
    };

    Renderer3D() = default;
    bool Init();
    GpuMesh& Upload(const MeshPtr& mesh);
    void DrawBackground(const Background& background);
    void DrawMeshes(const SceneFrame& frame, const Matrix4x4& viewProjection);
    void DrawStrips(const SceneFrame& frame, const Matrix4x4& viewProjection);
    void DrawSweeps(const SceneFrame& frame, const Matrix4x4& viewProjection);
    void DrawParticles(const SceneFrame& frame, const Matrix4x4& viewProjection);
    void DrawDynamic(const std::vector<float>& vertices, BlendMode blend, const Matrix4x4& viewProjection);
    void EnsureTarget(Target& target, int width, int height, bool withDepth);
    void ApplyBloom(const Bloom& bloom, unsigned int outputFramebuffer, int width, int height);

    unsigned int litProgram_ = 0, dissolveProgram_ = 0, unlitProgram_ = 0, skyProgram_ = 0;
    unsigned int brightProgram_ = 0, blurProgram_ = 0, compositeProgram_ = 0;
    unsigned int emptyVao_ = 0, dynamicVao_ = 0, dynamicVbo_ = 0;
    std::size_t dynamicBytes_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    Target scene_, bright_, blur_;
    Stats stats_;
};

}  // namespace engine::gles3
