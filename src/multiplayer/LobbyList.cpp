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

void LobbyPresenter::Refresh(std::shared_ptr<Lobby> shown) {
    lobby = std::move(shown);
    if (!lobby) return;
    if (nameText) nameText->SetText(lobby->Name);
    if (playersCountText)
        playersCountText->SetText(std::to_string(lobby->Players.size()) + "/" +
                                  std::to_string(LobbyManager::MAX_LOBBY_PLAYERS));
    if (lockerImage) lockerImage->SetActive(lobby->HasPassword());

    if (playersAvatarsContainer && playersAvatarsContainer->childCount() > 0) {
        InGame::Helpers::HelperUI::ClearContent(playersAvatarsContainer.get());
        for (const auto& member : lobby->Players) {
            if (!member) continue;
            std::string nick = member->Player.Nick;
            InGame::Helpers::HelperUI::AddContent<engine::GameObject>(
                playersAvatarsContainer.get(), [&nick](engine::GameObject* avatar) {
                    auto* image = avatar->GetComponentInChildren<engine::ui::RawImage>(true);
                    if (image) CoversManager::AddAvatarPackage(image, nick, true);
                });
        }
    }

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
    std::shared_ptr<Lobby> target = lobby;
    auto join = [target] {
        if (LobbyUIManager* c = LobbyUIManager::instance()) c->JoinLobby(target);
    };
    if (!lobby->HasPassword()) {
        join();
        return;
    }
    if (LobbyPasswordUIManager* prompt = LobbyPasswordUIManager::instance()) prompt->ShowPasswordLocker(target, join);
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
    if (closeButton)
        closeButton->onClick.AddListener([self] {
            if (self) self->OnCloseBtnClick();
        });
}

void LobbyPasswordUIManager::OnDestroy() {
    if (Prompt().get() == this) Prompt() = nullptr;
}

void LobbyPasswordUIManager::ShowPasswordLocker(std::shared_ptr<Lobby> forLobby,
                                                std::function<void()> correctCallback) {
    lobby = std::move(forLobby);
    callback = std::move(correctCallback);
    if (locker) locker->SetActive(true);
    if (passwordField) {
        passwordField->SetTextWithoutNotify("");
        passwordField->ActivateInputField();
    }
}

void LobbyPasswordUIManager::OnPasswordFieldChanged() {
    if (!lobby || !passwordField) return;
    // The whole text, letter case included; anything else waits for more keystrokes.
    if (passwordField->text() != lobby->Password) return;
    std::function<void()> join = callback;
    OnCloseBtnClick();
    if (join) join();
}

void LobbyPasswordUIManager::OnCloseBtnClick() {
    if (locker) locker->SetActive(false);
    if (passwordField) passwordField->SetTextWithoutNotify("");
    lobby = nullptr;
    callback = nullptr;
}

}  // namespace InGame::Multiplayer::Lobby::UI
