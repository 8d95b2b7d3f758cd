#pragma once
// The tutorial map as the server publishes it (one difficulty without beats, 90 s of music),
// unpacked into the maps folder and started from a menu with the tutorial preset, as the offer
// starts it; the test player at hand, and the director's video view driven as a player does: the
// fingers come off the glass while a video shows, the buttons are tapped.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "MapArchives.h"
#include "PlaySceneFixture.h"
#include "UiDriver.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Localization.h"
#include "engine/core/SceneManager.h"
#include "gameplay/tutorial/MapTutorial.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"

namespace play_test {

class TutorialTest : public PlayTest {
protected:
    static constexpr const char* kView = "Tutorial canvas/VideoView/Card/Side/";

    void SetUp() override {
        PlayTest::SetUp();
        Project p;
        p.author = "Korvane";
        p.name = "Tutorial";
        p.creatorNick = "KorvaneDemo";
        p.audioExtension = Project::AudioExtension::Ogg;
        p.audioFile = testing_support::FileBytes(testing_support::FixturePath("gameplay/tutorial_music.ogg"));
        Difficulty d;
        d.name = "Tutorial";
        d.stars = 1;
        d.id = 0;
        d.speed = 1;
        p.difficulties.push_back(std::move(d));
        std::filesystem::create_directories(dataPath() + "/temp");
        std::string temp = dataPath() + "/temp/Korvane-Tutorial.krz";
        platform::files::WriteAtomically(temp, WriteProjectXml(p));
        ProjectManagement::ProjectManager::UnpackKrpFile(temp);
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        BuildScene("Menu", BuildMenuStandIn);
    }

    // The record the offer builds once the map is on the phone.
    static SceneloadParameters TutorialRecord() {
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Korvane";
        map->Name = "Tutorial";
        map->MapperNick = "KorvaneDemo";
        map->MapType = ProjectManagement::GroupType::Tutorial;
        ProjectManagement::DifficultyInfo info;
        info.name = "Tutorial";
        info.id = 0;
        return SceneloadParameters::TutorialPreset(map, info);
    }

    // Starts the tutorial map from the menu and waits until its playing scene runs.
    void PlayTutorial() {
        InGame::SceneManagement::SceneController::instance->LoadScene(TutorialRecord());
        WaitForTutorial();
    }
    // The loaders decode the music on worker threads, so the frames wait for them in real time.
    bool StepUntil(const std::function<bool()>& done) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; !done() && std::chrono::steady_clock::now() < giveUp; ++frame) {
            Step();
            if (frame > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void WaitForTutorial(std::function<bool()> more = [] { return true; }) {
        ASSERT_TRUE(StepUntil([&] { return gm() && gm()->ready() && tutorial() && more(); }))
            << "the tutorial's playing scene did not start";
    }

    MapTutorial* tutorial() const { return gm() ? gm()->tutorial.get() : nullptr; }
    bool ViewOpen() const { return tutorial()->videoLocker && tutorial()->videoLocker->activeSelf(); }
    bool Shown(const engine::Ref<engine::GameObject>& o) const { return o && o->activeInHierarchy(); }

    // Frames with the player's hands on the glass until `done` holds; false at the limit.
    bool PlayUntil(const std::function<bool()>& done, int limit = 60 * 60) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    // Taps a button of the video view ("SkipOverlay/Skip", "ContinueOverlay/Continue", ...).
    void Tap(const std::string& button) {
        bot.Lift();
        testing_support::UiDriver ui([this](int n) { Step(n); });
        ui.Tap(std::string(kView) + button, 3);
    }

    // At an open video view: skips the video, which goes straight on to the step's beats.
    void PassVideo() {
        ASSERT_TRUE(ViewOpen());
        // The video plays before its skip button is there to tap.
        ASSERT_TRUE(PlayUntil([this] { return Shown(tutorial()->skipBtnOverlay); }, 10));
        // Tapped once the view has faded in, as a player sees it.
        Step(20);
        Tap("SkipOverlay/Skip");
        ASSERT_FALSE(ViewOpen());
    }

    // Runs the whole tutorial: each video passed, each step played by the test player.
    void PlayAllSteps() {
        for (int step = 1; step <= 5; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_TRUE(PlayUntil([this] { return ViewOpen() || tutorial()->finished(); }));
            ASSERT_EQ(tutorial()->step(), step);
            PassVideo();
        }
        ASSERT_TRUE(PlayUntil([this] { return tutorial()->finished(); }));
    }

private:
    // The menu as far as these tests need it: its scene controller with the loading screen.
    static void BuildMenuStandIn(const engine::Scene&) {
        engine::GameObject* o = engine::GameObject::Create("MenuController");
        auto* music = o->AddComponent<engine::AudioSource>();
        auto* controller = o->AddComponent<InGame::SceneManagement::SceneController>();
        controller->Init(InGame::SceneManagement::AddLoadingScreen(o, music));
    }
};

}  // namespace play_test
