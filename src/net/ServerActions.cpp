/*
 * Turns the game's typed requests into hub calls, each made of a target name and an array of
 * arguments in the order the server expects. SendToHub is used where the caller gets no result,
 * and InvokeHub where it gets a task to wait on. Requests made in the own player's name go through
 * SendForOwnPlayer or InvokeForOwnPlayer, which check Payload::Account first; the others also work
 * for a guest. UpdateInGameTime is the one action here that keeps state between calls, in
 * Payload::PrevInGameTimeUpdate.
 */
#include "net/ServerActions.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "net/HubCalls.h"
#include "net/Payload.h"

namespace GameNet {

namespace pj = platform::json;
using namespace hub_records;
using SA = NetCore::ServerActions;

namespace {

// Calls that act for the own player carry its nick; for a guest there is none to carry, and the
// server would only refuse them.
bool ForOwnPlayer(const char* target) {
    // Only the presence of an account is tested. The nick among the arguments is not compared with
    // it, so passing the right one is up to the caller.
    if (Payload::Account) return true;
    engine::Log::Info("net", std::string("Not sent while nobody is logged in: ") + target);
    return false;
}

// Without an account the request is dropped after the log line. The caller gets no sign of it, so
// an action whose outcome matters belongs in InvokeForOwnPlayer.
void SendForOwnPlayer(const char* target, HubArgs arguments) {
    if (ForOwnPlayer(target)) SendToHub(target, std::move(arguments));
}

// Gives the caller a task in either case: the hub's own, or one that has already failed with a
// HubError. A guest's refusal therefore arrives by the same route as other task failures, and
// callers need no separate check before the call.
template <typename T>
engine::Task<T> InvokeForOwnPlayer(const char* target, HubArgs arguments) {
    if (ForOwnPlayer(target)) {
        // The call without a result is a plain overload, not InvokeHub<void>, so the choice has to
        // be made at compile time.
        if constexpr (std::is_void_v<T>)
            return InvokeHub(target, std::move(arguments));
        else
            return InvokeHub<T>(target, std::move(arguments));
    }
    engine::TaskCompletionSource<T> refused;
    // The exception is set before the task is handed out, so whoever waits on it gets the error
    // instead of waiting for an answer to a call that was not sent.
    refused.SetException(
        platform::signalr::HubError(std::string("cannot call '") + target + "' while nobody is logged in"));
    return refused.task();
}

// Halves go to the even neighbour, as the server's own rounding does.
int64_t RoundHalfToEven(double value) {
    // floor leaves a fraction from 0 up to 1 for negative values too, so one test covers both
    // signs. 2.5 has the even floor 2 and stays there, 3.5 has the odd floor 3 and goes up to 4,
    // and -0.5 goes from -1 to 0.
    double floor = std::floor(value);
    double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) floor += 1.0;
    return static_cast<int64_t>(floor);
}

}  // namespace

void SA::SendChatMessage(const std::string& nick, const std::string& msg, AccountRole role, const std::string& group) {
    // The role travels as its number, so the values of AccountRole are part of the protocol and
    // must not be renumbered on one side alone.
    SendForOwnPlayer("Chat_SendMessage", HubArgs::array({nick, msg, static_cast<int32_t>(role), group}));
}

// Reports the play time since the last stamp, in whole seconds. It can be called as often as
// wanted: short intervals add up until they are worth a message.
void SA::UpdateInGameTime() {
    if (!Payload::Account) return;
    double now = engine::Time::realtimeAsDouble();
    // The first call for a logged-in player just sets the stamp. The difference is then about 0,
    // so nothing is sent.
    if (Payload::PrevInGameTimeUpdate == 0) Payload::PrevInGameTimeUpdate = static_cast<float>(now);
    int64_t seconds = RoundHalfToEven(now - Payload::PrevInGameTimeUpdate);
    // Returning without moving the stamp lets the time accumulate. With a stamp at 100 s, a call
    // at 120 s sends nothing and one at 131 s sends 31. Because of the rounding, 29.5 s already
    // counts as 30.
    if (seconds < 30) return;
    // Moved before sending, so the next report counts from here and the same seconds are not
    // reported twice.
    Payload::PrevInGameTimeUpdate = static_cast<float>(now);
    SendToHub("Accounts_UpdateInGameTime", HubArgs::array({Payload::Account->Nick, seconds}));
}

// --- Account

void SA::Account::LogIn(const std::string& nick, const std::string& password) {
    // Sent without the account check, since logging in is what a guest does. The play-time update
    // that follows returns at once while Payload::Account is null, so a first log-in sends the
    // credentials alone.
    SendToHub("Accounts_LogIn", HubArgs::array({nick, password}));
    UpdateInGameTime();
}

void SA::Account::SignUp(const std::string& nick, const std::string& password, const std::string& country,
                         const std::string& email) {
    SendToHub("Accounts_SignUp", HubArgs::array({nick, password, country, email}));
}

void SA::Account::Search(const std::string& nick) { SendToHub("Accounts_Search", HubArgs::array({nick})); }

void SA::Account::View(const std::string& nick) { SendToHub("Accounts_View", HubArgs::array({nick})); }

engine::Task<std::shared_ptr<AccountData>> SA::Account::GetAccountByNick(const std::string& nick) {
    // Looks up the nick it is given, which need not be the player's own, so a guest may ask as
    // well.
    return InvokeHub<std::shared_ptr<AccountData>>("GetAccountByNick", HubArgs::array({nick}));
}

void SA::Account::GetAvatar(const std::string& nick) { SendToHub("Accounts_GetAvatar", HubArgs::array({nick})); }

void SA::Account::ChangePassword(const std::string& nick, const std::string& oldpass, const std::string& newpass) {
    // Needs an account, unlike Restore and ConfirmRestore below, which must work for a player who
    // cannot log in.
    SendForOwnPlayer("Accounts_ChangePassword", HubArgs::array({nick, oldpass, newpass}));
}

void SA::Account::Restore(const std::string& nick, const std::string& password) {
    SendToHub("Accounts_Restore", HubArgs::array({nick, password}));
}

void SA::Account::ConfirmRestore(const std::string& code) {
    SendToHub("Accounts_ConfirmRestore", HubArgs::array({code}));
}

void SA::Account::ChangeEmptyEmail(const std::string& nick, const std::string& email) {
    SendForOwnPlayer("Accounts_ChangeEmptyEmail", HubArgs::array({nick, email}));
}

void SA::Account::SendChangeEmailCode(const std::string& nick, const std::string& email) {
    SendForOwnPlayer("Accounts_SendChangeEmailCode", HubArgs::array({nick, email}));
}

void SA::Account::ChangeEmail(const std::string& nick, const std::string& email) {
    SendForOwnPlayer("Accounts_ChangeEmail", HubArgs::array({nick, email}));
}

// The legacy account pages send plays and ask for best replays with their own account record, so
// these two do not ask for a logged-in player.
engine::Task<std::shared_ptr<ReplaySendData>> SA::Account::SendReplay(const ReplayData& dto) {
    // The whole play is one argument: the array holds a single JSON value made by ToJson, not the
    // record's fields side by side.
    return InvokeHub<std::shared_ptr<ReplaySendData>>("SendReplay", HubArgs::array({dto.ToJson()}));
}

engine::Task<std::shared_ptr<ReplayData>> SA::Account::GetBestReplay(const std::string& nick,
                                                                     const std::string& trackname,
                                                                     const std::string& creatornick) {
    return InvokeHub<std::shared_ptr<ReplayData>>("GetBestReplay", HubArgs::array({nick, trackname, creatornick}));
}

engine::Task<std::vector<LeaderboardItem>> SA::Account::GetMapLeaderboard(const std::string& trackname,
                                                                          const std::string& nick) {
    return InvokeHub<std::vector<LeaderboardItem>>("GetMapLeaderboard", HubArgs::array({trackname, nick}));
}

engine::Task<std::vector<LeaderboardItem>> SA::Account::GetGlobalLeaderboard() {
    return InvokeHub<std::vector<LeaderboardItem>>("GetGlobalLeaderboard", HubArgs::array());
}

void SA::Account::GetBestReplays(const std::string& nick, int32_t count) {
    // Returns no task, unlike GetBestReplay, so the caller gets neither the replays nor a failure
    // from this call.
    SendToHub("Accounts_GetBestReplays", HubArgs::array({nick, count}));
}

engine::Task<bool> SA::Account::IsPassed(const std::string& nick, const std::string& author, const std::string& name) {
    // The refusal for a guest is a failed task, not false, so a caller can tell "not passed" from
    // "not asked".
    return InvokeForOwnPlayer<bool>("IsPassed", HubArgs::array({nick, author, name}));
}

// --- Friends and notifications

void SA::Friends::GetFriends(const std::string& nick) {
    SendForOwnPlayer("Friends_GetFriends", HubArgs::array({nick}));
}

void SA::Friends::InviteFriend(const std::string& targetNick, const std::string& requesterNick) {
    // The invited nick goes first and the requester's second, the reverse of the requests that
    // lead with the own nick. Both are plain strings, so a swap would compile and turn the
    // invitation round.
    SendForOwnPlayer("Friends_InviteFriend", HubArgs::array({targetNick, requesterNick}));
}

void SA::Friends::RemoveFriend(const std::string& fromNick, const std::string& nick) {
    SendForOwnPlayer("Friends_RemoveFriend", HubArgs::array({fromNick, nick}));
}

void SA::Notifications::Accept(const std::string& nick, int32_t id) {
    // Invitations are answered through the Friends_ targets although the method sits under
    // Notifications; Ok below uses a Notification_ target. The id tells the server which entry is
    // meant.
    SendForOwnPlayer("Friends_AcceptInvite", HubArgs::array({nick, id}));
}

void SA::Notifications::Reject(const std::string& nick, int32_t id) {
    SendForOwnPlayer("Friends_RejectInvite", HubArgs::array({nick, id}));
}

void SA::Notifications::Ok(const std::string& nick, int32_t id) {
    SendForOwnPlayer("Notification_Ok", HubArgs::array({nick, id}));
}

// --- Shop

void SA::Shop::SendCoins(const std::string& nick, int32_t coins) {
    SendForOwnPlayer("Shop_SendCoins", HubArgs::array({nick, coins}));
}

void SA::Shop::SyncCoins(const std::string& nick, int32_t coins) {
    SendForOwnPlayer("Shop_SyncCoins", HubArgs::array({nick, coins}));
}

engine::Task<std::vector<PurchaseModel>> SA::Shop::UpgradePurchases(const std::string& nick,
                                                                    const std::vector<bool>& boughtSabers,
                                                                    const std::vector<bool>& boughtTails,
                                                                    const std::vector<bool>& boughtMaps) {
    // Each list becomes one nested array, so the server gets four arguments whatever the lengths:
    // a nick, then for example [true,false], [] and [true]. The position in a list is the only
    // thing that identifies an item, so the order must be kept.
    return InvokeForOwnPlayer<std::vector<PurchaseModel>>(
        "Shop_UpgradePurchases",
        HubArgs::array({nick, HubArgs(boughtSabers), HubArgs(boughtTails), HubArgs(boughtMaps)}));
}

engine::Task<bool> SA::Shop::IsPurchaseBought(const std::string& nick, int32_t coins) {
    return InvokeForOwnPlayer<bool>("Shop_IsPurchaseBought", HubArgs::array({nick, coins}));
}

engine::Task<std::shared_ptr<PurchaseModel>> SA::Shop::TryBuyPurchase(const std::string& nick, int32_t purchaseId) {
    return InvokeForOwnPlayer<std::shared_ptr<PurchaseModel>>("Shop_TryBuy", HubArgs::array({nick, purchaseId}));
}

// --- Chat

void SA::Chat::GetGroups() { SendToHub("Chat_GetGroups", HubArgs::array()); }

void SA::Chat::JoinGroup(const std::string& nick, const std::string& group) {
    SendForOwnPlayer("Chat_JoinGroup", HubArgs::array({nick, group}));
}

void SA::Chat::LeaveGroup(const std::string& nick, const std::string& group) {
    SendForOwnPlayer("Chat_LeaveGroup", HubArgs::array({nick, group}));
}

// --- Tutorial

void SA::Tutorial::TutorialPlayed(const TutorialResult& result) {
    // The result goes as a string that contains JSON, not as a JSON object like the replay in
    // SendReplay. Passing an object here would change the type of the argument.
    SendToHub("Tutorial_Played", HubArgs::array({result.ToJsonText()}));
}

engine::Task<StringPair> SA::Tutorial::GetTutorialMap() {
    return InvokeHub<StringPair>("Tutorial_GetTutorialMap", HubArgs::array());
}

engine::Task<StringDictionary> SA::Tutorial::GetEasyMaps() {
    return InvokeHub<StringDictionary>("Tutorial_EasyMaps", HubArgs::array());
}

engine::Task<StringDictionary> SA::Tutorial::GetHardMaps() {
    return InvokeHub<StringDictionary>("Tutorial_HardMaps", HubArgs::array());
}

// --- Lobby

using LobbyPtr = std::shared_ptr<LobbyRecord>;

engine::Task<std::vector<LobbyPtr>> SA::Lobby::GetLobbies() {
    return InvokeHub<std::vector<LobbyPtr>>("GetLobbies", HubArgs::array());
}

engine::Task<LobbyPtr> SA::Lobby::GetLobby(int32_t lobbyId) {
    return InvokeHub<LobbyPtr>("GetLobby", HubArgs::array({lobbyId}));
}

engine::Task<LobbyPtr> SA::Lobby::Create(const std::string& creatorNick) {
    return InvokeForOwnPlayer<LobbyPtr>("CreateLobby", HubArgs::array({creatorNick}));
}

engine::Task<LobbyPtr> SA::Lobby::Join(const std::string& nick, int32_t lobbyId, const std::string& password) {
    // An empty password is left out altogether, so the call has two arguments instead of three.
    // The lobby id comes before the nick on the wire, although this method takes them the other
    // way round.
    if (!password.empty()) return InvokeForOwnPlayer<LobbyPtr>("JoinLobby", HubArgs::array({lobbyId, nick, password}));
    return InvokeForOwnPlayer<LobbyPtr>("JoinLobby", HubArgs::array({lobbyId, nick}));
}

engine::Task<void> SA::Lobby::Leave(const std::string& nick, int32_t lobbyId) {
    // As in Join, the order changes between the parameters and the wire: the lobby id goes first.
    return InvokeForOwnPlayer<void>("LeaveLobby", HubArgs::array({lobbyId, nick}));
}

engine::Task<void> SA::Lobby::Rename(int32_t lobbyId, const std::string& lobbyName) {
    // Carries no nick, so there is no account check here. The same holds for the other lobby
    // settings below that send just the lobby id and a value.
    return InvokeHub("RenameLobby", HubArgs::array({lobbyId, lobbyName}));
}

engine::Task<void> SA::Lobby::ChangePassword(int32_t lobbyId, const std::string& password) {
    // An empty password is sent as it is, unlike in Join, where it shortens the argument list.
    return InvokeHub("ChangeLobbyPassword", HubArgs::array({lobbyId, password}));
}

void SA::Lobby::ChangeHost(int32_t lobbyId, const std::string& newHostNick) {
    SendToHub("ChangeLobbyHost", HubArgs::array({lobbyId, newHostNick}));
}

void SA::Lobby::Kick(int32_t lobbyId, const std::string& nick) {
    // The nick is that of the player to remove, not of the sender, which is why the own-player
    // check is not used. ChangeHost names another player in the same way.
    SendToHub("KickPlayerFromLobby", HubArgs::array({lobbyId, nick}));
}

void SA::Lobby::HostStartChangingMap(int32_t lobbyId) { SendToHub("HostStartChangingMap", HubArgs::array({lobbyId})); }

void SA::Lobby::HostCancelChangingMap(int32_t lobbyId) {
    SendToHub("HostCancelChangingMap", HubArgs::array({lobbyId}));
}

engine::Task<void> SA::Lobby::ChangeMap(int32_t lobbyId, const BasicMapData& map, const DifficultyInfo& difficulty) {
    // Map and difficulty go as two separate JSON values after the lobby id. The task lets the
    // caller wait for the outcome, which the start and cancel notices above do not offer.
    return InvokeHub("ChangeLobbyMap", HubArgs::array({lobbyId, pj::ToHubJson(map), pj::ToHubJson(difficulty)}));
}

void SA::Lobby::ChangeMods(int32_t lobbyId, const std::string& nick, ModEnum mods) {
    // The flags travel as one number: Hard with DoubleTime is 4 + 8 = 12. The flag values are
    // therefore part of the protocol.
    SendForOwnPlayer("ChangeLobbyMods", HubArgs::array({lobbyId, nick, static_cast<int32_t>(mods)}));
}

engine::Task<void> SA::Lobby::ChangeReadyState(int32_t lobbyId, const std::string& nick, ReadyState state) {
    // Gives a task where ChangeMods does not, so the caller can react when the new state was not
    // accepted.
    return InvokeForOwnPlayer<void>("ChangeReadyState", HubArgs::array({lobbyId, nick, static_cast<int32_t>(state)}));
}

void SA::Lobby::OnStartDownloading(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnLobbyStartDownloading", HubArgs::array({lobbyId, nick}));
}

void SA::Lobby::OnDownloadProgress(int32_t lobbyId, const std::string& nick, int32_t percent) {
    // The percentage is passed on unchecked and each call is a message of its own, so range and
    // pace are up to the caller.
    SendForOwnPlayer("OnLobbyDownloadProgress", HubArgs::array({lobbyId, nick, percent}));
}

void SA::Lobby::OnDownloaded(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnLobbyDownloaded", HubArgs::array({lobbyId, nick}));
}

void SA::Lobby::SendChatMessage(int32_t lobbyId, const LobbyPlayerChatMessage& message) {
    // The sender is not a separate argument, and the message is sent without the account check
    // that the general chat's SendChatMessage makes.
    SendToHub("SendLobbyPlayerMessage", HubArgs::array({lobbyId, message.ToJson()}));
}

void SA::Lobby::StartTyping(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnLobbyPlayerStartTyping", HubArgs::array({lobbyId, nick}));
}

void SA::Lobby::StopTyping(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnLobbyPlayerStopTyping", HubArgs::array({lobbyId, nick}));
}

// --- Multiplayer

void SA::Multiplayer::StartGame(int32_t lobbyId) { SendToHub("OnMultiplayerStartGame", HubArgs::array({lobbyId})); }

void SA::Multiplayer::OnLoaded(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnMultiplayerPlayerLoaded", HubArgs::array({lobbyId, nick}));
}

engine::Task<bool> SA::Multiplayer::AreAllLoaded(int32_t lobbyId) {
    // Asks about the lobby as a whole and carries no nick. It is a single question, so a caller
    // that waits for the others has to ask again.
    return InvokeHub<bool>("OnMultiplayerAreAllPlayersLoaded", HubArgs::array({lobbyId}));
}

void SA::Multiplayer::ScoreUpdate(int32_t lobbyId, const std::string& nick, float score, int32_t combo) {
    // The score goes through pj::FloatJson because a bare float would be widened to double in the
    // JSON number and show digits the float never had. The combo is an integer and needs no such
    // step.
    SendForOwnPlayer("OnMultiplayerScoreUpdate", HubArgs::array({lobbyId, nick, pj::FloatJson(score), combo}));
}

void SA::Multiplayer::AliveChanged(int32_t lobbyId, const std::string& nick, bool isAlive) {
    SendForOwnPlayer("OnMultiplayerPlayerAliveChanged", HubArgs::array({lobbyId, nick, isAlive}));
}

void SA::Multiplayer::OnFinished(int32_t lobbyId, const std::string& nick, const ReplayData& replay) {
    // Sends the full replay along with the finish notice, so the replay must be complete before
    // this is called. No task comes back to report a failure.
    SendForOwnPlayer("OnMultiplayerPlayerFinished", HubArgs::array({lobbyId, nick, replay.ToJson()}));
}

void SA::Multiplayer::LeftGame(int32_t lobbyId, const std::string& nick) {
    SendForOwnPlayer("OnMultiplayerPlayerLeft", HubArgs::array({lobbyId, nick}));
}

}  // namespace GameNet
