/*
 * Builds two walls of cubes and a row of gates along a road and drives them from the music's
 * spectrum. The builder makes one cube per wall and one gate; Start clones them into full rows and
 * drops the originals, and Update reads the spectrum once a frame for both animations. The walls
 * show single bins, the gates the total loudness and its jump. Heights and colours ease from the
 * values held in the scene objects themselves, so the last loudness is the one thing remembered
 * besides.
 */
#include "gameplay/stages/WallMap_Level.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/GameManager.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

void WallMap_Level::Awake() { gs = GameManager::instance.get(); }

void WallMap_Level::Start() {
    for (Transform* wall : {rightSpectrum.get(), leftSpectrum.get()}) {
        if (!wall || wall->childCount() == 0) continue;
        GameObject* cube = wall->GetChild(0)->gameObject();
        // Clone b stands for bin b and is found by child index once the original is gone; the row
        // is 94.5 long.
        for (int b = 0; b < kSpectrumBins; ++b)
            Instantiate(cube, wall)->transform()->SetLocalPosition(Vector3(0, 0, 1.5f * b));
        Destroy(cube);
    }
    if (columns && columns->childCount() > 0) {
        GameObject* gate = columns->GetChild(0)->gameObject();
        for (int g = 0; g < kGates; ++g) {
            GameObject* copy = Instantiate(gate, columns.get());
            // Distances grow with the square: the formula gives 0, 10, 32, 72. The max moves just
            // the second gate, from 8 to 10, and the first is set apart because the max would push
            // it to 10 as well.
            copy->transform()->SetLocalPosition(Vector3(0, 0, g == 0 ? 0.0f : std::max(8.0f * g * g, 10.0f)));
            Transform* t = copy->transform();
            for (int side = 0; side < 2 && side < t->childCount(); ++side)
                if (t->GetChild(side)->childCount() > 0)
                    t->GetChild(side)->GetChild(0)->SetLocalPosition(Vector3(0, -0.6f, 0));
            for (int bar = 2; bar < 4 && bar < t->childCount(); ++bar)
                SetEmission(OwnMaterial(t->GetChild(bar)), Color::black());
        }
        Destroy(gate);
    }
}

void WallMap_Level::Update() {
    const AudioSource* music = gs ? gs->asource.get() : nullptr;
    if (!Plays(music)) return;
    ReadSpectrum(music, spectrumSamples, 0.5f);
    spectrumAmplitude = Sum(spectrumSamples);
    AnimateSpectrum(*std::max_element(spectrumSamples.begin(), spectrumSamples.end()));
    AnimateGates();
    // Stored last, because AnimateGates takes the jump from the previous frame's value.
    prevSpectrumAmplitude = spectrumAmplitude;
}

void WallMap_Level::AnimateSpectrum(float maxSpectrumSample) {
    if (!rightSpectrum || !leftSpectrum) return;
    const int n = std::min({rightSpectrum->childCount(), leftSpectrum->childCount(), kSpectrumBins});
    for (int b = 0; b < n; ++b) {
        // Height is measured against the loudest bin of the frame, so it shows the spectrum's
        // shape at any volume; the glow below follows the absolute level.
        const float bin = spectrumSamples[static_cast<std::size_t>(b)];
        // Silence has no largest bin to measure by: the walls settle to nothing.
        const float share = maxSpectrumSample > 0 ? bin / maxSpectrumSample : 0.0f;
        Transform* right = rightSpectrum->GetChild(b);
        Transform* left = leftSpectrum->GetChild(b);
        // Each frame goes halfway to share * cubeSize. Both walls take the value eased from the
        // right one, so they stay mirror images.
        const Vector3 scale(0.7f, (right->localScale().y + share * cubeSize) * 0.5f, 0.7f);
        right->SetLocalScale(scale);
        left->SetLocalScale(scale);
        Material* rightMaterial = OwnMaterial(right);
        // Squaring favours strong bins: 0.025 gives 0.25, 0.05 gives 1, and from about 0.071 on
        // the clamp holds 2.
        const float heat = std::clamp((20 * bin) * (20 * bin), 0.0f, 2.0f);
        const Color glow = (EmissionOf(rightMaterial) + Color(1, 0.15f, 0) * heat) / 2;
        SetEmission(rightMaterial, glow);
        SetEmission(OwnMaterial(left), glow);
    }
}

void WallMap_Level::AnimateGates() {
    if (!columns) return;
    const float jump = spectrumAmplitude - prevSpectrumAmplitude;
    const int n = std::min(columns->childCount(), kGates);
    for (int i = 0; i < n; ++i) {
        const int g = i + 1;
        Transform* gate = columns->GetChild(i);
        if (gate->childCount() < 4 || gate->GetChild(0)->childCount() == 0 || gate->GetChild(1)->childCount() == 0)
            continue;
        Transform* slider = gate->GetChild(0)->GetChild(0);
        // Settles at loudness - 0.6, halving the distance each frame. Silence returns the slider
        // to -0.6, where Start puts it; a loudness of 0.4 carries it to -0.2, which is 4 units up
        // because the pillar is scaled by 10.
        const Vector3 at(0, (slider->localPosition().y - 0.6f + spectrumAmplitude) * 0.5f, 0);
        slider->SetLocalPosition(at);
        gate->GetChild(1)->GetChild(0)->SetLocalPosition(at);
        Material* bar = OwnMaterial(gate->GetChild(2));
        // Farther gates need a larger jump: 0.35 passes 0.15 and 0.30 and lights the first two,
        // but not the third at 0.45. Otherwise the glow loses 5 % a frame and is down to about
        // half after 14.
        const Color colour = jump > 0.15f * g ? Color(0, 0.5f, 1) * 1.5f : EmissionOf(bar) * 0.95f;
        SetEmission(bar, colour);
        SetEmission(OwnMaterial(gate->GetChild(3)), colour);
    }
}

GameObject* BuildWallMapLevel() {
    GameObject* root = GameObject::Create("WallMap_Level");
    auto* stage = root->AddComponent<WallMap_Level>();
    Transform* r = root->transform();
    AddSky(r, StageMeshes::Sky::Deep);
    AddFloor(r, 400, Color(0.015f, 0.04f, 0.05f, 1), StageMeshes::FloorGrid(4, 1, 6, 0.08f),
             Color(0.05f, 0.25f, 0.35f, 1));

    // The walls run beside the road just outside the gates, the low bins first: far enough out to
    // show in either orientation.
    auto steel = Glow("WallCube", Color(0.3f, 0.38f, 0.46f, 1), Color::black());
    for (float side : {1.0f, -1.0f}) {
        GameObject* wall = GameObject::Create(side > 0 ? "rightSpectrum" : "leftSpectrum", r);
        wall->transform()->SetLocalPosition(Vector3(side * 8.5f, 2, 30));
        AddBox("Cube", wall->transform(), Vector3::zero(), Vector3(0.7f, 0.1f, 0.7f), steel);
        (side > 0 ? stage->rightSpectrum : stage->leftSpectrum) = wall->transform();
    }

    // A gate: two pillars (children 0 and 1) with a slider each, and two bars (children 2 and 3).
    GameObject* columns = GameObject::Create("columns", r);
    columns->transform()->SetLocalPosition(Vector3(0, kFloorHeight, 12));
    GameObject* gate = GameObject::Create("Gate", columns->transform());
    auto pillar = Glow("Pillar", Color(0.2f, 0.24f, 0.3f, 1), Color(0.01f, 0.03f, 0.05f, 1));
    auto slider = Glow("Slider", Color(0.5f, 0.8f, 1.0f, 1), Color(0.5f, 0.85f, 1.0f, 1));
    auto edge = Glow("PillarEdge", Color::black(), Color(0.1f, 0.55f, 0.9f, 1));
    // The left pillar comes first and the bars follow both pillars, which gives the child numbers
    // Start and AnimateGates rely on; the slider likewise has to be its pillar's first child.
    for (float side : {-1.0f, 1.0f}) {
        GameObject* p = GameObject::Create(side < 0 ? "LeftPillar" : "RightPillar", gate->transform());
        // The slider rests on the floor (local -0.6) and rides up a tenth of the pillar per 0.1 of loudness.
        p->transform()->SetLocalPosition(Vector3(side * 7.2f, 6.5f, 0));
        p->transform()->SetLocalScale(Vector3(1, 10, 1));
        AddBox("Slider", p->transform(), Vector3::zero(), Vector3(1.2f, 0.03f, 1.2f), slider);
        AddBox("Shaft", p->transform(), Vector3(0, -0.05f, 0), Vector3(0.5f, 1.1f, 0.5f), pillar);
        // A neon edge down the inner face.
        AddBox("Edge", p->transform(), Vector3(-side * 0.26f, -0.05f, -0.26f), Vector3(0.06f, 1.1f, 0.06f), edge);
    }
    auto flash = Glow("GateBar", Color(0.12f, 0.3f, 0.5f, 1), Color::black());
    // The shafts end at 6.5 + 10 * 0.5 = 11.5 and reach 7.45 to either side, so a bar centred at
    // 11.6 and 15 wide caps both.
    AddBox("TopBar", gate->transform(), Vector3(0, 11.6f, 0), Vector3(15, 0.35f, 0.5f), flash);
    AddBox("FloorBar", gate->transform(), Vector3(0, 0.03f, 0), Vector3(14.4f, 0.06f, 0.5f), flash);
    stage->columns = columns->transform();
    return root;
}

}  // namespace InGame::Game::Stages
