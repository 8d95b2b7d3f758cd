/*
 * Assembles a mesh from quads: GradientBox emits six of them, and Box builds on GradientBox before
 * turning and moving the result. Every quad appends its own four vertices, so neighbouring faces
 * share none and edges stay sharp. Calls return the builder for chaining, and Finish brings the
 * bounds and version up to date.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>

namespace engine {

MeshBuilder::MeshBuilder(std::string name, int submeshes) : mesh_(std::make_shared<Mesh>()) {
    mesh_->name = std::move(name);
    mesh_->submeshes.resize(static_cast<std::size_t>(std::max(submeshes, 1)));
}

MeshBuilder& MeshBuilder::Quad(int submesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb, Color cc,
                               Color cd) {
    // An out-of-range sub-mesh is clamped to the nearest valid one; the constructor guarantees at
    // least one.
    auto& indices = mesh_->submeshes[static_cast<std::size_t>(
        std::clamp(submesh, 0, static_cast<int>(mesh_->submeshes.size()) - 1))];
    // Indices count from the vertices already present: a second quad has base 4 and adds 4, 5, 6
    // and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(mesh_->vertices.size());
    // Clockwise front faces in a left-handed space.
    const Vector3 normal = Vector3::Cross(b - a, c - a).normalized();
    for (Vector3 v : {a, b, c, d}) {
        mesh_->vertices.push_back(v);
        mesh_->normals.push_back(normal);
    }
    mesh_->colors.insert(mesh_->colors.end(), {ca, cb, cc, cd});
    mesh_->uv.insert(mesh_->uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return *this;
}

MeshBuilder& MeshBuilder::GradientBox(int submesh, Vector3 c, Vector3 h, Color bottom, Color top) {
    auto p = [&](float x, float y, float z) { return Vector3(c.x + x * h.x, c.y + y * h.y, c.z + z * h.z); };
    const Color lo = bottom, hi = top;
    // Each side lists its corners bottom, top, top, bottom to match the colours lo, hi, hi, lo.
    // Here b - a points up and c - a up and to the right, so the normal comes out as -z, away from
    // the box.
    Quad(submesh, p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), lo, hi, hi, lo);
    Quad(submesh, p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1), lo, hi, hi, lo);
    Quad(submesh, p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1), lo, hi, hi, lo);
    Quad(submesh, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), lo, hi, hi, lo);
    Quad(submesh, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), hi, hi, hi, hi);
    Quad(submesh, p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), lo, lo, lo, lo);
    return *this;
}

MeshBuilder& MeshBuilder::Box(int submesh, Vector3 center, Vector3 half, Quaternion rotation, Color color) {
    // The box is built around the origin and only its new vertices are turned and then moved, so
    // it rotates about its own centre and earlier shapes stay put.
    const std::size_t first = mesh_->vertices.size();
    GradientBox(submesh, Vector3::zero(), half, color, color);
    for (std::size_t i = first; i < mesh_->vertices.size(); ++i) {
        mesh_->vertices[i] = rotation * mesh_->vertices[i] + center;
        // Normals are directions, so they turn but take no offset. Quad adds one per vertex, which
        // lets both lists share `i`.
        mesh_->normals[i] = rotation * mesh_->normals[i];
    }
    return *this;
}

MeshBuilder& MeshBuilder::TurnAll(Quaternion rotation) {
    for (Vector3& v : mesh_->vertices) v = rotation * v;
    for (Vector3& n : mesh_->normals) n = rotation * n;
    return *this;
}

MeshPtr MeshBuilder::Finish() {
    // The builder keeps its pointer, so shapes added after this change the returned mesh too, and
    // its bounds stay old until the next Finish.
    mesh_->MarkChanged();
    return mesh_;
}

}  // namespace engine
