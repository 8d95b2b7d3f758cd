/*
 * Holds the lobby the player is in, sends the player's changes to the server and applies the
 * server's events to the held record. Hold sets lobby and lobbyPlayer as a pair, both or neither,
 * so the methods here test one and may use the other. The awaited methods first switch to the main
 * thread and pass request failures to the caller, except LeaveLobby; those that send without
 * waiting queue themselves there instead. Configuration connects the events to the On... handlers,
 * which return false for an event they ignored.
 */
#include "multiplayer/LobbyManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Dispatcher.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/WorkerPool.h"
#include "gameplay/LobbyGame.h"
#include "maps/ProjectManager.h"
#include "maps/SceneloadParameters.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "net/records/AccountRecords.h"
#include "platform/signalr/HubConnection.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace InGame::Multiplayer::Lobby {

namespace {

using SA = GameNet::NetCore::ServerActions;
using GameNet::NetCore;
using GameNet::Payload;
using Manager = LobbyManager;

constexpr const char* kTag = "lobby";

// The hook replaces the plain LeaveLobby when the connection is lost. The token owns all
// subscriptions made in Configuration, so revoking it once ends them together.
struct Hooks {
    std::function<void()> leaveOnConnectionLoss;
    engine::OwnerToken owner;
};

Hooks& H() {
    static Hooks hooks;
    return hooks;
}

// Without an account the nick is empty.
std::string OwnNick() { return Payload::Account ? Payload::Account->Nick : std::string(); }

std::string Describe(const Lobby& held) { return "lobby " + std::to_string(held.Id) + " \"" + held.Name + "\""; }

// Runs `action` here when this is the main thread, otherwise queues it there; true when it may go
// on at once.
bool OnMainThread(std::function<void()> action) {
    // On the main thread the action is dropped and the caller goes on with its own body. Elsewhere
    // the action is the caller's own call again, which passes this test once the queue runs it.
    if (engine::MainThread::IsCurrent()) return true;
    engine::Dispatcher::Enqueue(std::move(action));
    return false;
}

// The state changes only here, so the playing scene's view of a lobby game moves with it.
void Hold(Manager::LobbyPtr held, Manager::PlayerPtr own) {
    // Neither half is kept without the other: Hold(x, nullptr) first stores x, then clears it
    // because there is no own player, and the running lobby id becomes nullopt. The id is
    // therefore set last, from what is really held.
    Manager::lobby = std::move(held);
    Manager::lobbyPlayer = Manager::lobby ? std::move(own) : nullptr;
    if (!Manager::lobbyPlayer) Manager::lobby = nullptr;
    InGame::Game::LobbyGame::SetRunningLobbyId(Manager::lobby ? std::optional(Manager::lobby->Id) : std::nullopt);
}

bool InSlots(const LobbyPlayer& player) {
    return player.SlotIndex >= 0 && player.SlotIndex < Manager::MAX_LOBBY_PLAYERS;
}

// Members the lobby page has no slot for are left out of a record from the server.
void KeepSlotted(Lobby& record) {
    // Null entries go as well. Code such as RemoteHostChanged and RemoteKick uses the members
    // without a null test and relies on this.
    std::erase_if(record.Players, [&record](const Manager::PlayerPtr& player) {
        if (!player) return true;
        if (InSlots(*player)) return false;
        engine::Log::Warning(kTag, Describe(record) + " lists " + player->Player.Nick + " in slot " +
                                       std::to_string(player->SlotIndex) + ", outside the ten slots: left out");
        return true;
    });
}

// A join answer: the lobby is held when it lists the own nick.
bool TakeJoinAnswer(Manager::LobbyPtr answer, int32_t asked, const std::string& nick) {
    // A refusal also drops a lobby held before the try, as both refusals below end in
    // Hold(nullptr, nullptr).
    if (!answer) {
        engine::Log::Info(kTag, "The server did not let " + nick + " into lobby " + std::to_string(asked));
        Hold(nullptr, nullptr);
        return false;
    }
    KeepSlotted(*answer);
    // Looked up after KeepSlotted, so an own entry in a slot outside the range counts as not
    // listed and the join as refused.
    Manager::PlayerPtr own = answer->FindPlayer(nick);
    if (!own) {
        engine::Log::Warning(
            kTag, "The answer to joining " + Describe(*answer) + " does not list " + nick + ": taken as a refusal");
        Hold(nullptr, nullptr);
        return false;
    }
    Hold(std::move(answer), std::move(own));
    return true;
}

// For requests nobody awaits: the callback keeps its own copy of the task and asks for the result
// on completion, so that a failure is thrown there and ends up in the log.
void ObserveFailure(engine::Task<void> task, std::string what) {
    task.OnCompleted([task, what] {
        try {
            task.result();
        } catch (const std::exception& e) {
            engine::Log::Info(kTag, what + " failed: " + e.what());
        }
    });
}

Manager::PlayerPtr Member(const std::string& nick) {
    return Manager::lobby ? Manager::lobby->FindPlayer(nick) : nullptr;
}

// Returns false so that a handler can log its reason and report the ignored event in one return
// statement.
bool Ignored(const std::string& event, const std::string& why) {
    engine::Log::Info(kTag, "Ignored " + event + ": " + why);
    return false;
}

bool NoLobby(const std::string& event) { return Ignored(event, "no lobby is held"); }

}  // namespace

// --- awaited

engine::Task<std::vector<Manager::LobbyPtr>> LobbyManager::GetLobbies() {
    co_await engine::Tasks::SwitchToMainThread();
    std::vector<LobbyPtr> answer = co_await SA::Lobby::GetLobbies();
    // Nulls have to go before the loop, which dereferences each entry.
    std::erase(answer, nullptr);
    for (const LobbyPtr& listed : answer) KeepSlotted(*listed);
    // Stored only once the answer is there, so a request that throws leaves the earlier list in
    // place. The list and the returned vector share their records: a change made through one shows
    // in the other.
    lobbies = answer;
    co_return answer;
}

// Takes two requests, since Create only makes the lobby and the player enters it through Join.
// When Create gives nothing, the held state stays untouched; when Join is refused, TakeJoinAnswer
// clears it. Both cases return false.
engine::Task<bool> LobbyManager::CreateAndJoinLobby() {
    co_await engine::Tasks::SwitchToMainThread();
    std::string nick = OwnNick();
    LobbyPtr created = co_await SA::Lobby::Create(nick);
    if (!created) {
        engine::Log::Warning(kTag, "The server made no lobby for " + nick);
        co_return false;
    }
    int32_t id = created->Id;
    LobbyPtr answer = co_await SA::Lobby::Join(nick, id);
    co_return TakeJoinAnswer(std::move(answer), id, nick);
}

engine::Task<bool> LobbyManager::JoinLobby(LobbyPtr lobbyToJoin, std::string password) {
    co_await engine::Tasks::SwitchToMainThread();
    // No request is made for a null lobby, and the lobby held so far is kept.
    if (!lobbyToJoin) co_return false;
    std::string nick = OwnNick();
    int32_t id = lobbyToJoin->Id;
    LobbyPtr answer = co_await SA::Lobby::Join(nick, id, password);
    co_return TakeJoinAnswer(std::move(answer), id, nick);
}

engine::Task<void> LobbyManager::LeaveLobby() {
    co_await engine::Tasks::SwitchToMainThread();
    // Remembered for the comparison after the wait, because lobby may change while the request is
    // under way.
    LobbyPtr left = lobby;
    if (!left) co_return;
    std::string failure;
    // Caught here so that Hold is still reached: the player gets out of the lobby even when the
    // server cannot be asked, as after a lost connection.
    try {
        co_await SA::Lobby::Leave(OwnNick(), left->Id);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty())
        engine::Log::Info(
            kTag, "The server did not confirm leaving " + Describe(*left) + " (" + failure + "); left all the same");
    // Another lobby joined in the meantime stays.
    if (lobby == left) Hold(nullptr, nullptr);
}

// The held name is not touched here; it changes in OnRename when the server sends the event.
// ChangePassword works the same way with OnPasswordChange.
engine::Task<void> LobbyManager::RenameLobby(std::string lobbyName) {
    co_await engine::Tasks::SwitchToMainThread();
    if (!lobby) co_return;
    co_await SA::Lobby::Rename(lobby->Id, lobbyName);
}

engine::Task<void> LobbyManager::ChangePassword(std::string password) {
    co_await engine::Tasks::SwitchToMainThread();
    if (!lobby) co_return;
    co_await SA::Lobby::ChangePassword(lobby->Id, password);
}

engine::Task<void> LobbyManager::ChangeMap(std::shared_ptr<BasicMapData> map, DifficultyInfo difficulty) {
    co_await engine::Tasks::SwitchToMainThread();
    if (!lobby || !map) co_return;
    // Set before the request, so the new map already shows during the wait. A failed request
    // throws to the caller and leaves these values set.
    lobby->SelectedMap = map;
    lobby->SelectedDifficulty = difficulty;
    co_await SA::Lobby::ChangeMap(lobby->Id, *map, difficulty);
}

engine::Task<void> LobbyManager::RefreshLobby() {
    co_await engine::Tasks::SwitchToMainThread();
    LobbyPtr held = lobby;
    if (!held) co_return;
    LobbyPtr fresh = co_await SA::Lobby::GetLobby(held->Id);
    if (lobby != held) co_return;  // left or joined another meanwhile
    std::string nick = OwnNick();
    if (fresh) KeepSlotted(*fresh);
    // Also true when the own entry was just removed by KeepSlotted for its slot.
    if (!fresh || !fresh->FindPlayer(nick)) {
        engine::Log::Warning(
            kTag, Describe(*held) + (fresh ? " no longer lists " + nick : " is gone") + ": the player is in no lobby");
        Hold(nullptr, nullptr);
        co_return;
    }
    // The held record is updated in place instead of being replaced, since others compare by
    // pointer: LeaveLobby checks that lobby is still the one it started with. The own player is
    // looked up again, because the update may have exchanged the member entries.
    held->UpdateValues(*fresh);
    Hold(held, held->FindPlayer(nick));
}

// --- sent without waiting

void LobbyManager::ChangeReadyState(ReadyState state) {
    if (!OnMainThread([state] { ChangeReadyState(state); })) return;
    // A held own player implies a held lobby, so lobby needs no test of its own below.
    if (!lobbyPlayer) return;
    lobbyPlayer->State = state;
    ObserveFailure(SA::Lobby::ChangeReadyState(lobby->Id, OwnNick(), state), "The ready state's change");
}

void LobbyManager::ChangeMods(std::vector<ModSO> modSOs) {
    // OnMainThread is not used here: its argument would have to take the mods before the thread is
    // known, leaving none for the direct path. Only the queued path moves them away.
    if (!engine::MainThread::IsCurrent()) {
        engine::Dispatcher::Enqueue([modSOs = std::move(modSOs)]() mutable { ChangeMods(std::move(modSOs)); });
        return;
    }
    // Kept even outside a lobby, because StartMap passes these mods to the scene and they may be
    // chosen before joining.
    selectedMods = std::move(modSOs);
    if (!lobbyPlayer) return;
    // Each mod adds to the flags left by the one before: for mods a and b the result is
    // b.ApplyEnum(a.ApplyEnum(None)). With no mods it stays None, which clears the earlier choice
    // on the server.
    ModEnum flags = ModEnum::None;
    for (const ModSO& mod : selectedMods) flags = mod.ApplyEnum(flags);
    SA::Lobby::ChangeMods(lobby->Id, lobbyPlayer->Player.Nick, flags);
}

void LobbyManager::PingStartDownloading() {
    if (!OnMainThread([] { PingStartDownloading(); }) || !lobbyPlayer) return;
    // The own state is set at once, without waiting for an event, just as OnStartDownloading sets
    // it for a member named by the server.
    lobbyPlayer->State = ReadyState::Downloading;
    SA::Lobby::OnStartDownloading(lobby->Id, OwnNick());
}

// The percentage is only passed on; the held player does not store it.
void LobbyManager::PingDownloadProgress(int percent) {
    if (!OnMainThread([percent] { PingDownloadProgress(percent); }) || !lobby) return;
    SA::Lobby::OnDownloadProgress(lobby->Id, OwnNick(), percent);
}

void LobbyManager::PingDownloadCompleted() {
    if (!OnMainThread([] { PingDownloadCompleted(); }) || !lobbyPlayer) return;
    // Having the map does not make the player ready: the state goes back to NotReady, and
    // readiness has to be set afresh through ChangeReadyState.
    lobbyPlayer->State = ReadyState::NotReady;
    SA::Lobby::OnDownloaded(lobby->Id, OwnNick());
}

void LobbyManager::GiveHostRights(const std::string& targetNick) {
    // The lambda copies the nick, as the caller's string may be gone when the queue runs; Kick
    // does the same. IsHost does not move here but in OnHostChange, when the server announces the
    // new host.
    if (!OnMainThread([targetNick] { GiveHostRights(targetNick); }) || !lobby) return;
    SA::Lobby::ChangeHost(lobby->Id, targetNick);
}

// Only asks the server. IsHostChangingMap follows in OnHostChangingMap, for the start as for the
// cancel.
void LobbyManager::StartMapPicking() {
    if (!OnMainThread([] { StartMapPicking(); }) || !lobby) return;
    SA::Lobby::HostStartChangingMap(lobby->Id);
}

void LobbyManager::CancelMapPicking() {
    if (!OnMainThread([] { CancelMapPicking(); }) || !lobby) return;
    SA::Lobby::HostCancelChangingMap(lobby->Id);
}

void LobbyManager::Kick(const std::string& nick) {
    if (!OnMainThread([nick] { Kick(nick); }) || !lobby) return;
    SA::Lobby::Kick(lobby->Id, nick);
}

// --- local

void LobbyManager::RemoteHostChanged(const std::string& newHostNick) {
    // A picking under way belonged to the old host, so it ends with the change. Every member's
    // flag is written, which clears the old host without having to know who it was.
    if (!lobby) return;
    lobby->IsHostChangingMap = false;
    for (const PlayerPtr& player : lobby->Players) player->IsHost = player->Player.Nick == newHostNick;
}

// Only takes the entry off the list and leaves lobbyPlayer alone. It is therefore not meant for
// the own nick: OnPlayerKick sends that to RemoteKickMe, and OnPlayerLeave ignores it.
void LobbyManager::RemoteKick(const std::string& nick) {
    if (!lobby) return;
    std::erase_if(lobby->Players, [&nick](const PlayerPtr& player) { return player->Player.Nick == nick; });
}

void LobbyManager::RemoteKickMe() { Hold(nullptr, nullptr); }

// Runs when the server starts the lobby's game. It loads the scene, or reports that this player
// will not take part and stays in the lobby.
void LobbyManager::StartMap() {
    if (!lobby) {
        engine::Log::Warning(kTag, "The lobby's game started while no lobby is held; nothing is loaded");
        return;
    }
    const std::shared_ptr<BasicMapData>& map = lobby->SelectedMap;
    std::string why;
    // The order matters: the later branches read map, which is known to be set only once the first
    // one has failed. The first obstacle found is the one logged.
    if (!map || !lobby->SelectedDifficulty)
        why = "no map is set";
    else if (!ProjectManagement::ProjectManager::IsMapDownloaded(map->Author, map->Name, map->MapperNick))
        why = "its map \"" + map->Trackname() + "\" by " + map->MapperNick + " is not downloaded";
    else if (!SceneManagement::SceneController::instance)
        why = "no scene controller is registered";
    if (!why.empty()) {
        engine::Log::Warning(kTag, "The game of " + Describe(*lobby) + " started, but " + why + ": the player stays");
        // The others would wait for this player to load for good.
        SA::Multiplayer::LeftGame(lobby->Id, OwnNick());
        return;
    }
    // The difficulty can be dereferenced because an empty one already gave a reason above. The
    // mods are the player's own choice from ChangeMods, not a value of the lobby.
    SceneManagement::SceneController::instance->LoadScene(
        SceneloadParameters::AuthorMusicPreset(map, *lobby->SelectedDifficulty, selectedMods));
}

// --- server events

bool LobbyManager::OnPlayerJoin(const PlayerPtr& player) {
    if (!lobby) return NoLobby("OnLobbyPlayerJoin");
    if (!player) return Ignored("OnLobbyPlayerJoin", "no player");
    if (!InSlots(*player))
        return Ignored("OnLobbyPlayerJoin", player->Player.Nick + " in slot " + std::to_string(player->SlotIndex) +
                                                ", outside the ten slots");
    // A repeated join must not list a member twice, so a known nick gets the new values in its
    // existing entry. Pointers to that entry, lobbyPlayer among them, stay good.
    if (PlayerPtr known = Member(player->Player.Nick)) {
        known->UpdateValues(*player);
        return true;
    }
    lobby->Players.push_back(player);
    return true;
}

bool LobbyManager::OnPlayerLeave(const PlayerPtr& player) {
    if (!lobby) return NoLobby("OnLobbyPlayerLeave");
    if (!player || !Member(player->Player.Nick)) return Ignored("OnLobbyPlayerLeave", "not a member");
    // Removing the own entry here would leave a lobby held without its own member. The own leave
    // is completed in LeaveLobby instead.
    if (player->Player.Nick == lobbyPlayer->Player.Nick) return Ignored("OnLobbyPlayerLeave", "the own leave");
    RemoteKick(player->Player.Nick);
    return true;
}

bool LobbyManager::OnHostChange(const PlayerPtr& host) {
    if (!lobby) return NoLobby("OnLobbyHostChange");
    if (!host || !Member(host->Player.Nick)) return Ignored("OnLobbyHostChange", "not a member");
    RemoteHostChanged(host->Player.Nick);
    return true;
}

bool LobbyManager::OnPlayerKick(const PlayerPtr& player) {
    if (!lobby) return NoLobby("OnLobbyPlayerKick");
    if (!player || !Member(player->Player.Nick)) return Ignored("OnLobbyPlayerKick", "not a member");
    if (player->Player.Nick == lobbyPlayer->Player.Nick) {
        // Logged first, since RemoteKickMe clears the lobby that Describe reads.
        engine::Log::Info(kTag, "Kicked from " + Describe(*lobby));
        RemoteKickMe();
    } else {
        RemoteKick(player->Player.Nick);
    }
    return true;
}

bool LobbyManager::OnHostChangingMap(bool changing) {
    if (!lobby) return NoLobby(changing ? "OnHostStartChangingMap" : "OnHostCancelChangingMap");
    lobby->IsHostChangingMap = changing;
    return true;
}

// Map and difficulty may both be empty; the lobby then has no map, and StartMap refuses to load
// until one is set.
bool LobbyManager::OnMapChange(const std::shared_ptr<BasicMapData>& map,
                               const std::optional<DifficultyInfo>& difficulty) {
    if (!lobby) return NoLobby("OnLobbyMapChange");
    lobby->SelectedMap = map;
    lobby->SelectedDifficulty = difficulty;
    lobby->IsHostChangingMap = false;
    // Readiness was given for the previous map. ChangeReadyState takes it back both here and on
    // the server.
    ChangeReadyState(ReadyState::NotReady);
    return true;
}

bool LobbyManager::OnReadyStateChange(const std::string& nick, ReadyState state) {
    if (!lobby) return NoLobby("OnRemotePlayerReadyStateChange");
    PlayerPtr player = Member(nick);
    if (!player) return Ignored("OnRemotePlayerReadyStateChange", nick + " is not a member");
    player->State = state;
    return true;
}

bool LobbyManager::OnModsChange(const std::string& nick, ModEnum mods) {
    if (!lobby) return NoLobby("OnRemotePlayerModsChange");
    PlayerPtr player = Member(nick);
    if (!player) return Ignored("OnRemotePlayerModsChange", nick + " is not a member");
    player->Mods = mods;
    return true;
}

bool LobbyManager::OnStartDownloading(const std::string& nick) {
    if (!lobby) return NoLobby("OnRemotePlayerStartDownloading");
    PlayerPtr player = Member(nick);
    if (!player) return Ignored("OnRemotePlayerStartDownloading", nick + " is not a member");
    player->State = ReadyState::Downloading;
    return true;
}

bool LobbyManager::OnDownloaded(const std::string& nick) {
    if (!lobby) return NoLobby("OnRemotePlayerDownloaded");
    PlayerPtr player = Member(nick);
    if (!player) return Ignored("OnRemotePlayerDownloaded", nick + " is not a member");
    // As in PingDownloadCompleted, a finished download leaves the member not ready.
    player->State = ReadyState::NotReady;
    return true;
}

bool LobbyManager::OnRename(const std::string& name) {
    if (!lobby) return NoLobby("OnLobbyRename");
    lobby->Name = name;
    return true;
}

bool LobbyManager::OnPasswordChange(const std::string& password) {
    if (!lobby) return NoLobby("OnLobbyChangePassword");
    lobby->Password = password;
    return true;
}

bool LobbyManager::OnPlayStatusChange(bool playing) {
    if (!lobby) return NoLobby("OnLobbyPlayStatusChanged");
    lobby->IsPlaying = playing;
    return true;
}

// --- configuration

void LobbyManager::Configuration() {
    // Every subscription uses the same owner, so ResetForTests can end them all. The lambdas drop
    // the handlers' bool, which only tells a direct caller whether the event was applied.
    auto subs = NetCore::Subs();
    const engine::OwnerToken& owner = H().owner;
    subs->OnLobbyPlayerJoin.Subscribe(owner, [](PlayerPtr p) { OnPlayerJoin(p); });
    subs->OnLobbyPlayerLeave.Subscribe(owner, [](PlayerPtr p) { OnPlayerLeave(p); });
    subs->OnLobbyHostChange.Subscribe(owner, [](PlayerPtr p) { OnHostChange(p); });
    subs->OnLobbyPlayerKick.Subscribe(owner, [](PlayerPtr p) { OnPlayerKick(p); });
    subs->OnHostStartChangingMap.Subscribe(owner, [] { OnHostChangingMap(true); });
    subs->OnHostCancelChangingMap.Subscribe(owner, [] { OnHostChangingMap(false); });
    subs->OnLobbyMapChange.Subscribe(
        owner, [](std::shared_ptr<BasicMapData> map, std::optional<DifficultyInfo> d) { OnMapChange(map, d); });
    subs->OnRemotePlayerReadyStateChange.Subscribe(owner,
                                                   [](std::string nick, ReadyState s) { OnReadyStateChange(nick, s); });
    subs->OnRemotePlayerModsChange.Subscribe(owner, [](std::string nick, ModEnum mods) { OnModsChange(nick, mods); });
    subs->OnRemotePlayerStartDownloading.Subscribe(owner, [](std::string nick) { OnStartDownloading(nick); });
    subs->OnRemotePlayerDownloaded.Subscribe(owner, [](std::string nick) { OnDownloaded(nick); });
    subs->OnLobbyRename.Subscribe(owner, [](std::string name) { OnRename(name); });
    subs->OnLobbyChangePassword.Subscribe(owner, [](std::string password) { OnPasswordChange(password); });
    subs->OnLobbyPlayStatusChanged.Subscribe(owner, [](bool playing) { OnPlayStatusChange(playing); });
    subs->OnMultiplayerGameStart.Subscribe(owner, [] { StartMap(); });
    NetCore::OnDisconnect.Subscribe(owner, [] {
        // Losing the connection outside a lobby needs no action, and Describe below needs a held
        // one.
        if (!lobby) return;
        engine::Log::Info(kTag, "The connection was lost while in " + Describe(*lobby) + ": leaving it");
        if (H().leaveOnConnectionLoss)
            H().leaveOnConnectionLoss();
        else
            LeaveLobby();
    });
}

// An empty function brings back the plain LeaveLobby on a lost connection.
void LobbyManager::SetLeaveOnConnectionLoss(std::function<void()> leave) {
    H().leaveOnConnectionLoss = std::move(leave);
}

void LobbyManager::ResetForTests() {
    // Subscriptions end before the state is cleared, so that later events no longer reach the
    // handlers.
    H().owner.Revoke();
    H().leaveOnConnectionLoss = nullptr;
    // Goes through Hold so that the running lobby id in LobbyGame is cleared too.
    Hold(nullptr, nullptr);
    lobbies.reset();
    selectedMods.clear();
    isPickingMap = false;
}

namespace {
// Nothing refers to this object by name: constructing it at program start is what registers the
// reset.
const engine::StaticServices::Registration registration("lobby state", engine::StaticServices::Stage::Game,
                                                        &LobbyManager::ResetForTests);
}  // namespace

}  // namespace InGame::Multiplayer::Lobby
