#include "app/Scenes.h"

namespace app {

// The menu and the playing scene register their builders here as they arrive
// (SceneManager::RegisterScene("Menu", ...), SceneManager::RegisterScene("Game", ...)).
void RegisterScenes() {}

}  // namespace app
