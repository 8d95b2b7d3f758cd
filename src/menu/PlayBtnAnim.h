#pragma once
// Switches between the menu's pages: the main screen, the published-maps list, the own-music
// list, and the multiplayer rooms and lobby. The lobby screens call it too.
#include "engine/core/Component.h"
#include "engine/ui/Animation.h"

class PageController;

namespace InGame::Animations {

class PlayBtnAnim : public engine::Component {
public:
    engine::Ref<engine::ui::UiAnimator> anim;
    engine::Ref<engine::GameObject> mainUI, authorPage, ownPage, overlay, roomsPage, lobbyPage;
    engine::Ref<PageController> pager;
    engine::Ref<engine::ui::ScreenStateMachine> stateMachine;
    std::string mainState = "Main", lobbyState = "Lobby";
    bool isExtended = false;

    void OnBtnClick();
    void OpenMainPage();
    void OnAuthorBtnClick();
    void OnOwnBtnClick();
    void OpenMultiplayerPage();
    void OpenLobbyPage();
    void ShowModsInLobby();
    void BackFromAuthorList();

private:
    static void Set(const engine::Ref<engine::GameObject>& o, bool active);
};

}  // namespace InGame::Animations
