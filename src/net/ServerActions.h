#pragma once
// The client side of every hub method, grouped by area. Arguments go to the hub in the order of
// each method's comment (the lobby id first wherever there is one), records in the hub's JSON form.
// Three shapes (see HubCalls.h):
//   void        sent without waiting; the server's completion is received and dropped, and an
//               answer with data comes back as the server event named in the comment
//   Task<void>  awaited without result
//   Task<T>     awaited with the decoded result (null for a record the server answers null)
// No method catches or retries.
//
// Calls that act for the own player (they carry the own nick) are not sent while nobody is logged
// in: the call is dropped with a line in the log, and an awaited one fails with HubError.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "net/NetCore.h"
#include "net/records/AccountRecords.h"
#include "net/records/ChatRecords.h"
#include "net/records/LobbyRecords.h"
#include "net/records/MapRecords.h"
#include "net/records/RankingRecords.h"
#include "net/records/ReplayRecords.h"
#include "net/records/StringPairs.h"
#include "net/records/TutorialRecords.h"

namespace GameNet {

namespace hub_records {
using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;
using AccountRole = KorvaneServer::Multiplayer::Accounts::AccountRole;
using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;
using PurchaseModel = KorvaneServer::Models::Database::PurchaseModel;
using ReplaySendData = Ranking::ReplaySendData;
using LeaderboardItem = InGame::Leaderboard::LeaderboardItem;
using TutorialResult = InGame::Game::Tutorial::TutorialResult;
using LobbyRecord = InGame::Multiplayer::Lobby::Lobby;
using ReadyState = InGame::Multiplayer::LobbyPlayer::ReadyState;
using LobbyPlayerChatMessage = InGame::Multiplayer::Lobby::Chat::Models::LobbyPlayerChatMessage;
using BasicMapData = InGame::Models::BasicMapData;
using DifficultyInfo = ProjectManagement::DifficultyInfo;
using ModEnum = InGame::Game::Scoring::Mods::ModEnum;
}  // namespace hub_records

class NetCore::ServerActions {
public:
    // "Chat_SendMessage" (nick, msg, role, group); answered by "OnSendChatMessage" to the group.
    static void SendChatMessage(const std::string& nick, const std::string& msg, hub_records::AccountRole role,
                                const std::string& group);
    // The play-time report: while a player is logged in, stamps the real time since start at the
    // first call; once 30 s or more (rounded to whole seconds, halves to even) have passed since
    // the stamp, stamps again and sends "Accounts_UpdateInGameTime" (nick, seconds).
    static void UpdateInGameTime();

    class Account {
    public:
        // "Accounts_LogIn" (nick, password), then the play-time report; answered by "Accounts_OnLogIn".
        static void LogIn(const std::string& nick, const std::string& password);
        // "Accounts_SignUp" (nick, password, country, email); answered by "Accounts_OnSignUp".
        static void SignUp(const std::string& nick, const std::string& password, const std::string& country,
                           const std::string& email);
        // "Accounts_Search" (the search text); answered by "Accounts_OnSearch".
        static void Search(const std::string& nick);
        // "Accounts_View" (nick); answered by "Accounts_OnView".
        static void View(const std::string& nick);
        // "GetAccountByNick" (nick).
        static engine::Task<std::shared_ptr<hub_records::AccountData>> GetAccountByNick(const std::string& nick);
        // "Accounts_GetAvatar" (nick); answered by "Accounts_OnGetAvatar".
        static void GetAvatar(const std::string& nick);
        // "Accounts_ChangePassword" (nick, oldpass, newpass); answered by "Accounts_OnChangePassword".
        static void ChangePassword(const std::string& nick, const std::string& oldpass, const std::string& newpass);
        // "Accounts_Restore" (nick, the new password); the server mails a code.
        static void Restore(const std::string& nick, const std::string& password);
        // "Accounts_ConfirmRestore" (code); answered by "Accounts_OnConfirmRestore".
        static void ConfirmRestore(const std::string& code);
        // "Accounts_ChangeEmptyEmail" (nick, the first address); answered by "Accounts_OnChangeEmail".
        static void ChangeEmptyEmail(const std::string& nick, const std::string& email);
        // "Accounts_SendChangeEmailCode" (nick, the new address).
        static void SendChangeEmailCode(const std::string& nick, const std::string& email);
        // "Accounts_ChangeEmail" (nick, the confirmation code the player typed); answered by
        // "Accounts_OnChangeEmail".
        static void ChangeEmail(const std::string& nick, const std::string& email);
        // "SendReplay" (dto).
        static engine::Task<std::shared_ptr<hub_records::ReplaySendData>> SendReplay(
            const hub_records::ReplayData& dto);
        // "GetBestReplay" (nick, trackname, creatornick).
        static engine::Task<std::shared_ptr<hub_records::ReplayData>> GetBestReplay(const std::string& nick,
                                                                                    const std::string& trackname,
                                                                                    const std::string& creatornick);
        // "GetMapLeaderboard" (trackname, the mapper's nick).
        static engine::Task<std::vector<hub_records::LeaderboardItem>> GetMapLeaderboard(const std::string& trackname,
                                                                                         const std::string& nick);
        // "GetGlobalLeaderboard" ().
        static engine::Task<std::vector<hub_records::LeaderboardItem>> GetGlobalLeaderboard();
        // "Accounts_GetBestReplays" (nick, count); answered by "Accounts_OnGetBestReplays".
        static void GetBestReplays(const std::string& nick, int32_t count);
        // "IsPassed" (nick, author, name).
        static engine::Task<bool> IsPassed(const std::string& nick, const std::string& author, const std::string& name);
    };

    class Friends {
    public:
        // "Friends_GetFriends" (nick); answered by "Friends_OnGetFriends".
        static void GetFriends(const std::string& nick);
        // "Friends_InviteFriend" (targetNick, requesterNick); the target gets "Notification_OnSend".
        static void InviteFriend(const std::string& targetNick, const std::string& requesterNick);
        // "Friends_RemoveFriend" (fromNick, nick).
        static void RemoveFriend(const std::string& fromNick, const std::string& nick);
    };

    class Notifications {
    public:
        // "Friends_AcceptInvite" (nick, notification id).
        static void Accept(const std::string& nick, int32_t id);
        // "Friends_RejectInvite" (nick, notification id).
        static void Reject(const std::string& nick, int32_t id);
        // "Notification_Ok" (nick, notification id).
        static void Ok(const std::string& nick, int32_t id);
    };

    class Shop {
    public:
        // "Shop_SendCoins" (nick, coins).
        static void SendCoins(const std::string& nick, int32_t coins);
        // "Shop_SyncCoins" (nick, coins).
        static void SyncCoins(const std::string& nick, int32_t coins);
        // "Shop_UpgradePurchases" (nick, boughtSabers, boughtTails, boughtMaps).
        static engine::Task<std::vector<hub_records::PurchaseModel>> UpgradePurchases(
            const std::string& nick, const std::vector<bool>& boughtSabers, const std::vector<bool>& boughtTails,
            const std::vector<bool>& boughtMaps);
        // "Shop_IsPurchaseBought" (nick, coins).
        static engine::Task<bool> IsPurchaseBought(const std::string& nick, int32_t coins);
        // "Shop_TryBuy" (nick, purchaseId); null: refused.
        static engine::Task<std::shared_ptr<hub_records::PurchaseModel>> TryBuyPurchase(const std::string& nick,
                                                                                        int32_t purchaseId);
    };

    class Chat {
    public:
        // "Chat_GetGroups" (); answered by "OnGetGroups".
        static void GetGroups();
        // "Chat_JoinGroup" (nick, group); answered by "OnJoinGroup".
        static void JoinGroup(const std::string& nick, const std::string& group);
        // "Chat_LeaveGroup" (nick, group).
        static void LeaveGroup(const std::string& nick, const std::string& group);
    };

    class Tutorial {
    public:
        // "Tutorial_Played" (the JSON text of `result`, one string).
        static void TutorialPlayed(const hub_records::TutorialResult& result);
        // "Tutorial_GetTutorialMap" (): track name and mapper nick.
        static engine::Task<StringPair> GetTutorialMap();
        // "Tutorial_EasyMaps" (): track names to mapper nicks.
        static engine::Task<StringDictionary> GetEasyMaps();
        // "Tutorial_HardMaps" ().
        static engine::Task<StringDictionary> GetHardMaps();
    };

    class Lobby {
    public:
        // "GetLobbies" ().
        static engine::Task<std::vector<std::shared_ptr<hub_records::LobbyRecord>>> GetLobbies();
        // "GetLobby" (lobbyId).
        static engine::Task<std::shared_ptr<hub_records::LobbyRecord>> GetLobby(int32_t lobbyId);
        // "CreateLobby" (creatorNick).
        static engine::Task<std::shared_ptr<hub_records::LobbyRecord>> Create(const std::string& creatorNick);
        // "JoinLobby" (lobbyId, nick): the reverse of the parameters. A lobby with a password takes
        // it as a third argument; the server checks it.
        static engine::Task<std::shared_ptr<hub_records::LobbyRecord>> Join(const std::string& nick, int32_t lobbyId,
                                                                            const std::string& password = {});
        // "LeaveLobby" (lobbyId, nick): the reverse of the parameters.
        static engine::Task<void> Leave(const std::string& nick, int32_t lobbyId);
        // "RenameLobby" (lobbyId, lobbyName).
        static engine::Task<void> Rename(int32_t lobbyId, const std::string& lobbyName);
        // "ChangeLobbyPassword" (lobbyId, password).
        static engine::Task<void> ChangePassword(int32_t lobbyId, const std::string& password);
        // "ChangeLobbyHost" (lobbyId, newHostNick).
        static void ChangeHost(int32_t lobbyId, const std::string& newHostNick);
        // "KickPlayerFromLobby" (lobbyId, nick).
        static void Kick(int32_t lobbyId, const std::string& nick);
        // "HostStartChangingMap" (lobbyId).
        static void HostStartChangingMap(int32_t lobbyId);
        // "HostCancelChangingMap" (lobbyId).
        static void HostCancelChangingMap(int32_t lobbyId);
        // "ChangeLobbyMap" (lobbyId, map, difficulty).
        static engine::Task<void> ChangeMap(int32_t lobbyId, const hub_records::BasicMapData& map,
                                            const hub_records::DifficultyInfo& difficulty);
        // "ChangeLobbyMods" (lobbyId, nick, the sum of the modifier flags).
        static void ChangeMods(int32_t lobbyId, const std::string& nick, hub_records::ModEnum mods);
        // "ChangeReadyState" (lobbyId, nick, state).
        static engine::Task<void> ChangeReadyState(int32_t lobbyId, const std::string& nick,
                                                   hub_records::ReadyState state);
        // "OnLobbyStartDownloading" (lobbyId, nick).
        static void OnStartDownloading(int32_t lobbyId, const std::string& nick);
        // "OnLobbyDownloadProgress" (lobbyId, nick, percent).
        static void OnDownloadProgress(int32_t lobbyId, const std::string& nick, int32_t percent);
        // "OnLobbyDownloaded" (lobbyId, nick).
        static void OnDownloaded(int32_t lobbyId, const std::string& nick);
        // "SendLobbyPlayerMessage" (lobbyId, message).
        static void SendChatMessage(int32_t lobbyId, const hub_records::LobbyPlayerChatMessage& message);
        // "OnLobbyPlayerStartTyping" (lobbyId, nick).
        static void StartTyping(int32_t lobbyId, const std::string& nick);
        // "OnLobbyPlayerStopTyping" (lobbyId, nick).
        static void StopTyping(int32_t lobbyId, const std::string& nick);
    };

    class Multiplayer {
    public:
        // "OnMultiplayerStartGame" (lobbyId).
        static void StartGame(int32_t lobbyId);
        // "OnMultiplayerPlayerLoaded" (lobbyId, nick).
        static void OnLoaded(int32_t lobbyId, const std::string& nick);
        // "OnMultiplayerAreAllPlayersLoaded" (lobbyId).
        static engine::Task<bool> AreAllLoaded(int32_t lobbyId);
        // "OnMultiplayerScoreUpdate" (lobbyId, nick, score, combo).
        static void ScoreUpdate(int32_t lobbyId, const std::string& nick, float score, int32_t combo);
        // "OnMultiplayerPlayerAliveChanged" (lobbyId, nick, isAlive).
        static void AliveChanged(int32_t lobbyId, const std::string& nick, bool isAlive);
        // "OnMultiplayerPlayerFinished" (lobbyId, nick, replay).
        static void OnFinished(int32_t lobbyId, const std::string& nick, const hub_records::ReplayData& replay);
        // "OnMultiplayerPlayerLeft" (lobbyId, nick).
        static void LeftGame(int32_t lobbyId, const std::string& nick);
    };
};

}  // namespace GameNet
