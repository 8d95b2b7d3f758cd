/*
 * Gives the stages their common tools: reading the music's spectrum, fading and swinging light
 * beams, and building boxes, floors and glowing materials. A stage reads the spectrum, passes the
 * change in loudness to StepLightBeams, and shows the result with ShowLightBeams, which also sets
 * the speed that BeamSwing uses in its own Update. The material helpers accept null and pass it
 * on, so their calls can be chained without checks.
 */
#include "gameplay/stages/StageKit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/GameManager.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

AudioSource* Stage::SceneMusic() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->asource.get() : nullptr;
}

void Stage::ReadSpectrum(const AudioSource* music, SpectrumSamples& out, float scale) const {
    // A feed, when set, takes the place of the music. With neither, the bins are zeroed, so
    // callers may pass an array they haven't filled.
    if (spectrumFeed)
        spectrumFeed(out);
    else if (music)
        music->GetSpectrumData(out.data(), out.size(), 0, FFTWindow::Triangle);
    else
        out.fill(0);
    // Scaling applies to whichever source filled the bins, the feed included.
    if (scale != 1.0f)
        for (float& bin : out) bin *= scale;
}

float Sum(const SpectrumSamples& bins, int first, int last) {
    float sum = 0;
    // The last bin is included, and both ends must lie inside the array. A first bin above the
    // last gives 0.
    for (int b = first; b <= last; ++b) sum += bins[static_cast<std::size_t>(b)];
    return sum;
}

// A jump above the threshold replaces what is left of the old value, even with a smaller one.
// Otherwise the value falls by a step that grows 1% a frame: from 1.0 it goes to 0.95, then
// 0.8995, and reaches 0 after 19 frames.
void StepLightBeams(float& value, float& decrease, float jump, float threshold, float gain) {
    if (jump > threshold) {
        decrease = 0.05f;
        value = jump * gain;
    } else {
        value -= decrease;
        decrease *= 1.01f;
    }
    if (value < 0) value = 0;
}

std::uint8_t LightBeamAlpha(float value) {
    // Values above 1 count as 1, and the fraction is cut off: 0.5 gives 127.
    return static_cast<std::uint8_t>(std::clamp(std::min(value, 1.0f), 0.0f, 1.0f) * 255.0f);
}

void ShowLightBeams(const std::vector<Ref<GameObject>>& beams, float value) {
    // Only the opacity changes here. The body colour stays black, because a beam's visible colour
    // is the emission given to its material when it was built.
    const Color shade(Color32(0, 0, 0, LightBeamAlpha(value)));
    for (const Ref<GameObject>& beam : beams) {
        if (!beam) continue;
        // Speed uses the value without the cap on opacity, so a strong hit swings faster than one
        // that is merely fully bright.
        if (auto* swing = beam->GetComponent<BeamSwing>()) swing->speed = 0.25f + 1.5f * value;
        for (Transform* ray : beam->transform()->children())
            if (ray->childCount() > 0)
                if (Material* m = OwnMaterial(ray->GetChild(0))) m->SetColor(Material::kColor, shade);
    }
}

void BeamSwing::Update() {
    if (!Stage::Plays(Stage::SceneMusic())) return;
    // Speed is added up into the phase rather than multiplied by the time, so a sudden change of
    // speed doesn't make the beam leap.
    phase += Time::deltaTime() * speed;
    // At speed 1 the sideways swing takes 6 seconds. The forward tilt runs at half that pace and
    // 0.3 of the width, and both are applied on top of the rest rotation.
    const float t = phase * 2.0f * Mathf::PI / 6.0f;
    transform()->SetLocalRotation(rest * Quaternion::Euler(std::sin(t * 0.5f) * swing * 0.3f, 0, std::sin(t) * swing));
}

MaterialPtr Glow(std::string name, Color body, Color emission, BlendMode blend) {
    auto m = MakeMaterial(std::move(name), body, blend);
    m->SetColor(Material::kEmissionColor, emission);
    return m;
}

MeshRenderer* AddRenderer(GameObject* object, MeshPtr mesh, std::vector<MaterialPtr> materials) {
    object->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = object->AddComponent<MeshRenderer>();
    r->setSharedMaterials(std::move(materials));
    return r;
}

Material* OwnMaterial(MeshRenderer* renderer, std::size_t index) {
    if (!renderer) return nullptr;
    const auto& materials = renderer->materials();
    // An index past the last material gives null, like a missing renderer, and SetEmission then
    // does nothing.
    return index < materials.size() ? materials[index].get() : nullptr;
}

Material* OwnMaterial(GameObject* object, std::size_t index) {
    return object ? OwnMaterial(object->GetComponent<MeshRenderer>(), index) : nullptr;
}

Material* OwnMaterial(Transform* object, std::size_t index) {
    return object ? OwnMaterial(object->gameObject(), index) : nullptr;
}

void SetEmission(Material* material, Color color) {
    if (material) material->SetColor(Material::kEmissionColor, color);
}

Color EmissionOf(const Material* material) {
    return material ? material->GetColor(Material::kEmissionColor) : Color::clear();
}

GameObject* AddBox(const std::string& name, Transform* parent, Vector3 at, Vector3 size, MaterialPtr material) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform()->SetLocalPosition(at);
    o->transform()->SetLocalScale(size);
    AddRenderer(o, meshes::Cube(), {std::move(material)});
    return o;
}

void AddFloor(Transform* parent, float width, Color body, MeshPtr grid, Color lines) {
    // A box 1 thick, centred half a unit low, has its top at kFloorHeight and runs from z = 0 to
    // 410.
    AddBox("Floor", parent, Vector3(0, kFloorHeight - 0.5f, 205), Vector3(width, 1, 410),
           Glow("Floor", body, body * 0.3f));
    GameObject* g = GameObject::Create("Grid", parent);
    // Raised slightly, so that the grid and the floor's top don't fight for the same depth.
    g->transform()->SetLocalPosition(Vector3(0, kFloorHeight + 0.01f, 0));
    AddRenderer(g, std::move(grid), {Glow("Grid", Color::black(), lines, BlendMode::Additive)});
}

GameObject* AddLightBeam(Transform* parent, int index, Vector3 foot, float lean, float phase, int rays, Vector3 size,
                         MaterialPtr material) {
    GameObject* beam = GameObject::Create("LightBeam " + std::to_string(index), parent);
    beam->transform()->SetLocalPosition(foot);
    // The lean takes the side of the foot, so a pair at -24 and 24 with a lean of 18 turns by -18
    // and 18 and stays symmetrical. A foot at x = 0 counts as the right side.
    beam->transform()->SetLocalEulerAngles(Vector3(0, 0, foot.x < 0 ? -lean : lean));
    beam->AddComponent<BeamSwing>()->phase = phase;
    for (int k = 0; k < rays; ++k) {
        // Several rays fan out a little from the same foot.
        const float spread = rays > 1 ? (k % 2 == 0 ? -1.0f : 1.0f) : 0.0f;
        GameObject* ray = GameObject::Create("Ray", beam->transform());
        ray->transform()->SetLocalEulerAngles(Vector3(6 * spread, 0, -5 * spread));
        // The renderer must sit on the ray's first child, where ShowLightBeams looks for the
        // material to fade.
        GameObject* shape = GameObject::Create("Shape", ray->transform());
        shape->transform()->SetLocalScale(size);
        AddRenderer(shape, StageMeshes::BeamRay(), {material});
    }
    return beam;
}

}  // namespace InGame::Game::Stages
