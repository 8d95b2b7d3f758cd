#pragma once
// One frame of the 3D world as plain data: what the camera sees, gathered from the scene's
// renderers. The SDL backend draws it; the headless backend never needs it, and tests can read it
// to see what would be drawn.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CameraProjection.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

struct MeshDraw {
    MeshPtr mesh;
    Matrix4x4 localToWorld;
    // Material i draws sub-mesh i; missing ones reuse the last.
    std::vector<MaterialPtr> materials;
};

// A ribbon through points (lines and trails): it turns to face the camera.
struct StripPoint {
    Vector3 position;
    float width = 0.1f;
    Color color = Color::white();
};

struct StripDraw {
    std::vector<StripPoint> points;
    BlendMode blend = BlendMode::Transparent;
};

// A surface swept between pairs of points (a saber's swoosh between its base and its tip).
struct SweepDraw {
    struct Edge {
        Vector3 base;
        Vector3 tip;
        Color color = Color::white();
    };
    std::vector<Edge> edges;
    BlendMode blend = BlendMode::Additive;
};

struct ParticleDraw {
    Vector3 position;
    float size = 0.1f;
    Color color = Color::white();
};

struct ParticleBatch {
    std::vector<ParticleDraw> particles;
    BlendMode blend = BlendMode::Additive;
};

struct Background {
    enum class Kind { SolidColor, Gradient };
    Kind kind = Kind::SolidColor;
    Color color = Color(0.19f, 0.30f, 0.47f, 1.0f);
    // For a gradient: the colour at the top of the screen and at the bottom.
    Color top = Color(0.05f, 0.05f, 0.15f, 1.0f);
    Color bottom = Color(0.0f, 0.0f, 0.0f, 1.0f);
};

struct Bloom {
    float intensity = 0.0f;  // 0 switches the pass off
    float threshold = 0.8f;  // brightness above which a pixel glows
};

struct SceneFrame {
    CameraProjection camera;
    Background background;
    Bloom bloom;
    std::vector<MeshDraw> meshes;
    std::vector<StripDraw> strips;
    std::vector<SweepDraw> sweeps;
    std::vector<ParticleBatch> particles;
};

}  // namespace engine
