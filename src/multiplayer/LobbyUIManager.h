#pragma once
// The lobby screens' controller on the menu: the rooms page (the server's lobbies, create, join
// with the password prompt) and the lobby page of a player in a lobby (the name and lock, ten
// player slots, the map panel, ready, not ready and the host's start), which follows the lobby's
// server events after the lobby state has taken them in (LobbyManager), and the return from a
// lobby game.
//
// Everything runs on the main thread: the lobby calls are awaited there, and a screen that is
// gone when an answer comes is left alone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "multiplayer/LobbyManager.h"
#include "net/records/AccountRecords.h"

namespace InGame::Multiplayer::Lobby::Chat {
class LobbyChatUIManager;
}

namespace InGame::Multiplayer::Lobby::UI {

class LobbySlotPresenter;
class StartLobbyGameButtonPresenter;

// What the lobby screens reach in the menu, which fills these when it places the screens. Unset,
// the screens switch between their own two pages and do without the rest.
struct LobbyMenuLinks {
    std::function<void()> openMultiplayerPage;  // PlayBtnAnim::OpenMultiplayerPage (it also refreshes the list)
    std::function<void()> openLobbyPage;        // PlayBtnAnim::OpenLobbyPage
    std::function<void()> clearModsSelection;   // the modifiers screen's chosen list, emptied on a join
    std::function<void(std::shared_ptr<KorvaneServer::Multiplayer::Accounts::AccountData>)> showProfile;
    std::function<void()> chooseLocation;  // the button beside ready
    std::function<void()> back;            // from the rooms page to the menu's main screen
};

// Where the lobby's map choice, the own download of the lobby's map and the modifier choice plug
// into the page.
struct LobbyMapLinks {
    std::function<void()> selectMap;            // the host's map-choice button
    std::function<void()> downloadMapIfNeeded;  // after a join and after the lobby's map changed
    std::function<void()> changeMods;           // the modifiers button
    std::function<void()> refreshOwnMods;       // drops what a lobby blocks and shows the own pills
};

class LobbyUIManager : public engine::Component {
public:
    using LobbyPtr = LobbyManager::LobbyPtr;
    using PlayerPtr = LobbyManager::PlayerPtr;

    // The registered controller: the first one made while none is alive.
    static LobbyUIManager* instance();

    LobbyMenuLinks menu;
    LobbyMapLinks map;

    engine::Ref<Chat::LobbyChatUIManager> chatUI;
    // The two pages, switched by the screens themselves when the menu gives no page switcher.
    engine::Ref<engine::GameObject> roomsPage, lobbyPage;

    // --- rooms page
    engine::Ref<engine::Transform> lobbyStackParent;
    engine::Ref<engine::GameObject> lobbyItemTemplate;
    engine::Ref<engine::ui::Button> refreshLobbiesBtn, createLobbyBtn;
    engine::Ref<engine::ui::Text> refreshLabel;
    engine::Ref<engine::ui::LoadingSpinner> refreshSpinner;

    // --- lobby page
    engine::Ref<StartLobbyGameButtonPresenter> startBtn;
    engine::Ref<engine::ui::Text> lobbyNameText;
    engine::Ref<engine::ui::InputField> nameInputField, passwordInputField;
    engine::Ref<engine::GameObject> nonHostNameContainer, hostNameContainer, lockImage;
    engine::Ref<engine::GameObject> readyBtn, notReadyBtn, locationBtn;
    std::vector<engine::Ref<LobbySlotPresenter>> slots;
    engine::Ref<engine::Transform> slotStackParent;
    engine::Ref<engine::GameObject> slotTemplate;
    engine::Ref<engine::ui::Text> playersCountText;

    // --- the lobby's map on the page
    engine::Ref<engine::ui::RawImage> mapImage;
    engine::Ref<engine::ui::Text> authorText, nameText, mapperText, difficultyText;
    engine::Ref<engine::GameObject> changeMapButton, hostChangingMessage, mapInfoTextsContainer, noMapSetText;
    engine::Ref<engine::GameObject> progressLocker;
    engine::Ref<engine::Transform> modsContainer;
    engine::Ref<engine::GameObject> modItemTemplate;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // --- rooms page
    void RefreshLobbiesList();
    void CreateLobby();
    // `password`: what the player typed into the prompt for a lobby with a password.
    void JoinLobby(LobbyPtr lobbyToJoin, std::string password = {});
    void LeaveLobby();

    // --- lobby page; each does nothing while no lobby is held
    // Fills the whole page from the held lobby and opens it.
    void RefreshLobby();
    void RefreshPlayerSlots();
    void ClearAllSlots();
    void RefreshReadyButtons();
    void RefreshMapInfo();
    void RefreshOwnMods();
    void OnReadyButtonClick();
    void OnNotReadyButtonClick();
    void OnStartButtonClick();
    void OnRenameLobbyInputFieldChange();
    void OnPasswordInputFieldChange();

    // The slot that shows a member with that nick; null for none.
    LobbySlotPresenter* SlotOf(const std::string& nick) const;
    // The page's handlers of the lobby's server events, after the lobby state's own (this
    // component's configuration callback).
    void Configuration();

private:
    void ShowLoggedOut();
    void OpenRoomsPage();
    void OpenLobbyPage();
    void ClearChat();
    static engine::Task<void> Refresh(engine::Ref<LobbyUIManager> self, int generation);
    static engine::Task<void> Create(engine::Ref<LobbyUIManager> self);
    static engine::Task<void> Join(engine::Ref<LobbyUIManager> self, LobbyPtr lobbyToJoin, std::string password);
    static engine::Task<void> Leave(engine::Ref<LobbyUIManager> self);
    static engine::Task<void> Resume(engine::Ref<LobbyUIManager> self);

    int refreshGeneration_ = 0;
};

}  // namespace InGame::Multiplayer::Lobby::UI
