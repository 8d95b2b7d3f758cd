/*
 * Builds simple meshes by appending vertices, normals, texture coordinates and triangle indices.
 * Flat shapes come from AddQuad, round ones from Lathe, which sweeps a profile around y;
 * MakeCylinder then adds its own flat ends. The functions without parameters wrap a builder in
 * Shared, so its work is done once, while each call of a Make function gives a new mesh. All
 * triangles are wound clockwise as seen from the side their normal points to.
 */
#include "engine/render/BuiltinMeshes.h"

#include <cmath>
#include <mutex>

namespace engine::meshes {
namespace {

// Takes the corners clockwise as seen from the front, starting at the lower left, to match the
// texture coordinates below. The four vertices belong to this quad alone, so neighbouring faces
// keep their own flat normals: a box has 24 vertices and 36 indices.
void AddQuad(Mesh& mesh, std::vector<std::uint32_t>& indices, Vector3 a, Vector3 b, Vector3 c, Vector3 d,
             Vector3 normal) {
    // Indices count from the start of the whole mesh, not of the sub-mesh, since the sub-meshes
    // share one vertex list.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (Vector3 v : {a, b, c, d}) {
        mesh.vertices.push_back(v);
        mesh.normals.push_back(normal);
    }
    mesh.uv.insert(mesh.uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Six faces, each seen clockwise from outside (the front-face order of a left-handed space).
void AddBox(Mesh& mesh, std::vector<std::uint32_t>& indices, Vector3 c, Vector3 h) {
    auto p = [&](float x, float y, float z) { return Vector3(c.x + x * h.x, c.y + y * h.y, c.z + z * h.z); };
    AddQuad(mesh, indices, p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), {0, 0, -1});
    AddQuad(mesh, indices, p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1), {0, 0, 1});
    AddQuad(mesh, indices, p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1), {-1, 0, 0});
    AddQuad(mesh, indices, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), {1, 0, 0});
    AddQuad(mesh, indices, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), {0, 1, 0});
    AddQuad(mesh, indices, p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), {0, -1, 0});
}

MeshPtr Finish(MeshPtr mesh) {
    mesh->MarkChanged();
    return mesh;
}

// Each lambda has its own type, so each caller gets its own instance of this template with its own
// flag and mesh. Passing the same closure type from two places would give both the first one's
// mesh. call_once makes simultaneous first calls wait for one build.
template <class Make>
MeshPtr Shared(Make make) {
    static std::once_flag once;
    static MeshPtr mesh;
    std::call_once(once, [&] { mesh = make(); });
    return mesh;
}

// A lathe around y: `ring(i)` gives radius and height of ring i (0..rings-1); normals from the
// profile's slope.
MeshPtr Lathe(const char* name, int segments, int rings, auto ring) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    mesh->submeshes.resize(1);
    // Rings have to run from bottom to top, or the triangles below would face inwards. At least
    // two rings and one segment are needed, as both counts are divided by.
    for (int r = 0; r < rings; ++r) {
        const auto [radius, y, normalY] = ring(r);
        // The last vertex repeats the position of the first with u = 1 instead of 0; sharing one
        // vertex would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const float cx = std::cos(a), cz = std::sin(a);
            mesh->vertices.push_back({radius * cx, y, radius * cz});
            // Completes normalY to unit length. The max keeps rounding from taking the root of a
            // negative number when normalY is close to 1 or -1.
            const float horizontal = std::sqrt(std::max(0.0f, 1.0f - normalY * normalY));
            mesh->normals.push_back(Vector3(horizontal * cx, normalY, horizontal * cz).normalized());
            mesh->uv.push_back({static_cast<float>(s) / static_cast<float>(segments),
                                static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    }
    auto& idx = mesh->submeshes[0];
    // Vertices per ring, the repeated one included: 24 segments give 25, so b lies straight above
    // a, 25 entries later.
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + stride;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return Finish(mesh);
}

}  // namespace

MeshPtr Cube() {
    return Shared([] {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "Cube";
        mesh->submeshes.resize(1);
        AddBox(*mesh, mesh->submeshes[0], Vector3::zero(), {0.5f, 0.5f, 0.5f});
        return Finish(mesh);
    });
}

MeshPtr ArrowCube() {
    return Shared([] {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "ArrowCube";
        mesh->submeshes.resize(2);
        AddBox(*mesh, mesh->submeshes[0], Vector3::zero(), {0.5f, 0.5f, 0.5f});
        // A flat chevron just in front of the face the player sees.
        const float z = -0.505f;
        const Vector3 n{0, 0, -1};
        auto& idx = mesh->submeshes[1];
        // The box has filled 24 vertices by now, so the arrow's are 24 to 28.
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        // The first two points are shared: they are the top edge of the triangle and the bottom
        // edge of the bar.
        const Vector3 points[] = {
            {-0.35f, 0.1f, z}, {0.35f, 0.1f, z}, {0.0f, -0.3f, z}, {-0.35f, 0.25f, z}, {0.35f, 0.25f, z}};
        for (Vector3 p : points) {
            mesh->vertices.push_back(p);
            mesh->normals.push_back(n);
            mesh->uv.push_back({p.x + 0.5f, p.y + 0.5f});
        }
        // The triangle pointing down, and a bar above it.
        idx.insert(idx.end(), {base, base + 1, base + 2, base + 3, base + 4, base + 1, base + 3, base + 1, base});
        return Finish(mesh);
    });
}

// One ring more than `latitude`, since both poles count. The angle runs from 0 at the bottom pole
// to pi at the top; on a sphere the normal's y is the unit height itself. At the poles a ring
// shrinks to one point, leaving some triangles without area.
MeshPtr MakeSphere(int longitude, int latitude, float radius) {
    auto mesh = Lathe("Sphere", longitude, latitude + 1, [&](int r) {
        const float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(latitude);
        const float y = -std::cos(phi);
        return std::tuple{radius * std::sin(phi), radius * y, y};
    });
    return mesh;
}

MeshPtr MakeCapsule(int segments, float radius, float height) {
    // Two half spheres joined by the side; the straight part is height - 2 radius long.
    const int half = std::max(segments / 4, 2);
    // Half the straight part, by which each half sphere is moved from the middle. Radius 0.5 and
    // height 2 give 0.5, so the side runs from -0.5 to 0.5. A height below the diameter gives 0
    // and the mesh becomes a sphere.
    const float straight = std::max(height - 2.0f * radius, 0.0f) * 0.5f;
    auto mesh = Lathe("Capsule", segments, 2 * (half + 1), [&](int r) {
        // The equator is made twice, once for each half, and the strip between the two is the
        // side. With 24 segments half is 6: rings 6 and 7 both have k = 6, at -straight and
        // +straight.
        const bool top = r > half;
        const int k = top ? r - 1 : r;
        const float phi = Mathf::PI * static_cast<float>(k) / static_cast<float>(2 * half);
        const float y = -std::cos(phi);
        return std::tuple{radius * std::sin(phi), radius * y + (top ? straight : -straight), y};
    });
    return mesh;
}

MeshPtr MakeCylinder(int segments, float radius, float height) {
    auto mesh = Lathe("Cylinder", segments, 2, [&](int r) {
        return std::tuple{radius, (r == 0 ? -0.5f : 0.5f) * height, 0.0f};
    });
    // Caps.
    auto& idx = mesh->submeshes[0];
    for (float side : {-1.0f, 1.0f}) {
        // The rims are made again rather than shared with the side, whose normals are horizontal
        // where the caps need vertical ones.
        const auto centre = static_cast<std::uint32_t>(mesh->vertices.size());
        mesh->vertices.push_back({0, side * 0.5f * height, 0});
        mesh->normals.push_back({0, side, 0});
        mesh->uv.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            mesh->vertices.push_back({radius * std::cos(a), side * 0.5f * height, radius * std::sin(a)});
            mesh->normals.push_back({0, side, 0});
            mesh->uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int s = 0; s < segments; ++s) {
            // Skips the centre vertex. The angle runs counterclockwise seen from above, so the top
            // cap takes its rim points in reverse and the bottom cap in order.
            const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s);
            if (side > 0)
                idx.insert(idx.end(), {centre, a + 1, a});
            else
                idx.insert(idx.end(), {centre, a, a + 1});
        }
    }
    // Lathe has marked the mesh changed already, but the caps were added after that.
    return Finish(mesh);
}

MeshPtr Sphere() {
    return Shared([] { return MakeSphere(24, 16, 0.5f); });
}

MeshPtr Capsule() {
    return Shared([] { return MakeCapsule(24, 0.5f, 2.0f); });
}

MeshPtr Cylinder() {
    return Shared([] { return MakeCylinder(24, 0.5f, 2.0f); });
}

MeshPtr Quad() {
    return Shared([] {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "Quad";
        mesh->submeshes.resize(1);
        AddQuad(*mesh, mesh->submeshes[0], {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0},
                {0, 0, -1});
        return Finish(mesh);
    });
}

}  // namespace engine::meshes
