#pragma once
// The playing scene on the tutorial map (one difficulty without beats, as the server publishes
// it), the test player at hand, and the director's video view driven as a player does: the
// fingers come off the glass while a video shows, the buttons are tapped.
#include <functional>
#include <memory>
#include <string>

#include "PlaySceneFixture.h"
#include "UiDriver.h"
#include "engine/core/Localization.h"
#include "gameplay/tutorial/MapTutorial.h"

namespace play_test {

class TutorialTest : public PlayTest {
protected:
    static constexpr const char* kView = "Tutorial canvas/VideoView/Card/Side/";

    void PlayTutorial(float musicSeconds = 120) {
        auto project = std::make_shared<Project>();
        project->author = "Korvane";
        project->name = "Tutorial";
        Difficulty d;
        d.name = "Tutorial";
        d.id = 0;
        d.speed = 1;
        project->difficulties.push_back(std::move(d));
        LoadingData::project = project;
        LoadingData::aclip =
            engine::AudioClip::Create("tutorial", static_cast<std::size_t>(44100 * musicSeconds), 1, 44100);
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Korvane";
        map->Name = "Tutorial";
        map->MapperNick = "KorvaneDemo";
        map->MapType = ProjectManagement::GroupType::Tutorial;
        ProjectManagement::DifficultyInfo info;
        info.name = "Tutorial";
        info.id = 0;
        LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::TutorialPreset(map, info));
        BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    }

    MapTutorial* tutorial() const { return gm()->tutorial.get(); }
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
};

}  // namespace play_test
