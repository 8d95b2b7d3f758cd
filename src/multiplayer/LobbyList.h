#pragma once
// A row of the lobby list and the password prompt of a lobby with a password. The server checks
// the password at the join: players outside a lobby never get it, so the prompt only passes on
// what the player typed and says so when the server refuses it.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "net/records/LobbyRecords.h"

namespace InGame::Multiplayer::Lobby::UI {

class LobbyPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> nameText, playersCountText;
    engine::Ref<engine::ui::RawImage> mapCoverImage;
    engine::Ref<engine::ui::Text> mapNameText, mapAuthorText;
    engine::Ref<engine::GameObject> lockerImage;
    // Its first child is the avatar template (a RawImage somewhere inside it).
    engine::Ref<engine::Transform> playersAvatarsContainer;
    engine::Ref<engine::ui::Button> joinButton;
    std::shared_ptr<Lobby> lobby;

    void Awake() override;
    void Refresh(std::shared_ptr<Lobby> lobby);
    void OnJoinButtonClick();
};

class LobbyPasswordUIManager : public engine::Component {
public:
    using JoinWith = std::function<void(const std::string& password)>;

    // The newest prompt made.
    static LobbyPasswordUIManager* instance();

    engine::Ref<engine::GameObject> locker;
    engine::Ref<engine::ui::InputField> passwordField;
    engine::Ref<engine::ui::Button> closeButton, joinButton;
    engine::Ref<engine::ui::Text> wrongPasswordText;
    std::shared_ptr<Lobby> lobby;
    JoinWith callback;

    void Awake() override;
    void OnDestroy() override;
    void ShowPasswordLocker(std::shared_ptr<Lobby> lobby, JoinWith joinCallback);
    void OnPasswordFieldChanged();
    // The join button and the field's submit: the join with the typed password.
    void OnJoinBtnClick();
    // The server refused the password: the prompt stays open and says so.
    void OnRefused();
    void OnCloseBtnClick();
    bool IsOpenFor(const std::shared_ptr<Lobby>& lobby) const;
};

}  // namespace InGame::Multiplayer::Lobby::UI
