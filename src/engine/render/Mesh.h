#pragma once
// Triangle meshes: positions, normals, texture coordinates and optional vertex colours, with one
// index list per sub-mesh (a renderer draws sub-mesh i with its material i).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 size;
    Vector3 min() const { return center - size * 0.5f; }
    Vector3 max() const { return center + size * 0.5f; }
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;  // empty: white
    std::vector<std::vector<std::uint32_t>> submeshes;

    // Bounds of the vertices; call after changing them.
    void RecalculateBounds();
    // Smooth normals from the triangles.
    void RecalculateNormals();
    const Bounds& bounds() const { return bounds_; }
    // Bumped by MarkChanged so that a GPU copy knows when to upload again.
    std::uint64_t version() const { return version_; }
    void MarkChanged() {
        ++version_;
        RecalculateBounds();
    }

    std::size_t triangleCount() const;

private:
    Bounds bounds_;
    std::uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
