/*
 * Turns a yes to the offer into queued downloads and later into a scene load. The continue handler
 * starts a coroutine that asks the server for each set of maps in turn, merges them by track name,
 * queues them and only then sets isWaitingForStart. From there Update polls the process-wide task
 * list for the tutorial map, mirrors its state in the download view and stops once it is complete.
 * The start handler relies on both the task Update found and the pair the coroutine stored.
 */
#include "menu/tutorial/TutorialManager.h"

#include <vector>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "maps/DatabaseManager.h"
#include "maps/MapCatalogue.h"
#include "maps/SceneloadParameters.h"
#include "net/ServerActions.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

using namespace engine;
using DatabaseManagement::DatabaseManager;
using SA = GameNet::NetCore::ServerActions;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using State = InGame::Menu::Maps::MapDownloadTask::State;

namespace {

void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// A map named again replaces the mapper it had and keeps its place.
void Put(std::vector<std::pair<std::string, std::string>>& maps, const std::string& trackname,
         const std::string& mapper) {
    for (auto& entry : maps)
        if (entry.first == trackname) {
            entry.second = mapper;
            return;
        }
    maps.emplace_back(trackname, mapper);
}

}  // namespace

void TutorialManager::ShowOverlay() { Show(overlay, true); }

void TutorialManager::OnNoBtnClick() { Show(overlay, false); }

void TutorialManager::OnCloseBtnClick() { Show(overlay, false); }

void TutorialManager::OnContinueBtnClick() {
    // A second tap while the answers are on their way would queue every map twice.
    if (requesting_) return;
    requesting_ = true;
    Continue(Ref<TutorialManager>(this));
}

// Static, with a Ref in place of this, because the component can be destroyed while a request is
// under way. After each co_await self has to be tested again before it is touched.
Task<void> TutorialManager::Continue(Ref<TutorialManager> self) {
    // Cleared however the sequence ends, a failed call included, so the player can try again.
    struct Done {
        // A Ref of its own, tested in the destructor, since the sequence may end after the manager
        // is gone.
        Ref<TutorialManager> self;
        ~Done() {
            if (self) self->requesting_ = false;
        }
    } done{self};
    std::vector<std::pair<std::string, std::string>> maps;
    GameNet::StringPair tutorial = co_await SA::Tutorial::GetTutorialMap();
    if (!self) co_return;
    // Put in first, so the tutorial map is also queued first; a starter map of the same track name
    // does not move it back.
    Put(maps, tutorial.Key, tutorial.Value);
    self->tutorialKeyPair = {tutorial.Key, tutorial.Value};
    // The switches are read between the requests, not at the tap: easy after the tutorial answer,
    // hard after the easy one. A switch changed in the meantime therefore counts.
    if (self->easyMapsToggle && self->easyMapsToggle->isOn()) {
        GameNet::StringDictionary easy = co_await SA::Tutorial::GetEasyMaps();
        if (!self) co_return;
        for (const auto& entry : easy.Entries) Put(maps, entry.Key, entry.Value);
    }
    if (self->hardMapsToggle && self->hardMapsToggle->isOn()) {
        GameNet::StringDictionary hard = co_await SA::Tutorial::GetHardMaps();
        if (!self) co_return;
        for (const auto& entry : hard.Entries) Put(maps, entry.Key, entry.Value);
    }
    if (!self->queuer) {
        Log::Error("menu", "The tutorial offer has no download queue: its maps are not queued");
        co_return;
    }
    for (const auto& [trackname, mapper] : maps) self->queuer->AddTask(trackname, mapper);
    // Set last, so Update does not search for a task before it has been queued.
    self->isWaitingForStart = true;
}

void TutorialManager::Update() {
    if (!isWaitingForStart) return;
    // The task is searched for until it is found and then held, so later frames read its state
    // without going through the list again.
    if (!tutorialMapTask) {
        for (const auto& task : MapsDownloadQueuerBackground::queue())
            if (task->trackname == tutorialKeyPair.first && task->Mapper == tutorialKeyPair.second) {
                tutorialMapTask = task;
                break;
            }
        if (!tutorialMapTask) return;
    }
    // The question gives way to the download view only once the task exists.
    Show(body, false);
    Show(progressBody, true);
    State state = tutorialMapTask->state;
    ShowState(state, tutorialMapTask->ProgressPercentage);
    if (state == State::Completed) {
        Show(completeCheckmark, true);
        if (startTutorialMapBtn) startTutorialMapBtn->SetInteractable(true);
        // Only completion ends the polling. After an error or a cancel it goes on, so a later
        // change in the same task's state still shows.
        isWaitingForStart = false;
    }
}

void TutorialManager::ShowState(State state, int percentage) {
    bool downloading = state == State::Downloading;
    if (progressBar) {
        progressBar->gameObject()->SetActive(downloading);
        // The bar takes a fraction: 45 percent becomes 0.45.
        if (downloading) progressBar->SetValue(static_cast<float>(percentage) / 100.0f);
    }
    if (!statusText) return;
    const char* key = state == State::Completed                           ? "Tutorial.Offer.Ready"
                      : state == State::Error || state == State::Canceled ? "Tutorial.Offer.Failed"
                      : downloading                                       ? "Tutorial.Offer.Downloading"
                                                                          : "Tutorial.Offer.Waiting";
    statusText->SetText(Localization::Get(key));
}

void TutorialManager::OnStartMapBtnClick() {
    if (!tutorialMapTask) return;
    const auto& [trackname, mapper] = tutorialKeyPair;
    InGame::Models::FullMapData map;
    try {
        map = DatabaseManager::GetMapInfo(trackname, mapper);
    } catch (const std::exception&) {
        return;  // logged by the maps database client
    }
    // Checked before front() is called below, which is undefined on an empty list.
    if (map.Difficulties.empty()) {
        Log::Error("menu", "The tutorial map " + trackname + " by " + mapper + " has no difficulty to play");
        return;
    }
    // Set before the map is copied into the shared pointer, so the preset receives the tutorial
    // type.
    map.MapType = ProjectManagement::GroupType::Tutorial;
    auto record = SceneloadParameters::TutorialPreset(std::make_shared<InGame::Models::FullMapData>(map),
                                                      map.Difficulties.front());
    if (!InGame::SceneManagement::SceneController::instance) {
        Log::Error("menu", "No scene controller to start the tutorial map with");
        return;
    }
    InGame::SceneManagement::SceneController::instance->LoadScene(std::move(record));
}
