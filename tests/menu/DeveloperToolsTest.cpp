// The developers' own tools: screenshots, the blur timing test and its blur, and the audio tests.
// They do nothing unless the game runs as the editor build.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/render/FrameCapture.h"
#include "menu/devtools/Blurer.h"
#include "menu/devtools/DeveloperTools.h"
#include "platform/device/NativeSoundPool.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Runs the tools without a drawing backend. Step() advances the game, which lets a tool ask for a
// shot, and Draw() then hands `frame` to the waiting requests. A test that skips Draw() can count
// the requests instead.
class DeveloperToolsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // One red pixel off both centre lines marks the frame. In a shot saved upside down it
        // would turn up at y = 4 instead of 3.
        frame = std::make_shared<Texture>(16, 8);
        frame->SetPixel(2, 3, Color32(255, 0, 0, 255));
    }
    void Press(KeyCode key) {
        // The key is held for one step and released for another, so a second Press of the same key
        // counts as a new press and not as one long hold.
        Input::Key(key, true);
        Step();
        Input::Key(key, false);
        Step();
    }
    // What a drawing backend does after the frame: every waiting shot is written.
    void Draw() { FrameCapture::Serve(FrameCapture::Stage::Screen, frame); }
    // The name is appended as it is, so it has to begin with a slash.
    std::string Data(const std::string& name) const { return dataPath() + name; }

    // Read at the moment of Draw(), so a test can put a picture of its own here beforehand.
    std::shared_ptr<Texture> frame;
};

TEST_F(DeveloperToolsTest, ScreenshotsTakeTheFirstFreeNumber) {
    GameObject* host = GameObject::Create("Tools");
    host->AddComponent<ScreenShooter>();
    // The player's game takes none.
    Press(KeyCode::Space);
    // The request count is checked because a file would not appear before Draw() in either case.
    EXPECT_EQ(FrameCapture::pendingCount(), 0);

    Application::SetEditor(true);
    Press(KeyCode::Space);
    Draw();
    EXPECT_TRUE(fs::exists(Data("/Screen0.png")));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "dev", "Screen Shot!"));
    auto shot = Texture::LoadFile(Data("/Screen0.png"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetPixel(2, 3), Color32(255, 0, 0, 255));

    // A gap is filled first; with all 25 taken the shot goes to "/Screen.png".
    for (int i = 2; i < ScreenShooter::kShots; ++i) std::ofstream(Data("/Screen" + std::to_string(i) + ".png")) << "x";
    // Screen0 came from the first shot and the loop wrote 2 up to kShots - 1, which leaves 1 as
    // the sole free number.
    Press(KeyCode::Space);
    Draw();
    EXPECT_TRUE(fs::exists(Data("/Screen1.png")));
    EXPECT_FALSE(fs::exists(Data("/Screen.png")));
    Press(KeyCode::Space);
    Draw();
    EXPECT_TRUE(fs::exists(Data("/Screen.png")));
}

TEST_F(DeveloperToolsTest, ThreeFingersTakeOneShotPerTouch) {
    Application::SetEditor(true);
    GameObject::Create("Tools")->AddComponent<ScreenShooter>();
    Input::FingerDown(1, {10, 10});
    Input::FingerDown(2, {20, 10});
    Step();
    EXPECT_EQ(FrameCapture::pendingCount(), 0) << "two fingers are not enough";
    Input::FingerDown(3, {30, 10});
    // The fingers stay down for four steps, yet one request is made. Nothing is drawn in this
    // test, so requests pile up and the count is the total so far.
    Step(4);
    EXPECT_EQ(FrameCapture::pendingCount(), 1);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "dev", "No screen shot"));
    // Lifting one finger is enough to allow the next shot; the other two stay on the screen
    // throughout.
    Input::FingerUp(3, {30, 10});
    Step(2);
    Input::FingerDown(3, {30, 10});
    Step();
    EXPECT_EQ(FrameCapture::pendingCount(), 2);
}

TEST_F(DeveloperToolsTest, TheBlurApproximatesAGaussian) {
    // Box widths whose variances add up to the Gaussian's: (w² - 1) / 12 each.
    std::vector<int> boxes = Blurer::Blurer::BoxesForGauss(25, 3);
    // The target variance is 25 * 25 = 625. A width of 49 gives 2400 / 12 = 200 and 51 gives 2600
    // / 12 = 216.7, so the three add up to 616.7, inside the tolerance of 10. Odd widths keep a
    // box centred on its pixel.
    EXPECT_EQ(boxes, (std::vector<int>{49, 49, 51}));
    double variance = 0;
    for (int w : boxes) variance += (w * w - 1) / 12.0;
    EXPECT_NEAR(variance, 625, 10);

    // A dark-to-light edge blurred with radius 4 follows the Gaussian's integral across it.
    constexpr int width = 64, height = 6;
    Texture edge(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            edge.SetPixel(x, y, x < 32 ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255));
    Blurer::Blurer::GaussBlur(edge, 4);
    for (int x = 20; x < 44; ++x) {
        SCOPED_TRACE(x);
        // The 0.5 moves from the pixel's left side to its centre, while the edge lies between
        // pixels 31 and 32. The curve is then symmetric about it: x = 31 expects about 115 and x =
        // 32 about 140, which add up to 255.
        double expected = 255 * 0.5 * std::erfc(-((x + 0.5) - 32) / (4 * std::sqrt(2.0)));
        EXPECT_NEAR(edge.GetPixel(x, 2).r, expected, 6);
        // Row 5 is the last of six, so the vertical blur reaches past the picture there. Handling
        // the border wrongly would darken or brighten it against row 2.
        EXPECT_EQ(edge.GetPixel(x, 2).r, edge.GetPixel(x, 5).r) << "rows stay alike";
        EXPECT_EQ(edge.GetPixel(x, 2).a, 255);
    }
    // Away from the edge nothing changes.
    EXPECT_EQ(edge.GetPixel(0, 0).r, 0);
    // Columns 0 and 63 are about 32 pixels from the edge, eight times the radius, so the exact end
    // values must survive.
    EXPECT_EQ(edge.GetPixel(63, 0).r, 255);
}

TEST_F(DeveloperToolsTest, TheBlurTestBlursTheScreenshotOnK) {
    Application::SetEditor(true);
    // The left half of the screen red, the right half black.
    frame = std::make_shared<Texture>(128, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) frame->SetPixel(x, y, Color32(255, 0, 0, 255));
    GameObject::Create("Tools")->AddComponent<ScreenshotBlur>();
    // This step lets the tool ask for its screenshot, and Draw() writes original.png. The key
    // press has to come after both, because the blur reads that file.
    Step();
    Draw();
    ASSERT_TRUE(fs::exists(Data("/original.png")));
    Step();
    Press(KeyCode::K);
    ASSERT_TRUE(fs::exists(Data("/blur25.png")));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "dev", "d1 in "));
    auto blurred = Texture::LoadFile(Data("/blur25.png"));
    ASSERT_NE(blurred, nullptr);
    // The red spread over the edge, fading from left to right.
    int left = blurred->GetPixel(20, 16).r, middle = blurred->GetPixel(64, 16).r, right = blurred->GetPixel(108, 16).r;
    // Column 64 lies on the border of red and black, so it should hold about half of 255. Columns
    // 20 and 108 are some 44 pixels away, and the two last checks require the blur to reach even
    // that far.
    EXPECT_GT(left, middle);
    EXPECT_GT(middle, right);
    EXPECT_NEAR(middle, 128, 12);
    EXPECT_GT(right, 0);
    EXPECT_LT(left, 255);

    // Bytes that are no picture: the test says so and the game goes on.
    std::ofstream(Data("/original.png"), std::ios::trunc) << "not a picture";
    // The picture is read from the disk again on this press, which is why overwriting the file is
    // enough to make it fail. The tool turns the failure into a log line, whereas Blur called
    // directly throws.
    Press(KeyCode::K);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "dev", "The blur test failed"));
    EXPECT_THROW(Blurer::Blurer::Blur(std::vector<std::uint8_t>{1, 2, 3}, Data("/x.png"), 3), std::runtime_error);
}

TEST_F(DeveloperToolsTest, SpaceSavesAShotNamedByThePlayTime) {
    Application::SetEditor(true);
    GameObject::Create("Tools")->AddComponent<shot>();
    Step(30);
    Press(KeyCode::Space);
    Draw();
    std::vector<std::string> shots;
    // The exact name depends on the play time, so the folder is searched by prefix. One match also
    // shows that a single press saves a single shot.
    for (const auto& entry : fs::directory_iterator(dataPath()))
        if (entry.path().filename().string().rfind("shot_", 0) == 0) shots.push_back(entry.path().filename().string());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].substr(0, 6), "shot_0");
    EXPECT_EQ(shots[0].substr(shots[0].size() - 4), ".png");
}

TEST_F(DeveloperToolsTest, AudioTestsPlayTheirSounds) {
    Application::SetEditor(true);
    GameObject* host = GameObject::Create("Audio");
    // 44100 mono samples at 44100 Hz last one second, longer than the few steps in which the
    // sources are checked.
    auto clip = AudioClip::Create("tone", 44100, 1, 44100);
    std::vector<float> samples(44100, 0.2f);
    clip->SetData(samples.data(), samples.size(), 0);
    auto* first = host->AddComponent<AudioSource>();
    auto* second = host->AddComponent<AudioSource>();
    first->setClip(clip);
    second->setClip(clip);
    host->AddComponent<AudioTestScript>();
    Press(KeyCode::Alpha2);
    // Key 2 belongs to the second source alone; the first stays silent until key 1.
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    Press(KeyCode::Alpha1);
    EXPECT_TRUE(first->isPlaying());

    // The native test source: a pool of its own, the game's hit sounds left alone.
    platform::device::NativeSoundPool::MakePool(20);
    // The sound has to be in place before the next Step(), in which the source loads it.
    fs::create_directories(Data("/data/audio"));
    fs::copy_file(testing_support::FixturePath("audio/click120.mp3"), Data("/data/audio/test.mp3"));
    GameObject* native = GameObject::Create("Native");
    auto* source = native->AddComponent<NativeAudio::NativeAudioSource>();
    Step();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "dev", "File loaded with id 1"));
    ASSERT_NE(source->pool(), nullptr);
    EXPECT_EQ(source->pool()->streamCount(), 1);
    // The sound plays right after loading, with no doPlay set.
    EXPECT_EQ(source->pool()->activeStreams(), 1);
    // The shared pool still has the 20 streams made above, although the source's own pool has one.
    EXPECT_EQ(platform::device::NativeSoundPool::streamCount(), 20);
    // The do... fields are requests that the source picks up during a step, so each one is
    // followed by a Step() before its effect is checked.
    source->doPause = true;
    Step();
    EXPECT_TRUE(source->pool()->isPaused(source->streamId));
    source->doResume = true;
    Step();
    EXPECT_FALSE(source->pool()->isPaused(source->streamId));
    source->doStop = true;
    Step();
    EXPECT_EQ(source->pool()->activeStreams(), 0);
    source->doPlay = true;
    Step();
    EXPECT_EQ(source->pool()->activeStreams(), 1);
}

TEST_F(DeveloperToolsTest, TheScenesGetTheToolsOnlyInTheEditorBuild) {
    GameObject* game = GameObject::Create("Game");
    InGame::DevTools::AddDeveloperTools(game);
    // The editor flag counts at the moment of the call: this object was handed over before the
    // flag was set and gets no tools.
    EXPECT_EQ(game->GetComponent<ScreenShooter>(), nullptr);
    Application::SetEditor(true);
    GameObject* editor = GameObject::Create("Editor");
    InGame::DevTools::AddDeveloperTools(editor);
    EXPECT_NE(editor->GetComponent<ScreenShooter>(), nullptr);
    EXPECT_NE(editor->GetComponent<ScreenshotBlur>(), nullptr);
}

}  // namespace
