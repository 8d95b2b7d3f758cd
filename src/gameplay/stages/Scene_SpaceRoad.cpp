/*
 * Drives a road stage from the spectrum of the scene's music. BuildSpaceRoad creates the objects
 * and hands them to the stage's fields; Start then needs those fields to clone the bars, collect
 * the lamps and size the angle list. While the music plays, Update calls Animate, which reads the
 * spectrum once and derives bar heights, roll direction, beam brightness and lamp flashes from it.
 * The loudness of the previous frame is carried over, because beams and lamps react to its change
 * and not to its level.
 */
#include "gameplay/stages/Scene_SpaceRoad.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "gameplay/GameManager.h"
#include "gameplay/stages/SkyboxEnvironment.h"
#include "gameplay/stages/StageMeshes.h"

using namespace engine;

namespace InGame::Game::Stages {

namespace {

// The newest `count` values of a record (all of them when it holds fewer).
float SumOfLast(const std::deque<float>& values, std::size_t count) {
    float sum = 0;
    // Taking the smaller of count and size keeps the unsigned start index from wrapping below
    // zero. With 100 values and a count of 60, i runs from 40 to 99.
    for (std::size_t i = values.size() - std::min(count, values.size()); i < values.size(); ++i) sum += values[i];
    return sum;
}

// An empty record gives infinity, but Animate records a sum before it asks, so there is at least
// one value to compare.
float LeastOfLast(const std::deque<float>& values, std::size_t count) {
    float least = Mathf::Infinity;
    for (std::size_t i = values.size() - std::min(count, values.size()); i < values.size(); ++i)
        least = std::min(least, values[i]);
    return least;
}

void Record(std::deque<float>& values, float value) {
    // The oldest value leaves before the new one enters, so a record never grows past
    // kHistoryLimit.
    if (values.size() >= Scene_SpaceRoad::kHistoryLimit) values.pop_front();
    values.push_back(value);
}

}  // namespace

void Scene_SpaceRoad::Start() {
    if (barTemplate)
        for (const Ref<Transform>& row : spectrumVisualArrays) {
            if (!row) continue;
            for (int j = 0; j < kSpectrumBins; ++j) {
                GameObject* bar = Instantiate(barTemplate.get(), row.get());
                // The template is kept inactive so that it doesn't show itself, hence the explicit
                // switch-on of the copy.
                bar->SetActive(true);
                bar->transform()->SetLocalPosition(Vector3(0, -5, 2.0f * j));
                // Warm bars for the low bins near the player, cool ones for the highs far out.
                const Color hue = Color::HSVToRGB(0.85f - 0.35f * static_cast<float>(j) / kSpectrumBins, 0.8f, 1);
                if (Material* m = OwnMaterial(bar)) {
                    m->setColor(hue * 0.8f);
                    SetEmission(m, hue * 0.35f);
                }
            }
        }
    // Emptied first, so that another Start would not list the same lamps twice. The walk goes
    // arch, light, first child, and skips lights without a child or a renderer.
    kickVisualAll.clear();
    if (kickVisualParent)
        for (Transform* group : kickVisualParent->children())
            for (Transform* light : group->children())
                if (light->childCount() > 0)
                    if (auto* r = light->GetChild(0)->GetComponent<MeshRenderer>()) kickVisualAll.emplace_back(r);
    // One roll angle per square, all starting at 0. BuildSpaceRoad must have added the squares by
    // now, since Animate moves no more squares than there are angles.
    if (rollingSquaresParent)
        rollingSquaresAngles.assign(static_cast<std::size_t>(rollingSquaresParent->childCount()), 0);
}

void Scene_SpaceRoad::Update() {
    // When the music isn't playing nothing is stepped, so the stage holds its last pose and
    // brightness.
    if (Plays(SceneMusic())) Animate();
}

void Scene_SpaceRoad::Animate() {
    // Bins are halved here, so the thresholds further down apply to half-scale loudness.
    ReadSpectrum(SceneMusic(), spectrumSamples, 0.5f);
    spectrumAmplitude = Sum(spectrumSamples);

    for (int b = 0; b < kSpectrumBins; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // A louder bin lifts its bar at once; otherwise the bar is multiplied by a factor that
        // itself shrinks each frame, so it hangs briefly and then drops ever faster. A peak of 0.4
        // goes to 0.402, 0.364 and 0.296 over three quiet frames, with factors 1.005, 0.9045 and
        // 0.814.
        if (spectrumSamples[i] > spectrumVisualScale[i]) {
            spectrumVisualScale[i] = spectrumSamples[i];
            spectrumVisualScaleDecrease[i] = 1.005f;
        } else {
            spectrumVisualScale[i] *= spectrumVisualScaleDecrease[i];
            spectrumVisualScaleDecrease[i] *= 0.9f;
        }
        // Height is 10 at silence and 50 at a value of 0.4. Child 0 of a row is the rail, so bin b
        // belongs to child b + 1.
        const Vector3 scale(1, 10 + 100 * spectrumVisualScale[i], 1);
        for (const Ref<Transform>& row : spectrumVisualArrays)
            if (row && row->childCount() > b + 1) row->GetChild(b + 1)->SetLocalScale(scale);
    }

    // About a second of frames; a frame of no time (a stopped clock) keeps every value held.
    const float frame = Time::deltaTime();
    // Frames per second, rounded up for the summing window and to nearest for the window of sums.
    // A frame of 0.03 s gives 34 and 33.
    const std::size_t second = frame > 0 ? static_cast<std::size_t>(std::ceil(1.0f / frame)) : kHistoryLimit;
    const std::size_t seconds =
        frame > 0 ? static_cast<std::size_t>(std::max(1, Mathf::RoundToInt(1.0f / frame))) : kHistoryLimit;
    // Both records are written before they are read: the sum then includes this frame, and the
    // least can't exceed the current sum, so their difference is never negative.
    Record(amplitudeHistory, spectrumAmplitude);
    const float sum = SumOfLast(amplitudeHistory, second);
    Record(amplitudeSums, sum);
    const float least = LeastOfLast(amplitudeSums, seconds);
    squareRollingDirBlock -= frame;
    // The squares turn about when the one-second sum has risen by 4.75 above its lowest value of
    // the last second, at most once in 5 seconds. The block also starts at 5, which outlasts the
    // opening moments when sums climb merely because the record is filling.
    if (sum - least >= 4.75f && squareRollingDirBlock <= 0) {
        squareRollingDir = -squareRollingDir;
        squareRollingDirBlock = 5;
    }

    const float jump = spectrumAmplitude - prevSpectrumAmplitude;
    // A jump of 0.2 passes the threshold of 0.19 and sets the beams to 1.0, which is full opacity.
    StepLightBeams(lightBeamValue, lightBeamDecrease, jump, 0.19f, 5);
    ShowLightBeams(lightBeams, lightBeamValue);

    // All lamps share one value, and it steps once per lamp, so the number of lamps sets the speed
    // of the fade. From 6 it takes about 974 steps to reach 0, or some 22 frames with the 45 lamps
    // built below.
    for (const Ref<MeshRenderer>& light : kickVisualAll) {
        if (jump > 0.135f) {
            lightShotValue = 6;
            lightShotDecrease = 0.002f;
        } else {
            lightShotValue -= lightShotDecrease;
            lightShotDecrease *= 1.002f;
            if (lightShotValue < 0) lightShotValue = 0;
        }
        if (light) SetEmission(OwnMaterial(light.get()), Color(lightShotValue, lightShotValue, lightShotValue));
    }

    if (rollingSquaresParent) {
        // The smaller count guards both lists if squares were added or removed after Start.
        const int n = std::min(rollingSquaresParent->childCount(), static_cast<int>(rollingSquaresAngles.size()));
        for (int k = 0; k < n; ++k) {
            float& angle = rollingSquaresAngles[static_cast<std::size_t>(k)];
            // The last argument grows with the index, so farther squares twist more: square 0 gets
            // 0, square 3 gets 75, or -75 once the direction has flipped.
            RollChild(rollingEmissionValue, angle, spectrumAmplitude, 150,
                      static_cast<float>(k) * 25 * static_cast<float>(squareRollingDir));
            Transform* square = rollingSquaresParent->GetChild(k);
            square->SetLocalEulerAngles(Vector3(angle, 90, 90));
            // Squares sit 20 apart and are pushed out by the size of their angle. The absolute
            // value makes both roll directions push away from the player: square 2 at -90 lies at
            // 130.
            square->SetLocalPosition(Vector3(0, 0, std::fabs(angle) + 20.0f * k));
            const float e = 30 * rollingEmissionValue;
            if (square->childCount() > 0) SetEmission(OwnMaterial(square->GetChild(0)), Color(e, e, e));
        }
    }
    // Stored last, since the jump above needs the value of the frame before.
    prevSpectrumAmplitude = spectrumAmplitude;
}

GameObject* BuildSpaceRoad() {
    GameObject* root = GameObject::Create("Scene_SpaceRoad");
    auto* stage = root->AddComponent<Scene_SpaceRoad>();
    Transform* r = root->transform();
    if (GameManager* gm = GameManager::instance.get()) stage->cam = gm->cam;
    AddSky(r, StageMeshes::Sky::Nebula);

    // The road: a dark deck with glowing edges, under which the bars hide at rest.
    AddFloor(r, 19, Color(0.02f, 0.02f, 0.05f, 1), StageMeshes::FloorGrid(5, 60, 3.2f, 0.06f),
             Color(0.07f, 0.06f, 0.22f, 1));
    // The deck reaches 9.5 to each side, so these strips at 9.6 lie just outside it.
    for (float side : {-1.0f, 1.0f})
        AddBox("RoadEdge", r, Vector3(side * 9.6f, kFloorHeight, 150), Vector3(0.15f, 0.12f, 320),
               Glow("RoadEdge", Color::black(), Color(0.25f, 0.35f, 1.0f, 1)));

    GameObject* bar = GameObject::Create("bar", r);
    AddRenderer(bar, StageMeshes::GradientBar(0.7f), {Glow("Bar", Color::white(), Color::black())});
    bar->SetActive(false);
    stage->barTemplate = bar;
    for (float side : {-1.0f, 1.0f}) {
        GameObject* row = GameObject::Create(side < 0 ? "spectrumVisualLeft" : "spectrumVisualRight", r);
        row->transform()->SetLocalPosition(Vector3(side * 7.5f, kFloorHeight + 0.5f, 14));
        // The row's first child is its rail.
        AddBox("Rail", row->transform(), Vector3(0, -0.45f, 63), Vector3(1.3f, 0.1f, 128),
               Glow("Rail", Color::black(), Color(0.15f, 0.05f, 0.35f, 1)));
        stage->spectrumVisualArrays.emplace_back(row->transform());
    }

    // Kick lights on arches over the road: groups of lamps, each a segment of its arch whose
    // first child glows.
    GameObject* kicks = GameObject::Create("kickVisualParent", r);
    auto lamp = Glow("Lamp", Color(0.12f, 0.14f, 0.22f, 1), Color::black());
    for (int a = 0; a < 5; ++a) {
        GameObject* arch = GameObject::Create("Arch " + std::to_string(a), kicks->transform());
        arch->transform()->SetLocalPosition(Vector3(0, kFloorHeight, 30.0f + 30.0f * a));
        for (int i = 0; i < 9; ++i) {
            // Lamps run from 10.8 to 169.2 degrees around the arch, with lamp 4 at the top. Adding
            // 90 degrees to the angle lays the long side of each lamp along the curve.
            const float t = Mathf::PI * (0.06f + 0.88f * static_cast<float>(i) / 8.0f);
            GameObject* light = GameObject::Create("Light " + std::to_string(i), arch->transform());
            light->transform()->SetLocalPosition(Vector3(std::cos(t) * 12.5f, std::sin(t) * 12.5f, 0));
            light->transform()->SetLocalEulerAngles(Vector3(0, 0, t * Mathf::Rad2Deg + 90));
            AddBox("Bulb", light->transform(), Vector3::zero(), Vector3(2.6f, 0.22f, 0.22f), lamp);
        }
    }
    stage->kickVisualParent = kicks->transform();

    // Light beams from both sides of the road, each of two rays whose first child draws.
    auto ray = Glow("Beam", Color(0, 0, 0, 0), stage->lightBeamColor, BlendMode::Additive);
    const Vector3 feet[4] = {
        {-24, kFloorHeight, 70}, {24, kFloorHeight, 70}, {-40, kFloorHeight, 150}, {40, kFloorHeight, 150}};
    for (int i = 0; i < 4; ++i) {
        GameObject* beam = AddLightBeam(r, i, feet[i], 18, 1.7f * static_cast<float>(i), 2, Vector3(7, 160, 7), ray);
        stage->lightBeams.emplace_back(beam);
    }

    GameObject* rolling = GameObject::Create("rollingSquaresParent", r);
    rolling->transform()->SetLocalPosition(Vector3(0, 2.5f, 30));
    // This is the inverse of the turn that Animate gives a square at angle 0, so the two must
    // change together.
    auto frame = StageMeshes::SquareFrame(Quaternion::Inverse(Quaternion::Euler(0, 90, 90)), 0.025f);
    auto glow = Glow("RollingSquare", Color(0.05f, 0.05f, 0.05f, 1), Color::black());
    for (int k = 0; k < 8; ++k) {
        GameObject* square = GameObject::Create("Square " + std::to_string(k), rolling->transform());
        // The size sits on a child, leaving the square itself free for turning and moving; Animate
        // lights this first child.
        GameObject* shape = GameObject::Create("Shape", square->transform());
        shape->transform()->SetLocalScale(Vector3(12, 12, 12));
        AddRenderer(shape, frame, {glow});
    }
    stage->rollingSquaresParent = rolling->transform();
    return root;
}

}  // namespace InGame::Game::Stages
