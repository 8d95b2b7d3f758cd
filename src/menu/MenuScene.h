#pragma once
// The menu scene, "Menu": the scene the game starts in and comes back to. Its builder makes the
// menu controller's object (scene controller, loading screen, the menu controller and the map
// lists), the main screen, the list pages, the download window and the connection wrapper.
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"

#include "menu/MenuScript_v2.h"
#include "menu/MultiplayerMenuWrapper.h"
#include "menu/PlayBtnAnim.h"
#include "menu/lists/TrackListUI.h"
#include "menu/queue/MapsDownloadQueuer.h"
#include "menu/tutorial/TutorialManager.h"

namespace menu {

inline constexpr const char* kMenuSceneName = "Menu";

void BuildMenuScene(const engine::Scene& scene);

// The menu's main pieces once its scene is built (none before).
struct MenuRefs {
    engine::Ref<MenuScript_v2> menu;
    engine::Ref<TrackListUI> list;
    engine::Ref<InGame::Menu::Maps::MapsDownloadQueuer> queue;
    engine::Ref<MultiplayerMenuWrapper> wrapper;
    engine::Ref<InGame::Animations::PlayBtnAnim> pages;
    engine::Ref<TutorialManager> tutorial;  // the offer
};
MenuRefs Current();

// The cover a list row shows until its own arrives.
std::shared_ptr<engine::Texture> DefaultCover();

}  // namespace menu
