#pragma once
// The menu's side of the hub connection: it reads "/netconfig.json" when the scene is created,
// configures the connection at start and lets the menu's online pieces subscribe, shows a short
// banner when the connection is lost, retried or back, logs the player in from the saved session
// on every connection, shows the bottom buttons that need an account, and drives the play-time
// report every frame.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "net/NetConfigurationModel.h"
#include "social/AccountUI.h"

class MenuScript_v2;

class MultiplayerMenuWrapper : public engine::Component {
public:
    static constexpr const char* kConnected = "Connected";
    static constexpr const char* kConnectionLost = "Connection lost";
    static constexpr const char* kReconnecting = "Reconnecting.. attempt ";
    static constexpr const char* kNoInternet = "No internet connection";

    engine::Ref<Multiplayer::Accounts::AccountUI> accountUI;
    engine::Ref<MenuScript_v2> menu;
    InGame::Multiplayer::NetConfigurationModel config;
    engine::Ref<engine::ui::UiAnimator> serverStateAnim, bottomButtonsAnim;
    engine::Ref<engine::ui::Text> serverStateText;
    float timeUntilClose = 0;
    bool isNoInternetShowed = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnConnect();
    void OnDisconnected();
    void OnReconnecting();
    void OnLogIn();
    void OnLogOut();
    void ShowState(const std::string& state, float time);
    void HideState();

    // Reads the file at `path` (the defaults when it is missing or does not read).
    static InGame::Multiplayer::NetConfigurationModel ReadConfig(const std::string& path);
    static std::string ConfigPath();

    // The banner's text as last shown, and its state ("Show" or "Hide").
    const std::string& bannerState() const { return bannerState_; }

private:
    void PlayBanner(const std::string& state);
    std::string bannerState_ = "Hide";
};
