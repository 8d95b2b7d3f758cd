// The tutorial: the menu's offer and its download view, each step's instruction video, a step's
// beats in flight and the finish panel.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/tutorial/MapTutorial.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "menu/MenuScene.h"
#include "menu/tutorial/TutorialOffer.h"

using namespace engine;
using InGame::Game::Tutorial::MapTutorial;
using QueuedMap = InGame::Menu::Tutorial::QueuedMap;

namespace {

// A quiet groove under the tutorial's steps.
AudioClipPtr Groove(float seconds) {
    constexpr int rate = 44100;
    auto samples = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        float t = static_cast<float>(i) / rate;
        float beat = std::fmod(t, 0.6f);
        data[i] = 0.4f * std::sin(2 * 3.14159f * 55 * t) * std::exp(-beat * 14) +
                  0.12f * std::sin(2 * 3.14159f * 196 * t) * (0.7f + 0.3f * std::sin(t * 0.7f));
    }
    auto clip = AudioClip::Create("Tutorial", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

MapTutorial* StartTutorial(gallery::Stage& stage) {
    auto project = std::make_shared<Project>();
    project->author = "Korvane";
    project->name = "Tutorial";
    Difficulty d;
    d.name = "Tutorial";
    d.id = 0;
    project->difficulties.push_back(std::move(d));
    LoadingData::project = project;
    LoadingData::aclip = Groove(120);
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Korvane";
    map->Name = "Tutorial";
    map->MapperNick = "KorvaneDemo";
    map->MapType = ProjectManagement::GroupType::Tutorial;
    ProjectManagement::DifficultyInfo info;
    info.name = "Tutorial";
    info.id = 0;
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(SceneloadParameters::TutorialPreset(map, info));
    SceneManager::LoadScene(gameplay::kGameSceneName);
    stage.Frames(1);
    if (!GameManager::instance || !GameManager::instance->tutorial)
        throw std::runtime_error("the playing scene has no tutorial director");
    return GameManager::instance->tutorial.get();
}

bool ViewOpen(MapTutorial* t) { return t->videoLocker && t->videoLocker->activeSelf(); }

// Skips the videos before step `step` and stops in its video, `at` seconds into the clip.
MapTutorial* AtVideo(gallery::Stage& stage, int step, double at) {
    MapTutorial* t = StartTutorial(stage);
    for (int frames = 0; frames < 60 * 120; ++frames) {
        if (ViewOpen(t) && t->step() == step) break;
        if (ViewOpen(t) && t->skipBtnOverlay && t->skipBtnOverlay->activeSelf()) t->OnSkipVideoBtnClick();
        // Nobody cuts the beats here; the player stays well.
        GameManager::instance->hpManager->SetHP(100);
        stage.Frames(1);
    }
    if (t->step() != step || !ViewOpen(t)) throw std::runtime_error("the tutorial did not reach its step");
    while (t->videoPlayer->time() < at) stage.Frames(1);
    return t;
}

void VideoShot(const char* name, int step, double at) {
    static std::vector<std::unique_ptr<gallery::Registration>> kept;
    kept.push_back(
        std::make_unique<gallery::Registration>(name, [step, at](gallery::Stage& stage) { AtVideo(stage, step, at); }));
}

// Each video at a moment that shows what it teaches.
const bool videos = [] {
    VideoShot("tutorial-step-1", 1, 0.95);
    VideoShot("tutorial-step-2", 2, 3.12);
    VideoShot("tutorial-step-3", 3, 3.22);
    VideoShot("tutorial-step-4", 4, 1.9);
    VideoShot("tutorial-step-5", 5, 3.0);
    return true;
}();

// The third step's coloured arrows in flight, both thumbs on the glass, for a player who has
// cut everything so far.
const gallery::Registration colors{"tutorial-play", [](gallery::Stage& stage) {
                                       MapTutorial* t = AtVideo(stage, 3, 0.5);
                                       t->OnSkipVideoBtnClick();
                                       stage.Frames(1);
                                       float w = static_cast<float>(stage.width()),
                                             h = static_cast<float>(stage.height());
                                       Input::FingerDown(1, Vector2(w * 0.3f, h * 0.25f));
                                       Input::FingerDown(2, Vector2(w * 0.7f, h * 0.25f));
                                       GameManager* gm = GameManager::instance.get();
                                       for (int i = 0; i < 60 * 7.6; ++i) {
                                           gm->hpManager->SetHP(100);
                                           stage.Frames(1);
                                       }
                                       auto& replay = gm->scoringManager->Replay;
                                       replay.Score = 42;
                                       replay.CubesSliced = 12;
                                       replay.Missed = 0;
                                       gm->scoringManager->comboMultiplier = 2;
                                       gm->scoringManager->comboValue = 5;
                                       gm->missAnim->OnAnimationEnd();
                                       stage.Frames(1);
                                   }};

const gallery::Registration finish{"tutorial-finish", [](gallery::Stage& stage) {
                                       MapTutorial* t = StartTutorial(stage);
                                       bool missedOne = false;
                                       for (int frames = 0; frames < 60 * 150 && !t->finished(); ++frames) {
                                           if (ViewOpen(t) && t->skipBtnOverlay->activeSelf()) t->OnSkipVideoBtnClick();
                                           // The record of a player who cut all but one point: the
                                           // beats that pass count as cut.
                                           GameManager* gm = GameManager::instance.get();
                                           auto& replay = gm->scoringManager->Replay;
                                           if (replay.Missed > 0 && t->step() == 2 && !missedOne) {
                                               missedOne = true;
                                               replay.CubesSliced += replay.Missed - 1;
                                               replay.Missed = 1;
                                           } else if (replay.Missed > (missedOne ? 1 : 0)) {
                                               replay.CubesSliced += replay.Missed - (missedOne ? 1 : 0);
                                               replay.Missed = missedOne ? 1 : 0;
                                           }
                                           gm->hpManager->SetHP(100);
                                           stage.Frames(1);
                                       }
                                       if (!t->finished()) throw std::runtime_error("the tutorial did not end");
                                       stage.Frames(40);
                                   }};

// The offer's queue in the gallery: the tutorial map downloading, two starter maps behind it.
class ShownQueue : public InGame::Menu::Tutorial::TutorialMapsQueue {
public:
    struct Task : QueuedMap {
        State state() const override { return State::Downloading; }
        int progressPercentage() const override { return 42; }
    };
    void AddTask(const std::string&, const std::string&) override {}
    std::shared_ptr<QueuedMap> FindTask(const std::string&, const std::string&) const override {
        return std::make_shared<Task>();
    }
};

TutorialManager* ShowOffer(gallery::Stage& stage) {
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    ui::Canvas* canvas = ui::controls::ScreenCanvas("Tutorial offer", 20);
    TutorialManager* offer = menu::BuildTutorialOffer(canvas->transform(), std::make_shared<ShownQueue>());
    offer->ShowOverlay();
    stage.Frames(2);
    return offer;
}

const gallery::Registration offer{"tutorial-offer", [](gallery::Stage& stage) {
                                      TutorialManager* o = ShowOffer(stage);
                                      o->hardMapsToggle->SetIsOn(false);
                                      stage.Frames(30);
                                  }};

const gallery::Registration download{"tutorial-offer-download", [](gallery::Stage& stage) {
                                         TutorialManager* o = ShowOffer(stage);
                                         o->tutorialKeyPair = {"Korvane-Tutorial", "KorvaneDemo"};
                                         o->isWaitingForStart = true;
                                         stage.Frames(10);
                                     }};

}  // namespace
