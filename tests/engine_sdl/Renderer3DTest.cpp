/*
 * Draws small 3D scenes into a hidden window and checks single pixels of the frames read back. A
 * test fills the shared `frame`, `Render` begins a renderer frame, which runs the scene drawer
 * over it, and the returned picture is sampled with `PixelAt`, which projects a world point
 * through the camera in `frame`. That camera must therefore be the one the picture was drawn with.
 * Colours are mostly pure emission on black, so exact values can be compared in spite of lighting.
 * One test draws engine objects through an attached scene instead and copies their camera into
 * `frame` before sampling.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "OffscreenRendererTest.h"
#include "engine/backend/gles3/Renderer3D.h"
#include "engine/render/BuiltinMeshes.h"

using namespace engine;

namespace {

class Renderer3DTest : public testing_support::OffscreenRendererTest {
protected:
    // A failed ASSERT in the base SetUp returns from that function alone, so the fatal-failure
    // check is needed before the renderer is used here.
    void SetUp() override {
        OffscreenRendererTest::SetUp();
        if (HasFatalFailure()) return;
        scene = gles3::Renderer3D::Create();
        ASSERT_TRUE(scene);
        // The drawer reads `frame` when a frame begins, not now, so a test may fill or change it
        // up to each `Render` call.
        renderer->sceneDrawer = [this](const gles3::FrameInfo& info) { scene->Draw(frame, info.width, info.height); };
    }
    // The 3D scene goes first, while the renderer and its window still exist. No frame may begin
    // after the reset, since the fixture's drawer calls through `scene`.
    void TearDown() override {
        scene.reset();
        OffscreenRendererTest::TearDown();
    }

    // Draws `frame` once and returns the picture. The pixels are read between BeginFrame and
    // EndFrame, and the PNG is written just when the build directory is set in the environment, as
    // an aid for looking at a result by eye.
    std::shared_ptr<Texture> Render(const char* pngName) {
        renderer->BeginFrame(Color(0, 0, 0, 1));  // runs the scene drawer
        auto shot = renderer->ReadFrame();
        if (const char* build = std::getenv("KORVANE_BUILD_DIR")) shot->WritePNG(std::string(build) + "/" + pngName);
        renderer->EndFrame();
        return shot;
    }

    // Finds the pixel where a world point lands. The camera is copied so that the picture's size
    // can be set on it without changing `frame`; the fractions of the screen position are cut off.
    // Depth plays no part: the colour is that of whatever was drawn there, even if it hides the
    // point.
    Color32 PixelAt(const Texture& shot, Vector3 world) const {
        CameraProjection camera = frame.camera;
        camera.pixelWidth = kWidth;
        camera.pixelHeight = kHeight;
        const Vector3 s = camera.WorldToScreenPoint(world);
        return shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    // A playing field: the camera behind and above the lanes, a gradient sky.
    void BuildLanes() {
        frame.camera.position = {0.0f, 2.0f, -4.0f};
        frame.camera.rotation = Quaternion::Euler(8.0f, 0.0f, 0.0f);
        frame.camera.fieldOfView = 60.0f;
        frame.background.kind = Background::Kind::Gradient;
        frame.background.top = Color(0.0f, 0.0f, 0.4f, 1.0f);
        frame.background.bottom = Color(0.0f, 0.4f, 0.0f, 1.0f);
        // Black bodies with a pure emission read back exactly, whatever the lighting.
        for (int lane = 0; lane < 4; ++lane) {
            // Each lane gets a material of its own, so a test can dissolve one cube without
            // touching the others.
            auto material = MakeMaterial("Cube", Color::black());
            material->SetColor(Material::kEmissionColor, kLaneColors[lane]);
            frame.meshes.push_back(
                {meshes::Cube(), Matrix4x4::TRS(LaneCentre(lane), Quaternion::identity(), Vector3::one()), {material}});
        }
        // A strip point is a position, a width and a colour. Opaque blending keeps the sky from
        // mixing into the colours compared later.
        StripDraw line;
        line.blend = BlendMode::Opaque;
        line.points = {{{-3.0f, 3.2f, 8.0f}, 0.3f, Color::white()}, {{3.0f, 3.2f, 8.0f}, 0.3f, Color::white()}};
        frame.strips.push_back(line);
        StripDraw trail;
        trail.blend = BlendMode::Opaque;
        // Nine points from x = -2 to x = 2, half a unit apart.
        for (int i = 0; i <= 8; ++i)
            trail.points.push_back({{-2.0f + 0.5f * static_cast<float>(i), -0.6f, 6.0f}, 0.4f, Color::magenta()});
        frame.strips.push_back(trail);
    }

    // Lanes 0 to 3 lie at x = -2.25, -0.75, 0.75 and 2.25: lane 0 gives 1.5 * (0 - 1.5). Unit
    // cubes there leave gaps of half a unit.
    static Vector3 LaneCentre(int lane) { return {1.5f * (static_cast<float>(lane) - 1.5f), 0.8f, 10.0f}; }
    static constexpr Color kLaneColors[4] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                                             Color(1, 1, 0, 1)};

    // Released in TearDown ahead of the base fixture's renderer and window.
    std::unique_ptr<gles3::Renderer3D> scene;
    // What the next `Render` draws, and the camera `PixelAt` projects with.
    SceneFrame frame;
};

TEST_F(Renderer3DTest, CubesInFourLanesALineAndATrailReachTheRightPixels) {
    BuildLanes();
    auto shot = Render("render3d_lanes.png");
    ASSERT_EQ(shot->width(), kWidth);
    EXPECT_EQ(scene->lastStats().meshDraws, 4);
    EXPECT_EQ(scene->lastStats().stripDraws, 2);

    // Half a unit towards the camera is the middle of the cube's front face, z = 9.5. The cube's
    // own centre would project to a slightly different pixel.
    EXPECT_EQ(PixelAt(*shot, LaneCentre(0) + Vector3(0, 0, -0.5f)), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(*shot, LaneCentre(1) + Vector3(0, 0, -0.5f)), Color32(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(*shot, LaneCentre(2) + Vector3(0, 0, -0.5f)), Color32(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(*shot, LaneCentre(3) + Vector3(0, 0, -0.5f)), Color32(255, 255, 0, 255));
    EXPECT_EQ(PixelAt(*shot, {0.0f, 3.2f, 8.0f}), Color32(255, 255, 255, 255));
    // x = 0.25 is midway between the trail points at 0 and 0.5, so this looks at the inside of a
    // segment, not at a joint.
    EXPECT_EQ(PixelAt(*shot, {0.25f, -0.6f, 6.0f}), Color32(255, 0, 255, 255));
    // Between the lanes, the sky: blue at the top of the screen, green at the bottom.
    const Color32 top = shot->GetPixel(kWidth / 2, kHeight - 2);
    const Color32 bottom = shot->GetPixel(5, 2);
    EXPECT_EQ(top.r, 0);
    // Full strength is 0.4 * 255 = 102; the limit of 90 leaves room for a sample just short of the
    // edge.
    EXPECT_GT(top.b, 90);
    EXPECT_LT(top.g, 5);
    EXPECT_GT(bottom.g, 90);
    EXPECT_LT(bottom.b, 5);
}

TEST_F(Renderer3DTest, DissolvedCubesVanishAndBloomSpreadsLight) {
    BuildLanes();
    frame.strips.clear();
    frame.meshes[0].materials[0]->SetFloat(Material::kThreshold, 1.0f);   // gone
    frame.meshes[1].materials[0]->SetFloat(Material::kThreshold, -0.1f);  // solid
    auto plain = Render("render3d_dissolve.png");
    // What shows through is the sky, whose exact shade here is not the point, so the check is just
    // that the red is gone.
    EXPECT_NE(PixelAt(*plain, LaneCentre(0) + Vector3(0, 0, -0.5f)), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(*plain, LaneCentre(1) + Vector3(0, 0, -0.5f)), Color32(0, 255, 0, 255));

    // The cube is centred at y = 0.8 and ends at 1.3; this point at 1.55 is a quarter unit above
    // its top edge, in the plane of its front face.
    const Vector3 beside = LaneCentre(1) + Vector3(0.0f, 0.75f, -0.5f);
    const Color32 before = PixelAt(*plain, beside);
    frame.bloom.intensity = 2.0f;
    // The threshold lies between the sky's strongest channel, 0.4, and the cubes' full emission of
    // 1, so the cubes are the source of the glow.
    frame.bloom.threshold = 0.5f;
    auto glowing = Render("render3d_bloom.png");
    EXPECT_TRUE(scene->lastStats().bloom);
    const Color32 after = PixelAt(*glowing, beside);
    // Just above the green cube the sky picks up its green glow.
    EXPECT_GT(after.g, before.g + 10);
    // Green is already at its maximum, so added light cannot change it; the other channels may
    // pick up glow and are not compared.
    EXPECT_EQ(PixelAt(*glowing, LaneCentre(1) + Vector3(0, 0, -0.5f)).g, 255);
}

TEST_F(Renderer3DTest, OpaqueSurfacesHideWhatIsBehindInAnyOrderAndClearOnesAreNotDrawn) {
    BuildLanes();
    frame.strips.clear();
    // A grey wall behind the red cube, listed first, and a clear glow in front of the green one.
    auto wall = MakeMaterial("Wall", Color::black());
    wall->SetColor(Material::kEmissionColor, Color(0.5f, 0.5f, 0.5f, 1));
    // Inserting at the front moves the lane cubes up by one index. The wall is centred at z = 13
    // and 0.2 thick, so its near face is at 12.9.
    frame.meshes.insert(frame.meshes.begin(),
                        {meshes::Cube(),
                         Matrix4x4::TRS(LaneCentre(0) + Vector3(0, 0, 3), Quaternion::identity(), Vector3(3, 3, 0.2f)),
                         {wall}});
    // Zero alpha makes this glow clear, yet its emission is white: if it were drawn, it would
    // spoil the green cube's colour, which it covers from z = 8.5.
    auto clear = MakeMaterial("Glow", Color(0, 0, 0, 0), BlendMode::Additive);
    clear->SetColor(Material::kEmissionColor, Color(1, 1, 1, 1));
    frame.meshes.push_back(
        {meshes::Cube(),
         Matrix4x4::TRS(LaneCentre(1) + Vector3(0, 0, -1.5f), Quaternion::identity(), Vector3(1.5f, 1.5f, 0.2f)),
         {clear}});
    auto shot = Render("render3d_order.png");
    EXPECT_EQ(scene->lastStats().meshDraws, 5) << "the clear glow adds nothing and is left out";
    EXPECT_EQ(PixelAt(*shot, LaneCentre(0) + Vector3(0, 0, -0.5f)), Color32(255, 0, 0, 255));
    // 1.2 is inside the wall's half size of 1.5 but outside the cube's 0.5, so the wall shows
    // here. Its grey is 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(PixelAt(*shot, LaneCentre(0) + Vector3(1.2f, 1.2f, 2.9f)), Color32(128, 128, 128, 255));
    EXPECT_EQ(PixelAt(*shot, LaneCentre(1) + Vector3(0, 0, -0.5f)), Color32(0, 255, 0, 255));
}

}  // namespace

#include "engine/backend/sdl/SceneAndSound.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SaberModel.h"
#include "engine/render/TrailRenderer.h"

namespace {

// The same kind of field built from scene objects, drawn through the main camera as the game's
// frame does it.
TEST_F(Renderer3DTest, ASceneOfObjectsIsDrawnThroughTheMainCamera) {
    // The last argument overwrites a driver already set in the environment, and the call has to
    // come before the audio is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sdl::SceneAndSound attached;
    // From here `Render` draws the engine objects through `attached`. The draw counts are thus
    // read from its scene and not from the fixture's, and `frame` serves just for projecting
    // points.
    attached.Attach(*renderer);
    EXPECT_TRUE(attached.audio().isOpen());
    GameObject* eye = GameObject::Create("Main Camera");
    eye->transform()->SetPosition({0.0f, 2.0f, -4.0f});
    eye->transform()->SetEulerAngles({8.0f, 0.0f, 0.0f});
    auto* camera = eye->AddComponent<Camera>();
    camera->backgroundColor = Color(0.1f, 0.1f, 0.1f, 1.0f);
    for (int lane = 0; lane < 4; ++lane) {
        GameObject* cube = GameObject::Create("Beat");
        cube->transform()->SetPosition(LaneCentre(lane));
        cube->AddComponent<MeshFilter>()->mesh = meshes::ArrowCube();
        auto body = MakeMaterial("Body", Color::black());
        body->SetColor(Material::kEmissionColor, kLaneColors[lane]);
        auto arrow = MakeMaterial("Arrow", Color::black());
        arrow->SetColor(Material::kEmissionColor, Color::white());
        // Materials go by position: the body first, then the arrow. Each takes a draw of its own,
        // hence the two draws per cube counted below.
        cube->AddComponent<MeshRenderer>()->setSharedMaterials({body, arrow});
    }
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-3.0f, 3.2f, 8.0f}, {3.0f, 3.2f, 8.0f}});
    line->SetWidth(0.3f);
    line->material = MakeMaterial("Line", Color::white(), BlendMode::Opaque);

    GameObject* saber = CreateSaberObject(SaberStyle::Classic);
    saber->transform()->SetPosition({-1.0f, -0.8f, 5.0f});
    saber->transform()->SetEulerAngles({90.0f, 0.0f, 0.0f});  // blade pointing up
    auto* trail = saber->AddComponent<TrailRenderer>();
    trail->basePoint = saber->transform()->Find("TrailBottom");
    trail->tipPoint = saber->transform()->Find("TrailTop");
    trail->startColor = Color::cyan();
    trail->material = MakeMaterial("Swoosh", Color::white(), BlendMode::Opaque);
    trail->lifetime = 1.0f;
    // The saber moves before each step, so the trail meets ten places from x = -1 to x = 0.8. It
    // ends well past x = 0, where the trail is sampled, so the blade itself is not in the way.
    for (int i = 0; i < 10; ++i) {
        saber->transform()->SetPosition({-1.0f + 0.2f * static_cast<float>(i), -0.8f, 5.0f});
        Step();
    }
    auto shot = Render("render3d_objects.png");
    ASSERT_TRUE(attached.scene());
    // Two draws for each of the four cubes, and two for the saber.
    EXPECT_EQ(attached.scene()->lastStats().meshDraws, 4 * 2 + 2);
    EXPECT_EQ(attached.scene()->lastStats().sweepDraws, 1);
    // `PixelAt` needs the camera the picture was taken with; until now `frame` held a default one.
    frame.camera = camera->projection();

    // The cubes' faces show their lane colour beside the white arrow in the middle.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(PixelAt(*shot, LaneCentre(lane) + Vector3(0.0f, 0.4f, -0.5f)), Color32(kLaneColors[lane])) << lane;
    // Slightly below the middle and 0.01 in front of the face, where the arrow is.
    EXPECT_EQ(PixelAt(*shot, LaneCentre(0) + Vector3(0.0f, -0.1f, -0.51f)), Color32(255, 255, 255, 255));
    EXPECT_EQ(PixelAt(*shot, {0.0f, 3.2f, 8.0f}), Color32(255, 255, 255, 255));
    // Where the saber swept, halfway up its blade, the trail shows cyan.
    const Color32 swept = PixelAt(*shot, {0.0f, -0.8f + 0.5f, 5.0f});
    // The background has a red of about 26, so a zero here shows that the trail covers it fully.
    // Green and blue get a loose limit.
    EXPECT_EQ(swept.r, 0);
    EXPECT_GT(swept.g, 100);
    EXPECT_GT(swept.b, 100);
    // 0.1 * 255 is 25.5, so the tolerance accepts either rounding.
    EXPECT_NEAR(shot->GetPixel(3, 3).g, 0.1f * 255.0f, 1.0f);
}

}  // namespace

namespace {

// A sky picture on a quad: the left half of the picture on the left of the quad.
TEST_F(Renderer3DTest, ATexturedQuadShowsItsPicture) {
    frame.camera.position = {0.0f, 0.0f, -5.0f};
    auto picture = std::make_shared<Texture>(2, 1);
    picture->SetPixels({Color32(255, 0, 0, 255), Color32(0, 0, 255, 255)});
    // Point filtering gives each half one flat colour, with no blend of red and blue in the
    // middle.
    picture->filter = TextureFilter::Point;
    // Lighting scales the picture's brightness; its hue stays.
    auto material = MakeMaterial("Sky", Color::white());
    material->mainTexture = picture;
    frame.meshes.push_back({meshes::Quad(), Matrix4x4::TRS({0, 0, 0}, Quaternion::identity(), {4, 2, 1}), {material}});
    auto shot = Render("render3d_textured.png");
    // The quad is 4 wide, from x = -2 to 2, so x = -1 and x = 1 are the middles of its halves.
    const Color32 left = PixelAt(*shot, {-1.0f, 0.0f, 0.0f});
    const Color32 right = PixelAt(*shot, {1.0f, 0.0f, 0.0f});
    EXPECT_GT(left.r, 100);
    // Scaling by light leaves a zero channel at zero, so this can be exact while the bright
    // channel cannot.
    EXPECT_EQ(left.b, 0);
    EXPECT_GT(right.b, 100);
    EXPECT_EQ(right.r, 0);
}

}  // namespace
