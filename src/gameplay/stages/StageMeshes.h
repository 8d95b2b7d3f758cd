#pragma once
// Meshes and sky pictures of the stages, made in code. Meshes are shared (made once per process);
// pictures are made fresh for each stage, since their GPU copies belong to one window's context.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace InGame::Game::Stages::StageMeshes {

// A square frame in the xy plane around the origin, half size 1, turned by `turn`: its four bars
// in sub-mesh 0, a glowing lip along the inner edge in sub-mesh 1 and one along the outer edge in
// sub-mesh 2. Each call makes a new mesh.
engine::MeshPtr SquareFrame(engine::Quaternion turn = engine::Quaternion::identity(), float bar = 0.06f);
// The same as a triangle of radius 1 pointing up.
engine::MeshPtr TriangleFrame(engine::Quaternion turn = engine::Quaternion::identity(), float bar = 0.06f);
// Two crossed ribbons along +y from the origin, 1 long and 1 wide at the far end, opaque at the
// foot and fading out at the tip (vertex alpha).
engine::MeshPtr BeamRay();
// A 10 x 10 quad in the xy plane facing -z, the size the sky fitting expects.
engine::MeshPtr SkyPlane();
// A bar of height 1 and `width` across around the origin whose bottom is dark and top full white
// (vertex colours), for bars that grow.
engine::MeshPtr GradientBar(float width);
// Thin lines on the floor plane (y = 0), `width` wide: `columns` along z, `spacing` apart and
// centred on x = 0, and `rows` across them, `spacing` apart from z = 0 on.
engine::MeshPtr FloorGrid(int columns, int rows, float spacing, float width);

enum class Sky { Dusk, Nebula, Sunset, Ember, Deep };
std::shared_ptr<engine::Texture> SkyPicture(Sky sky);

}  // namespace InGame::Game::Stages::StageMeshes
