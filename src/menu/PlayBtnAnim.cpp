/*
 * Moves between menu pages by switching objects on and off and by asking a state machine for the
 * main or lobby screen. The map lists share one overlay that covers the main screen, and
 * BackFromAuthorList undoes it.
 */
#include "menu/PlayBtnAnim.h"

#include "engine/core/GameObject.h"
#include "menu/MenuHooks.h"
#include "menu/lists/PageController.h"

namespace InGame::Animations {

using menu::MenuHooks;

void PlayBtnAnim::Set(const engine::Ref<engine::GameObject>& o, bool active) {
    if (o) o->SetActive(active);
}

void PlayBtnAnim::OnBtnClick() {
    // Uses the state before the click, so the flip comes after.
    if (anim) anim->Play(isExtended ? "Hide" : "Show");
    isExtended = !isExtended;
}

void PlayBtnAnim::OpenMainPage() {
    if (stateMachine) stateMachine->SwitchTo(mainState);
}

void PlayBtnAnim::OnAuthorBtnClick() {
    Set(overlay, true);
    Set(mainUI, false);
    Set(authorPage, true);
    Set(ownPage, false);
    if (pager) pager->ShowAuthosViews();
}

void PlayBtnAnim::OnOwnBtnClick() {
    Set(overlay, true);
    Set(mainUI, false);
    Set(authorPage, false);
    Set(ownPage, true);
    if (pager) pager->ShowScrollViewOwn();
}

void PlayBtnAnim::OpenMultiplayerPage() {
    if (stateMachine) stateMachine->SwitchTo(lobbyState);
    Set(roomsPage, true);
    Set(lobbyPage, false);
    if (MenuHooks::refreshLobbyList) MenuHooks::refreshLobbyList();
}

void PlayBtnAnim::OpenLobbyPage() {
    if (stateMachine) stateMachine->SwitchTo(lobbyState);
    Set(roomsPage, false);
    Set(lobbyPage, true);
}

// Leaves the overlay up with both list pages off and does not touch the main screen.
void PlayBtnAnim::ShowModsInLobby() {
    Set(overlay, true);
    Set(authorPage, false);
    Set(ownPage, false);
}

void PlayBtnAnim::BackFromAuthorList() {
    Set(overlay, false);
    Set(mainUI, true);
    // If the list was opened to choose a lobby map, going back cancels that choice and returns to
    // the lobby.
    if (MenuHooks::isPickingLobbyMap && MenuHooks::isPickingLobbyMap()) {
        if (MenuHooks::cancelLobbyMapPick) MenuHooks::cancelLobbyMapPick();
        OpenLobbyPage();
    }
}

}  // namespace InGame::Animations
