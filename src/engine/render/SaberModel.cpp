/*
 * Builds saber meshes from simple parts and wraps them with materials or as a game object.
 * BuildMesh appends the hilt and then the blade into one mesh, around a joint at z = 0.
 * MakeSaberModel keeps that mesh per style and makes fresh materials on each call, so sabers can
 * differ in colour while sharing geometry. CreateSaberObject hangs the result on a new object with
 * the two trail points as children.
 */
#include "engine/render/SaberModel.h"

#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Appends `part` (all its sub-meshes into one) as a new sub-mesh of `mesh`, placed by `place`.
void Append(Mesh& mesh, const Mesh& part, const Matrix4x4& place) {
    // Taken before any vertex is added: the part's indices start at 0 and must be shifted past the
    // vertices already in the mesh.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // such as the katana's box of 0.012 by 0.08 by 1.1.
    const Matrix4x4 normalPlace = place.inverse().transpose();
    for (std::size_t i = 0; i < part.vertices.size(); ++i) {
        mesh.vertices.push_back(place.MultiplyPoint3x4(part.vertices[i]));
        // A part needs a normal for every vertex; missing texture coordinates become zero instead.
        mesh.normals.push_back(normalPlace.MultiplyVector(part.normals[i]).normalized());
        mesh.uv.push_back(i < part.uv.size() ? part.uv[i] : Vector2());
    }
    auto& indices = mesh.submeshes.emplace_back();
    for (const auto& sub : part.submeshes)
        for (std::uint32_t index : sub) indices.push_back(base + index);
}

struct Shape {
    float bladeLength, bladeRadius, hiltLength, hiltRadius;
};

Shape ShapeOf(SaberStyle style) {
    switch (style) {
        case SaberStyle::Katana:
            return {1.1f, 0.045f, 0.3f, 0.04f};
        case SaberStyle::Crystal:
            return {0.9f, 0.06f, 0.2f, 0.06f};
        case SaberStyle::Classic:
            break;
    }
    // Thick enough to read on a phone held at arm's length.
    return {1.0f, 0.045f, 0.25f, 0.05f};
}

MeshPtr BuildMesh(SaberStyle style) {
    const Shape s = ShapeOf(style);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Saber";
    // The lathe meshes run along y: turn them onto the z axis.
    const Quaternion alongZ = Quaternion::Euler(90.0f, 0.0f, 0.0f);
    auto hilt = meshes::MakeCylinder(12, s.hiltRadius, s.hiltLength);
    // The hilt goes in first because sub-mesh order must match the material order in
    // MakeSaberModel. Its centre sits half its length along +z, the blade's half its length along
    // -z.
    Append(*mesh, *hilt, Matrix4x4::TRS({0, 0, s.hiltLength * 0.5f}, alongZ, Vector3::one()));
    if (style == SaberStyle::Katana) {
        // A flat blade: a long thin box.
        Append(*mesh, *meshes::Cube(),
               Matrix4x4::TRS({0, 0, -s.bladeLength * 0.5f}, Quaternion::identity(), {0.012f, 0.08f, s.bladeLength}));
    } else {
        // Six sides leave visible facets on the crystal; sixteen look round.
        const int segments = style == SaberStyle::Crystal ? 6 : 16;
        auto blade = meshes::MakeCapsule(segments, s.bladeRadius, s.bladeLength);
        Append(*mesh, *blade, Matrix4x4::TRS({0, 0, -s.bladeLength * 0.5f}, alongZ, Vector3::one()));
    }
    mesh->MarkChanged();
    return mesh;
}

}  // namespace

SaberModelData MakeSaberModel(SaberStyle style) {
    static std::mutex mutex;
    static std::map<SaberStyle, MeshPtr> cache;
    MeshPtr mesh;
    {
        // Held while building too, so that two threads asking for a new style get the same mesh.
        std::lock_guard lock(mutex);
        MeshPtr& slot = cache[style];
        if (!slot) slot = BuildMesh(style);
        mesh = slot;
    }
    const Shape s = ShapeOf(style);
    auto hilt = MakeMaterial("Hilt", Color(0.15f, 0.15f, 0.17f, 1.0f));
    auto blade = MakeMaterial("SaberBlade", Color(0.9f, 0.9f, 0.9f, 1.0f));
    blade->SetColor(Material::kEmissionColor, Color::white());
    // For Classic the tip is at z = -1.0 and the base at -0.05, just on the blade's side of the
    // joint.
    return {mesh, {hilt, blade}, {0.0f, 0.0f, -s.bladeLength}, {0.0f, 0.0f, -0.05f}};
}

GameObject* CreateSaberObject(SaberStyle style, Transform* parent, std::string name) {
    SaberModelData model = MakeSaberModel(style);
    GameObject* saber = GameObject::Create(std::move(name), parent);
    saber->AddComponent<MeshFilter>()->mesh = model.mesh;
    saber->AddComponent<MeshRenderer>()->setSharedMaterials(model.materials);
    // Parented to the saber, so the model-space points serve directly as local positions and
    // follow its movement.
    GameObject::Create("TrailTop", saber->transform())->transform()->SetLocalPosition(model.tip);
    GameObject::Create("TrailBottom", saber->transform())->transform()->SetLocalPosition(model.base);
    return saber;
}

}  // namespace engine
