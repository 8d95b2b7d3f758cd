/*
 * Runs a small interface through whole frames on a hidden window and checks what comes out:
 * pixels, button clicks, captured pictures and the canvas scale. SetUp opens the backend and
 * builds the widgets; `Frame` then pumps SDL events and runs one turn of the frame loop, which
 * draws through the backend. Requests and input are therefore queued first and take effect in a
 * following `Frame`. Layout is in canvas units with y up from the lower left, two pixels to a unit
 * at the starting window size, which is why sample positions are written as 2 * units.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "OffscreenWindow.h"
#include "TestSupport.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The scene: a dark panel, two texts, a button, a slider at 50 % and a picture, 480 x 320.
class UiSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        backend = std::make_unique<sdl::SdlBackend>(testing_support::OffscreenWindowOptions(480, 320));
        // Set before Open, so these tests need no sound device.
        backend->openAudio = false;
        ASSERT_TRUE(backend->Open());
        backend->clearColor = Color(0, 0, 0, 1);
        Build();
    }
    // The frame loop is reset while the backend still exists, then the backend goes, and the
    // engine's own teardown comes last.
    void TearDown() override {
        FrameLoop::ResetForTests();
        backend.reset();
        EngineTest::TearDown();
    }

    // Makes a rectangle placed by its lower left corner. With both anchors and the pivot at (0,
    // 0), the position counts from the parent's lower left corner and the size delta is the size
    // itself. The button at (10, 50) in the panel at (5, 5) thus starts at canvas (15, 55), pixel
    // (30, 110). The pixel checks below rest on this sum.
    GameObject* Box(const std::string& name, Transform* parent, float x, float y, float w, float h) {
        GameObject* o = CreateUiObject(name, parent);
        RectTransform* r = RectOf(o);
        r->SetAnchors({0, 0}, {0, 0});
        r->SetPivot({0, 0});
        r->SetSizeDelta({w, h});
        r->SetAnchoredPosition({x, y});
        return o;
    }

    // Builds the widgets the tests look for; a change of place, size or colour here must be
    // carried into the sample points and expected colours below.
    void Build() {
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* root = CreateUiObject("Canvas", nullptr);
        root->AddComponent<Canvas>();
        // Authored for 240 x 160: everything is drawn at twice its size.
        auto* scaler = root->AddComponent<CanvasScaler>();
        scaler->referenceResolution = {240, 160};
        GameObject* panel = Box("Panel", root->transform(), 5, 5, 230, 150);
        panel->AddComponent<Image>()->color = Color(0.2f, 0.2f, 0.3f, 1);

        latin = Box("Title", panel->transform(), 10, 120, 200, 25)->AddComponent<Text>();
        latin->SetText("Korvane");
        latin->fontSize = 18;
        latin->color = Color::white();
        cyrillic = Box("Subtitle", panel->transform(), 10, 95, 200, 20)->AddComponent<Text>();
        // The tag colours just the first word, so yellow ink shows that the markup was read.
        cyrillic->SetText("<color=#FFFF00>Привет</color>, мир");
        cyrillic->fontSize = 14;

        GameObject* buttonObject = Box("Button", panel->transform(), 10, 50, 80, 30);
        buttonObject->AddComponent<Image>()->color = Color(0, 0.6f, 0, 1);
        button = buttonObject->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });

        GameObject* sliderObject = Box("Slider", panel->transform(), 10, 20, 120, 10);
        sliderObject->AddComponent<Image>()->color = Color(0.5f, 0.5f, 0.5f, 1);
        GameObject* fill = CreateUiObject("Fill", sliderObject->transform());
        RectOf(fill)->StretchToParent();
        fill->AddComponent<Image>()->color = Color(1, 0.5f, 0, 1);
        auto* slider = sliderObject->AddComponent<Slider>();
        slider->fillRect = RectOf(fill);
        // Half of the 120 unit track: the fill covers canvas x from 15 to 75 and the bare track
        // runs on to 135.
        slider->SetValue(0.5f);

        auto picture = std::make_shared<Texture>(4, 4);
        picture->SetPixels(std::vector<Color32>(16, Color32(0, 0, 255, 255)));
        Box("Picture", panel->transform(), 160, 20, 50, 50)->AddComponent<Image>()->sprite = Sprite::Create(picture);

        // A round-cornered stencil mask: a circle picture masks a red square raw image.
        auto circle = std::make_shared<Texture>(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Distances are taken from the middle of the 32 texel grid, 15.5. Texel (0, 15)
                // gives 240.5, under 256, and is solid; corner (0, 0) gives 480.5 and is clear.
                float dx = x - 15.5f, dy = y - 15.5f;
                circle->SetPixel(x, y, dx * dx + dy * dy < 16 * 16 ? Color32(255, 255, 255, 255) : Color32(0, 0, 0, 0));
            }
        GameObject* maskObject = Box("Avatar", panel->transform(), 160, 90, 50, 50);
        maskObject->AddComponent<Image>()->sprite = Sprite::Create(circle);
        // The circle shapes what its child shows but is not drawn itself, so the panel stays
        // visible in the corners.
        maskObject->AddComponent<Mask>()->showMaskGraphic = false;
        GameObject* photo = CreateUiObject("Photo", maskObject->transform());
        RectOf(photo)->StretchToParent();
        auto red = std::make_shared<Texture>(2, 2);
        red->SetPixels(std::vector<Color32>(4, Color32(255, 0, 0, 255)));
        photo->AddComponent<RawImage>()->texture = red;
    }

    // One turn of the program at a fixed 1/60 s. Events are pumped first so that the frame about
    // to run sees them.
    void Frame() {
        backend->PumpEvents();
        FrameLoop::RunFrame(1.0 / 60.0, [this] { backend->Draw(); });
    }

    std::unique_ptr<sdl::SdlBackend> backend;
    // These point at components of the scene objects made in Build and do not own them.
    Text* latin = nullptr;
    Text* cyrillic = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(UiSceneTest, FrameToPngShowsEveryWidgetWhereTheLayoutPutsIt) {
    std::string path = dataPath() + "/ui.png";
    // With this variable set, the picture goes to a path of the caller's choice, where it can be
    // looked at later.
    if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) path = keep;
    Frame();
    // This just asks for the picture; the next frame writes it, and the file must be there as soon
    // as that frame returns.
    backend->RequestScreenshot(path);
    Frame();
    ASSERT_TRUE(std::filesystem::exists(path));
    auto shot = Texture::LoadFile(path);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 480);
    ASSERT_EQ(shot->height(), 320);
    // Canvas units are two pixels each; the panel starts at (10, 10).
    EXPECT_EQ(shot->GetPixel(4, 4), Color32(0, 0, 0, 255));
    // The panel colour in bytes: 0.2 * 255 = 51, and 0.3 * 255 = 76.5, rounded to 77.
    EXPECT_EQ(shot->GetPixel(14, 14), Color32(51, 51, 77, 255));
    // The button spans canvas x 15 to 95 and y 55 to 85, so (55, 70) is its centre.
    EXPECT_EQ(shot->GetPixel(2 * 55, 2 * 70), Color32(0, 153, 0, 255));       // button
    EXPECT_EQ(shot->GetPixel(2 * 45, 2 * 30), Color32(255, 128, 0, 255));     // slider fill, left half
    EXPECT_EQ(shot->GetPixel(2 * 120, 2 * 30), Color32(128, 128, 128, 255));  // slider track, right half
    EXPECT_EQ(shot->GetPixel(2 * 190, 2 * 50), Color32(0, 0, 255, 255));      // picture
    // The masked photo shows inside the circle only: its centre is red, its corner is panel.
    EXPECT_EQ(shot->GetPixel(2 * 190, 2 * 120), Color32(255, 0, 0, 255));
    // One unit in from the corner of the 50 unit mask falls on texel 0 of the circle picture (32 /
    // 50 = 0.64), which is clear.
    EXPECT_EQ(shot->GetPixel(2 * 166, 2 * 96), Color32(51, 51, 77, 255));

    // Text: white ink inside the title's measured width, yellow ink for the tagged word, none past it.
    auto inkIn = [&](int x0, int y0, int x1, int y1, auto test) {
        // Counts the pixels that pass the test; x1 and y1 are not included.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(shot->GetPixel(x, y)) ? 1 : 0;
        return n;
    };
    // Limits instead of exact colours, since the smoothed edges of letters mix with the panel.
    auto white = [](Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto yellow = [](Color32 c) { return c.r > 200 && c.g > 200 && c.b < 100; };
    // The title begins at canvas x = 5 + 10 = 15. Its measured width is in canvas units too, so it
    // is doubled to get pixels.
    int titleLeft = 2 * 15, titleRight = titleLeft + static_cast<int>(2 * latin->preferredWidth());
    EXPECT_GT(inkIn(titleLeft, 2 * 125, titleRight + 1, 2 * 150, white), 150);
    // Starts three pixels past the measured end, leaving room for a soft last edge.
    EXPECT_EQ(inkIn(titleRight + 3, 2 * 125, 2 * 220, 2 * 150, white), 0);
    EXPECT_GT(inkIn(titleLeft, 2 * 100, 2 * 215, 2 * 120, yellow), 100);
    // The ink of the title starts and ends where the headless measurement says.
    int first = 480, last = 0;
    // Scans the title's rows over the whole window width, so ink that strayed to either side would
    // be found. With no ink at all, `first` would stay at 480 and the check below would fail.
    for (int y = 2 * 125; y < 2 * 150; ++y)
        for (int x = 0; x < 480; ++x)
            if (white(shot->GetPixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // A few pixels of slack, because a letter's ink need not touch the ends of the width it takes
    // up.
    EXPECT_NEAR(first, titleLeft, 4);
    EXPECT_NEAR(last, titleRight, 6);
    // A handful of draw calls for the whole screen (the mask adds its push and pop).
    EXPECT_LE(backend->renderer()->lastUiStats().drawCalls, 5);
}

TEST_F(UiSceneTest, MouseClickThroughSdlEventsPressesTheButton) {
    // The widgets have been through one frame before the press arrives.
    Frame();
    // Window coordinates have y down: the button's centre (50, 65) canvas -> (100, 320 - 130) px.
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&e);
    };
    // y = 190 from the top is 130 from the bottom, so the press lands at canvas (55, 65), inside
    // the button.
    push(SDL_MOUSEBUTTONDOWN, 110, 320 - 130);
    Frame();
    EXPECT_TRUE(button->isPressed());
    // The press belongs to the interface, and code that reads the mouse for the game can tell.
    EXPECT_TRUE(Input::IsClaimedByUI(Input::kMouseFingerId));
    push(SDL_MOUSEBUTTONUP, 110, 320 - 130);
    Frame();
    // A further frame after the release shows that one press and release count as a single click.
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiSceneTest, TheSceneIsDrawnUnderTheInterface) {
    GameObject* eye = GameObject::Create("Main Camera");
    auto* camera = eye->AddComponent<Camera>();
    // Blue tells the camera's background from the backend's black clear colour, which the same
    // corner shows when there is no camera.
    camera->backgroundColor = Color(0, 0, 1, 1);
    Frame();
    auto shot = backend->renderer()->ReadFrame();
    EXPECT_EQ(shot->GetPixel(4, 4), Color32(0, 0, 255, 255));     // the camera's background
    EXPECT_EQ(shot->GetPixel(14, 14), Color32(51, 51, 77, 255));  // the panel over it
}

TEST_F(UiSceneTest, FrameCaptureGetsTheWorldAloneOrTheWholeScreen) {
    GameObject* eye = GameObject::Create("Main Camera");
    eye->AddComponent<Camera>()->backgroundColor = Color(0, 0, 1, 1);
    std::shared_ptr<Texture> world, whole;
    // The callbacks write to locals of this test; they run during the `Frame` call below, while
    // those locals are alive. Two stages and a screenshot wait for the same frame.
    FrameCapture::ReadNextFrame(FrameCapture::Stage::Scene, [&](const std::shared_ptr<Texture>& f) { world = f; });
    FrameCapture::ReadNextFrame(FrameCapture::Stage::Screen, [&](const std::shared_ptr<Texture>& f) { whole = f; });
    std::string path = dataPath() + "/shot.png";
    FrameCapture::CaptureScreenshot(path);
    Frame();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(world->width(), 480);
    EXPECT_EQ(world->height(), 320);
    // Where the panel lies the world picture has only the camera's background.
    EXPECT_EQ(world->GetPixel(14, 14), Color32(0, 0, 255, 255));
    // The same pixel with the interface drawn: the screen stage and the screenshot file both have
    // the panel, unlike the scene stage.
    EXPECT_EQ(whole->GetPixel(14, 14), Color32(51, 51, 77, 255));
    auto file = Texture::LoadFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPixel(14, 14), Color32(51, 51, 77, 255));
    EXPECT_EQ(FrameCapture::pendingCount(), 0);
    // Served once: the next frame hands nothing more.
    world.reset();
    Frame();
    // Had the request been kept, the second frame would have filled the pointer again.
    EXPECT_EQ(world, nullptr);
}

TEST_F(UiSceneTest, KitControlsAppearOnScreen) {
    // Hides the fixture's panel so that its widgets do not lie under the controls made here.
    GameObject::Find("Canvas/Panel")->SetActive(false);
    Transform* root = GameObject::Find("Canvas")->transform();
    controls::Style style;
    style.fontSize = 14;
    Button* button = controls::MakeButton("Play", root, "Играть", {100, 30}, style);
    // Positions count from the canvas centre, (120, 80). The button's middle is at (70, 120), and
    // its size of 100 x 30 gives the span noted below.
    RectOf(button)->SetAnchoredPosition({-50, 40});
    Slider* slider = controls::MakeSlider("Volume", root, {100, 12}, style);
    RectOf(slider)->SetAnchoredPosition({-50, 0});
    slider->SetValue(1);
    InputField* field = controls::MakeInputField("Nick", root, "nick", {100, 30}, style);
    // The middle is at (70, 40), so the field covers canvas y 25 to 55, the rows searched for its
    // text.
    RectOf(field)->SetAnchoredPosition({-50, -40});
    field->SetText("Zoé");
    Frame();
    auto shot = backend->renderer()->ReadFrame();
    if (const char* keep = std::getenv("KORVANE_KEEP_SHOT")) shot->WritePNG(keep);
    // Canvas centre (120, 80) is pixel (240, 160); the button spans canvas x 20..120, y 105..135.
    EXPECT_EQ(shot->GetPixel(2 * 25, 2 * 110), Color32(255, 255, 255, 255));
    // Counts dark pixels by their red channel. The clear colour is black and would count too, so
    // the rectangles passed in must keep to the controls' own boxes.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += shot->GetPixel(x, y).r < 100 ? 1 : 0;
        return n;
    };
    EXPECT_GT(dark(2 * 20, 2 * 105, 2 * 120, 2 * 135), 80);  // the label's ink
    EXPECT_GT(dark(2 * 20, 2 * 25, 2 * 120, 2 * 55), 50);    // the typed text
    // The slider is full: accent fill at its left end.
    Color32 accent(style.accent);
    // The slider covers canvas x 20 to 120 and y 74 to 86, so the sample is two units in from its
    // left end. The expected colour comes from the style, not from a constant.
    EXPECT_EQ(shot->GetPixel(2 * 22, 2 * 80), accent);
}

TEST_F(UiSceneTest, TurningTheWindowRelaysTheCanvas) {
    Frame();
    EXPECT_EQ(Application::orientation(), ScreenOrientation::Landscape);
    // The new size is looked at after the next frame, which passes it on to the screen size, the
    // orientation and the canvas.
    backend->window()->SetSize(320, 480);
    Frame();
    ASSERT_EQ(backend->window()->width(), 320);
    EXPECT_EQ(Application::screenHeight(), 480);
    EXPECT_EQ(Application::orientation(), ScreenOrientation::Portrait);
    // The 240 x 160 reference now fits by width: scale 320 / 240.
    auto* canvas = GameObject::Find("Canvas")->GetComponent<Canvas>();
    // Width allows 320 / 240 = 1.33 and height 480 / 160 = 3; the smaller one is used, so the
    // reference area fits whole.
    EXPECT_NEAR(canvas->scaleFactor(), 320.0f / 240, 1e-4);
    // The frame that is read back has to follow the window as well, not just the layout.
    EXPECT_EQ(backend->renderer()->ReadFrame()->height(), 480);
}
