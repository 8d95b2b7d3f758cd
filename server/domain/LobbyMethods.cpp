// The multiplayer lobbies and their game. Each call's arguments are checked with its connection's
// other work, in order; the lobbies change on the network thread, where the call's events and its
// answer go out together (see CallContext::OnNetworkThread).
#include <algorithm>
#include <optional>

#include "net/records/ChatRecords.h"
#include "net/records/ReplayRecords.h"
#include "server/Hub.h"
#include "server/domain/GameDomain.h"

namespace gameserver {

namespace {

namespace pj = platform::json;
using ReadyState = Lobbies::ReadyState;
using LobbyChatMessage = InGame::Multiplayer::Lobby::Chat::Models::LobbyPlayerChatMessage;
using ReplayData = KorvaneServer::Dtos::Mapping::ReplayData;

// The limits count bytes, as std::string::size() does, so a text with multi-byte characters
// reaches its limit with fewer letters than the number suggests.
constexpr std::size_t kNickBytes = 256;
constexpr std::size_t kNameBytes = 256;  // track authors and names, difficulty names
constexpr std::size_t kLobbyNameBytes = 128;
constexpr std::size_t kPasswordBytes = 128;
constexpr std::size_t kMessageBytes = 2000;

// A change of the lobbies; its answer, none for a call without result.
using Change = std::function<std::optional<Json>(Lobbies&, const LobbyCaller&, LobbyEvents&)>;

// Calls that name no player act as the account logged in on the connection.
std::string LoggedIn(const CallContext& c) {
    // Called from the check half of a call, so a connection without a login is refused before its
    // change is handed to the network thread.
    if (!c.account()) throw HubError("'" + c.target() + "' needs a logged-in player.");
    // The name is returned as a copy: the change runs later and must not depend on the
    // connection's account staying as it is now.
    return *c.account();
}

// Parses argument i into a Record and turns a JsonError into a HubError that names the call and
// the argument. `what` goes to the parser as well, so it should read well in both messages. Other
// exceptions pass through unchanged.
template <typename Record>
Record Read(const CallContext& c, std::size_t i, const char* what) {
    try {
        return pj::FromHubJson<Record>(c.Object(i), what);
    } catch (const pj::JsonError& e) {
        throw HubError("'" + c.target() + "': the " + what + " cannot be read: " + e.what());
    }
}

// For texts that arrive inside a record, where c.Text and its byte limit are not in play. The
// limit itself still passes: with kNameBytes a name of 256 bytes is accepted and one of 257 is
// refused.
void Limit(const CallContext& c, const std::string& text, std::size_t maxBytes, const char* what) {
    if (text.size() > maxBytes)
        throw HubError("'" + c.target() + "': the " + what + " is longer than " + std::to_string(maxBytes) + " bytes.");
}

}  // namespace

// Each registration below has two halves. The check reads and validates arguments without touching
// the lobbies and returns the acting nick with a change; the change gets the lobbies later, on the
// network thread. The changes therefore capture ids, names and records by value, since the check's
// locals are gone by the time they run.
void GameDomain::AddLobbyMethods() {
    // Registers `name`: `check` reads the arguments and names the acting player, whose change then
    // runs on the network thread.
    auto serve = [this](const std::string& name, std::size_t count,
                        std::function<std::pair<std::string, Change>(CallContext&)> check, std::size_t most = 0) {
        // The handler is kept after this function returns, so it copies the counts and the check.
        // It holds `this` as a plain pointer, so the domain has to outlive the registered
        // handlers.
        Serve(name, [this, count, most, check](CallContext& c) {
            // `most` defaults to 0, which std::max raises to `count`, so a call without it takes
            // exactly `count` arguments. JoinLobby passes 2 and 3 and so accepts two or three.
            c.ExpectCount(count, std::max(count, most));
            // A HubError thrown by the check leaves here, before anything is queued for the
            // network thread, so a refused call changes no lobby.
            auto [nick, change] = check(c);
            // The nick and the change move into the queued work. The inner `c` hides the outer one
            // on purpose: the events have to go through the context that the network thread passes
            // in.
            return c.OnNetworkThread([this, nick = std::move(nick), change = std::move(change)](CallContext& c) {
                // A call that was still queued when its connection closed: the player has left.
                if (!hub_.Find(c.connectionId())) throw HubError("The connection has closed.");
                // The change collects its events here instead of sending them. If it throws, the
                // loop below is not reached and no event of a half-done change goes out.
                LobbyEvents events;
                // The caller pairs the connection with the nick the check settled on, so the
                // lobbies get both from the server's side and not from raw arguments.
                std::optional<Json> answer = change(lobbies_, LobbyCaller{c.connectionId(), nick}, events);
                for (auto& event : events)
                    c.ToConnections(std::move(event.to), std::move(event.target), std::move(event.arguments));
                // An empty optional means a call without result. A Json null inside the optional
                // would still count as a value and be answered as one, so the two must not be
                // mixed up.
                return answer ? HubReply::Value(std::move(*answer)) : HubReply::Nothing();
            });
        });
    };
    using Checked = std::pair<std::string, Change>;

    serve("GetLobbies", 0, [](CallContext& c) {
        // Listing lobbies needs no login. The nick may be empty here, which does no harm because
        // this change ignores its caller.
        return Checked{c.account().value_or(""),
                       [](Lobbies& l, const LobbyCaller&, LobbyEvents&) { return std::optional(l.List()); }};
    });
    serve("GetLobby", 1, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.account().value_or(""),
                       [id](Lobbies& l, const LobbyCaller&, LobbyEvents&) { return std::optional(l.Get(id)); }};
    });
    serve("CreateLobby", 1, [](CallContext& c) {
        return Checked{c.Acting(0), [](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           return std::optional(l.Create(who, e));
                       }};
    });
    // The password comes third, only for a lobby that has one.
    serve(
        "JoinLobby", 2,
        [](CallContext& c) {
            int32_t id = c.Int(0);
            // The count is tested first because the third argument may be absent; reading it
            // unasked would fail the two-argument form. An absent password reaches Join as an
            // empty string.
            std::string password = c.ArgumentCount() > 2 ? c.OptionalText(2, kPasswordBytes) : std::string();
            return Checked{c.Acting(1), [id, password](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                               return std::optional(l.Join(id, who, password, e));
                           }};
        },
        3);
    serve("LeaveLobby", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.Acting(1), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.Leave(id, who, e);
                           // The empty optional tells `serve` to answer without a value; what the
                           // other players learn travels in the events instead. The calls below
                           // that return nothing follow the same pattern.
                           return std::optional<Json>();
                       }};
    });
    serve("RenameLobby", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string name = c.OptionalText(1, kLobbyNameBytes);
        // No argument names the acting player, so LoggedIn supplies it. It is evaluated in the
        // check, and a missing login therefore refuses the call before the change is queued.
        return Checked{LoggedIn(c), [id, name](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.Rename(id, who, name, e);
                           return std::optional<Json>();
                       }};
    });
    serve("ChangeLobbyPassword", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string password = c.OptionalText(1, kPasswordBytes);
        return Checked{LoggedIn(c), [id, password](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChangePassword(id, who, password, e);
                           return std::optional<Json>();
                       }};
    });
    serve("ChangeLobbyHost", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        // This nick is the player the host role goes to, not the one acting. It is read with Text
        // and not Acting, because it normally differs from the caller's account.
        std::string nick = c.Text(1, kNickBytes);
        return Checked{LoggedIn(c), [id, nick](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChangeHost(id, who, nick, e);
                           return std::optional<Json>();
                       }};
    });
    serve("KickPlayerFromLobby", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        // As in ChangeLobbyHost, the nick is the target of the call; `who` carries the player who
        // asks for the kick.
        std::string nick = c.Text(1, kNickBytes);
        return Checked{LoggedIn(c), [id, nick](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.Kick(id, who, nick, e);
                           return std::optional<Json>();
                       }};
    });
    // Two calls share one body and differ in a flag. The flag is captured by value in both
    // lambdas, since the loop variable is gone long before a call arrives.
    for (bool changing : {true, false}) {
        serve(changing ? "HostStartChangingMap" : "HostCancelChangingMap", 1, [changing](CallContext& c) {
            int32_t id = c.Int(0);
            return Checked{LoggedIn(c), [id, changing](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                               l.ChangingMap(id, who, changing, e);
                               return std::optional<Json>();
                           }};
        });
    }
    serve("ChangeLobbyMap", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        auto map = Read<Lobbies::BasicMapData>(c, 1, "map");
        auto difficulty = Read<Lobbies::DifficultyInfo>(c, 2, "difficulty");
        // A record can be read successfully and still hold empty texts, so author and name are
        // tested separately. An empty mapper or difficulty name is let through here.
        if (map.Author.empty() || map.Name.empty())
            throw HubError("'ChangeLobbyMap': the map lacks its author or name.");
        // The pointers avoid copying the four texts. The limits have to be checked before the
        // change below copies the map and the difficulty into itself.
        for (const std::string* text : {&map.Author, &map.Name, &map.MapperNick, &difficulty.name})
            Limit(c, *text, kNameBytes, "map's name");
        return Checked{LoggedIn(c), [id, map, difficulty](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChangeMap(id, who, map, difficulty, e);
                           return std::optional<Json>();
                       }};
    });
    serve("ChangeLobbyMods", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        auto mods = Lobbies::ModEnum(c.Int(2));
        return Checked{nick, [id, mods](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChangeMods(id, who, mods, e);
                           return std::optional<Json>();
                       }};
    });
    serve("ChangeReadyState", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        int32_t state = c.Int(2);
        // The number is checked before it is cast to the enum. The test relies on NotReady being
        // the lowest state and Playing the highest: a state added after Playing would be refused
        // until this bound moves.
        if (state < int32_t(ReadyState::NotReady) || state > int32_t(ReadyState::Playing))
            throw HubError("'ChangeReadyState': " + std::to_string(state) + " is no ready state.");
        return Checked{nick, [id, state](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChangeReadyState(id, who, ReadyState(state), e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnLobbyStartDownloading", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.Acting(1), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.StartDownloading(id, who, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnLobbyDownloadProgress", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        int32_t percent = c.Int(2);
        // Both ends are valid: 0 and 100 pass, -1 and 101 are refused.
        if (percent < 0 || percent > 100)
            throw HubError("'OnLobbyDownloadProgress': " + std::to_string(percent) + " is no percentage.");
        return Checked{nick, [id, percent](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.DownloadProgress(id, who, percent, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnLobbyDownloaded", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.Acting(1), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.Downloaded(id, who, e);
                           return std::optional<Json>();
                       }};
    });
    // The message names its sender: the account rule holds for it as for a nick argument.
    serve("SendLobbyPlayerMessage", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        auto message = Read<LobbyChatMessage>(c, 1, "message");
        c.RequireActing(message.PlayerNick);
        Limit(c, message.Message, kMessageBytes, "message");
        // Refuses an empty message and one made of spaces, tabs and line breaks. The text is
        // tested and not trimmed, so "  hi " is relayed with its spaces.
        if (message.Message.find_first_not_of(" \t\r\n") == std::string::npos)
            throw HubError("A lobby chat message needs some text.");
        // What goes out is the record written as JSON again, not the argument as it came in. It is
        // built here so that the network thread has no conversion left to do.
        Json relayed = message.ToJson();
        return Checked{message.PlayerNick, [id, relayed](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ChatMessage(id, who, relayed, e);
                           return std::optional<Json>();
                       }};
    });
    // The same pairing as for the map change calls: one body, with the flag captured by value.
    for (bool typing : {true, false}) {
        serve(typing ? "OnLobbyPlayerStartTyping" : "OnLobbyPlayerStopTyping", 2, [typing](CallContext& c) {
            int32_t id = c.Int(0);
            return Checked{c.Acting(1), [id, typing](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                               l.Typing(id, who, typing, e);
                               return std::optional<Json>();
                           }};
        });
    }

    serve("OnMultiplayerStartGame", 1, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{LoggedIn(c), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.StartGame(id, who, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnMultiplayerPlayerLoaded", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.Acting(1), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.PlayerLoaded(id, who, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnMultiplayerAreAllPlayersLoaded", 1, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{LoggedIn(c), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents&) {
                           // Json is named so that the result of AllLoaded is converted to it. The
                           // events parameter has no name because this question sends nothing to
                           // other players.
                           return std::optional<Json>(l.AllLoaded(id, who));
                       }};
    });
    serve("OnMultiplayerScoreUpdate", 4, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        double score = c.Number(2);
        int32_t combo = c.Int(3);
        return Checked{nick, [id, score, combo](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.ScoreUpdate(id, who, score, combo, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnMultiplayerPlayerAliveChanged", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        bool alive = c.Bool(2);
        return Checked{nick, [id, alive](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.AliveChanged(id, who, alive, e);
                           return std::optional<Json>();
                       }};
    });
    // The play relayed is the sender's whatever nick it carries.
    serve("OnMultiplayerPlayerFinished", 3, [](CallContext& c) {
        int32_t id = c.Int(0);
        std::string nick = c.Acting(1);
        auto replay = Read<ReplayData>(c, 2, "play");
        // Must stand before ToJson below, which writes the nick into the relayed play; set
        // afterwards, it would have no effect on what the others receive.
        replay.Nick = nick;
        Limit(c, replay.DifficultyName, kNameBytes, "difficulty's name");
        Json relayed = replay.ToJson();
        return Checked{nick, [id, relayed](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           l.Finished(id, who, relayed, e);
                           return std::optional<Json>();
                       }};
    });
    serve("OnMultiplayerPlayerLeft", 2, [](CallContext& c) {
        int32_t id = c.Int(0);
        return Checked{c.Acting(1), [id](Lobbies& l, const LobbyCaller& who, LobbyEvents& e) {
                           // Leaving the game is a change of its own, apart from the Leave that
                           // LeaveLobby calls.
                           l.LeftGame(id, who, e);
                           return std::optional<Json>();
                       }};
    });
}

}  // namespace gameserver
