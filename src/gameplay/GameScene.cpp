#include "gameplay/GameScene.h"

#include "engine/audio/AudioSource.h"
#include "maps/scenes/LoadingScreen.h"
#include "maps/scenes/SceneController.h"

namespace gameplay {

using InGame::SceneManagement::SceneController;

void BuildGameScene(const engine::Scene&) {
    engine::GameObject* coordinator = engine::GameObject::Create("GameManager");
    // The map's music; it fades out on the loading screen when the player leaves.
    auto* music = coordinator->AddComponent<engine::AudioSource>();
    auto* controller = coordinator->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(coordinator, music);
    controller->Init(loadingScreen);
}

}  // namespace gameplay
