/*
 * Checks the data prepared for drawing: meshes, materials, saber models, trails and particles. No
 * window or graphics device is set up; the tests read the resulting vertices, colours and counts
 * directly. Trails and particles take their time from the caller, as a time stamp or a step
 * length, so each moment can be worked out exactly. Their calls build on each other and have to
 * stay in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/render/BuiltinMeshes.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/SaberModel.h"
#include "engine/render/TrailPath.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RenderDataTest, BuiltinMeshesHaveTheirUnitSizes) {
    // The expected size is that of the bounding box. ArrowCube is 1.005 deep with its centre at
    // -0.0025, so it runs from -0.505 to 0.5 and sticks out on the -z side only.
    struct Case {
        MeshPtr mesh;
        Vector3 size;
    } cases[] = {{meshes::Cube(), {1, 1, 1}},     {meshes::Sphere(), {1, 1, 1}}, {meshes::Capsule(), {1, 2, 1}},
                 {meshes::Cylinder(), {1, 2, 1}}, {meshes::Quad(), {1, 1, 0}},   {meshes::ArrowCube(), {1, 1, 1.005f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh->name);
        ExpectNear(c.mesh->bounds().size, c.size);
        ExpectNear(c.mesh->bounds().center, {0, 0, c.mesh->name == "ArrowCube" ? -0.0025f : 0.0f});
        EXPECT_GT(c.mesh->triangleCount(), 0u);
        EXPECT_EQ(c.mesh->normals.size(), c.mesh->vertices.size());
        // An index past the last vertex would make drawing read beyond the vertex data.
        for (const auto& sub : c.mesh->submeshes)
            for (auto index : sub) ASSERT_LT(index, c.mesh->vertices.size());
    }
    // Repeated calls return the same mesh object, so a change to it would show wherever it is
    // used.
    EXPECT_EQ(meshes::Cube(), meshes::Cube());
    EXPECT_EQ(meshes::ArrowCube()->submeshes.size(), 2u);
}

TEST(RenderDataTest, BuiltMeshesPlaceTurnAndColourTheirBoxes) {
    // Sizes are given as half extents. The quarter turn about z swaps 1 and 0.5, so the first box
    // becomes 1 wide and 2 high.
    MeshPtr mesh = MeshBuilder("Built", 2)
                       .Box(1, {2, 0, 0}, {1, 0.5f, 0.5f}, Quaternion::Euler(0, 0, 90))
                       .GradientBox(0, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Color::black(), Color::white())
                       .Finish();
    ASSERT_EQ(mesh->submeshes.size(), 2u);
    // 6 faces x 2 triangles x 3 indices = 36.
    EXPECT_EQ(mesh->submeshes[0].size(), 36u);
    EXPECT_EQ(mesh->submeshes[1].size(), 36u);
    // The turned box spans x 1.5 to 2.5 and y -1 to 1; the other one the unit cube.
    ExpectNear(mesh->bounds().center, {1, 0, 0});
    // Together the boxes run from x = -0.5 to 2.5, which gives the width 3 and the centre 1.
    ExpectNear(mesh->bounds().size, {3, 2, 1});
    // Vertices follow the order of the Box calls, not the submesh numbers: the first 24 (6 faces x
    // 4 corners) are the turned box, although it went into submesh 1.
    for (std::size_t i = 0; i < 24; ++i) {
        // The turned box: each face's normal points away from its centre (2, 0, 0).
        EXPECT_GT(Vector3::Dot(mesh->normals[i], mesh->vertices[i] - Vector3(2, 0, 0)), 0) << i;
    }
    // The gradient runs from black at the bottom to white at the top, and each corner lies at one
    // of the two ends.
    for (std::size_t i = 24; i < 48; ++i)
        EXPECT_EQ(mesh->colors[i], mesh->vertices[i].y > 0 ? Color::white() : Color::black()) << i;

    MeshPtr turned =
        MeshBuilder("Turned").Box(0, {0, 1, 0}, {0.1f, 0.1f, 0.1f}).TurnAll(Quaternion::Euler(90, 0, 0)).Finish();
    // TurnAll turns about the origin, so it moves the box too: a quarter turn about x takes (0, 1,
    // 0) to (0, 0, 1).
    ExpectNear(turned->bounds().center, {0, 0, 1});
}

TEST(RenderDataTest, MaterialPropertiesReadBack) {
    Material m("CubeBody");
    m.SetColor(Material::kEmissionColor, Color(0.5f, 0.25f, 0.125f, 1.0f));
    m.SetFloat(Material::kThreshold, -0.1f);
    EXPECT_EQ(m.GetColor(Material::kEmissionColor), Color(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_FLOAT_EQ(m.GetFloat(Material::kThreshold), -0.1f);
    EXPECT_EQ(m.color(), Color::white());
    EXPECT_FALSE(m.HasProperty("_Offset"));
    // Reading a property that was not set is no error and gives 0.
    EXPECT_EQ(m.GetFloat("_Offset"), 0.0f);
    // A copy has its own values; writing to it must leave the first material at -0.1.
    Material copy = m;
    copy.SetFloat(Material::kThreshold, 1.0f);
    EXPECT_FLOAT_EQ(m.GetFloat(Material::kThreshold), -0.1f);
}

TEST(RenderDataTest, SaberModelsCarryTipBaseAndAColourableBlade) {
    for (SaberStyle style : {SaberStyle::Classic, SaberStyle::Katana, SaberStyle::Crystal}) {
        SaberModelData model = MakeSaberModel(style);
        ASSERT_EQ(model.mesh->submeshes.size(), 2u);
        ASSERT_EQ(model.materials.size(), 2u);
        // Material 1 belongs to the blade. Its name has to contain "saber" in any mix of upper and
        // lower case, hence the lowering; tolower needs the unsigned char, as a negative char is
        // undefined there.
        std::string blade = model.materials[1]->name;
        std::transform(blade.begin(), blade.end(), blade.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(blade.find("saber"), std::string::npos);
        // The blade points towards -z.
        EXPECT_LT(model.tip.z, model.base.z);
        // The blade reaches the tip; the hilt sits on the other side of the origin.
        EXPECT_NEAR(model.mesh->bounds().min().z, model.tip.z, 0.02f);
        EXPECT_GT(model.mesh->bounds().max().z, 0.15f);
        // Every model has its own materials.
        EXPECT_NE(MakeSaberModel(style).materials[1], model.materials[1]);
    }
}

TEST(RenderDataTest, TrailSamplesFadeOverTheLifetimeAndASkipRestartsThePath) {
    TrailPath trail;
    trail.lifetime = 0.45f;
    trail.startColor = Color(1, 0, 0, 1);
    trail.endColor = Color(1, 0, 0, 0);
    // Sample i lies at x = i and is taken at 0.1 x i seconds, so position tells age in the checks
    // below.
    for (int i = 0; i < 10; ++i)
        trail.AddSample({static_cast<float>(i), 0, 0}, {static_cast<float>(i), 1, 0}, 0.1f * static_cast<float>(i));
    // At t = 0.9 the samples of 0.5 .. 0.9 remain.
    EXPECT_EQ(trail.sampleCount(), 5u);
    SweepDraw sweep = trail.Sweep(0.9f, BlendMode::Additive);
    ASSERT_EQ(sweep.edges.size(), 5u);
    // Edges come newest first. The newest has full alpha; the oldest is 0.4 s old and has 1 - 0.4
    // / 0.45, about 0.11.
    EXPECT_FLOAT_EQ(sweep.edges.front().color.a, 1.0f);
    EXPECT_NEAR(sweep.edges.back().color.a, 1.0f - 0.4f / 0.45f, 1e-4f);
    ExpectNear(sweep.edges.front().tip, {9, 1, 0});

    trail.SkipFrame();
    EXPECT_TRUE(trail.Sweep(0.9f, BlendMode::Additive).edges.empty());
    // At 1.0 s the samples from 0.6 s on would still be young enough. A count of 1 shows that the
    // skip dropped them, so no band is drawn from x = 9 to 50.
    trail.AddSample({50, 0, 0}, {50, 1, 0}, 1.0f);
    EXPECT_EQ(trail.sampleCount(), 1u);
    // Closes the skipped frame, after which the next sample joins the one at 50 and gives the
    // trail two edges again.
    trail.EndFrame();
    trail.AddSample({51, 0, 0}, {51, 1, 0}, 1.016f);
    sweep = trail.Sweep(1.016f, BlendMode::Additive);
    ASSERT_EQ(sweep.edges.size(), 2u);
    ExpectNear(sweep.edges.back().base, {50, 0, 0});
}

TEST(RenderDataTest, ParticlesBurstLiveTheirLifetimeAndStop) {
    ParticleSimulation effect;
    effect.settings.duration = 1.0f;
    effect.settings.startLifetime = 0.5f;
    effect.settings.bursts = {{0.0f, 30}};
    const Matrix4x4 at = Matrix4x4::Translate({0, 1, 10});
    effect.Play();
    EXPECT_TRUE(effect.isPlaying());
    // The placement is handed over with each step; the burst at time 0 comes out in the first one.
    effect.Simulate(1.0f / 60.0f, at);
    EXPECT_EQ(effect.particleCount(), 30);
    // The limit allows a start offset of 0.1 and one frame of travel at 4 units per second.
    for (const Particle& p : effect.particles())
        EXPECT_LT(Vector3::Distance(p.position, {0, 1, 10}), 0.1f + 4.0f / 60.0f + 1e-4f);
    // 31 steps in all make about 0.52 s, past the lifetime of 0.5 s.
    for (int i = 0; i < 30; ++i) effect.Simulate(1.0f / 60.0f, at);
    EXPECT_EQ(effect.particleCount(), 0);
    // With 71 steps, about 1.18 s, the duration of 1 s is over too. Until then the effect may
    // count as playing without a living particle.
    for (int i = 0; i < 40; ++i) effect.Simulate(1.0f / 60.0f, at);
    EXPECT_FALSE(effect.isPlaying());

    // A steady rate: 120 per second for half a second, then Stop leaves the living ones.
    ParticleSimulation stream;
    // Looping keeps it emitting, and with a lifetime of 10 s no particle dies during the test, so
    // the count shows emission alone.
    stream.settings.looping = true;
    stream.settings.rateOverTime = 120.0f;
    stream.settings.startLifetime = 10.0f;
    stream.Play();
    for (int i = 0; i < 30; ++i) stream.Simulate(1.0f / 60.0f, at);
    // 120 x 0.5 = 60; one more or less is allowed for rounding in the summed steps.
    EXPECT_NEAR(stream.particleCount(), 60, 1);
    // Stop ends emission only: the effect no longer plays but is alive while particles remain.
    // Clear, further down, removes those.
    stream.Stop();
    stream.Simulate(1.0f / 60.0f, at);
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_TRUE(stream.isAlive());
    EXPECT_NEAR(stream.particleCount(), 60, 1);
    const Color mid = stream.ColorOf(stream.particles().front());
    // The fade shows early: after 31 steps a particle has used at most about 0.52 s of its 10 s.
    EXPECT_LT(mid.a, 1.0f);
    stream.Clear();
    EXPECT_EQ(stream.particleCount(), 0);
}

}  // namespace
