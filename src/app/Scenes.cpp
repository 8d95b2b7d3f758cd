#include "app/Scenes.h"

#include "engine/core/SceneManager.h"
#include "gameplay/FinishBoard.h"
#include "gameplay/GameScene.h"
#include "menu/MenuScene.h"
#include "social/LeaderboardScreens.h"

namespace app {

void RegisterScenes() {
    engine::SceneManager::RegisterScene(menu::kMenuSceneName, menu::BuildMenuScene);
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    // The playing scene's finish screen shows the social folder's board of the map.
    InGame::Game::FinishBoard::Use(&InGame::Leaderboard::BuildCompactLeaderboard);
}

}  // namespace app
