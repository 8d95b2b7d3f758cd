#pragma once
// The lobby page's pieces: a player slot, the host's start button and the action panel a slot's
// more button opens (profile, friend invitation, and for the host the host rights and the kick).
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "maps/ShopDatabase.h"
#include "net/records/AccountRecords.h"
#include "net/records/LobbyRecords.h"

namespace InGame::Multiplayer::Lobby::UI {

class LobbySlotPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> nickText;
    engine::Ref<engine::ui::Image> backgroundImage;
    engine::Ref<engine::GameObject> hostIcon;  // its parent is what shows and hides
    engine::Ref<engine::ui::Image> readyIndicatorImage;
    engine::Ref<engine::GameObject> textsParent;
    engine::Ref<engine::ui::RawImage> avatarImage;
    engine::Ref<engine::ui::Text> progressText;
    engine::Ref<engine::ui::ProgressBar> progressBar;
    engine::Ref<engine::ui::Text> stateText;  // what the indicator's colour means, in words
    engine::Ref<engine::ui::Button> moreButton;
    engine::Color filledSlotColor, emptySlotColor;
    engine::Color readyColor, notReadyColor, downloadingColor;
    engine::Ref<engine::Transform> modParent;
    engine::Ref<engine::GameObject> modItemTemplate;
    // The modifier catalogue; the game's own when unset.
    const SODB* sodb = nullptr;
    std::shared_ptr<LobbyPlayer> player;

    void Awake() override;
    void Refresh(std::shared_ptr<LobbyPlayer> player);
    void Clear();
    void RefreshIndicator();
    void RefreshMods();
    void OnStartDownloading();
    void OnDownloadProgress(int percent);
    void OnDownloadComplete();
    void OnMoreButtonClick();

private:
    std::string progressNick_;  // whose download the bar shows
};

class StartLobbyGameButtonPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> mainText, subText;
    engine::Ref<engine::ui::Button> btn;

    void RefreshAsPlaying();
    void RefreshAsMapNotSet();
    void RefreshAsStart();
    void RefreshAsForce(int notReadyPlayersCount);

private:
    void Show(const char* main, const std::string& sub, bool interactable);
};

class LobbyActionsLocker : public engine::Component {
public:
    using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;

    // The first panel made while none is alive; a later one removes itself.
    static LobbyActionsLocker* instance();

    engine::Ref<engine::GameObject> locker;
    engine::Ref<engine::ui::RawImage> avatarImage;
    engine::Ref<engine::ui::Text> nickText, rankText;
    engine::Ref<engine::GameObject> profileBtn, friendInviteBtn, hostRightsBtn, kickBtn;
    std::shared_ptr<AccountData> account;

    void Awake() override;
    void OnDestroy() override;
    void Show(const ConnectedPlayer& player, bool amIHost);
    void ShowProfile();
    void SendFriendInvite();
    void GiveHostRights();
    void Kick();
    void Close();

    // The player the panel shows; empty while closed.
    const std::string& shownNick() const { return shownNick_; }

private:
    std::string shownNick_;
};

}  // namespace InGame::Multiplayer::Lobby::UI
