#pragma once
// The lobby screens built in code into the places the menu gives them: the rooms page (the list
// of lobbies), the lobby page with its chat, and the two windows over the menu (the password
// prompt and a player's action panel). Each lays itself out for portrait and landscape.
#include "engine/core/Transform.h"
#include "multiplayer/LobbyChat.h"
#include "multiplayer/LobbyList.h"
#include "multiplayer/LobbyPage.h"
#include "multiplayer/LobbyUIManager.h"

namespace InGame::Multiplayer::Lobby::UI {

struct LobbyScreens {
    LobbyUIManager* controller = nullptr;
    Chat::LobbyChatUIManager* chat = nullptr;
    LobbyPasswordUIManager* passwordPrompt = nullptr;
    LobbyActionsLocker* actions = nullptr;
    engine::GameObject* roomsPage = nullptr;  // shown first
    engine::GameObject* lobbyPage = nullptr;  // hidden until the player is in a lobby
};

// The rooms page fills `roomsParent` and the lobby page `lobbyParent`; the windows and the
// components that live as long as the menu go under `overlay`, a screen canvas above both. The
// menu fills the controller's links and calls PlayBtnAnim to switch between the two pages.
LobbyScreens BuildLobbyScreens(engine::Transform* roomsParent, engine::Transform* lobbyParent,
                               engine::Transform* overlay);

}  // namespace InGame::Multiplayer::Lobby::UI
