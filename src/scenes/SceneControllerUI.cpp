/*
 * Runs the loading screen as one coroutine that holds the next scene back until the rest is ready.
 * Each turn of IELoad's loop shows the progress, takes one fade step and waits a frame. After the
 * loop it either lets the prepared scene activate or, when a map failed, gives that scene up and
 * loads the menu.
 */
#include "scenes/SceneControllerUI.h"

#include <cmath>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "maps/LoadingData.h"
#include "scenes/SceneController.h"
#include "platform/device/Advertisement.h"

namespace InGame::SceneManagement {

using LoadType = SceneloadParameters::LoadType;
using platform::device::Advertisement;

namespace {

// From here on the engine has prepared the scene and only waits to switch.
constexpr float kPreparedProgress = 0.9f;
// The fade takes 5% of what is left each frame and so only nears zero; this level counts as
// silent. From a volume of 1 it is reached after 90 frames.
constexpr float kSilentVolume = 0.01f;

}  // namespace

void SceneControllerUI::Load(std::shared_ptr<const ProjectLoaderRun> loader) {
    StartCoroutine(IELoad(std::move(loader)));
}

std::string SceneControllerUI::PercentText(float progress) {
    // With activation held back 0.9 is as far as a load gets, so it counts as full: 0.45 shows
    // "45%" and 0.9 shows "100%".
    if (progress >= kPreparedProgress) return "100%";
    return std::to_string(std::lround(progress * 100.0f)) + "%";
}

void SceneControllerUI::ShowProgress(float progress) {
    bool prepared = progress >= kPreparedProgress;
    if (stateText) stateText->SetText(engine::Localization::Get(prepared ? "Done" : "Loading.."));
    if (percentText) percentText->SetText(PercentText(progress));
    if (progressBar) progressBar->SetValue(prepared ? progressBar->maxValue() : progress);
}

void SceneControllerUI::AskForAdverts(bool toMenu) {
    std::error_code ec;
    // The file's presence alone turns adverts off, before the service is even initialised.
    if (std::filesystem::exists(engine::Application::persistentDataPath() + "/noads.txt", ec)) return;
    if (!Advertisement::isInitialized()) Advertisement::Initialize(Advertisement::GameId(), false);
    // On the way to a game the service is only initialised; a video is shown only on the way to
    // the menu.
    if (toMenu && Advertisement::IsReady("video")) Advertisement::Show("video");
}

engine::Routine SceneControllerUI::IELoad(std::shared_ptr<const ProjectLoaderRun> loader) {
    if (window) {
        window->gameObject()->SetActive(true);
        window->Play("StartLoading");
    }
    const bool toMenu = LoadingData::loadparams && LoadingData::loadparams->Type == LoadType::Menu;
    std::shared_ptr<engine::AsyncOperation> next = engine::SceneManager::LoadSceneAsync(toMenu ? "Menu" : "Game");
    // Without this the scene could switch while the project is still being read.
    next->allowSceneActivation = false;
    AskForAdverts(toMenu);

    float volume = asource ? asource->volume() : 0.0f;
    // Without music the volume starts at 0 and holds nothing up, and neither does a null loader.
    while (next->progress() < kPreparedProgress || volume > kSilentVolume || (loader && !loader->finished())) {
        ShowProgress(next->progress());
        if (asource) {
            volume = FadeStep(volume);
            asource->setVolume(volume);
        } else {
            volume = 0.0f;  // no music, or it went away with its object
        }
        co_await engine::WaitForEndOfFrame{};
    }

    // A failure on the way to the menu needs no detour, as the player ends up there anyway.
    if (loader && loader->failed() && !toMenu) {
        engine::Log::Error(
            "scenes", "The map \"" + (LoadingData::loadparams ? LoadingData::loadparams->Trackname() : std::string()) +
                          "\" could not be loaded; back to the menu");
        // The prepared scene is still waiting for activation, so it is given up before another one
        // is loaded.
        engine::SceneManager::AbandonLoad(next);
        engine::SceneManager::LoadScene("Menu");
        co_return;
    }
    next->allowSceneActivation = true;
}

}  // namespace InGame::SceneManagement
