#include "app/Scenes.h"

#include "engine/core/SceneManager.h"
#include "gameplay/GameScene.h"
#include "menu/MenuScene.h"

namespace app {

void RegisterScenes() {
    engine::SceneManager::RegisterScene(menu::kMenuSceneName, menu::BuildMenuScene);
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
}

}  // namespace app
