#include "menu/MenuScene.h"

#include "engine/audio/AudioSource.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"

namespace menu {

using InGame::SceneManagement::SceneController;

void BuildMenuScene(const engine::Scene&) {
    engine::GameObject* controllerObject = engine::GameObject::Create("MenuController");
    // The menu music; it fades out on the loading screen.
    auto* music = controllerObject->AddComponent<engine::AudioSource>();
    auto* controller = controllerObject->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(controllerObject, music);
    controller->Init(loadingScreen);
}

}  // namespace menu
