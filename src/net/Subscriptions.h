#pragma once
// The registry of server events: one field per client method the server invokes, named exactly as
// the method, in the order they are registered on the connection, each with the argument types
// the server's values are decoded into. Records the receiver keeps and may change in place arrive
// as shared references (null stays null). The two chat events carry JSON text in a string, as the
// server sends it; Multiplayer::Chat::ChatMessage reads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/NetCore.h"
#include "net/records/AccountRecords.h"
#include "net/records/ChatRecords.h"
#include "net/records/LobbyRecords.h"
#include "net/records/MapRecords.h"
#include "net/records/ReplayRecords.h"

namespace GameNet {

class NetCore::Subscriptions {
public:
    using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;
    using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;
    using NotificationInfo = Notifications::NotificationInfo;
    using ModEnum = InGame::Game::Scoring::Mods::ModEnum;
    using LobbyPlayer = InGame::Multiplayer::LobbyPlayer;
    using ReadyState = InGame::Multiplayer::LobbyPlayer::ReadyState;
    using BasicMapData = InGame::Models::BasicMapData;
    using DifficultyInfo = ProjectManagement::DifficultyInfo;
    using LobbyPlayerChatMessage = InGame::Multiplayer::Lobby::Chat::Models::LobbyPlayerChatMessage;
    using LobbySystemChatMessage = InGame::Multiplayer::Lobby::Chat::Models::LobbySystemChatMessage;

    NetEvent<> OnTest;
    NetEvent<std::shared_ptr<OperationMessage>> Accounts_OnLogIn;
    NetEvent<std::shared_ptr<OperationMessage>> Accounts_OnSignUp;
    NetEvent<std::vector<AccountData>> Accounts_OnSearch;  // the found accounts
    NetEvent<std::shared_ptr<AccountData>> Accounts_OnView;
    NetEvent<std::shared_ptr<OperationMessage>> Accounts_OnChangeEmail;
    NetEvent<std::shared_ptr<OperationMessage>> Accounts_OnChangePassword;
    NetEvent<bool> Accounts_OnConfirmRestore;  // success
    NetEvent<int> OnOnlineChange;              // players online
    NetEvent<std::string> OnJoinGroup;         // JSON text of the group's messages
    NetEvent<std::vector<ChatGroupData>> OnGetGroups;
    NetEvent<std::string> OnSendChatMessage;              // JSON text of one chat message
    NetEvent<std::vector<uint8_t>> Accounts_OnGetAvatar;  // picture file
    NetEvent<std::string, std::string, std::string> Accounts_ChangePassword;
    NetEvent<std::vector<ReplayData>> Accounts_OnGetBestReplays;
    NetEvent<std::vector<AccountData>> Friends_OnGetFriends;
    NetEvent<std::shared_ptr<NotificationInfo>> Notification_OnSend;
    NetEvent<std::shared_ptr<LobbyPlayer>> OnLobbyPlayerJoin;
    NetEvent<std::shared_ptr<LobbyPlayer>> OnLobbyPlayerLeave;
    NetEvent<std::shared_ptr<LobbyPlayer>> OnLobbyHostChange;  // the new host
    NetEvent<std::shared_ptr<LobbyPlayer>> OnLobbyPlayerKick;
    NetEvent<> OnHostStartChangingMap;
    NetEvent<> OnHostCancelChangingMap;
    NetEvent<std::shared_ptr<BasicMapData>, std::optional<DifficultyInfo>> OnLobbyMapChange;
    NetEvent<std::string, ReadyState> OnRemotePlayerReadyStateChange;  // nick, state
    NetEvent<std::string, ModEnum> OnRemotePlayerModsChange;           // nick, modifier flags
    NetEvent<std::string> OnRemotePlayerStartDownloading;              // nick
    NetEvent<std::string, int> OnRemotePlayerDownloadProgress;         // nick, percent
    NetEvent<std::string> OnRemotePlayerDownloaded;                    // nick
    NetEvent<std::string> OnLobbyRename;                               // lobby name
    NetEvent<std::string> OnLobbyChangePassword;                       // password
    NetEvent<bool> OnLobbyPlayStatusChanged;                           // is playing
    NetEvent<std::shared_ptr<LobbyPlayerChatMessage>> OnLobbyPlayerMessage;
    NetEvent<std::shared_ptr<LobbySystemChatMessage>> OnLobbySystemMessage;
    NetEvent<std::string> OnLobbyPlayerStartTyping;  // nick
    NetEvent<std::string> OnLobbyPlayerStopTyping;   // nick
    NetEvent<> OnMultiplayerGameStart;
    NetEvent<> OnMultiplayerPlayersLoaded;
    NetEvent<std::string, float, int> OnMultiplayerScoreUpdate;                      // nick, score, combo
    NetEvent<std::string, std::shared_ptr<ReplayData>> OnMultiplayerPlayerFinished;  // nick, the play
    NetEvent<std::string, bool> OnMultiplayerPlayerAliveChanged;                     // nick, alive
    NetEvent<std::string> OnMultiplayerPlayerLeft;                                   // nick

    // Events that concern the logged-in player's own account (its friends, its notifications, the
    // chat group it joined): one that arrives while nobody is logged in is dropped, with a line in
    // the log, and never reaches a handler.
    static bool NeedsAccount(std::string_view name) {
        return name == "Friends_OnGetFriends" || name == "Notification_OnSend" || name == "OnJoinGroup" ||
               name == "OnGetGroups" || name == "OnSendChatMessage" || name == "Accounts_OnChangeEmail" ||
               name == "Accounts_OnChangePassword";
    }

    // Calls visit(name, member pointer) for every field in declaration order.
    template <typename Visitor>
    static void ForEachField(Visitor&& visit) {
        visit("OnTest", &Subscriptions::OnTest);
        visit("Accounts_OnLogIn", &Subscriptions::Accounts_OnLogIn);
        visit("Accounts_OnSignUp", &Subscriptions::Accounts_OnSignUp);
        visit("Accounts_OnSearch", &Subscriptions::Accounts_OnSearch);
        visit("Accounts_OnView", &Subscriptions::Accounts_OnView);
        visit("Accounts_OnChangeEmail", &Subscriptions::Accounts_OnChangeEmail);
        visit("Accounts_OnChangePassword", &Subscriptions::Accounts_OnChangePassword);
        visit("Accounts_OnConfirmRestore", &Subscriptions::Accounts_OnConfirmRestore);
        visit("OnOnlineChange", &Subscriptions::OnOnlineChange);
        visit("OnJoinGroup", &Subscriptions::OnJoinGroup);
        visit("OnGetGroups", &Subscriptions::OnGetGroups);
        visit("OnSendChatMessage", &Subscriptions::OnSendChatMessage);
        visit("Accounts_OnGetAvatar", &Subscriptions::Accounts_OnGetAvatar);
        visit("Accounts_ChangePassword", &Subscriptions::Accounts_ChangePassword);
        visit("Accounts_OnGetBestReplays", &Subscriptions::Accounts_OnGetBestReplays);
        visit("Friends_OnGetFriends", &Subscriptions::Friends_OnGetFriends);
        visit("Notification_OnSend", &Subscriptions::Notification_OnSend);
        visit("OnLobbyPlayerJoin", &Subscriptions::OnLobbyPlayerJoin);
        visit("OnLobbyPlayerLeave", &Subscriptions::OnLobbyPlayerLeave);
        visit("OnLobbyHostChange", &Subscriptions::OnLobbyHostChange);
        visit("OnLobbyPlayerKick", &Subscriptions::OnLobbyPlayerKick);
        visit("OnHostStartChangingMap", &Subscriptions::OnHostStartChangingMap);
        visit("OnHostCancelChangingMap", &Subscriptions::OnHostCancelChangingMap);
        visit("OnLobbyMapChange", &Subscriptions::OnLobbyMapChange);
        visit("OnRemotePlayerReadyStateChange", &Subscriptions::OnRemotePlayerReadyStateChange);
        visit("OnRemotePlayerModsChange", &Subscriptions::OnRemotePlayerModsChange);
        visit("OnRemotePlayerStartDownloading", &Subscriptions::OnRemotePlayerStartDownloading);
        visit("OnRemotePlayerDownloadProgress", &Subscriptions::OnRemotePlayerDownloadProgress);
        visit("OnRemotePlayerDownloaded", &Subscriptions::OnRemotePlayerDownloaded);
        visit("OnLobbyRename", &Subscriptions::OnLobbyRename);
        visit("OnLobbyChangePassword", &Subscriptions::OnLobbyChangePassword);
        visit("OnLobbyPlayStatusChanged", &Subscriptions::OnLobbyPlayStatusChanged);
        visit("OnLobbyPlayerMessage", &Subscriptions::OnLobbyPlayerMessage);
        visit("OnLobbySystemMessage", &Subscriptions::OnLobbySystemMessage);
        visit("OnLobbyPlayerStartTyping", &Subscriptions::OnLobbyPlayerStartTyping);
        visit("OnLobbyPlayerStopTyping", &Subscriptions::OnLobbyPlayerStopTyping);
        visit("OnMultiplayerGameStart", &Subscriptions::OnMultiplayerGameStart);
        visit("OnMultiplayerPlayersLoaded", &Subscriptions::OnMultiplayerPlayersLoaded);
        visit("OnMultiplayerScoreUpdate", &Subscriptions::OnMultiplayerScoreUpdate);
        visit("OnMultiplayerPlayerFinished", &Subscriptions::OnMultiplayerPlayerFinished);
        visit("OnMultiplayerPlayerAliveChanged", &Subscriptions::OnMultiplayerPlayerAliveChanged);
        visit("OnMultiplayerPlayerLeft", &Subscriptions::OnMultiplayerPlayerLeft);
    }
};

}  // namespace GameNet
