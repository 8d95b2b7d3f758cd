/*
 * Animates a tunnel of squares, two ridge lines and light beams from the loudness and spectrum of
 * the scene's music. BuildSquaredCircle creates a single square and two flat lines; Start must run
 * next, to copy the square into a tunnel and fix the far ends of the lines. Animate then runs on
 * frames when the music plays, using the change in volume since the last frame for sudden effects
 * and the volume itself for steady ones.
 */
#include "gameplay/stages/SquaredCircle.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

void SquaredCircle::Start() {
    asrc = SceneMusic();
    if (rollingParent && rollingParent->childCount() > 0) {
        const GameObject* first = rollingParent->GetChild(0)->gameObject();
        // The built square counts as the first, so 15 copies are added for a rollingCount of 16.
        // Each lies 5 units farther and starts 5 degrees further round, the last at 75.
        for (int i = 1; i < rollingCount; ++i) {
            GameObject* copy = Instantiate(first, rollingParent.get());
            copy->transform()->SetLocalEulerAngles(Vector3(0, 0, 5.0f * i));
            copy->transform()->SetLocalPosition(Vector3(0, 0, 5.0f * i));
        }
        // Counted after the copying; done earlier, the list would hold one angle and Animate would
        // turn one square.
        rollingSquaresAngles.assign(static_cast<std::size_t>(rollingParent->childCount()), 0);
    }
    for (LineRenderer* l : {leftLine.get(), rightLine.get()}) {
        if (!l) continue;
        // Points 62 and 63 must exist before they are set. Animate moves points 0 to 61 only, so
        // these two stay flat and carry the line from 124 out to 500.
        if (l->positionCount() < 64) l->SetPositionCount(64);
        l->SetPosition(63, Vector3(0, 0, 500));
        l->SetPosition(62, Vector3(0, 0, 124));
    }
}

void SquaredCircle::Update() {
    if (Plays(asrc.get())) Animate();
}

void SquaredCircle::Animate() {
    SpectrumSamples bins;
    ReadSpectrum(asrc.get(), bins, 1);
    const float volume = Sum(bins);
    const float jump = volume - prevVolume;

    // Offsets add up over the song, so each onset twists the tunnel from where the last one left
    // it.
    if (jump >= 0.6f) firstRotOffset += static_cast<float>(random.Range(-35, 35));
    // The turn-about is tested only once the cooldown has run out, so big onsets within 3 seconds
    // of a turn are passed over. A jump of 1.1 or more can both twist and reverse; one of 0.6 to
    // 1.1 only twists.
    if (rotDirCooldown > 0) {
        rotDirCooldown -= Time::deltaTime();
    } else if (jump >= 1.1f) {
        rotDir = -rotDir;
        rotDirCooldown = 3;
    }

    if (leftLine && rightLine) {
        for (LineRenderer* l : {leftLine.get(), rightLine.get()})
            if (l->material) SetEmission(l->material.get(), Color::white() * volume * 3);
        for (int i = 0; i < 62; ++i) {
            // Each frame goes halfway from the old height to the target, which smooths the ridge.
            // A bin of 0.02 at i = 9 has the target 2, so a flat point rises to 1, 1.5 and 1.75.
            // The factor i + 1 lifts the higher bins. Heights are read from the left line alone,
            // which keeps both ridges equal.
            const float y = (leftLine->GetPosition(i).y + bins[static_cast<std::size_t>(i)] * (i + 1) * 10) * 0.5f;
            leftLine->SetPosition(i, Vector3(0, y, 2.0f * i));
            rightLine->SetPosition(i, Vector3(0, y, 2.0f * i));
        }
    }

    if (rollingParent) {
        const int n = std::min(rollingParent->childCount(), static_cast<int>(rollingSquaresAngles.size()));
        for (int k = 0; k < n; ++k) {
            float& angle = rollingSquaresAngles[static_cast<std::size_t>(k)];
            // The twist per square grows by 20 with the index and changes sign with rotDir, while
            // firstRotOffset is passed alike for all squares.
            RollChild(rollingEmissionValue, angle, volume, 100, static_cast<float>(k) * 20 * static_cast<float>(rotDir),
                      firstRotOffset);
            Transform* square = rollingParent->GetChild(k);
            square->SetLocalEulerAngles(Vector3(0, 0, angle));
            // Colour goes by child order: the first two sides are orange, the next two blue.
            // BuildSquaredCircle must therefore add top and bottom before left and right.
            const int sides = std::min(square->childCount(), 4);
            for (int s = 0; s < sides; ++s)
                SetEmission(OwnMaterial(square->GetChild(s)), (s < 2 ? orange : blue) * rollingEmissionValue * 10);
        }
    }

    // A jump of 0.9 sets the value to 1.35. Opacity stops at full, but the excess still makes the
    // beams swing faster.
    StepLightBeams(lightBeamValue, lightBeamDecrease, jump, 0.8f, 1.5f);
    ShowLightBeams(lightBeams, lightBeamValue);
    prevVolume = volume;
}

namespace {

LineRenderer* Ridge(const char* name, Transform* parent, float x) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform()->SetLocalPosition(Vector3(x, kFloorHeight, 6));
    auto* lr = o->AddComponent<LineRenderer>();
    // Points are relative to the line's own object, so Animate can write x = 0 for both lines and
    // they still stand on their own sides.
    lr->useWorldSpace = false;
    lr->SetPositionCount(64);
    for (int i = 0; i < 62; ++i) lr->SetPosition(i, Vector3(0, 0, 2.0f * i));
    lr->SetWidth(0.35f);
    lr->SetColors(Color(0.9f, 0.15f, 0.55f, 1), Color(0.35f, 0.1f, 0.9f, 1));
    lr->material = Glow(std::string(name) + " glow", Color::white(), Color::clear(), BlendMode::Additive);
    return lr;
}

}  // namespace

GameObject* BuildSquaredCircle() {
    GameObject* root = GameObject::Create("SquaredCircle");
    auto* stage = root->AddComponent<SquaredCircle>();
    Transform* r = root->transform();
    AddSky(r, StageMeshes::Sky::Sunset);

    // A dark floor with a violet grid running to the sun.
    AddFloor(r, 400, Color(0.02f, 0.0f, 0.04f, 1), StageMeshes::FloorGrid(20, 36, 8, 0.1f),
             Color(0.45f, 0.08f, 0.6f, 1));

    stage->leftLine = Ridge("leftLine", r, -10);
    stage->rightLine = Ridge("rightLine", r, 10);

    // The first square of the tunnel: four sides, the top and bottom ones orange, the others blue.
    GameObject* rolling = GameObject::Create("rollingParent", r);
    rolling->transform()->SetLocalPosition(Vector3(0, 2.5f, 14));
    GameObject* square = GameObject::Create("Square", rolling->transform());
    auto side = Glow("Side", Color(0.08f, 0.06f, 0.08f, 1), Color::black());
    const float half = 8.5f, bar = 0.22f;
    // Top and bottom are longer by one bar thickness, 17.22 against 17, so that they cover the
    // corners.
    AddBox("Top", square->transform(), Vector3(0, half, 0), Vector3(2 * half + bar, bar, bar), side);
    AddBox("Bottom", square->transform(), Vector3(0, -half, 0), Vector3(2 * half + bar, bar, bar), side);
    AddBox("Left", square->transform(), Vector3(-half, 0, 0), Vector3(bar, 2 * half, bar), side);
    AddBox("Right", square->transform(), Vector3(half, 0, 0), Vector3(bar, 2 * half, bar), side);
    stage->rollingParent = rolling->transform();

    // Beams rising from the horizon on both sides of the sun.
    auto ray = Glow("Beam", Color(0, 0, 0, 0), stage->lightBeamColor, BlendMode::Additive);
    for (int i = 0; i < 4; ++i) {
        // Integer division pairs the beams: x is -60, 60, -110 and 110 for i from 0 to 3.
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (60.0f + 50.0f * static_cast<float>(i / 2));
        GameObject* beam = AddLightBeam(r, i, Vector3(x, kFloorHeight, 380), 15, 2.3f * static_cast<float>(i), 1,
                                        Vector3(16, 420, 16), ray);
        stage->lightBeams.emplace_back(beam);
    }
    return root;
}

}  // namespace InGame::Game::Stages
