/*
 * Turns hub connection events into banners, logins and button visibility for the menu. Awake hands
 * the configuration to NetCore before Start asks it to configure, and the subscriptions are made
 * in the callback of that request. ShowState starts a countdown that Update runs down before
 * hiding the banner. ConnectionWatch outlives the menu scene and remembers whether a login was
 * already started on the present connection, so a returning menu knows whether to start one.
 */
#include "menu/MultiplayerMenuWrapper.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScript_v2.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "social/AccountUI.h"

using namespace engine;
using GameNet::NetCore;
using GameNet::Payload;
using InGame::Multiplayer::NetConfigurationModel;
using platform::signalr::ConnectionState;

namespace {

// Follows the connection outside the menu too: a connection that went down while another scene
// was open is not logged in any more, though the account record stays.
class ConnectionWatch : public Component {
public:
    // Set when a login is started, not when it succeeds, and cleared as soon as the connection is
    // seen down. Being static, it keeps its value between menu scenes.
    static inline bool loggedInConnection = false;
    static inline Ref<ConnectionWatch> instance;
    void Update() override {
        if (NetCore::State() != ConnectionState::Connected) loggedInConnection = false;
    }
    static void Ensure() {
        if (instance) return;
        GameObject* o = GameObject::Create("ConnectionWatch");
        // Keeps the watch updating in other scenes; without this a drop there would go unnoticed
        // and the flag would stay true.
        DontDestroyOnLoad(o);
        instance = o->AddComponent<ConnectionWatch>();
    }
    static void Reset() {
        loggedInConnection = false;
        instance = nullptr;
    }
};

const StaticServices::Registration watch("menu connection watch", StaticServices::Stage::Game, &ConnectionWatch::Reset);

}  // namespace

std::string MultiplayerMenuWrapper::ConfigPath() { return Application::persistentDataPath() + "/netconfig.json"; }

NetConfigurationModel MultiplayerMenuWrapper::ReadConfig(const std::string& path) {
    return NetConfigurationModel::Read(path);
}

void MultiplayerMenuWrapper::Awake() {
    config = ReadConfig(ConfigPath());
    // Must come before Start, where NetCore::Configure is called.
    NetCore::SetConfig(config);
    ConnectionWatch::Ensure();
}

void MultiplayerMenuWrapper::Start() {
    Ref<MultiplayerMenuWrapper> self = this;
    // The callback may run after this component is gone, so it and the handlers inside check the
    // captured Ref.
    NetCore::Configure([self] {
        if (!self) return;
        NetCore::OnFullReady.Subscribe(self.get(), [self] {
            if (self && self->accountUI) {
                self->accountUI->SaveAvatarToCache(false);
                self->accountUI->SaveBackgroundToCache(false);
            }
        });
        NetCore::OnConnect.Subscribe(self.get(), [self] {
            if (self) self->OnConnect();
        });
        NetCore::OnReconnect.Subscribe(self.get(), [self] {
            if (self) self->OnReconnecting();
        });
        NetCore::OnDisconnect.Subscribe(self.get(), [self] {
            if (self) self->OnDisconnected();
        });
        NetCore::OnLogIn.Subscribe(self.get(), [self] {
            if (self) self->OnLogIn();
        });
        NetCore::OnLogOut.Subscribe(self.get(), [self] {
            if (self) self->OnLogOut();
        });
        // The other online pieces are configured before the login below, so their own login
        // subscriptions, such as the menu's coin refresh, are in place when it completes.
        if (self->accountUI) self->accountUI->Configuration();
        if (menu::MenuHooks::chatConfiguration) menu::MenuHooks::chatConfiguration();
        if (menu::MenuHooks::friendsConfiguration) menu::MenuHooks::friendsConfiguration();
        if (menu::MenuHooks::notificationConfiguration) menu::MenuHooks::notificationConfiguration();
        if (self->menu) self->menu->Configuration();
        // Back over a connection that was made again while another scene was open: the server
        // knows no account on it, so the saved session logs in again.
        if (NetCore::State() == ConnectionState::Connected && !ConnectionWatch::loggedInConnection &&
            Payload::Account && self->accountUI) {
            // Marked before the call, as in OnConnect, so the same connection is not logged in a
            // second time by the next menu scene.
            ConnectionWatch::loggedInConnection = true;
            self->accountUI->OnConnect(self.get());
        }
    });
    // An account kept from an earlier scene shows the buttons at once, without waiting for a login
    // event.
    if (Payload::Account && bottomButtonsAnim) bottomButtonsAnim->Play("Show");
}

// Once the countdown has run out this asks for "Hide" on each frame and relies on PlayBanner to
// drop the repeats.
void MultiplayerMenuWrapper::Update() {
    if (timeUntilClose > 0) {
        timeUntilClose -= Time::deltaTime();
    } else {
        timeUntilClose = 0;
        PlayBanner("Hide");
    }
    NetCore::ServerActions::UpdateInGameTime();
}

void MultiplayerMenuWrapper::OnConnect() {
    // The attempt count is 0 on a first connection, so "Connected" is announced only after a
    // retry.
    if (NetCore::ReconnectAttempt() != 0) ShowState(kConnected, 3);
    ConnectionWatch::loggedInConnection = true;
    if (accountUI) accountUI->OnConnect(this);
    // Lets the next loss of network show its banner again.
    isNoInternetShowed = false;
}

void MultiplayerMenuWrapper::OnDisconnected() {
    ShowState(kConnectionLost, 5);
    if (menu::MenuHooks::chatConnectionLost) menu::MenuHooks::chatConnectionLost();
}

void MultiplayerMenuWrapper::OnReconnecting() {
    if (Application::internetReachability() != NetworkReachability::NotReachable) {
        // Each attempt restarts the 30 seconds, so the banner stays up while retries keep coming
        // within that time.
        ShowState(kReconnecting + std::to_string(NetCore::ReconnectAttempt()), 30);
    } else if (!isNoInternetShowed) {
        ShowState(kNoInternet, 5);
        isNoInternetShowed = true;
    }
}

void MultiplayerMenuWrapper::OnLogIn() {
    if (bottomButtonsAnim) bottomButtonsAnim->Play("Show");
}

void MultiplayerMenuWrapper::OnLogOut() {
    if (bottomButtonsAnim) bottomButtonsAnim->Play("Hide");
}

// A new state replaces the old text and countdown, even if the earlier one had time left.
void MultiplayerMenuWrapper::ShowState(const std::string& state, float time) {
    timeUntilClose = time;
    PlayBanner("Show");
    if (serverStateText) serverStateText->SetText(state);
}

// Leaves the countdown running; when it ends, Update's own request to hide is ignored because the
// banner is already hidden.
void MultiplayerMenuWrapper::HideState() { PlayBanner("Hide"); }

void MultiplayerMenuWrapper::PlayBanner(const std::string& state) {
    // "Hide" is asked for every frame while no banner is due; replaying it would restart its tween.
    if (state == "Hide" && bannerState_ == "Hide") return;
    // Recorded even without an animator, so bannerState still follows the requests. It starts as
    // "Hide", so the first frames play nothing.
    bannerState_ = state;
    if (serverStateAnim) serverStateAnim->Play(state);
}
