#pragma once
// Builds a mesh out of boxes and quads, each turned and placed in the mesh's space, coloured
// through its vertices and put in a chosen sub-mesh: for scenery made in code (frames, gates,
// beams) where the built-in unit meshes are not enough.
#include <cstdint>
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

class MeshBuilder {
public:
    explicit MeshBuilder(std::string name, int submeshes = 1);

    // A box of half sizes `half` around `center`, turned by `rotation` about its centre.
    MeshBuilder& Box(int submesh, Vector3 center, Vector3 half, Quaternion rotation = Quaternion::identity(),
                     Color color = Color::white());
    // A box whose bottom face (-y) takes `bottom` and top face `top`; the sides blend between them.
    MeshBuilder& GradientBox(int submesh, Vector3 center, Vector3 half, Color bottom, Color top);
    // A quad through four corners given clockwise as seen from the side it faces, with colours
    // per corner and texture coordinates (0,0) (0,1) (1,1) (1,0).
    MeshBuilder& Quad(int submesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca = Color::white(),
                      Color cb = Color::white(), Color cc = Color::white(), Color cd = Color::white());
    // Turns every vertex built so far about the origin (for meshes that a fixed rotation of their
    // object is meant to stand upright).
    MeshBuilder& TurnAll(Quaternion rotation);

    MeshPtr Finish();

private:
    MeshPtr mesh_;
};

}  // namespace engine
