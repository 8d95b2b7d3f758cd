// The lobby screens against a local game server with an evening's lobbies: open and locked ones,
// maps chosen and being chosen; the game's player hosting a lobby of six with their readiness,
// downloads, modifiers and chat; the same seen as a member; the password prompt and a player's
// action panel.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/gallery/Gallery.h"
#include "app/gallery/GalleryWorld.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/Project.h"
#include "multiplayer/LobbyManager.h"
#include "multiplayer/LobbyScreens.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "platform/signalr/HubConnection.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"

using namespace engine;
using gallery::Bot;
using gallery::Until;
using gallery::Wait;
using InGame::Multiplayer::Lobby::LobbyManager;
using Json = platform::json::Json;
namespace UI = InGame::Multiplayer::Lobby::UI;

namespace {

using ModEnum = InGame::Game::Scoring::Mods::ModEnum;

// Describes a map once for the uses below: the published archive, the replays, and the JSON or map
// data that a lobby is given. The pointers refer to string literals, so copies need no ownership.
struct Track {
    const char* author;
    const char* name;
    const char* mapper;
    const char* difficulty;
    int stars;
};
const Track kNeonRun{"Nova Sky", "Neon Run", "Mira", "Expert", 6};
const Track kAfterglow{"Lumen Drive", "Afterglow", "Juno", "Hard", 5};
const Track kEmber{"Cinder", "Ember Lines", "Tobi", "Hard", 4};

// Writes the smallest project that serves as a published map: names, a cover and one difficulty
// with a single cube. The seed changes the cover alone.
std::string Archive(const Track& t, int seed) {
    Project p;
    p.author = t.author;
    p.name = t.name;
    p.creatorNick = t.mapper;
    p.audioExtension = Project::AudioExtension::Ogg;
    // Sixty-four bytes of value 1 give the project an audio part without any playable sound.
    p.audioFile = std::vector<uint8_t>(64, 1);
    p.hasImage = true;
    p.imageExtension = Project::ImageExtension::Png;
    p.image = gallery::Picture(seed, 160, 160, false);
    Difficulty d;
    d.name = t.difficulty;
    d.stars = t.stars;
    // Must agree with the id 0 that DifficultyJson sends, so that a lobby's choice refers to this
    // difficulty.
    d.id = 0;
    d.beatCubeList.emplace_back(1.0f, 1, BeatCubeClass::Type::Point);
    p.difficulties.push_back(d);
    return WriteProjectXml(p);
}

// The key spelling belongs to the lobby calls. The replay sent in World names the same three
// values differently, under Map, Group and Nick.
Json MapJson(const Track& t) {
    return Json::object({{"author", t.author}, {"name", t.name}, {"mapperNick", t.mapper}});
}
Json DifficultyJson(const Track& t) { return Json::object({{"id", 0}, {"name", t.difficulty}, {"stars", t.stars}}); }

// The server with its players; the game logs in as Kestrel.
struct World {
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;
    // Held by pointer, so a Bot stays where it is when the list grows and the references that
    // Player hands out remain valid.
    std::vector<std::unique_ptr<Bot>> bots;

    // Starts the server, publishes the maps, signs up Kestrel, then sends the plays and sets the
    // pictures. The maps go first because the replays name one of them.
    World() {
        gameserver::ServerOptions options;
        options.callLog = false;
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        int seed = 3;
        // The seed is raised before use, so the covers get 7, 11 and 15.
        for (const Track* t : {&kNeonRun, &kAfterglow, &kEmber}) catalogue->Publish(Archive(*t, seed += 4), true);
        // A temporary bot creates the account and disconnects at the end of the statement. It is
        // not kept in the bots, so later the game itself is Kestrel's connection, logging in with
        // the same shared password.
        Bot(server->port()).Join("Kestrel");
        // Best plays, so the players have places in the ranking.
        float score = 418230;
        // Each score is 0.87 of the one before: 418230 for Mira, then about 363860, 316558 and
        // 275406. The order of the nicks is therefore their order by score on this map.
        for (const char* nick : {"Mira", "OSTELIN", "Juno", "Rook"}) {
            Json replay = Json::object();
            replay["Map"] = {{"Group", {{"Author", kNeonRun.author}, {"Name", kNeonRun.name}}},
                             {"Nick", kNeonRun.mapper}};
            replay["DifficultyName"] = kNeonRun.difficulty;
            replay["Difficulty"] = DifficultyJson(kNeonRun);
            replay["Nick"] = nick;
            replay["Score"] = score;
            replay["Missed"] = 3;
            replay["CubesSliced"] = 600;
            Player(nick).Call("SendReplay", Json::array({replay}));
            score *= 0.87f;
        }
        seed = 1;
        // The seeds run 2, 4, 6 up to 24, a different picture for each of the twelve. Pictures are
        // set by nick, for some players, such as Tobi, before Player has signed them up.
        for (const char* nick :
             {"Kestrel", "Mira", "Juno", "Tobi", "Rook", "Pix", "OSTELIN", "Nova", "Orbit", "Lumen", "Vex", "Sol"})
            catalogue->SetPicture(nick, gameserver::maps::PictureKind::Avatar,
                                  gallery::Picture(seed++ * 2, 96, 96, true));
    }
    // Finds the player's connection or, on first use, opens one, signs up and logs in. Callers can
    // name a player freely without preparing them, and repeated calls share one connection instead
    // of signing up twice.
    Bot& Player(const std::string& nick) {
        for (auto& b : bots)
            if (b->nick() == nick) return *b;
        bots.push_back(std::make_unique<Bot>(server->port()));
        bots.back()->Join(nick);
        return *bots.back();
    }
    // Creates a lobby as its host would, names it and lets the members join in the order given.
    // Each call waits for its completion, so the lobby is fully set up when the id is returned. An
    // empty member list leaves the host alone in it.
    int32_t Lobby(const std::string& host, const std::string& name, const std::vector<std::string>& members) {
        int32_t id = Player(host).Call("CreateLobby", Json::array({host}))["id"];
        Player(host).Call("RenameLobby", Json::array({id, name}));
        for (const std::string& m : members) Player(m).Call("JoinLobby", Json::array({id, m}));
        return id;
    }
    // Takes things down in the reverse of their making: the players' connections close first, then
    // the catalogue that works on the server's store goes, and the server stops last.
    ~World() {
        bots.clear();
        catalogue.reset();
        if (server) server->Stop();
    }
};

// The lobby screens as the menu holds them, connected and logged in as Kestrel.
struct Screens {
    // Declared before the screens, so the server is running when the constructor body asks for its
    // address.
    World world;
    UI::LobbyScreens lobby;

    explicit Screens(gallery::Stage& stage) {
        GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
        ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
        canvas->gameObject()->AddComponent<ui::Image>()->color = ui::theme::kBackground;
        auto layer = [&](const char* name) {
            GameObject* o = ui::CreateUiObject(name, canvas->transform());
            ui::RectOf(o)->StretchToParent();
            return o->transform();
        };
        // The first two layers are made in statements of their own because the order in which
        // function arguments are evaluated is not fixed. This way the canvas gets its children as
        // Rooms, Lobby, Overlay.
        Transform* rooms = layer("Rooms");
        Transform* page = layer("Lobby");
        lobby = UI::BuildLobbyScreens(rooms, page, layer("Overlay"));

        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = world.server->baseUrl();
        GameNet::NetCore::SetConfig(config);
        stage.Frames(1);
        // The handler has to be in place before the log-in is sent, since it is what stores the
        // account that the last wait looks for. An answer other than Success stores nothing, and
        // that wait then times out.
        GameNet::NetCore::Subs()->Accounts_OnLogIn.Subscribe([](std::shared_ptr<OperationMessage> op) {
            if (op && op->Type == OperationMessage::OperationType::Success) GameNet::Payload::Account = op->Account;
        });
        // The log-in goes out over the hub connection, so it must wait until the connection is up.
        Until(stage, [] { return GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected; });
        GameNet::NetCore::ServerActions::Account::LogIn("Kestrel", gallery::kPlayerPassword);
        Until(stage, [] { return GameNet::Payload::Account != nullptr; });
    }

    // The evening's lobbies on the rooms page.
    void Evening(gallery::Stage& stage) {
        // Three players, no password and a map already set; the member shot later joins this lobby
        // by its name.
        int32_t friday = world.Lobby("Mira", "Friday night Expert", {"Juno", "Rook"});
        world.Player("Mira").Call("ChangeLobbyMap", Json::array({friday, MapJson(kNeonRun), DifficultyJson(kNeonRun)}));
        int32_t clan = world.Lobby("Tobi", "TRX clan practice", {"Vex"});
        // The password shot types a different password on purpose, so the two strings must not
        // become equal.
        world.Player("Tobi").Call("ChangeLobbyPassword", Json::array({clan, "trx2026"}));
        // Leaves this lobby in the state of a host still choosing, beside others with a map set.
        world.Player("Tobi").Call("HostStartChangingMap", Json::array({clan}));
        world.Lobby("Pix", "Chill maps only, no bombs", {});
        int32_t busy = world.Lobby("Orbit", "Afterglow marathon", {"Nova", "Lumen", "Sol"});
        world.Player("Orbit").Call("ChangeLobbyPassword", Json::array({busy, "glow"}));
        world.Player("Orbit").Call("ChangeLobbyMap",
                                   Json::array({busy, MapJson(kAfterglow), DifficultyJson(kAfterglow)}));
        lobby.controller->RefreshLobbiesList();
        // The count must match the number of lobbies made above. Another lobby added there without
        // a change here makes this wait time out.
        Until(stage, [this] { return lobby.controller->lobbyStackParent->childCount() == 4; });
        Wait(stage, 0.5);
    }

    // Kestrel hosts six: a map set, readiness of every kind, a download under way and a chat.
    int32_t Hosting(gallery::Stage& stage) {
        // Kestrel's own steps go through the game's controller and actions, while the others act
        // through their bots. The lobby's id has to arrive before a bot can join.
        lobby.controller->CreateLobby();
        Until(stage, [] { return LobbyManager::lobby != nullptr; });
        int32_t id = LobbyManager::lobby->Id;
        GameNet::NetCore::ServerActions::Lobby::Rename(id, "Kestrel's arena");
        for (const char* nick : {"Mira", "Juno", "Rook", "Pix", "OSTELIN"})
            world.Player(nick).Call("JoinLobby", Json::array({id, nick}));
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = kNeonRun.author;
        map->Name = kNeonRun.name;
        map->MapperNick = kNeonRun.mapper;
        ProjectManagement::DifficultyInfo expert;
        expert.name = kNeonRun.difficulty;
        expert.stars = kNeonRun.stars;
        LobbyManager::ChangeMap(map, expert);
        // Five joins and the host make six. Mods and readiness follow only once the game itself
        // has seen all the players and the map.
        Until(stage, [] { return LobbyManager::lobby->Players.size() == 6 && LobbyManager::lobby->SelectedMap; });
        Wait(stage, 0.3);
        // The flags are combined into one integer for the call, so Mira's two mods travel as a
        // single value.
        auto mods = [&](const char* nick, ModEnum flags) {
            world.Player(nick).Call("ChangeLobbyMods", Json::array({id, nick, int32_t(flags)}));
        };
        mods("Mira", ModEnum::Hard | ModEnum::DoubleTime);
        mods("OSTELIN", ModEnum::NoFail);
        mods("Juno", ModEnum::NightCore);
        for (const char* nick : {"Mira", "Juno", "OSTELIN"})
            world.Player(nick).Call("ChangeReadyState", Json::array({id, nick, 1}));
        world.Player("Rook").Call("OnLobbyStartDownloading", Json::array({id, "Rook"}));
        // Sent after the start of the download and with no end after it, so Rook's row stays at 64
        // in the shot.
        world.Player("Rook").Call("OnLobbyDownloadProgress", Json::array({id, "Rook", 64}));
        auto say = [&](const char* nick, const std::string& text) {
            world.Player(nick).Call("SendLobbyPlayerMessage",
                                    Json::array({id, Json::object({{"playerNick", nick}, {"message", text}})}));
        };
        say("Mira", "gl hf everyone! Neon Run on Expert, no excuses");
        // Juno writes twice in a row, and the second message carries a link. Rook's next one
        // carries tags, so the shot shows what the chat does with plain, linked and tagged text.
        say("Juno", "kestrel you're evil :D");
        say("Juno", "guide for the last stream: https://korvane.app/maps/neon-run/expert/full-combo-guide");
        say("Rook", "<b>downloading</b>, give me a sec");
        say("OSTELIN", "Ready. Mira, DT really?");
        LobbyManager::ChangeReadyState(InGame::Multiplayer::LobbyPlayer::ReadyState::Ready);
        world.Player("Pix").Call("OnLobbyPlayerStartTyping", Json::array({id, "Pix"}));
        // Asks for activeInHierarchy, which also needs the button's parents to be active, so the
        // start button is really on the page.
        Until(stage, [this] { return lobby.controller->startBtn->gameObject()->activeInHierarchy(); });
        Wait(stage, 0.7);
        return id;
    }
};

// A shot's server stays up until the shot is drawn (a lobby left behind by a closed connection
// would show the rooms page), and goes when the next lobby shot starts.
Screens& Fresh(gallery::Stage& stage) {
    // One pointer shared by the lobby shots, so at most one of these servers is kept at a time.
    static std::unique_ptr<Screens> kept;
    // Without this reset the new Screens would be built before the assignment destroyed the old
    // one, and two servers and their connections would overlap.
    kept.reset();
    kept = std::make_unique<Screens>(stage);
    return *kept;
}

const gallery::Registration lobbyList{"lobby-list", [](gallery::Stage& stage) {
                                          Screens& s = Fresh(stage);
                                          s.Evening(stage);
                                      }};

const gallery::Registration lobbyPassword{
    "lobby-password", [](gallery::Stage& stage) {
        Screens& s = Fresh(stage);
        s.Evening(stage);
        UI::LobbyPasswordUIManager* prompt = s.lobby.passwordPrompt;
        Transform* rows = s.lobby.controller->lobbyStackParent.get();
        // The row is found by the lobby's name, so the shot does not depend on how the list is
        // sorted. Children without a presenter or a lobby are passed over.
        for (int i = 0; i < rows->childCount(); ++i)
            if (auto* row = rows->GetChild(i)->gameObject()->GetComponent<UI::LobbyPresenter>())
                if (row->lobby && row->lobby->Name == "TRX clan practice") row->OnJoinButtonClick();
        // The lobby was locked with trx2026, so this attempt fails and brings up the text that the
        // next wait looks for.
        prompt->passwordField->SetText("trx2025");
        prompt->OnJoinBtnClick();
        Until(stage, [&] { return prompt->wrongPasswordText->gameObject()->activeSelf(); });
        Wait(stage, 0.4);
    }};

const gallery::Registration lobbyHost{"lobby-host", [](gallery::Stage& stage) {
                                          Screens& s = Fresh(stage);
                                          s.Hosting(stage);
                                      }};

const gallery::Registration lobbyActions{"lobby-actions", [](gallery::Stage& stage) {
                                             Screens& s = Fresh(stage);
                                             s.Hosting(stage);
                                             s.lobby.controller->slots[1]->OnMoreButtonClick();
                                             // The click opens the panel, but the account it shows
                                             // may come later; the shot waits for that instead of
                                             // showing an empty panel.
                                             Until(stage, [&] { return s.lobby.actions->account != nullptr; });
                                             Wait(stage, 0.6);
                                         }};

const gallery::Registration lobbyMember{
    "lobby-member", [](gallery::Stage& stage) {
        Screens& s = Fresh(stage);
        s.Evening(stage);
        Transform* rows = s.lobby.controller->lobbyStackParent.get();
        // This lobby has no password, so the click leads straight to joining and the next wait
        // needs no prompt to be filled in.
        for (int i = 0; i < rows->childCount(); ++i)
            if (auto* row = rows->GetChild(i)->gameObject()->GetComponent<UI::LobbyPresenter>())
                if (row->lobby && row->lobby->Name == "Friday night Expert") row->OnJoinButtonClick();
        Until(stage, [] { return LobbyManager::lobby != nullptr; });
        int32_t id = LobbyManager::lobby->Id;
        auto say = [&](const char* nick, const std::string& text) {
            s.world.Player(nick).Call("SendLobbyPlayerMessage",
                                      Json::array({id, Json::object({{"playerNick", nick}, {"message", text}})}));
        };
        s.world.Player("Juno").Call("ChangeReadyState", Json::array({id, "Juno", 1}));
        say("Mira", "Welcome Kestrel! We start when Rook is back");
        say("Rook", "back, back");
        s.world.Player("Juno").Call("OnLobbyPlayerStartTyping", Json::array({id, "Juno"}));
        s.world.Player("Rook").Call("OnLobbyPlayerStartTyping", Json::array({id, "Rook"}));
        // Expects exactly the two who have just started typing. Another typing player added above
        // would have to be counted here too.
        Until(stage, [&] { return s.lobby.chat->typingPlayersNicks.size() == 2; });
        Wait(stage, 0.7);
    }};

}  // namespace
