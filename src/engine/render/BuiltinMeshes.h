#pragma once
// The meshes the game's scenes are built from. Each call returns the same shared mesh, made on
// first use; sizes are the unit ones (a cube of side 1 around the origin, a sphere of diameter 1,
// a capsule of height 2 and diameter 1 along y, a cylinder of height 2 and diameter 1 along y, a
// quad of side 1 facing -z).
#include "engine/render/Mesh.h"

namespace engine::meshes {

MeshPtr Cube();
// A cube with an arrow on its -z face pointing down (+y is up): the beat that wants a downward cut.
// Sub-mesh 0 is the body, sub-mesh 1 the arrow.
MeshPtr ArrowCube();
MeshPtr Sphere();
MeshPtr Capsule();
MeshPtr Cylinder();
MeshPtr Quad();

// Builders behind the shared meshes, for other sizes and resolutions.
MeshPtr MakeSphere(int longitude, int latitude, float radius);
MeshPtr MakeCapsule(int segments, float radius, float height);
MeshPtr MakeCylinder(int segments, float radius, float height);

}  // namespace engine::meshes
