#pragma once
// A mesh on a game object (MeshFilter) and the renderer that draws it with one material per
// sub-mesh (MeshRenderer).
//
// Materials: `sharedMaterials` are the ones the renderer was given and may share with others.
// `materials()` gives this renderer its own copies the first time it is called and returns them,
// so colouring one beat never colours the others made from the same template.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    MeshPtr mesh;
};

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    // A copy shares the original's current materials until it asks for its own.
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<MaterialPtr> materials);
    MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
    void setSharedMaterial(MaterialPtr material) { setSharedMaterials({std::move(material)}); }

    const std::vector<MaterialPtr>& materials();
    MaterialPtr material();
    void setMaterial(MaterialPtr material) { setSharedMaterial(std::move(material)); }

    // The mesh of the MeshFilter on the same object.
    MeshPtr mesh() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<MaterialPtr> materials_;
    bool ownsMaterials_ = false;
};

}  // namespace engine
