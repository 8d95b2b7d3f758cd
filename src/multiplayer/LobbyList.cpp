/*
 * Fills the rows of the lobby list and asks for a password before joining a lobby that has one. A
 * row's click goes straight to LobbyUIManager::JoinLobby for an open lobby; otherwise it opens the
 * current prompt, whose callback makes the same join with the typed text. The prompt holds its
 * lobby and callback from ShowPasswordLocker until OnCloseBtnClick, so a refused try can be
 * repeated. The join button's interactable flag doubles as the mark of a try under way:
 * OnJoinBtnClick clears it, OnRefused or the next ShowPasswordLocker sets it.
 */
#include "multiplayer/LobbyList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "kit/HelperUI.h"
#include "maps/CoversManager.h"
#include "multiplayer/LobbyManager.h"
#include "multiplayer/LobbyUIManager.h"

namespace InGame::Multiplayer::Lobby::UI {

using CoversManagement::CoversManager;
using engine::Localization;

namespace {

engine::Ref<LobbyPasswordUIManager>& Prompt() {
    static engine::Ref<LobbyPasswordUIManager> prompt;
    return prompt;
}

}  // namespace

// --- a row

void LobbyPresenter::Awake() {
    if (joinButton)
        joinButton->onClick.AddListener([self = engine::Ref<LobbyPresenter>(this)] {
            if (self) self->OnJoinButtonClick();
        });
}

// A null lobby is stored too, which turns the row's click into a no-op; the texts then stay as
// they were.
void LobbyPresenter::Refresh(std::shared_ptr<Lobby> shown) {
    lobby = std::move(shown);
    if (!lobby) return;
    if (nameText) nameText->SetText(lobby->Name);
    if (playersCountText)
        playersCountText->SetText(std::to_string(lobby->Players.size()) + "/" +
                                  std::to_string(LobbyManager::MAX_LOBBY_PLAYERS));
    if (lockerImage) lockerImage->SetActive(lobby->HasPassword());

    // The template for the avatars is the container's first child, so an empty container has
    // nothing to copy and is left alone.
    if (playersAvatarsContainer && playersAvatarsContainer->childCount() > 0) {
        InGame::Helpers::HelperUI::ClearContent(playersAvatarsContainer.get());
        for (const auto& member : lobby->Players) {
            if (!member) continue;
            std::string nick = member->Player.Nick;
            // The callback holds nick by reference, so it has to run inside AddContent, before
            // this pass of the loop ends.
            InGame::Helpers::HelperUI::AddContent<engine::GameObject>(
                playersAvatarsContainer.get(), [&nick](engine::GameObject* avatar) {
                    auto* image = avatar->GetComponentInChildren<engine::ui::RawImage>(true);
                    if (image) CoversManager::AddAvatarPackage(image, nick, true);
                });
        }
    }

    // Tested before the map, because a lobby keeps its earlier SelectedMap while the host picks
    // another.
    if (lobby->IsHostChangingMap) {
        if (mapNameText) mapNameText->SetText(Localization::Get("HostChangingMap"));
        if (mapAuthorText) mapAuthorText->SetText("");
    } else if (lobby->SelectedMap) {
        const auto& map = *lobby->SelectedMap;
        if (mapCoverImage)
            CoversManager::AddPackage(std::make_shared<CoversManagement::CoverRequestPackage>(
                mapCoverImage, map.Trackname(), map.MapperNick, true));
        if (mapNameText) mapNameText->SetText(map.Name);
        if (mapAuthorText) mapAuthorText->SetText(map.Author);
    } else {
        if (mapNameText) mapNameText->SetText(Localization::Get("NoMapSetYet"));
        if (mapAuthorText) mapAuthorText->SetText("");
    }
}

void LobbyPresenter::OnJoinButtonClick() {
    LobbyUIManager* controller = LobbyUIManager::instance();
    if (!lobby || !controller) return;
    // The callback below keeps this copy, so the password goes to the lobby that was clicked even
    // if Refresh gives the row another one meanwhile.
    std::shared_ptr<Lobby> target = lobby;
    if (!lobby->HasPassword()) {
        controller->JoinLobby(target);
        return;
    }
    if (LobbyPasswordUIManager* prompt = LobbyPasswordUIManager::instance())
        prompt->ShowPasswordLocker(target, [target](const std::string& password) {
            if (LobbyUIManager* c = LobbyUIManager::instance()) c->JoinLobby(target, password);
        });
}

// --- the password prompt

LobbyPasswordUIManager* LobbyPasswordUIManager::instance() { return Prompt().get(); }

void LobbyPasswordUIManager::Awake() {
    Prompt() = this;
    engine::Ref<LobbyPasswordUIManager> self(this);
    if (passwordField)
        passwordField->onValueChanged.AddListener([self](const std::string&) {
            if (self) self->OnPasswordFieldChanged();
        });
    if (passwordField)
        passwordField->onSubmit.AddListener([self](const std::string&) {
            if (self) self->OnJoinBtnClick();
        });
    if (closeButton)
        closeButton->onClick.AddListener([self] {
            if (self) self->OnCloseBtnClick();
        });
    if (joinButton)
        joinButton->onClick.AddListener([self] {
            if (self) self->OnJoinBtnClick();
        });
}

void LobbyPasswordUIManager::OnDestroy() {
    // A newer prompt may already have registered itself in Awake; destroying the older one must
    // not unregister it.
    if (Prompt().get() == this) Prompt() = nullptr;
}

void LobbyPasswordUIManager::ShowPasswordLocker(std::shared_ptr<Lobby> forLobby, JoinWith joinCallback) {
    lobby = std::move(forLobby);
    callback = std::move(joinCallback);
    if (locker) locker->SetActive(true);
    if (wrongPasswordText) wrongPasswordText->gameObject()->SetActive(false);
    // Closing the prompt during a try leaves the button disabled, so each opening enables it
    // again.
    if (joinButton) joinButton->SetInteractable(true);
    if (passwordField) {
        passwordField->SetTextWithoutNotify("");
        passwordField->ActivateInputField();
    }
}

void LobbyPasswordUIManager::OnPasswordFieldChanged() {
    // The refusal was for the text before this keystroke.
    if (wrongPasswordText) wrongPasswordText->gameObject()->SetActive(false);
}

void LobbyPasswordUIManager::OnJoinBtnClick() {
    if (!lobby || !passwordField || !callback || passwordField->text().empty()) return;
    if (joinButton && !joinButton->interactable()) return;  // the last try is still under way
    if (joinButton) joinButton->SetInteractable(false);
    // The join may lead to OnCloseBtnClick, which clears callback; running a copy keeps the
    // function alive until it returns.
    JoinWith join = callback;
    join(passwordField->text());
}

// The refused text stays in the field to be corrected, and the next change to it hides the
// message.
void LobbyPasswordUIManager::OnRefused() {
    if (joinButton) joinButton->SetInteractable(true);
    if (wrongPasswordText) {
        wrongPasswordText->SetText(Localization::Get("Lobby.WrongPassword"));
        wrongPasswordText->gameObject()->SetActive(true);
    }
    if (passwordField) passwordField->ActivateInputField();
}

void LobbyPasswordUIManager::OnCloseBtnClick() {
    if (locker) locker->SetActive(false);
    if (passwordField) passwordField->SetTextWithoutNotify("");
    if (wrongPasswordText) wrongPasswordText->gameObject()->SetActive(false);
    lobby = nullptr;
    callback = nullptr;
}

// Compares the record itself, not its Id: another record of the same lobby does not match.
bool LobbyPasswordUIManager::IsOpenFor(const std::shared_ptr<Lobby>& shown) const {
    return shown && lobby == shown && locker && locker->activeSelf();
}

}  // namespace InGame::Multiplayer::Lobby::UI
