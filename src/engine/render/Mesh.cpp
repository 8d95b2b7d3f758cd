/*
 * Derives bounds, normals and triangle counts from the vertex and index lists.
 */
#include "engine/render/Mesh.h"

namespace engine {

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices.front(), hi = vertices.front();
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    // Stored as centre and full size: x from 1 to 5 gives centre 3 and size 4.
    bounds_ = {(lo + hi) * 0.5f, hi - lo};
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    // Indices must be below vertices.size(), as nothing checks them; one or two left over at the
    // end of a list are ignored.
    for (const auto& indices : submeshes)
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vector3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
            // Clockwise front faces, as seen in a left-handed space.
            const Vector3 n = Vector3::Cross(b - a, c - a);
            // The cross product is added unnormalised, so its length, twice the triangle's area,
            // gives larger triangles more weight at shared vertices.
            for (int k = 0; k < 3; ++k) normals[indices[i + static_cast<std::size_t>(k)]] += n;
        }
    for (Vector3& n : normals) n = n.normalized();
}

std::size_t Mesh::triangleCount() const {
    std::size_t n = 0;
    for (const auto& indices : submeshes) n += indices.size() / 3;
    return n;
}

}  // namespace engine
