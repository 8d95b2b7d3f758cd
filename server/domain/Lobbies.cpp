/*
 * Keeps the lobbies' state and turns each request into changes to it plus a list of events to
 * send. A public operation takes the mutex, finds the room, checks the caller's standing in it,
 * changes the room and appends events. The private helpers expect the lock to be held and must not
 * call back into public operations, since the mutex is not recursive. Every way out of a lobby
 * goes through Part, which keeps the member list and both look-up maps in step, passes on the
 * host's role and then lets CheckGame see whether the departure completes loading or ends the
 * game. Recipients are worked out when an event is added, so whether that happens before or after
 * a membership change decides who hears of it.
 */
#include "server/domain/Lobbies.h"

#include <algorithm>
#include <cctype>

#include "net/records/ChatRecords.h"

namespace gameserver {

namespace {

using InGame::Multiplayer::LobbyPlayer;
using SystemMessage = InGame::Multiplayer::Lobby::Chat::Models::LobbySystemChatMessage;

std::string LobbyName(int32_t id) { return "lobby " + std::to_string(id); }

Json SystemMessageJson(const std::string& nick, SystemMessage::SystemMessageType type) {
    SystemMessage message;
    message.PlayerNick = nick;
    message.MessageType = type;
    return message.ToJson();
}

// An event nobody would receive is dropped here, so callers need not check for a lobby with a
// single member or a game without other players.
void Add(LobbyEvents& events, std::vector<std::string> to, std::string target, Json arguments) {
    if (to.empty()) return;
    events.push_back({std::move(to), std::move(target), std::move(arguments)});
}

}  // namespace

// --- look-ups

Lobbies::Room& Lobbies::Find(int32_t id) {
    auto it = rooms_.find(id);
    if (it == rooms_.end()) throw HubError("There is no " + LobbyName(id) + ".");
    return it->second;
}

// The cast only shares the look-up and its error with the overload above, which changes nothing
// itself.
const Lobbies::Room& Lobbies::Find(int32_t id) const { return const_cast<Lobbies*>(this)->Find(id); }

// Both nick and connection must match, so once a player has joined again from another connection,
// requests from the old one are refused.
Lobbies::Member& Lobbies::MemberOf(Room& room, const LobbyCaller& caller) {
    for (Member& m : room.members)
        if (m.nick == caller.nick && m.connectionId == caller.connectionId) return m;
    throw HubError(caller.nick + " is not in " + LobbyName(room.id) + ".");
}

const Lobbies::Member& Lobbies::MemberOf(const Room& room, const LobbyCaller& caller) {
    return MemberOf(const_cast<Room&>(room), caller);
}

Lobbies::Member& Lobbies::HostOf(Room& room, const LobbyCaller& caller) {
    Member& me = MemberOf(room, caller);
    if (!me.host) throw HubError("Only the host of " + LobbyName(room.id) + " may do that.");
    return me;
}

// Looks by nick alone and answers null instead of throwing, for callers to whom absence is an
// ordinary outcome or who word their own error. The pointer holds only until the member list next
// changes.
Lobbies::Member* Lobbies::Named(Room& room, const std::string& nick) {
    for (Member& m : room.members)
        if (m.nick == nick) return &m;
    return nullptr;
}

// Checks lobby membership first, then the game's own player list, so someone who joined the lobby
// after the start is refused. So is a player who left the lobby and came back, because their nick
// stays in `left` until the next start. Whether the game is still running is not looked at, which
// lets late reports through.
void Lobbies::RequireInGame(const Room& room, const LobbyCaller& caller) {
    MemberOf(room, caller);
    const Game& game = room.game;
    bool played = std::find(game.players.begin(), game.players.end(), caller.nick) != game.players.end();
    if (!played || game.left.count(caller.nick))
        throw HubError(caller.nick + " is not in the game of " + LobbyName(room.id) + ".");
}

// --- records and recipients

Json Lobbies::PlayerRecord(const Member& member) {
    LobbyPlayer player;
    player.Player.Nick = member.nick;
    player.SlotIndex = member.slot;
    player.IsHost = member.host;
    player.State = member.state;
    player.Mods = member.mods;
    return player.ToJson();
}

// Carries the real password, so this form is for members only; anyone else gets OutsiderRecord.
Json Lobbies::Record(const Room& room) {
    // Before `::` the language looks only for namespaces and types, so `InGame` means the
    // namespace here although the class has a method of that name.
    InGame::Multiplayer::Lobby::Lobby lobby;
    lobby.Name = room.name;
    lobby.Id = room.id;
    lobby.Password = room.password;
    // The record holds its map by shared pointer, so it gets its own copy; with no map chosen the
    // pointer keeps its default.
    if (room.map) lobby.SelectedMap = std::make_shared<BasicMapData>(*room.map);
    lobby.SelectedDifficulty = room.difficulty;
    lobby.IsHostChangingMap = room.hostChangingMap;
    lobby.IsPlaying = room.playing;
    Json json = lobby.ToJson();
    Json players = Json::array();
    for (const Member& m : room.members) players.push_back(PlayerRecord(m));
    // The player list is built from the members and put in after the conversion, replacing
    // whatever the lobby record wrote under that key.
    json["players"] = std::move(players);
    return json;
}

// A password of nothing but white space counts as none: "  " leaves the lobby open, " a" locks it.
// The parameter is an unsigned char because isspace is undefined for negative values, which a
// plain char can hold for non-ASCII text.
bool Lobbies::Locked(const Room& room) {
    return std::any_of(room.password.begin(), room.password.end(), [](unsigned char ch) { return !std::isspace(ch); });
}

Json Lobbies::OutsiderRecord(const Room& room) {
    Json json = Record(room);
    if (Locked(room)) json["password"] = kHiddenPassword;
    return json;
}

std::vector<std::string> Lobbies::Everyone(const Room& room) {
    std::vector<std::string> ids;
    for (const Member& m : room.members) ids.push_back(m.connectionId);
    return ids;
}

std::vector<std::string> Lobbies::Others(const Room& room, const std::string& nick) {
    std::vector<std::string> ids;
    for (const Member& m : room.members)
        if (m.nick != nick) ids.push_back(m.connectionId);
    return ids;
}

// Starts from the lobby's present members, so a player who has gone from the lobby is passed over
// even though their nick stays in the game's list. With the default empty `except` no named player
// is skipped.
std::vector<std::string> Lobbies::InGame(const Room& room, const std::string& except) {
    std::vector<std::string> ids;
    const Game& game = room.game;
    for (const Member& m : room.members) {
        if (m.nick == except || game.left.count(m.nick)) continue;
        if (std::find(game.players.begin(), game.players.end(), m.nick) != game.players.end())
            ids.push_back(m.connectionId);
    }
    return ids;
}

// --- anyone

Json Lobbies::List() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    // The map is ordered by id, so lobbies are listed from oldest to newest.
    for (const auto& [id, room] : rooms_) list.push_back(OutsiderRecord(room));
    return list;
}

Json Lobbies::Get(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(id);
    return it == rooms_.end() ? Json() : OutsiderRecord(it->second);
}

std::size_t Lobbies::size() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

// --- joining and leaving

Json Lobbies::Create(const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    // Leaving comes first because a nick has only one entry in lobbyOfNick_; Enter would overwrite
    // it and the old lobby would keep a member that can no longer be traced.
    LeaveWherever(caller.nick, events);
    // Ids only count up, so the id of a lobby that has gone is not handed to a new one.
    int32_t id = nextId_++;
    Room& room = rooms_[id];
    room.id = id;
    room.name = caller.nick + "'s lobby";
    return Enter(room, caller, events);
}

Json Lobbies::Join(int32_t id, const LobbyCaller& caller, const std::string& password, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return Json();
    Room& room = it->second;
    // Someone already inside needs neither the password nor a free place, and the others hear
    // nothing since the membership itself is unchanged.
    if (Member* already = Named(room, caller.nick)) {
        // A second join, or the same player on another connection: the membership moves along.
        nickOfConnection_.erase(already->connectionId);
        already->connectionId = caller.connectionId;
        nickOfConnection_[caller.connectionId] = caller.nick;
        return Record(room);
    }
    // Both refusals come before LeaveWherever, so a failed attempt leaves the caller in their
    // present lobby.
    if (room.members.size() >= kMaxMembers) return Json();
    if (Locked(room) && password != room.password) return Json();
    // The room reference survives this: the caller is not a member here, so it is another lobby
    // that may empty and be erased, and erasing from a std::map leaves references to other
    // elements valid.
    LeaveWherever(caller.nick, events);
    return Enter(room, caller, events);
}

// Expects a caller who is in no lobby and a room with a free place. The first to enter an empty
// room becomes its host.
Json Lobbies::Enter(Room& room, const LobbyCaller& caller, LobbyEvents& events) {
    Member member;
    member.nick = caller.nick;
    member.connectionId = caller.connectionId;
    member.host = room.members.empty();
    // Slots stay fixed while members come and go, so gaps appear and are filled from the bottom:
    // with 0, 1 and 3 taken, the newcomer gets 2. Having as many slots as allowed members
    // guarantees a free one.
    for (int32_t slot = 0; slot < int32_t(kMaxMembers); ++slot) {
        bool taken =
            std::any_of(room.members.begin(), room.members.end(), [slot](const Member& m) { return m.slot == slot; });
        if (!taken) {
            member.slot = slot;
            break;
        }
    }
    // Announced before the member is added, so only those already present are told; the newcomer
    // learns the same from the returned record.
    Add(events, Everyone(room), "OnLobbyPlayerJoin", Json::array({PlayerRecord(member)}));
    Add(events, Everyone(room), "OnLobbySystemMessage",
        Json::array({SystemMessageJson(member.nick, SystemMessage::SystemMessageType::Join)}));
    room.members.push_back(member);
    lobbyOfNick_[caller.nick] = room.id;
    nickOfConnection_[caller.connectionId] = caller.nick;
    return Record(room);
}

void Lobbies::Leave(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    // Called for its check alone: it throws when the lobby does not exist or the caller is not in
    // it on this connection.
    MemberOf(Find(id), caller);
    Part(id, caller.nick, Parting::Leave, events);
}

void Lobbies::ConnectionClosed(const std::string& connectionId, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    auto it = nickOfConnection_.find(connectionId);
    if (it == nickOfConnection_.end()) return;
    // A copy is needed because Part erases the map entry this string lives in.
    std::string nick = it->second;
    auto lobby = lobbyOfNick_.find(nick);
    if (lobby != lobbyOfNick_.end()) Part(lobby->second, nick, Parting::Leave, events);
    // Part has normally removed this entry already; erasing an absent key does nothing.
    nickOfConnection_.erase(connectionId);
}

void Lobbies::LeaveWherever(const std::string& nick, LobbyEvents& events) {
    auto it = lobbyOfNick_.find(nick);
    if (it != lobbyOfNick_.end()) Part(it->second, nick, Parting::Leave, events);
}

// Order matters throughout: the game is left while the member can still be found, the recipients
// of each event depend on whether the member is still listed, and the room may be gone by the end.
// Callers must not use a Room reference to this lobby afterwards.
void Lobbies::Part(int32_t id, const std::string& nick, Parting why, LobbyEvents& events) {
    auto found = rooms_.find(id);
    if (found == rooms_.end()) return;
    Room& room = found->second;
    auto it = std::find_if(room.members.begin(), room.members.end(), [&](const Member& m) { return m.nick == nick; });
    if (it == room.members.end()) return;
    LeaveGame(room, nick, events);
    // Copied because the erase below destroys the element, while the later events and the host
    // check still need it. Taken after LeaveGame, it shows the state that call left behind.
    Member gone = *it;
    // Sent before the removal so that the kicked player hears of it too; the leave events below go
    // only to those who remain.
    if (why == Parting::Kick) Add(events, Everyone(room), "OnLobbyPlayerKick", Json::array({PlayerRecord(gone)}));
    // The host's turn goes to the member after the one leaving, from the start again at the end.
    std::size_t next = std::size_t(it - room.members.begin());
    room.members.erase(it);
    lobbyOfNick_.erase(nick);
    nickOfConnection_.erase(gone.connectionId);
    if (room.members.empty()) {
        // An empty lobby goes at once, which also keeps the modulo below from dividing by zero.
        rooms_.erase(found);
        return;
    }
    if (why == Parting::Leave) {
        Add(events, Everyone(room), "OnLobbyPlayerLeave", Json::array({PlayerRecord(gone)}));
        Add(events, Everyone(room), "OnLobbySystemMessage",
            Json::array({SystemMessageJson(nick, SystemMessage::SystemMessageType::Leave)}));
    } else {
        Add(events, Everyone(room), "OnLobbySystemMessage",
            Json::array({SystemMessageJson(nick, SystemMessage::SystemMessageType::Kick)}));
    }
    if (gone.host) {
        // After the erase, `next` already points at the following member. With A, B and C, host B
        // leaving index 1 makes it C; host C leaving index 2 gives 2 % 2 = 0, so A.
        Member& host = room.members[next % room.members.size()];
        host.host = true;
        // The flag describes what the former host was doing, so it does not pass to the new one.
        room.hostChangingMap = false;
        Add(events, Everyone(room), "OnLobbyHostChange", Json::array({PlayerRecord(host)}));
    }
    // The one who left may have been the last still loading or playing.
    CheckGame(room, events);
}

// --- the host's

void Lobbies::Rename(int32_t id, const LobbyCaller& caller, const std::string& name, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    room.name = name;
    Add(events, Everyone(room), "OnLobbyRename", Json::array({name}));
}

void Lobbies::ChangePassword(int32_t id, const LobbyCaller& caller, const std::string& password, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    room.password = password;
    Add(events, Everyone(room), "OnLobbyChangePassword", Json::array({password}));
}

void Lobbies::ChangeHost(int32_t id, const LobbyCaller& caller, const std::string& nick, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    Member& me = HostOf(room, caller);
    Member* next = Named(room, nick);
    if (!next) throw HubError(nick + " is not in " + LobbyName(id) + ".");
    // Clearing before setting keeps exactly one host even when the host names themselves, as both
    // then refer to the same member.
    me.host = false;
    next->host = true;
    room.hostChangingMap = false;
    Add(events, Everyone(room), "OnLobbyHostChange", Json::array({PlayerRecord(*next)}));
}

void Lobbies::Kick(int32_t id, const LobbyCaller& caller, const std::string& nick, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    // Ruled out before Part, so a kick never has to hand over the host's role.
    if (nick == caller.nick) throw HubError("The host cannot kick themselves; leaving does that.");
    if (!Named(room, nick)) throw HubError(nick + " is not in " + LobbyName(id) + ".");
    Part(id, nick, Parting::Kick, events);
}

void Lobbies::ChangingMap(int32_t id, const LobbyCaller& caller, bool changing, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    room.hostChangingMap = changing;
    Add(events, Everyone(room), changing ? "OnHostStartChangingMap" : "OnHostCancelChangingMap", Json::array());
}

void Lobbies::ChangeMap(int32_t id, const LobbyCaller& caller, const BasicMapData& map,
                        const DifficultyInfo& difficulty, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    room.map = map;
    room.difficulty = difficulty;
    room.hostChangingMap = false;
    // Readiness was for the previous map. Members marked as playing keep their state until they
    // leave the game.
    for (Member& m : room.members)
        if (m.state != ReadyState::Playing) m.state = ReadyState::NotReady;
    Add(events, Everyone(room), "OnLobbyMapChange",
        Json::array({platform::json::ToHubJson(map), platform::json::ToHubJson(difficulty)}));
}

void Lobbies::StartGame(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    HostOf(room, caller);
    if (room.playing) throw HubError("The game of " + LobbyName(id) + " is running already.");
    // ChangeMap sets both together, so a lobby where it has never been called cannot start.
    if (!room.map || !room.difficulty) throw HubError(LobbyName(id) + " has no map to play yet.");
    room.playing = true;
    // A fresh game clears the loaded, finished and left sets, so those who left the last one take
    // part again.
    room.game = Game{};
    for (Member& m : room.members) {
        m.state = ReadyState::Playing;
        // The list is fixed here: all present members are players, and later arrivals are not
        // added. The host is among them, so it is not empty.
        room.game.players.push_back(m.nick);
    }
    Add(events, Everyone(room), "OnLobbyPlayStatusChanged", Json::array({true}));
    Add(events, Everyone(room), "OnMultiplayerGameStart", Json::array());
}

// --- every member's own

void Lobbies::ChangeMods(int32_t id, const LobbyCaller& caller, ModEnum mods, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller).mods = mods;
    // Goes to the sender as well, unlike the download and typing events, which go to the others
    // only.
    Add(events, Everyone(room), "OnRemotePlayerModsChange", Json::array({caller.nick, int32_t(mods)}));
}

void Lobbies::ChangeReadyState(int32_t id, const LobbyCaller& caller, ReadyState state, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller).state = state;
    Add(events, Everyone(room), "OnRemotePlayerReadyStateChange", Json::array({caller.nick, int32_t(state)}));
}

void Lobbies::StartDownloading(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller).state = ReadyState::Downloading;
    Add(events, Others(room, caller.nick), "OnRemotePlayerStartDownloading", Json::array({caller.nick}));
}

void Lobbies::DownloadProgress(int32_t id, const LobbyCaller& caller, int32_t percent, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller);
    // Progress is passed on but not stored, so someone joining midway sees the downloading state
    // in the record and no percentage until the next report.
    Add(events, Others(room, caller.nick), "OnRemotePlayerDownloadProgress", Json::array({caller.nick, percent}));
}

void Lobbies::Downloaded(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller).state = ReadyState::NotReady;
    Add(events, Others(room, caller.nick), "OnRemotePlayerDownloaded", Json::array({caller.nick}));
}

void Lobbies::ChatMessage(int32_t id, const LobbyCaller& caller, const Json& message, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller);
    Add(events, Everyone(room), "OnLobbyPlayerMessage", Json::array({message}));
}

void Lobbies::Typing(int32_t id, const LobbyCaller& caller, bool typing, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    MemberOf(room, caller);
    Add(events, Others(room, caller.nick), typing ? "OnLobbyPlayerStartTyping" : "OnLobbyPlayerStopTyping",
        Json::array({caller.nick}));
}

// --- the lobby game

void Lobbies::PlayerLoaded(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    RequireInGame(room, caller);
    room.game.loaded.insert(caller.nick);
    // This may be the report that completes loading, in which case the event for it follows at
    // once.
    CheckGame(room, events);
}

// Asks the same question as the loading test in CheckGame, but open to any member, including one
// who is not playing; with no game running the answer is false.
bool Lobbies::AllLoaded(int32_t id, const LobbyCaller& caller) const {
    std::lock_guard lock(mutex_);
    const Room& room = Find(id);
    MemberOf(room, caller);
    if (!room.playing) return false;
    const Game& game = room.game;
    return std::all_of(game.players.begin(), game.players.end(),
                       [&](const std::string& nick) { return game.left.count(nick) || game.loaded.count(nick); });
}

void Lobbies::ScoreUpdate(int32_t id, const LobbyCaller& caller, double score, int32_t combo, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    RequireInGame(room, caller);
    // The score is narrowed to a float before it is written and is not kept in the lobby.
    Add(events, InGame(room, caller.nick), "OnMultiplayerScoreUpdate",
        Json::array({caller.nick, platform::json::FloatJson(float(score)), combo}));
}

void Lobbies::AliveChanged(int32_t id, const LobbyCaller& caller, bool alive, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    RequireInGame(room, caller);
    Add(events, InGame(room, caller.nick), "OnMultiplayerPlayerAliveChanged", Json::array({caller.nick, alive}));
}

void Lobbies::Finished(int32_t id, const LobbyCaller& caller, const Json& replay, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    RequireInGame(room, caller);
    // Recorded in a set, so a repeated report does not count twice towards the end of the game.
    room.game.finished.insert(caller.nick);
    // The finisher's own result row fills from this too.
    Add(events, InGame(room), "OnMultiplayerPlayerFinished", Json::array({caller.nick, replay}));
    CheckGame(room, events);
}

void Lobbies::LeftGame(int32_t id, const LobbyCaller& caller, LobbyEvents& events) {
    std::lock_guard lock(mutex_);
    Room& room = Find(id);
    RequireInGame(room, caller);
    LeaveGame(room, caller.nick, events);
    CheckGame(room, events);
}

// Does nothing for a nick that did not play or has already left, so leaving the game and then the
// lobby announces it once. It does not end the game itself: callers follow it with CheckGame.
void Lobbies::LeaveGame(Room& room, const std::string& nick, LobbyEvents& events) {
    Game& game = room.game;
    if (std::find(game.players.begin(), game.players.end(), nick) == game.players.end() || game.left.count(nick))
        return;
    Add(events, InGame(room, nick), "OnMultiplayerPlayerLeft", Json::array({nick}));
    game.left.insert(nick);
    // Only the playing state is reset; one the member has chosen since, such as downloading,
    // stays.
    if (Member* m = Named(room, nick); m && m->state == ReadyState::Playing) m->state = ReadyState::NotReady;
}

// Those still loading need not wait for players who have gone, and a game everyone has finished
// or left is over.
void Lobbies::CheckGame(Room& room, LobbyEvents& events) {
    // Reports accepted after the end stop here, so the end is announced once per game.
    if (!room.playing) return;
    Game& game = room.game;
    auto all = [&](const std::set<std::string>& done) {
        // Someone who left counts as done. With players A, B and C, where C has left and A has
        // finished, B's finish makes this true.
        return std::all_of(game.players.begin(), game.players.end(),
                           [&](const std::string& nick) { return game.left.count(nick) || done.count(nick); });
    };
    // The flag is needed because the condition stays true once met, and this runs again on later
    // finishes and departures.
    if (!game.allLoadedSent && all(game.loaded)) {
        game.allLoadedSent = true;
        Add(events, InGame(room), "OnMultiplayerPlayersLoaded", Json::array());
    }
    if (all(game.finished)) {
        // Only the running flag is cleared; the game's lists stay until the next start.
        room.playing = false;
        Add(events, Everyone(room), "OnLobbyPlayStatusChanged", Json::array({false}));
    }
}

}  // namespace gameserver
