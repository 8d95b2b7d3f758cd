// The tutorial: the menu's offer and its download view, each step's instruction video, a step's
// beats in flight and the finish panel.
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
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
#include "maps/MapsDownloadQueue.h"
#include "maps/SceneloadParameters.h"
#include "menu/MenuScene.h"
#include "menu/tutorial/TutorialManager.h"
#include "net/NetCore.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"

using namespace engine;
using InGame::Game::Tutorial::MapTutorial;

namespace {

// A quiet groove under the tutorial's steps.
AudioClipPtr Groove(float seconds) {
    constexpr int rate = 44100;
    auto samples = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        float t = static_cast<float>(i) / rate;
        // Restarts after 0.6 seconds, which makes 100 beats a minute.
        float beat = std::fmod(t, 0.6f);
        // The two tones peak at 0.4 and 0.12, at most 0.52 together, so the sum needs no clamp.
        data[i] = 0.4f * std::sin(2 * 3.14159f * 55 * t) * std::exp(-beat * 14) +
                  0.12f * std::sin(2 * 3.14159f * 196 * t) * (0.7f + 0.3f * std::sin(t * 0.7f));
    }
    auto clip = AudioClip::Create("Tutorial", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// Fills the static LoadingData, loads the playing scene and runs one frame, after which
// GameManager and its tutorial are expected to exist. It throws instead of returning null, so
// callers use the result unchecked. The pointer does not own anything: GameManager holds the
// object, and the result is good only as long as that instance lives.
MapTutorial* StartTutorial(gallery::Stage& stage) {
    auto project = std::make_shared<Project>();
    project->author = "Korvane";
    project->name = "Tutorial";
    Difficulty d;
    d.name = "Tutorial";
    // Name and id are repeated in info below, so the project and the load parameters describe the
    // same difficulty.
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

// A missing videoLocker counts as a closed view, but t itself must not be null.
bool ViewOpen(MapTutorial* t) { return t->videoLocker && t->videoLocker->activeSelf(); }

// Skips the videos before step `step` and stops in its video, `at` seconds into the clip.
MapTutorial* AtVideo(gallery::Stage& stage, int step, double at) {
    MapTutorial* t = StartTutorial(stage);
    // At 60 frames a second this allows two minutes to reach the step.
    for (int frames = 0; frames < 60 * 120; ++frames) {
        // Tested before the skip below; the other way round, the wanted video would be skipped as
        // well.
        if (ViewOpen(t) && t->step() == step) break;
        // Skips only once the skip button is showing, so an open video may run for some frames
        // first.
        if (ViewOpen(t) && t->skipBtnOverlay && t->skipBtnOverlay->activeSelf()) t->OnSkipVideoBtnClick();
        // Nobody cuts the beats here; the player stays well.
        GameManager::instance->hpManager->SetHP(100);
        stage.Frames(1);
    }
    // The loop also ends when its frames run out, so the goal is tested again here.
    if (t->step() != step || !ViewOpen(t)) throw std::runtime_error("the tutorial did not reach its step");
    while (t->videoPlayer->time() < at) stage.Frames(1);
    return t;
}

// Registers a shot that ends inside a step's video. The time must be one the clip reaches, because
// AtVideo waits for it without a frame limit.
void VideoShot(const char* name, int step, double at) {
    // Owns the registrations after this call returns. Being local, it is built on the first call,
    // so it is ready even while the file's other static objects are still being initialised.
    static std::vector<std::unique_ptr<gallery::Registration>> kept;
    // step and at are captured by value because the shot runs long after this call has ended.
    kept.push_back(
        std::make_unique<gallery::Registration>(name, [step, at](gallery::Stage& stage) { AtVideo(stage, step, at); }));
}

// Each video at a moment that shows what it teaches.
const bool videos = [] {
    VideoShot("tutorial-step-1", 1, 0.95);
    // For this one AtVideo skips the video of step 1, stops at that of step 2 and runs frames
    // until the clip stands at 3.12 seconds.
    VideoShot("tutorial-step-2", 2, 3.12);
    VideoShot("tutorial-step-3", 3, 3.22);
    VideoShot("tutorial-step-4", 4, 1.9);
    VideoShot("tutorial-step-5", 5, 3.0);
    // The value carries no meaning; it gives the lambda a variable to initialise, which makes the
    // calls above run at start-up.
    return true;
}();

// The third step's coloured arrows in flight, both thumbs on the glass, for a player who has
// cut everything so far.
const gallery::Registration colors{"tutorial-play", [](gallery::Stage& stage) {
                                       MapTutorial* t = AtVideo(stage, 3, 0.5);
                                       // Closes the video so that the step's beats can come.
                                       t->OnSkipVideoBtnClick();
                                       stage.Frames(1);
                                       float w = static_cast<float>(stage.width()),
                                             h = static_cast<float>(stage.height());
                                       Input::FingerDown(1, Vector2(w * 0.3f, h * 0.25f));
                                       Input::FingerDown(2, Vector2(w * 0.7f, h * 0.25f));
                                       GameManager* gm = GameManager::instance.get();
                                       // 456 frames, or 7.6 seconds at 60 a second. Health is set
                                       // again before each one, since nobody cuts the beats.
                                       for (int i = 0; i < 60 * 7.6; ++i) {
                                           gm->hpManager->SetHP(100);
                                           stage.Frames(1);
                                       }
                                       // Set after the flight, so the misses it counted do not
                                       // show in the last frame.
                                       auto& replay = gm->scoringManager->Replay;
                                       replay.Score = 42;
                                       replay.CubesSliced = 12;
                                       replay.Missed = 0;
                                       gm->scoringManager->comboMultiplier = 2;
                                       gm->scoringManager->comboValue = 5;
                                       gm->missAnim->OnAnimationEnd();
                                       stage.Frames(1);
                                   }};

// Plays the whole tutorial through, skipping the videos and correcting the score record before
// each frame, so that the finish panel shows a nearly perfect player. missedOne remembers that the
// single allowed miss has been used.
const gallery::Registration finish{"tutorial-finish", [](gallery::Stage& stage) {
                                       MapTutorial* t = StartTutorial(stage);
                                       bool missedOne = false;
                                       for (int frames = 0; frames < 60 * 150 && !t->finished(); ++frames) {
                                           if (ViewOpen(t) && t->skipBtnOverlay->activeSelf()) t->OnSkipVideoBtnClick();
                                           // The record of a player who cut all but one point: the
                                           // beats that pass count as cut.
                                           GameManager* gm = GameManager::instance.get();
                                           auto& replay = gm->scoringManager->Replay;
                                           // The first miss seen in step 2 is kept and the rest
                                           // become cuts: with Missed at 3, CubesSliced grows by 2
                                           // and Missed becomes 1. The sum of the two stays the
                                           // same.
                                           if (replay.Missed > 0 && t->step() == 2 && !missedOne) {
                                               missedOne = true;
                                               replay.CubesSliced += replay.Missed - 1;
                                               replay.Missed = 1;
                                           } else if (replay.Missed > (missedOne ? 1 : 0)) {
                                               // Turns misses beyond the allowed number into cuts.
                                               // Before the kept miss, 2 misses become 2 cuts and
                                               // Missed returns to 0; after it, a count of 4
                                               // becomes 3 cuts and Missed returns to 1.
                                               replay.CubesSliced += replay.Missed - (missedOne ? 1 : 0);
                                               replay.Missed = missedOne ? 1 : 0;
                                           }
                                           gm->hpManager->SetHP(100);
                                           stage.Frames(1);
                                       }
                                       // Running out of the 9000 frames is an error here, as there
                                       // would be no finish panel to show.
                                       if (!t->finished()) throw std::runtime_error("the tutorial did not end");
                                       stage.Frames(40);
                                   }};

// The local game server with the tutorial map and its starter maps, up until the shot is drawn
// (the gallery's reset after the shot stops it), so the menu under the offer is connected.
struct OfferServer {
    std::unique_ptr<gameserver::GameServer> server;

    OfferServer() {
        server = std::make_unique<gameserver::GameServer>(gameserver::ServerOptions{});
        server->Start();
        // Works on the running server's own store, so what it publishes is there for the server
        // after this local object is gone.
        gameserver::maps::MapsCatalogue catalogue(server->store());
        const std::pair<const char*, const char*> maps[] = {{"Korvane", "Tutorial"},
                                                            {"Lumen Drive", "Afterglow"},
                                                            {"Cinder", "Ember Lines"},
                                                            {"Starling", "Overdrive"}};
        for (const auto& [author, name] : maps) {
            Project p;
            p.author = author;
            p.name = name;
            // Has to match the nick given with the starter maps below.
            p.creatorNick = "KorvaneDemo";
            p.audioExtension = Project::AudioExtension::Ogg;
            p.audioFile = std::vector<uint8_t>(64, 1);
            Difficulty d;
            d.name = "Easy";
            p.difficulties.push_back(d);
            catalogue.Publish(WriteProjectXml(p), true);
        }
        // Starter maps are named as author, hyphen, name, so "Lumen Drive" and "Afterglow" give
        // "Lumen Drive-Afterglow". A change to the table above must be repeated in these lists.
        server->game().SetStarterMaps("tutorial", {{"Korvane-Tutorial", "KorvaneDemo"}});
        server->game().SetStarterMaps(
            "easy", {{"Lumen Drive-Afterglow", "KorvaneDemo"}, {"Cinder-Ember Lines", "KorvaneDemo"}});
        server->game().SetStarterMaps("hard", {{"Starling-Overdrive", "KorvaneDemo"}});
    }
    ~OfferServer() {
        if (server) server->Stop();
    }
};

// The one place that owns the server, shared by ShowOffer, which fills it, and the reset hook
// below, which empties it. It is created on first use, so it does not depend on the order of
// static initialisation.
std::unique_ptr<OfferServer>& HeldServer() {
    static std::unique_ptr<OfferServer> server;
    return server;
}

// Emptying the holder runs the OfferServer destructor, which stops the server. With nothing held,
// the reset does nothing.
const StaticServices::Registration heldServer("gallery tutorial server", StaticServices::Stage::Game,
                                              [] { HeldServer().reset(); });

// Frames until `done` holds, with real time passing for the server's answers.
void Until(gallery::Stage& stage, const std::function<bool()>& done, double seconds = 5) {
    // Running out of time is not reported: the function just returns, and a caller that needs the
    // condition has to test it again.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        // Without the pause, frames could run much faster than the server answers. With it, the
        // default 5 seconds allow at most about 1250 frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// A first start of the game: no data folders, so the menu offers the tutorial.
TutorialManager* ShowOffer(gallery::Stage& stage) {
    // The server has to be up before the next statement, which writes its address into the
    // configuration.
    HeldServer() = std::make_unique<OfferServer>();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the menu scene loads.
    std::ofstream(stage.dataPath() + "/netconfig.json")
        << "{\"ServerType\": 1, \"ServerUrl\": \"" << HeldServer()->server->baseUrl() << "\"}";
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    TutorialManager* offer = menu::Current().tutorial.get();
    if (!offer || !offer->overlay->activeSelf()) throw std::runtime_error("the menu did not offer the tutorial");
    // Waits up to 5 seconds for the connection; if it does not come, the offer is returned all the
    // same.
    Until(stage, [] { return GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected; });
    return offer;
}

const gallery::Registration offer{"tutorial-offer", [](gallery::Stage& stage) {
                                      TutorialManager* o = ShowOffer(stage);
                                      o->hardMapsToggle->SetIsOn(false);
                                      stage.Frames(30);
                                  }};

// The answers are real; the downloads stand where the shot wants them.
const gallery::Registration download{"tutorial-offer-download", [](gallery::Stage& stage) {
                                         TutorialManager* o = ShowOffer(stage);
                                         // Both callbacks do nothing and start accepts whatever
                                         // arguments it is given, so a queued download never
                                         // reports progress of its own.
                                         InGame::Menu::Maps::Downloader still;
                                         still.start = [](auto&&...) {};
                                         still.cancel = [] {};
                                         // Installed before the continue button is pressed, so the
                                         // downloads it queues go to this downloader.
                                         InGame::Menu::Maps::MapsDownloadQueuerBackground::SetDownloader(still);
                                         o->hardMapsToggle->SetIsOn(false);
                                         o->OnContinueBtnClick();
                                         // The task appears some time after the click, so frames
                                         // run until it is there. Until gives no result, hence the
                                         // check that follows.
                                         Until(stage, [o] { return o->tutorialMapTask != nullptr; });
                                         if (!o->tutorialMapTask)
                                             throw std::runtime_error("the tutorial map was not queued");
                                         // With the idle downloader in place, this figure is not
                                         // overwritten by a real transfer during the last 40
                                         // frames.
                                         o->tutorialMapTask->ProgressPercentage = 42;
                                         stage.Frames(40);
                                     }};

}  // namespace
