/*
 * Builds a stage from a few seed objects and moves it with the music. The builder makes one wave
 * block, the first lamp on each side and the triangles; Start clones the rest and sizes the
 * histories. While the music plays, each frame sums the spectrum into one loudness and pushes it,
 * or its jump since the last frame, into histories whose index stands for distance along a row, so
 * that sound seems to travel. The order of the clones among the children must match these indices.
 */
#include "gameplay/stages/Triangle_Level.h"

#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/GameManager.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

void Triangle_Level::Awake() { gs = GameManager::instance.get(); }

void Triangle_Level::Start() {
    if (waveParent && waveParent->childCount() > 0) {
        const GameObject* centre = waveParent->GetChild(0)->gameObject();
        // The clones go in right and left pairs, so step i is child 2i - 1 on the right and 2i on
        // the left; 40 elements make 79 children and as many samples. Blocks 0.5 wide at steps of
        // 0.58 leave a gap of 0.08.
        for (int i = 1; i < waveElementsCount; ++i)
            for (float side : {1.0f, -1.0f}) {
                GameObject* copy = Instantiate(centre, waveParent.get());
                copy->transform()->SetLocalPosition(Vector3(side * 0.58f * i, 0, 0));
                copy->transform()->SetLocalScale(Vector3(0.5f, 0.2f, 1));
            }
    }
    waveSamples.assign(static_cast<std::size_t>(std::max(2 * waveElementsCount - 1, 1)), 0);
    if (leftLights && rightLights && leftLights->childCount() > 0) {
        const GameObject* lamp = leftLights->GetChild(0)->gameObject();
        for (Transform* row : {leftLights.get(), rightLights.get()})
            for (int i = 1; i < kLights; ++i)
                Instantiate(lamp, row)->transform()->SetLocalPosition(Vector3(0, 0, 1.75f * 8 * i));
    }
    lightShotsSamples.assign(kLights, 0);
    if (rollingSquaresParent)
        rollingSquaresAngles.assign(static_cast<std::size_t>(rollingSquaresParent->childCount()), 0);
}

void Triangle_Level::Update() {
    if (Plays(gs ? gs->asource.get() : nullptr)) Animate();
}

void Triangle_Level::Animate() {
    ReadSpectrum(gs ? gs->asource.get() : nullptr, spectrumSamples, 0.5f);
    spectrumAmplitude = Sum(spectrumSamples);
    const float jump = spectrumAmplitude - prevSpectrumAmplitude;

    if (!waveSamples.empty()) {
        // Runs from the far end down, so each sample is passed on before it is overwritten. The
        // empty check keeps size() - 1 from wrapping.
        for (std::size_t k = waveSamples.size() - 1; k > 0; --k) waveSamples[k] = waveSamples[k - 1];
        waveSamples[0] = spectrumAmplitude;
    }
    if (waveParent && waveParent->childCount() > 0) {
        Transform* centre = waveParent->GetChild(0);
        centre->SetLocalPosition(Vector3(0, 8 * spectrumAmplitude, 0));
        SetEmission(OwnMaterial(centre), waveColor * spectrumAmplitude * 10);
        const int last = std::min(waveParent->childCount() - 2, static_cast<int>(waveSamples.size()) - 1);
        // Each pass sets a child and the one after it, and the next pass overwrites that second
        // child with its own sample. In the end child k shows the loudness of k frames ago and the
        // last child repeats its neighbour's; with 79 children k runs to 77.
        for (int k = 1; k <= last; ++k) {
            const float entry = waveSamples[static_cast<std::size_t>(k)];
            const float u = 5 * entry;
            // From loudness 0.2 on a block glows at 10 times the loudness, as the centre does, and
            // below that at 5 times: 0.1 gives 0.5, 0.3 gives 3.
            const Color colour = waveColor * (u >= 1 ? 2 * u : u);
            for (Transform* element : {waveParent->GetChild(k), waveParent->GetChild(k + 1)}) {
                const Vector3 p = element->localPosition();
                element->SetLocalPosition(Vector3(p.x, 8 * entry, p.z));
                SetEmission(OwnMaterial(element), colour);
            }
        }
    }

    for (std::size_t k = lightShotsSamples.size(); k-- > 1;) lightShotsSamples[k] = lightShotsSamples[k - 1] / 1.25f;
    // Only a rise of at least 0.13 starts a shot, at the strength of the rise. A rise of 0.2
    // lights the first two lamps of a row at 4, and a frame later the next two at 3.2.
    if (!lightShotsSamples.empty()) lightShotsSamples[0] = jump >= 0.13f ? jump : 0;
    for (Transform* row : {leftLights.get(), rightLights.get()}) {
        if (!row) continue;
        const int n = std::min(row->childCount(), kLights);
        for (int j = 0; j < n; ++j) {
            // Two lamps share an entry, so a shot moves two lamps a frame and the 30 lamps read
            // the first 15 entries.
            const std::size_t entry = static_cast<std::size_t>(j / 2);
            if (entry >= lightShotsSamples.size()) break;
            const Color flash = Color::white() * 20 * lightShotsSamples[entry];
            Transform* light = row->GetChild(j);
            for (int c = 0; c < std::min(light->childCount(), 2); ++c)
                SetEmission(OwnMaterial(light->GetChild(c)), flash);
        }
    }

    if (rollingSquaresParent) {
        const int n = std::min(rollingSquaresParent->childCount(), static_cast<int>(rollingSquaresAngles.size()));
        for (int k = 0; k < n; ++k) {
            float& angle = rollingSquaresAngles[static_cast<std::size_t>(k)];
            const bool even = k % 2 == 0;
            // The emission is shared by the triangles, the angle is each one's own. The target is
            // emission * k * 45 degrees, signed by parity, so neighbours turn opposite ways and
            // far ones further: at emission 0.4 the fourth heads for -54 degrees, while the first
            // stays at 0.
            RollChild(rollingEmissionValue, angle, spectrumAmplitude, 100,
                      static_cast<float>(k) * 45 * (even ? 1.0f : -1.0f));
            Transform* triangle = rollingSquaresParent->GetChild(k);
            triangle->SetLocalEulerAngles(Vector3(0, angle, 0));
            SetEmission(OwnMaterial(triangle, 2), (even ? redColor : blueColor) * rollingEmissionValue * 10);
            SetEmission(OwnMaterial(triangle, 1), Color::white() * rollingEmissionValue * 20);
        }
    }
    prevSpectrumAmplitude = spectrumAmplitude;
}

namespace {

// A lamp: a post (child 0) and a head (child 1), both lit white by a shot. Both rows are copies of
// the left row's first lamp, so the lamps are one warm colour that sits between the stage's red and
// blue.
GameObject* Lamp(Transform* row, Color tint) {
    GameObject* lamp = GameObject::Create("Lamp", row);
    // The child order matters, since Animate lights the first two children. It also replaces their
    // emission on each frame it runs, so the tinted glow given here shows until the music starts.
    AddBox("Post", lamp->transform(), Vector3(0, 2, 0), Vector3(0.2f, 4, 0.2f), Glow("Post", tint * 0.5f, tint * 0.1f));
    AddBox("Head", lamp->transform(), Vector3(0, 4.3f, 0), Vector3(0.7f, 0.7f, 0.7f), Glow("Head", tint, tint * 0.4f));
    return lamp;
}

}  // namespace

GameObject* BuildTriangleLevel() {
    GameObject* root = GameObject::Create("Triangle_Level");
    auto* stage = root->AddComponent<Triangle_Level>();
    Transform* r = root->transform();
    AddSky(r, StageMeshes::Sky::Ember);
    AddFloor(r, 400, Color(0.05f, 0.015f, 0.03f, 1), StageMeshes::FloorGrid(8, 40, 5.5f, 0.1f),
             Color(0.35f, 0.06f, 0.12f, 1));

    // The wave: a row of blocks along the horizon, the centre one first.
    GameObject* wave = GameObject::Create("waveParent", r);
    wave->transform()->SetLocalPosition(Vector3(0, kFloorHeight, 115));
    wave->transform()->SetLocalScale(Vector3(5, 5, 5));
    AddBox("Wave", wave->transform(), Vector3::zero(), Vector3(0.5f, 0.2f, 1),
           Glow("Wave", Color(0.25f, 0.08f, 0.4f, 1), Color::black()));
    stage->waveParent = wave->transform();

    GameObject* left = GameObject::Create("leftLights", r);
    left->transform()->SetLocalPosition(Vector3(-11, kFloorHeight, 8));
    const Color lampTint(0.85f, 0.35f, 0.6f, 1);
    Lamp(left->transform(), lampTint);
    GameObject* right = GameObject::Create("rightLights", r);
    right->transform()->SetLocalPosition(Vector3(11, kFloorHeight, 8));
    // The right row keeps a first lamp of its own; its other 29 are copied from the left row's.
    Lamp(right->transform(), lampTint);
    stage->leftLights = left->transform();
    stage->rightLights = right->transform();

    GameObject* rolling = GameObject::Create("rollingSquaresParent", r);
    rolling->transform()->SetLocalPosition(Vector3(0, 4, 30));
    auto frame = StageMeshes::TriangleFrame(Quaternion::identity(), 0.03f);
    auto body = Glow("Triangle", Color(0.06f, 0.04f, 0.06f, 1), Color::black());
    auto inner = Glow("Triangle inner lip", Color(0.4f, 0.4f, 0.45f, 1), Color::black());
    auto outer = Glow("Triangle outer lip", Color(0.3f, 0.1f, 0.2f, 1), Color::black());
    for (int k = 0; k < 5; ++k) {
        GameObject* triangle = GameObject::Create("Triangle " + std::to_string(k), rolling->transform());
        triangle->transform()->SetLocalPosition(Vector3(0, 0, 30.0f * k));
        triangle->transform()->SetLocalScale(Vector3(13, 13, 13));
        // This order gives the material indices Animate uses: 1 is the inner lip, 2 the outer. The
        // triangles share the materials here, and OwnMaterial gives each its own copy once it is
        // lit.
        AddRenderer(triangle, frame, {body, inner, outer});
    }
    stage->rollingSquaresParent = rolling->transform();
    return root;
}

}  // namespace InGame::Game::Stages
