#pragma once
// A row of the lobby list and the password prompt that guards a lobby with a password.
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
    // The newest prompt made.
    static LobbyPasswordUIManager* instance();

    engine::Ref<engine::GameObject> locker;
    engine::Ref<engine::ui::InputField> passwordField;
    engine::Ref<engine::ui::Button> closeButton;
    std::shared_ptr<Lobby> lobby;
    std::function<void()> callback;

    void Awake() override;
    void OnDestroy() override;
    void ShowPasswordLocker(std::shared_ptr<Lobby> lobby, std::function<void()> correctCallback);
    void OnPasswordFieldChanged();
    void OnCloseBtnClick();
};

}  // namespace InGame::Multiplayer::Lobby::UI
