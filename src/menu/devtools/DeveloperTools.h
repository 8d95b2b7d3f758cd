#pragma once
// Tools for the developers' own testing: screenshots, a blur timing test and audio tests. They are
// part of every build but do nothing unless the game runs as the developers' editor build
// (engine::Application::isEditor); they are not features of the game.
#include <memory>
#include <string>

#include "engine/audio/SoundPool.h"
#include "engine/core/Component.h"

namespace InGame::DevTools {

// Adds the screenshot tools to an object of a scene when the game runs as the editor build.
void AddDeveloperTools(engine::GameObject* host);

}  // namespace InGame::DevTools

// Space (or a touch of three fingers or more, once per touch) takes a screenshot into the data
// folder: "/Screen" + i + ".png" with the first free i from 0 to 24, "/Screen.png" when all are
// taken.
class ScreenShooter : public engine::Component {
public:
    static constexpr int kShots = 25;
    static std::string NextShotPath();

    void Update() override;

private:
    void TakeShot();
    bool touchShot_ = false;
};

// Captures the screen to "/original.png" at start; K then blurs that picture with radius 25 into
// "/blur25.png" and logs the time the blur took.
class ScreenshotBlur : public engine::Component {
public:
    static constexpr int kRadius = 25;
    bool ready = false;

    void Start() override;
    void Update() override;
};

// Space saves a screenshot "shot_" + the play time in seconds + ".png" in the data folder.
class shot : public engine::Component {
public:
    void Update() override;
};

// The keys 1 and 2 play the first and the second audio source of the object.
class AudioTestScript : public engine::Component {
public:
    void Update() override;
};

namespace NativeAudio {

// Plays "/data/audio/test.mp3" from the data folder through a sound pool of one stream of its own
// (the game's hit-sound pool is left alone); the flags, set by a developer, act on the next frame.
class NativeAudioSource : public engine::Component {
public:
    bool doPlay = false, doPause = false, doResume = false, doStop = false;
    int soundId = 0;
    int streamId = 0;

    NativeAudioSource() = default;
    NativeAudioSource(const NativeAudioSource& other);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    engine::SoundPool* pool() const { return pool_.get(); }

private:
    std::unique_ptr<engine::SoundPool> pool_;
};

}  // namespace NativeAudio
