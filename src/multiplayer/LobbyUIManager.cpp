/*
 * Keeps the rooms page and the lobby page in step with the state LobbyManager holds. Clicks send a
 * request or start a coroutine, and the server events subscribed in Configuration redraw the
 * affected parts from that state. The coroutines hold the page through a Ref and test it after the
 * await before touching it, since the page may be gone by then. RefreshLobby redraws the whole
 * lobby page and opens it; narrower methods redraw the slots, map, buttons or modifiers alone. The
 * slots made in Start must exist before members can be shown.
 */
#include "multiplayer/LobbyUIManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "gameplay/ModsBar.h"
#include "kit/HelperUI.h"
#include "maps/CoversManager.h"
#include "multiplayer/LobbyChat.h"
#include "multiplayer/LobbyList.h"
#include "multiplayer/LobbyPage.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"

namespace InGame::Multiplayer::Lobby::UI {

using engine::Localization;
using GameNet::NetCore;
using GameNet::Payload;
using ReadyState = LobbyPlayer::ReadyState;
using SA = NetCore::ServerActions;

namespace {

constexpr const char* kTag = "lobby";

// Returned by reference so that Awake and OnDestroy can write the entry. Being a local static, it
// is constructed on first use and does not depend on initialisation order between source files.
engine::Ref<LobbyUIManager>& Registered() {
    static engine::Ref<LobbyUIManager> registered;
    return registered;
}

// A missing link is skipped, so a page built without some of its widgets still refreshes the rest.
void Show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

void Interactable(const engine::Ref<engine::ui::Button>& b, bool on) {
    if (b) b->SetInteractable(on);
}

// Empty when no account is logged in, so callers can compare nicks without testing the account
// first.
std::string OwnNick() { return Payload::Account ? Payload::Account->Nick : std::string(); }

// False outside a lobby as well, because there is no own member then.
bool OwnIsHost() { return LobbyManager::lobbyPlayer && LobbyManager::lobbyPlayer->IsHost; }

}  // namespace

// Null before the first Awake and again after the registered page is destroyed, so callers must
// test it.
LobbyUIManager* LobbyUIManager::instance() { return Registered().get(); }

void LobbyUIManager::Awake() {
    // The first page to wake keeps the entry; another one woken while it lives does not replace
    // it.
    if (!Registered()) Registered() = this;
}

void LobbyUIManager::OnDestroy() {
    // Only the registered page clears the entry, so destroying a second one leaves the first
    // reachable.
    if (Registered().get() == this) Registered() = nullptr;
}

void LobbyUIManager::Start() {
    // The slots are made once; a slot's index is the slot number the server gives a member.
    if (slotTemplate && slotStackParent && slots.empty()) {
        InGame::Helpers::HelperUI::ClearContentAll(slotStackParent.get());
        // Slots are appended in index order, so slots[2] is the object named "Slot2".
        // RefreshPlayerSlots relies on this when it indexes by a member's SlotIndex.
        for (int i = 0; i < LobbyManager::MAX_LOBBY_PLAYERS; ++i)
            InGame::Helpers::HelperUI::AddContent<LobbySlotPresenter>(
                slotStackParent.get(), slotTemplate.get(), [this, i](LobbySlotPresenter* slot) {
                    slot->gameObject()->name = "Slot" + std::to_string(i);
                    slots.emplace_back(slot);
                });
    }
    ClearAllSlots();

    if (LobbyManager::lobby) {
        // Back from the lobby's game: the held record at once, the server's copy when it comes.
        LobbyManager::ChangeReadyState(ReadyState::NotReady);
        OpenLobbyPage();
        RefreshLobby();
        // Runs after the held record is drawn. If the fetch fails that record stays on screen, and
        // if the lobby turns out to be gone the rooms page opens instead.
        Resume(this);
    }
    if (!Payload::Account) ShowLoggedOut();

    // The callbacks below are handed to objects outside this page and may run after it is gone, so
    // they capture a Ref and test it rather than use a bare pointer.
    engine::Ref<LobbyUIManager> self(this);
    NetCore::Configure([self] {
        if (self) self->Configuration();
    });
    // Leaving must happen even without a page: with one, the pages switch too; without one, only
    // the lobby state is left.
    LobbyManager::SetLeaveOnConnectionLoss([self] {
        if (self)
            self->LeaveLobby();
        else
            LobbyManager::LeaveLobby();
    });
}

// --- rooms page

void LobbyUIManager::ShowLoggedOut() {
    // Both buttons stay off until RefreshLobbiesList runs with an account present: it enables
    // creating at once, and Refresh enables refreshing when the answer arrives.
    if (refreshLabel) {
        refreshLabel->gameObject()->SetActive(true);
        refreshLabel->SetText(Localization::Get("NotLoggedIn"));
    }
    if (refreshSpinner) refreshSpinner->gameObject()->SetActive(false);
    Interactable(createLobbyBtn, false);
    Interactable(refreshLobbiesBtn, false);
}

void LobbyUIManager::RefreshLobbiesList() {
    if (!Payload::Account) {
        ShowLoggedOut();
        return;
    }
    Interactable(createLobbyBtn, true);
    // Old rows go before the request is sent, so no outdated lobby can be clicked during the wait.
    if (lobbyStackParent) InGame::Helpers::HelperUI::ClearContentAll(lobbyStackParent.get());
    Interactable(refreshLobbiesBtn, false);
    if (refreshLabel) {
        refreshLabel->gameObject()->SetActive(true);
        refreshLabel->SetText(Localization::Get("Refreshing"));
    }
    if (refreshSpinner) {
        refreshSpinner->gameObject()->SetActive(true);
        refreshSpinner->Play();
    }
    // The number marks which request owns the page. With the counter at 4, two quick calls pass 5
    // and 6; when the answer to 5 arrives it finds 6 in the counter and is dropped, whichever
    // order the answers come in.
    Refresh(this, ++refreshGeneration_);
}

engine::Task<void> LobbyUIManager::Refresh(engine::Ref<LobbyUIManager> self, int generation) {
    std::vector<LobbyPtr> lobbies;
    bool failed = false;
    try {
        lobbies = co_await LobbyManager::GetLobbies();
    } catch (const std::exception& e) {
        engine::Log::Warning(kTag, std::string("The lobby list could not be fetched: ") + e.what());
        // Told apart from an empty result, since both leave the vector empty but need different
        // messages.
        failed = true;
    }
    // A later refresh has the page now.
    if (!self || self->refreshGeneration_ != generation) co_return;
    // Done before the outcome is looked at, so a failed fetch also stops the spinner and lets the
    // player try again.
    if (self->refreshSpinner) {
        self->refreshSpinner->Stop();
        self->refreshSpinner->gameObject()->SetActive(false);
    }
    Interactable(self->refreshLobbiesBtn, true);
    if (failed) {
        if (self->refreshLabel) self->refreshLabel->SetText(Localization::Get("Lobby.RefreshFailed"));
        co_return;
    }
    if (self->lobbyStackParent && self->lobbyItemTemplate) {
        InGame::Helpers::HelperUI::ClearContentAll(self->lobbyStackParent.get());
        InGame::Helpers::HelperUI::FillContent<LobbyPresenter, LobbyPtr>(
            self->lobbyStackParent.get(), self->lobbyItemTemplate.get(), lobbies,
            [](LobbyPresenter* row, const LobbyPtr& lobby) { row->Refresh(lobby); });
    }
    if (self->refreshLabel) {
        // The label still reads as refreshing at this point, so it is hidden when there are rows
        // and given a new text when there are none.
        self->refreshLabel->gameObject()->SetActive(lobbies.empty());
        if (lobbies.empty()) self->refreshLabel->SetText(Localization::Get("NoLobbies"));
    }
}

void LobbyUIManager::CreateLobby() {
    // Off until Create has its answer, so a second click cannot ask for another lobby meanwhile.
    Interactable(createLobbyBtn, false);
    Create(this);
}

engine::Task<void> LobbyUIManager::Create(engine::Ref<LobbyUIManager> self) {
    bool joined = false;
    try {
        joined = co_await LobbyManager::CreateAndJoinLobby();
    } catch (const std::exception& e) {
        engine::Log::Warning(kTag, std::string("No lobby could be made: ") + e.what());
    }
    if (!self) co_return;
    // Enabled again before the result is checked, so a failed attempt can be repeated.
    Interactable(self->createLobbyBtn, true);
    if (!joined || !LobbyManager::lobby) co_return;
    // A new lobby starts with an empty chat, not the last lobby's.
    self->ClearChat();
    self->RefreshLobby();
}

void LobbyUIManager::JoinLobby(LobbyPtr lobbyToJoin, std::string password) {
    // Join reads the lobby's Id when it logs a failure, so a null lobby must stop here.
    if (!lobbyToJoin) return;
    Join(this, std::move(lobbyToJoin), std::move(password));
}

// There are three outcomes: a held lobby means the join worked, no lobby after a normal return
// means it was refused, and an exception means there was no usable answer. In the last case the
// prompt only gets its join button back, so the same password can be sent again. Lobby and
// password are taken by value because they must outlive the caller across the await.
engine::Task<void> LobbyUIManager::Join(engine::Ref<LobbyUIManager> self, LobbyPtr lobbyToJoin, std::string password) {
    bool answered = true;
    try {
        co_await LobbyManager::JoinLobby(lobbyToJoin, password);
    } catch (const std::exception& e) {
        engine::Log::Warning(kTag, "Joining lobby " + std::to_string(lobbyToJoin->Id) + " failed: " + e.what());
        answered = false;
    }
    // Handled before the page is tested, because the prompt is reached through its own instance
    // and needs its answer even if the page is gone. IsOpenFor keeps this answer away from a
    // prompt opened for another lobby.
    LobbyPasswordUIManager* prompt = LobbyPasswordUIManager::instance();
    if (prompt && prompt->IsOpenFor(lobbyToJoin)) {
        if (LobbyManager::lobby)
            prompt->OnCloseBtnClick();
        else if (answered)
            prompt->OnRefused();
        else if (prompt->joinButton)
            prompt->joinButton->SetInteractable(true);
    }
    if (!self || !LobbyManager::lobby) co_return;
    // A member starts with no modifiers; a refused join keeps the player's choice.
    if (self->menu.clearModsSelection) self->menu.clearModsSelection();
    self->RefreshLobby();
    if (self->map.downloadMapIfNeeded) self->map.downloadMapIfNeeded();
    self->ClearChat();
}

// The page switches before the server is told, so the player does not wait for the answer. The
// action panel is closed too, as it concerns a member of the lobby being left.
void LobbyUIManager::LeaveLobby() {
    OpenRoomsPage();
    if (LobbyActionsLocker* panel = LobbyActionsLocker::instance()) panel->Close();
    Leave(this);
}

// Fetches the list a second time if the rooms page is showing. The new request takes a higher
// generation, so an answer still pending from the first is ignored.
engine::Task<void> LobbyUIManager::Leave(engine::Ref<LobbyUIManager> self) {
    co_await LobbyManager::LeaveLobby();
    // The list shown while the leave was under way may still count the player.
    if (self && self->roomsPage && self->roomsPage->activeInHierarchy()) self->RefreshLobbiesList();
}

engine::Task<void> LobbyUIManager::Resume(engine::Ref<LobbyUIManager> self) {
    try {
        co_await LobbyManager::RefreshLobby();
    } catch (const std::exception& e) {
        engine::Log::Info(kTag, std::string("The lobby could not be fetched afresh: ") + e.what());
        co_return;
    }
    if (!self) co_return;
    if (LobbyManager::lobby)
        self->RefreshLobby();
    else
        self->OpenRoomsPage();
}

// When the menu supplies its hook, nothing else here runs, not even the list refresh. The fallback
// switches the two pages and asks for the list itself.
void LobbyUIManager::OpenRoomsPage() {
    if (menu.openMultiplayerPage) {
        menu.openMultiplayerPage();
        return;
    }
    Show(lobbyPage, false);
    Show(roomsPage, true);
    RefreshLobbiesList();
}

void LobbyUIManager::OpenLobbyPage() {
    if (menu.openLobbyPage) {
        menu.openLobbyPage();
        return;
    }
    Show(roomsPage, false);
    Show(lobbyPage, true);
}

void LobbyUIManager::ClearChat() {
    if (chatUI) chatUI->ClearChat();
}

// --- lobby page

void LobbyUIManager::RefreshLobby() {
    const LobbyPtr& lobby = LobbyManager::lobby;
    // Returning here also skips OpenLobbyPage, so a late event after leaving cannot bring the
    // lobby page back.
    if (!lobby) return;
    bool host = OwnIsHost();
    Show(hostNameContainer, host);
    Show(nonHostNameContainer, !host);
    if (lobbyNameText) lobbyNameText->SetText(lobby->Name);
    // Written without notice, so the server never hears its own values back.
    if (nameInputField && !nameInputField->isFocused()) nameInputField->SetTextWithoutNotify(lobby->Name);
    // As with the name, a focused field is left alone, so a refresh caused by someone else's event
    // does not overwrite what the host is typing.
    if (passwordInputField && !passwordInputField->isFocused())
        passwordInputField->SetTextWithoutNotify(lobby->Password);
    Show(lockImage, lobby->HasPassword());
    // Must come before RefreshReadyButtons, which counts the members found in the slots rather
    // than those in the lobby record.
    RefreshPlayerSlots();
    RefreshMapInfo();
    RefreshReadyButtons();
    RefreshOwnMods();
    OpenLobbyPage();
}

void LobbyUIManager::ClearAllSlots() {
    for (auto& slot : slots)
        if (slot) slot->Clear();
}

void LobbyUIManager::RefreshPlayerSlots() {
    // Emptying every slot first means a departed or moved member needs no separate handling.
    ClearAllSlots();
    const LobbyPtr& lobby = LobbyManager::lobby;
    if (!lobby) return;
    for (const PlayerPtr& player : lobby->Players) {
        // Indexes outside the slots are skipped; with 8 slots, 0 to 7 are accepted. A skipped
        // member still counts in the number shown below, which comes from the member list.
        if (!player || player->SlotIndex < 0 || player->SlotIndex >= static_cast<int>(slots.size())) continue;
        if (auto& slot = slots[player->SlotIndex]) slot->Refresh(player);
    }
    if (playersCountText)
        playersCountText->SetText(std::to_string(lobby->Players.size()) + "/" +
                                  std::to_string(LobbyManager::MAX_LOBBY_PLAYERS));
}

// Picks the ready or not-ready button from the own member's state, then decides the start button's
// look. Call it after RefreshPlayerSlots whenever members may have changed.
void LobbyUIManager::RefreshReadyButtons() {
    const LobbyPtr& lobby = LobbyManager::lobby;
    const PlayerPtr& own = LobbyManager::lobbyPlayer;
    if (!lobby || !own) return;
    bool ready = own->State == ReadyState::Ready;
    Show(readyBtn, !ready);
    Show(locationBtn, !ready);
    Show(notReadyBtn, ready);
    // The host has to be ready before the start button appears, so there is no need to work out
    // its look otherwise.
    bool startShown = own->IsHost && ready;
    if (startBtn) startBtn->gameObject()->SetActive(startShown);
    if (!startShown || !startBtn) return;

    // Either the lobby's own flag or a single member still playing is enough.
    bool somePlaying = lobby->IsPlaying;
    int notReady = 0;
    for (const auto& slot : slots) {
        if (!slot || !slot->player) continue;
        somePlaying = somePlaying || slot->player->State == ReadyState::Playing;
        // The comparison adds 1 for each member in any state but Ready: Ready, NotReady, Ready
        // gives 1, which leads to RefreshAsForce(1) when a map is set and nobody is playing.
        notReady += slot->player->State != ReadyState::Ready;
    }
    // The order sets which obstacle is shown. With no map and two members not ready, the button
    // reports the missing map; a game in progress comes before both.
    if (somePlaying)
        startBtn->RefreshAsPlaying();
    else if (!lobby->SelectedMap)
        startBtn->RefreshAsMapNotSet();
    else if (notReady == 0)
        startBtn->RefreshAsStart();
    else
        startBtn->RefreshAsForce(notReady);
}

void LobbyUIManager::RefreshMapInfo() {
    const LobbyPtr& lobby = LobbyManager::lobby;
    if (!lobby) return;
    Show(changeMapButton, OwnIsHost());
    Show(hostChangingMessage, lobby->IsHostChangingMap);
    const auto& selected = lobby->SelectedMap;
    // Gives way to the message that the host is choosing. If a map is already selected, its
    // details stay visible beside that message.
    Show(noMapSetText, !selected && !lobby->IsHostChangingMap);
    Show(mapInfoTextsContainer, selected != nullptr);
    if (!selected) {
        // Replaces the cover of a previously selected map, which would otherwise remain.
        if (mapImage) mapImage->texture = CoversManagement::CoversManager::DefaultPicture();
        return;
    }
    if (authorText) authorText->SetText(selected->Author);
    if (nameText) nameText->SetText(selected->Name);
    if (mapperText) mapperText->SetText("by " + selected->MapperNick);
    if (difficultyText) {
        std::string difficulty;
        if (lobby->SelectedDifficulty)
            difficulty = lobby->SelectedDifficulty->name + "(" + std::to_string(lobby->SelectedDifficulty->stars) + ")";
        // Written even when no difficulty is selected, so the empty text removes the previous one.
        difficultyText->SetText(difficulty);
    }
    if (mapImage)
        CoversManagement::CoversManager::AddPackage(std::make_shared<CoversManagement::CoverRequestPackage>(
            mapImage, selected->Trackname(), selected->MapperNick, false));
}

void LobbyUIManager::RefreshOwnMods() {
    if (map.refreshOwnMods) {
        map.refreshOwnMods();
        return;
    }
    // Without the modifier choice plugged in, the own pills are the own member's modifiers.
    if (!modsContainer || !modItemTemplate || !LobbyManager::lobbyPlayer) return;
    InGame::Helpers::HelperUI::ClearContentAll(modsContainer.get());
    auto flags = static_cast<int64_t>(LobbyManager::lobbyPlayer->Mods);
    for (const auto& mod : SODB::Instance().mods) {
        auto bits = static_cast<int64_t>(mod.modEnum);
        // A modifier may span several bits and must have all of them set. With flags 5, a modifier
        // of 4 is shown, but one of 6 is not, since 5 & 6 is 4. Zero has to be excluded by itself
        // because it would match any flags.
        if ((flags & bits) != bits || bits == 0) continue;
        InGame::Helpers::HelperUI::AddContent<InGame::Game::Mods::ModsBarItem>(
            modsContainer.get(), modItemTemplate.get(),
            [&mod](InGame::Game::Mods::ModsBarItem* pill) { pill->Refresh(mod); });
    }
}

void LobbyUIManager::OnReadyButtonClick() { LobbyManager::ChangeReadyState(ReadyState::Ready); }

void LobbyUIManager::OnNotReadyButtonClick() { LobbyManager::ChangeReadyState(ReadyState::NotReady); }

void LobbyUIManager::OnStartButtonClick() {
    if (!LobbyManager::lobby || !OwnIsHost()) return;
    SA::Multiplayer::StartGame(LobbyManager::lobby->Id);
}

void LobbyUIManager::OnRenameLobbyInputFieldChange() {
    if (!nameInputField || !LobbyManager::lobby || !OwnIsHost()) return;
    const std::string& name = nameInputField->text();
    // Ending an edit without a change sends nothing to the server; the password handler below does
    // the same.
    if (name == LobbyManager::lobby->Name) return;
    LobbyManager::RenameLobby(name);
}

void LobbyUIManager::OnPasswordInputFieldChange() {
    if (!passwordInputField || !LobbyManager::lobby || !OwnIsHost()) return;
    const std::string& password = passwordInputField->text();
    if (password == LobbyManager::lobby->Password) return;
    LobbyManager::ChangePassword(password);
}

// Searches the filled slots, so a member without a slot gives null and callers must test the
// result. The pointer stays owned by the page.
LobbySlotPresenter* LobbyUIManager::SlotOf(const std::string& nick) const {
    for (const auto& slot : slots)
        if (slot && slot->player && slot->player->Player.Nick == nick) return slot.get();
    return nullptr;
}

// --- server events

void LobbyUIManager::Configuration() {
    // The lobby state takes each event in first (and starts the lobby's game); the page follows.
    LobbyManager::Configuration();
    auto subs = NetCore::Subs();
    engine::Ref<LobbyUIManager> self(this);
    // Queues a redraw on the dispatcher instead of running it inside the event. The body is a
    // plain function pointer, so it cannot capture anything and gets the page as its argument,
    // after a check that the page still exists when its turn comes.
    auto later = [self](void (*body)(LobbyUIManager&)) {
        engine::Dispatcher::Enqueue([self, body] {
            if (self) body(*self);
        });
    };
    auto slotsAndButtons = [](LobbyUIManager& page) {
        page.RefreshPlayerSlots();
        page.RefreshReadyButtons();
    };
    subs->OnLobbyPlayerJoin.Subscribe(this, [this, slotsAndButtons](PlayerPtr) { slotsAndButtons(*this); });
    subs->OnLobbyPlayerLeave.Subscribe(this, [later, slotsAndButtons](PlayerPtr) { later(slotsAndButtons); });
    // A full redraw, because the name fields, the map button and the start button all depend on
    // who is host.
    subs->OnLobbyHostChange.Subscribe(this,
                                      [later](PlayerPtr) { later([](LobbyUIManager& page) { page.RefreshLobby(); }); });
    // LobbyManager has already handled the kick, so a missing lobby together with the own nick
    // means this player was removed: the panel closes and the rooms page opens. If the lobby is
    // still held, someone else was kicked and only the slots and buttons change.
    subs->OnLobbyPlayerKick.Subscribe(this, [this, later](PlayerPtr kicked) {
        if (!LobbyManager::lobby) {
            if (kicked && kicked->Player.Nick == OwnNick())
                later([](LobbyUIManager& page) {
                    if (LobbyActionsLocker* panel = LobbyActionsLocker::instance()) panel->Close();
                    page.OpenRoomsPage();
                });
            return;
        }
        RefreshPlayerSlots();
        // The start button's count of members who are not ready goes with the kicked one.
        RefreshReadyButtons();
    });
    subs->OnHostStartChangingMap.Subscribe(this, [this] { RefreshMapInfo(); });
    subs->OnHostCancelChangingMap.Subscribe(this, [this] { RefreshMapInfo(); });
    subs->OnLobbyMapChange.Subscribe(
        this, [this](std::shared_ptr<InGame::Models::BasicMapData>, std::optional<ProjectManagement::DifficultyInfo>) {
            RefreshMapInfo();
            RefreshPlayerSlots();
            // The start button's look depends on whether a map is selected, so it is worked out
            // again after the map changes.
            RefreshReadyButtons();
            if (map.downloadMapIfNeeded) map.downloadMapIfNeeded();
        });
    subs->OnRemotePlayerReadyStateChange.Subscribe(
        this, [later, slotsAndButtons](std::string, ReadyState) { later(slotsAndButtons); });
    subs->OnRemotePlayerModsChange.Subscribe(this, [this](std::string nick, LobbyManager::ModEnum) {
        if (LobbySlotPresenter* slot = SlotOf(nick)) slot->RefreshMods();
        // The own modifiers are shown in the slot and again in the separate pill row, so the own
        // nick needs both redrawn.
        if (nick == OwnNick()) RefreshOwnMods();
    });
    subs->OnRemotePlayerStartDownloading.Subscribe(this, [this](std::string nick) {
        if (LobbySlotPresenter* slot = SlotOf(nick)) slot->OnStartDownloading();
        RefreshReadyButtons();
    });
    subs->OnRemotePlayerDownloadProgress.Subscribe(this, [this](std::string nick, int percent) {
        // Progress touches just the one slot; the buttons are worked out again at the start and
        // end of a download.
        if (LobbySlotPresenter* slot = SlotOf(nick)) slot->OnDownloadProgress(percent);
    });
    subs->OnRemotePlayerDownloaded.Subscribe(this, [this](std::string nick) {
        if (LobbySlotPresenter* slot = SlotOf(nick)) slot->OnDownloadComplete();
        RefreshReadyButtons();
    });
    subs->OnLobbyRename.Subscribe(this, [this](std::string) { RefreshLobby(); });
    subs->OnLobbyChangePassword.Subscribe(this, [this](std::string) { RefreshLobby(); });
    // The lobby's playing flag is the first thing the start button's look depends on.
    subs->OnLobbyPlayStatusChanged.Subscribe(this, [this](bool) { RefreshReadyButtons(); });
}

}  // namespace InGame::Multiplayer::Lobby::UI
