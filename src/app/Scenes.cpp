#include "app/Scenes.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "gameplay/FinishBoard.h"
#include "gameplay/GameScene.h"
#include "gameplay/PlayHooks.h"
#include "menu/MenuScene.h"
#include "social/AccountManager.h"
#include "social/LeaderboardScreens.h"
#include "menu/devtools/DeveloperTools.h"

namespace app {

namespace {

// Each scene gets the developers' screenshot tools, which only the editor build switches on.
void WithDeveloperTools(const engine::Scene& scene, void (*build)(const engine::Scene&)) {
    build(scene);
    if (engine::Application::isEditor())
        InGame::DevTools::AddDeveloperTools(engine::GameObject::Create("DeveloperTools"));
}

}  // namespace

void RegisterScenes() {
    InGame::Game::PlayHooks::reportLegacyPlayTime = [] { AccountManager::UpdateSessionTime(); };
    engine::SceneManager::RegisterScene(
        menu::kMenuSceneName, [](const engine::Scene& scene) { WithDeveloperTools(scene, menu::BuildMenuScene); });
    engine::SceneManager::RegisterScene(gameplay::kGameSceneName, [](const engine::Scene& scene) {
        WithDeveloperTools(scene, gameplay::BuildGameScene);
    });
    // The playing scene's finish screen shows the social folder's board of the map.
    InGame::Game::FinishBoard::Use(&InGame::Leaderboard::BuildCompactLeaderboard);
}

}  // namespace app
