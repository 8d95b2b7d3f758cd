/*
 * Holds a renderer's materials, shared until materials() or material() is first called, which
 * swaps in private copies. The mesh comes from the MeshFilter beside it.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Registry.h"

namespace engine {

// Both renderers now point at the same materials, so ownsMaterials_ is not copied: a copied true
// would make materials() skip the cloning.
MeshRenderer::MeshRenderer(const MeshRenderer& other) : Component(other), materials_(other.materials_) {}

MeshRenderer::~MeshRenderer() { Registry<MeshRenderer>::Remove(this); }

void MeshRenderer::setSharedMaterials(std::vector<MaterialPtr> materials) {
    materials_ = std::move(materials);
    // The new list may be shared with others, so the next materials() call must clone again.
    ownsMaterials_ = false;
}

const std::vector<MaterialPtr>& MeshRenderer::materials() {
    if (!ownsMaterials_) {
        // Null slots stay null, and a material used in two slots becomes two separate copies.
        for (MaterialPtr& m : materials_)
            if (m) m = std::make_shared<Material>(*m);
        ownsMaterials_ = true;
    }
    return materials_;
}

MaterialPtr MeshRenderer::material() {
    const auto& all = materials();
    return all.empty() ? nullptr : all.front();
}

MeshPtr MeshRenderer::mesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh : nullptr;
}

void MeshRenderer::OnEnable() { Registry<MeshRenderer>::Add(this); }

void MeshRenderer::OnDisable() { Registry<MeshRenderer>::Remove(this); }

}  // namespace engine
