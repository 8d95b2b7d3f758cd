/*
 * Polls keys, touches and public flags once a frame and turns them into screenshots, a timed blur
 * or test sounds. Each component checks for the editor build itself, or depends on a pool that is
 * created only there, so it stays idle elsewhere even when placed in a scene. The blur test runs
 * in stages: Start requests a capture, a coroutine waits for its file and sets `ready`, and only
 * then does the key work.
 */
#include "menu/devtools/DeveloperTools.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/FrameCapture.h"
#include "menu/devtools/Blurer.h"
#include "platform/files/Files.h"

using engine::Application;
using engine::FrameCapture;
using engine::Input;
using engine::KeyCode;

namespace {

constexpr const char* kTag = "dev";

// Plain concatenation, so `name` must bring its own leading slash.
std::string DataPath(const std::string& name) { return Application::persistentDataPath() + name; }

}  // namespace

namespace InGame::DevTools {

void AddDeveloperTools(engine::GameObject* host) {
    if (!host || !Application::isEditor()) return;
    host->AddComponent<ScreenShooter>();
    host->AddComponent<ScreenshotBlur>();
}

}  // namespace InGame::DevTools

std::string ScreenShooter::NextShotPath() {
    for (int i = 0; i < kShots; ++i) {
        std::string path = DataPath("/Screen" + std::to_string(i) + ".png");
        // Gaps are filled first: with Screen0 and Screen2 present, the next shot is Screen1.
        if (!platform::files::Exists(path)) return path;
    }
    return DataPath("/Screen.png");
}

void ScreenShooter::TakeShot() {
    FrameCapture::CaptureScreenshot(NextShotPath());
    engine::Log::Info(kTag, "Screen Shot!");
}

void ScreenShooter::Update() {
    if (!Application::isEditor()) return;
    if (Input::GetKeyDown(KeyCode::Space)) TakeShot();
    if (Input::touchCount() >= 3) {
        // The flag holds until fewer than three fingers remain, so a touch held for ten frames
        // gives one shot and nine log lines.
        if (touchShot_) {
            engine::Log::Info(kTag, "No screen shot");
        } else {
            touchShot_ = true;
            TakeShot();
        }
    } else {
        touchShot_ = false;
    }
}

namespace {

// Both parameters are taken by value because the coroutine outlives the call that started it. The
// reference is tested after the wait, as the component may be gone by then.
engine::Routine WaitForFile(engine::Ref<ScreenshotBlur> tool, std::string path) {
    while (!platform::files::Exists(path)) co_await engine::WaitForNextFrame{};
    if (tool) tool->ready = true;
}

}  // namespace

void ScreenshotBlur::Start() {
    if (!Application::isEditor()) return;
    std::string original = DataPath("/original.png");
    FrameCapture::CaptureScreenshot(original);
    StartCoroutine(WaitForFile(this, original));
}

void ScreenshotBlur::Update() {
    if (!Application::isEditor() || !ready || !Input::GetKeyDown(KeyCode::K)) return;
    // A missing file, an undecodable picture and a failed write all arrive here as exceptions and
    // end as one log line instead of leaving Update.
    try {
        std::optional<std::string> bytes = platform::files::ReadAll(DataPath("/original.png"));
        if (!bytes) throw std::runtime_error("/original.png is gone");
        double ms = Blurer::Blurer::Blur(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                                         DataPath("/blur25.png"), kRadius);
        // Adding 0.5 before the cast rounds to the nearest millisecond: 12.6 is logged as 13.
        engine::Log::Info(kTag, "d1 in " + std::to_string(static_cast<long long>(ms + 0.5)));
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, std::string("The blur test failed: ") + e.what());
    }
}

void shot::Update() {
    if (!Application::isEditor() || !Input::GetKeyDown(KeyCode::Space)) return;
    char seconds[32];
    // to_chars writes no terminating zero, so the name is built from the start and end pointers.
    auto end = std::to_chars(seconds, seconds + sizeof seconds, engine::Time::time()).ptr;
    FrameCapture::CaptureScreenshot(DataPath("/shot_" + std::string(seconds, end) + ".png"));
}

void AudioTestScript::Update() {
    if (!Application::isEditor()) return;
    // Fetched anew each frame, so sources added or removed while playing are taken into account.
    std::vector<engine::AudioSource*> sources = gameObject()->GetComponents<engine::AudioSource>();
    if (Input::GetKeyDown(KeyCode::Alpha1) && !sources.empty()) sources[0]->Play();
    if (Input::GetKeyDown(KeyCode::Alpha2) && sources.size() > 1) sources[1]->Play();
}

namespace NativeAudio {

// The pool is a unique_ptr and cannot be copied, so a copy takes just the flags. Its ids stay 0
// and it has no pool until its own Start makes one.
NativeAudioSource::NativeAudioSource(const NativeAudioSource& other)
    : engine::Component(other),
      doPlay(other.doPlay),
      doPause(other.doPause),
      doResume(other.doResume),
      doStop(other.doStop) {}

void NativeAudioSource::Start() {
    if (!Application::isEditor()) return;
    pool_ = std::make_unique<engine::SoundPool>(1);
    soundId = pool_->Load(DataPath("/data/audio/test.mp3"));
    engine::Log::Info(kTag, "File loaded with id " + std::to_string(soundId));
    streamId = pool_->Play(soundId, 1.0f);
}

void NativeAudioSource::Update() {
    // Without a pool, as outside the editor build or after OnDestroy, the flags are left as they
    // are.
    if (!pool_) return;
    // Play comes first and renews streamId, so a pause or stop set in the same frame applies to
    // the new stream.
    if (doPlay) streamId = pool_->Play(soundId, 1.0f);
    if (doPause) pool_->Pause(streamId);
    if (doResume) pool_->Resume(streamId);
    if (doStop) pool_->Stop(streamId);
    // Clearing the flags makes each request act once.
    doPlay = doPause = doResume = doStop = false;
}

void NativeAudioSource::OnDestroy() { pool_.reset(); }

}  // namespace NativeAudio
