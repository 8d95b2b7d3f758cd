#pragma once
// Simple procedural saber models: a hilt and a glowing blade in one mesh (sub-mesh 0 the hilt,
// sub-mesh 1 the blade), with the two points a trail runs between. The model points its blade
// along -z and its hilt along +z, so that a saber turned to look at the hand holds the hilt
// towards it. The blade's material has "Saber" in its name: that is the one the player's colour
// goes to.
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class GameObject;
class Transform;

enum class SaberStyle { Classic, Katana, Crystal };

struct SaberModelData {
    MeshPtr mesh;
    std::vector<MaterialPtr> materials;  // hilt, blade
    Vector3 tip;                         // trail top, in model space
    Vector3 base;                        // trail bottom
};

// A new model with its own materials (its mesh is shared per style).
SaberModelData MakeSaberModel(SaberStyle style);

// The model as a game object under `parent`: a MeshFilter and MeshRenderer, and two empty
// children "TrailTop" and "TrailBottom" at the tip and the base.
GameObject* CreateSaberObject(SaberStyle style, Transform* parent = nullptr, std::string name = "Saber");

}  // namespace engine
