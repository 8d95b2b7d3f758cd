/*
 * Builds small scenes from render components and checks the data they hand over for drawing:
 * materials, gathered meshes and strips, particle counts, trail edges and line points. Most tests
 * set components up, step frames so that particles and trails advance, then read the result
 * through GatherScene, Sweep or the component itself. A line's strip is computed on request and
 * needs no step.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SaberModel.h"
#include "engine/render/SceneGather.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

namespace {

class SceneComponentsTest : public testing_support::EngineTest {};

// The renderer shares the given material instead of copying it, so a caller that keeps its own
// pointer can see whether later writes reach it.
GameObject* MakeCube(const char* name, MaterialPtr material) {
    GameObject* cube = GameObject::Create(name);
    cube->AddComponent<MeshFilter>()->mesh = meshes::Cube();
    cube->AddComponent<MeshRenderer>()->setSharedMaterials({std::move(material)});
    return cube;
}

// Colouring one beat must not colour the others made from the same template.
TEST_F(SceneComponentsTest, EachRendererGetsItsOwnMaterialsWhenItAsksForThem) {
    auto shared = MakeMaterial("CubeBody", Color::white());
    GameObject* cubeTemplate = MakeCube("cubeTemplate", shared);
    GameObject* a = Instantiate(cubeTemplate);
    GameObject* b = Instantiate(cubeTemplate);
    // Cloning alone makes no new material: the copy still points to the template's.
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->sharedMaterial(), shared);

    // The first request for materials gives this renderer its own copy, and later requests return
    // that same copy, which is why the red can be read back through material() below.
    a->GetComponent<MeshRenderer>()->materials()[0]->SetColor(Material::kColor, Color::red());
    b->GetComponent<MeshRenderer>()->material()->SetFloat(Material::kThreshold, 0.25f);
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->material()->color(), Color::red());
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->material()->color(), Color::white());
    EXPECT_FLOAT_EQ(b->GetComponent<MeshRenderer>()->material()->GetFloat(Material::kThreshold), 0.25f);
    EXPECT_EQ(shared->color(), Color::white());
    // The threshold was set on b's copy only, so the shared material does not even have the
    // property.
    EXPECT_FALSE(shared->HasProperty(Material::kThreshold));
}

TEST_F(SceneComponentsTest, TheGatheredFrameHoldsWhatIsEnabled) {
    GameObject* eye = GameObject::Create("Camera");
    auto* camera = eye->AddComponent<Camera>();
    camera->clearFlags = Camera::ClearFlags::Gradient;
    eye->AddComponent<BloomEffect>()->intensity = 0.7f;
    GameObject* shown = MakeCube("Shown", MakeMaterial("A", Color::red()));
    shown->transform()->SetPosition({1, 2, 3});
    // Its object is inactive, so the gather must leave it out and find one mesh, not two.
    MakeCube("Hidden", MakeMaterial("B", Color::blue()))->SetActive(false);
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 5}, {1, 0, 5}, {2, 0, 5}});
    line->startWidth = 0.2f;
    line->endWidth = 0.0f;
    auto* burst = GameObject::Create("Effect")->AddComponent<ParticleSystem>();
    burst->settings().bursts = {{0.0f, 12}};
    // The burst is due at time 0 but its particles appear only when a frame runs, so the step has
    // to come before the gather.
    Step();

    SceneFrame frame = GatherScene(*camera);
    ASSERT_EQ(frame.meshes.size(), 1u);
    EXPECT_EQ(frame.meshes[0].localToWorld.GetPosition(), Vector3(1, 2, 3));
    ASSERT_EQ(frame.strips.size(), 1u);
    // The width runs evenly from 0.2 to 0 along the line; the middle one of three points is
    // halfway, at 0.1.
    EXPECT_FLOAT_EQ(frame.strips[0].points[1].width, 0.1f);
    ASSERT_EQ(frame.particles.size(), 1u);
    EXPECT_EQ(frame.particles[0].particles.size(), 12u);
    EXPECT_EQ(frame.background.kind, Background::Kind::Gradient);
    EXPECT_FLOAT_EQ(frame.bloom.intensity, 0.7f);
}

TEST_F(SceneComponentsTest, ParticlesPlayWhenSwitchedOnAndCountDownToNone) {
    GameObject* effect = GameObject::Create("cutEffect");
    effect->SetActive(false);
    auto* particles = effect->AddComponent<ParticleSystem>();
    particles->settings().bursts = {{0.0f, 20}};
    particles->settings().startLifetime = 0.25f;
    Step();
    EXPECT_FALSE(particles->isPlaying());
    effect->SetActive(true);
    // Activation starts the system at once, before any frame; the particles themselves come with
    // the next step.
    EXPECT_TRUE(particles->isPlaying());
    Step();
    EXPECT_EQ(particles->particleCount(), 20);
    // At the default 60 frames a second, 20 steps are about 0.33 s, longer than the 0.25 s
    // lifetime, so the whole burst has died.
    Step(20);
    EXPECT_EQ(particles->particleCount(), 0);
    particles->Stop();
    EXPECT_FALSE(particles->IsAlive());
}

// A saber's trail runs between the model's base and tip, and skips the frame the saber reappears.
TEST_F(SceneComponentsTest, ASaberTrailFollowsItsTwoPointsAndSkipsAFrame) {
    GameObject* saber = CreateSaberObject(SaberStyle::Classic);
    auto* trail = saber->AddComponent<TrailRenderer>();
    trail->basePoint = saber->transform()->Find("TrailBottom");
    trail->tipPoint = saber->transform()->Find("TrailTop");
    trail->lifetime = 0.2f;
    ASSERT_TRUE(trail->basePoint && trail->tipPoint);
    // Each step records one sample of the two points. Five steps take about 0.08 s, well within
    // the 0.2 s lifetime, so none has expired when the sweep is read.
    for (int i = 0; i < 5; ++i) {
        saber->transform()->SetPosition({0.1f * static_cast<float>(i), 0, 0});
        Step();
    }
    SweepDraw sweep = trail->Sweep();
    ASSERT_EQ(sweep.edges.size(), 5u);
    // Edges run from newest to oldest: the front one is the last position, 0.1 x 4 = 0.4.
    EXPECT_NEAR(sweep.edges.front().base.x, 0.4f, 1e-5f);
    EXPECT_NEAR((sweep.edges.front().tip - sweep.edges.front().base).magnitude(), 0.95f, 1e-4f);

    saber->transform()->SetPosition({3, 0, 0});
    // Called after the move and before the step, so that no surface is drawn across the jump from
    // 0.4 to 3. The earlier samples are dropped.
    trail->SkipFrame();
    Step();
    EXPECT_TRUE(trail->Sweep().edges.empty());
    saber->transform()->SetPosition({3.1f, 0, 0});
    Step();
    sweep = trail->Sweep();
    ASSERT_EQ(sweep.edges.size(), 2u);
    // The oldest edge lies at 3.0, so the skipped frame did record its position as the new start.
    // A single sample makes no surface, which is why the sweep was empty until the next step.
    EXPECT_NEAR(sweep.edges.back().base.x, 3.0f, 1e-5f);
    // After the lifetime without movement only the newest sample is left.
    Step(20);
    EXPECT_LE(trail->path().sampleCount(), 1u);
}

TEST_F(SceneComponentsTest, ALineGlowsWithItsMaterialAndDrawsItsWidthsScaled) {
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 5}, {2, 0, 5}});
    line->SetColors(Color(0.2f, 0.1f, 0, 1), Color(0, 0, 0, 0.5f));
    line->material = MakeMaterial("Glow", Color(1, 1, 1, 1), BlendMode::Additive);
    line->material->SetColor(Material::kEmissionColor, Color(0.5f, 0.25f, 1, 0.3f));
    line->SetWidth(0.4f);
    line->widthMultiplier = 3;
    StripDraw strip = line->Strip();
    ASSERT_EQ(strip.points.size(), 2u);
    EXPECT_EQ(strip.blend, BlendMode::Additive);
    // The emission's red, green and blue are added to the line's own colour: 0.2 + 0.5 = 0.7, 0.1
    // + 0.25 = 0.35 and 0 + 1 = 1. Its alpha of 0.3 is ignored.
    EXPECT_EQ(strip.points[0].color, Color(0.7f, 0.35f, 1, 1));
    EXPECT_EQ(strip.points[1].color, Color(0.5f, 0.25f, 1, 0.5f)) << "the glow leaves the alpha alone";
    // The multiplier is applied while the strip is built, 0.4 x 3 = 1.2, and the stored width
    // stays 0.4, so building the strip again does not scale it twice.
    EXPECT_FLOAT_EQ(strip.points[1].width, 1.2f);
    EXPECT_FLOAT_EQ(line->startWidth, 0.4f);
}

}  // namespace
