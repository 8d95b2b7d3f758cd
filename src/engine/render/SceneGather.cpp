/*
 * Walks the registries of meshes, lines, trails and particle systems and copies what is drawable
 * into a SceneFrame. Nothing is culled against the view: the camera supplies just the projection,
 * background and bloom. Within each kind, entries keep the order in which the components were
 * enabled.
 */
#include "engine/render/SceneGather.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Registry.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

SceneFrame GatherScene(const Camera& camera) {
    SceneFrame frame;
    frame.camera = camera.projection();
    frame.background = camera.background();
    // Without an enabled effect the frame keeps its default intensity of 0, which means no bloom
    // pass.
    if (const BloomEffect* bloom = camera.GetComponent<BloomEffect>(); bloom && bloom->isActiveAndEnabled())
        frame.bloom = {bloom->intensity, bloom->threshold};
    for (MeshRenderer* r : Registry<MeshRenderer>::all()) {
        if (!r->isActiveAndEnabled()) continue;
        MeshPtr mesh = r->mesh();
        // Reads sharedMaterials(), since materials() would give every renderer its own copies
        // merely for being drawn.
        if (mesh && !r->sharedMaterials().empty())
            frame.meshes.push_back({mesh, r->transform()->localToWorldMatrix(), r->sharedMaterials()});
    }
    // A ribbon needs two points to have any length.
    for (LineRenderer* line : Registry<LineRenderer>::all())
        if (line->isActiveAndEnabled() && line->positionCount() >= 2) frame.strips.push_back(line->Strip());
    for (TrailRenderer* trail : Registry<TrailRenderer>::all())
        if (trail->isActiveAndEnabled()) {
            // Built once, then tested and moved, so the edges are not computed twice.
            SweepDraw sweep = trail->Sweep();
            if (!sweep.edges.empty()) frame.sweeps.push_back(std::move(sweep));
        }
    for (ParticleSystem* particles : Registry<ParticleSystem>::all())
        if (particles->isActiveAndEnabled() && particles->particleCount() > 0)
            frame.particles.push_back(particles->Batch());
    return frame;
}

}  // namespace engine
