// The social screens against a local game server with a lived-in world: a player with friends
// online and away, best plays on approved maps, invitations and notifications waiting, and the
// global chat with several groups and players of every role talking.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include "app/gallery/Gallery.h"
#include "app/gallery/GalleryWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/Project.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "platform/serial/Json.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "server/maps/MapsCatalogue.h"
#include "social/AccountUI.h"
#include "social/ChatUI.h"
#include "social/FriendsUI.h"
#include "social/NotificationUI.h"
#include "social/ProfileEditUI.h"
#include "social/ProfileUI.h"
#include "social/SocialScreens.h"
#include "social/SocialStyle.h"

using namespace engine;
using Json = platform::json::Json;

namespace {

using gallery::Bot;
using gallery::Picture;
using gallery::Until;
using gallery::Wait;
// Runs a real game server inside the program, fills it with players and their history, and shows
// the social screens as one of those players sees them. World fills the server mostly through the
// calls that clients make, and writes straight to the database for things such as past times and
// old chat lines. Screens owns a World, builds the windows, points the network layer at the server
// and waits for the log-in. Each shot makes its own Screens, works the windows through their
// button handlers and waits for the server's answers, which arrive while frames run.
constexpr const char* kPassword = gallery::kPlayerPassword;
// A minute in the server's clock ticks. It is 64 bits wide because spans such as a week, 10080 of
// these, are built from it.
constexpr int64_t kMinute = 60LL * GameNet::kTicksPerSecond;

// Makes the smallest map the catalogue is given here: 64 filler bytes as audio and one difficulty
// with a single cube. The result is the project as XML, ready to publish.
std::string Archive(const char* author, const char* name, const char* nick, int stars) {
    Project p;
    p.author = author;
    p.name = name;
    p.creatorNick = nick;
    p.audioExtension = Project::AudioExtension::Ogg;
    p.audioFile = std::vector<uint8_t>(64, 1);
    Difficulty d;
    // Four stars, as on Kestrel's own maps, gives "Hard", and six gives "Expert".
    d.name = stars >= 5 ? "Expert" : "Hard";
    d.stars = stars;
    // The same id 0 is sent as the difficulty's id in the replays below.
    d.id = 0;
    d.beatCubeList.emplace_back(1.0f, 1, BeatCubeClass::Type::Point);
    p.difficulties.push_back(d);
    return WriteProjectXml(p);
}

// One row serves twice: author, name, mapper and stars publish the map, and the whole row becomes
// Kestrel's replay on it. Juno's replays are worked out from the same rows.
struct Play {
    const char* author;
    const char* name;
    const char* mapper;
    const char* difficulty;
    int stars, sliced, missed;
    float score;
};

const Play kPlays[] = {
    {"Nova Sky", "Neon Run", "Mira", "Expert", 6, 615, 0, 418230},
    {"Lumen Drive", "Afterglow", "Juno", "Hard", 5, 495, 2, 301775},
    {"Orbit Theory", "Satellite Hearts", "Mira", "Expert", 6, 540, 14, 296110},
    {"Cinder", "Ember Lines", "Tobi", "Hard", 4, 408, 0, 240980},
    {"Hex Theory", "Binary Bloom", "Rook", "Normal", 3, 311, 21, 158420},
};

// The server and everyone on it; the game itself logs in as Kestrel.
struct World {
    // The catalogue works on the store that belongs to this server, so the server has to be made
    // first and go last.
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;
    std::vector<std::unique_ptr<Bot>> online;  // players who stay connected

    // The steps build on each other: maps are published before anyone plays them, players join
    // before they get roles, friends or replays, and invitations exist before they are accepted.
    // The direct writes to accounts and chat come last, when the live calls are done, so that
    // those calls don't overwrite the times set there.
    World() {
        gameserver::ServerOptions options;
        options.callLog = false;
        // Every player who joins or logs in costs a password hash, and with ten players a costly
        // one would slow down each shot.
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        for (const Play& p : kPlays) catalogue->Publish(Archive(p.author, p.name, p.mapper, p.stars), true);
        // Kestrel maps too.
        for (auto [author, name, likes, plays] : {std::tuple{"Velvet Static", "Midnight Arcade", 48, 31},
                                                  std::tuple{"Aster Vale", "Northern Lights", 19, 14}}) {
            catalogue->Publish(Archive(author, name, "Kestrel", 4), false);
            // Statistics are counted under author and name joined by a dash, here "Velvet
            // Static-Midnight Arcade". One call counts one event, so that map gets 48 likes and 31
            // plays.
            std::string track = std::string(author) + "-" + name;
            for (int i = 0; i < likes; ++i) catalogue->CountStatistic(track, "Kestrel", 0, "like");
            for (int i = 0; i < plays; ++i) catalogue->CountStatistic(track, "Kestrel", 0, "play");
        }

        uint16_t port = server->port();
        // Kept out of the list of players who stay: this connection ends with the constructor, and
        // the game then logs in as Kestrel itself.
        auto kestrel = std::make_unique<Bot>(port);
        kestrel->Join("Kestrel", "kestrel@korvane.app");
        for (const char* nick : {"Mira", "Juno", "Tobi", "Rook", "Pix", "Nova", "Orbit", "OSTELIN", "Lumen"}) {
            auto bot = std::make_unique<Bot>(port);
            bot->Join(nick);
            online.push_back(std::move(bot));
        }
        // Finds a connected player by nick. The reference stays good while the list grows, since
        // the list holds pointers, but it ends when the player is removed from it. A nick that is
        // not there throws, with the nick as the message.
        auto bot = [&](const char* nick) -> Bot& {
            for (auto& b : online)
                if (b->nick() == nick) return *b;
            throw std::runtime_error(nick);
        };
        server->game().SetRole("Mira", KorvaneServer::Multiplayer::Accounts::AccountRole::Moderator);
        server->game().SetRole("OSTELIN", KorvaneServer::Multiplayer::Accounts::AccountRole::Developer);

        // Friends: Kestrel asked four players, who said yes.
        for (const char* nick : {"Mira", "Juno", "Tobi", "Rook"}) {
            // The player asked comes first and the one who asks second, so Mira is invited by
            // Kestrel here. The requests to Kestrel below have the names the other way round.
            kestrel->Call("Friends_InviteFriend", Json::array({nick, "Kestrel"}));
            Bot& b = bot(nick);
            // Accepting needs the id of the notification, which is read from the store once the
            // invitation has been sent.
            int64_t id = InvitationFor(nick);
            b.Call("Friends_AcceptInvite", Json::array({nick, id}));
        }
        // Waiting for Kestrel: two requests, an answer and a map review.
        bot("Pix").Call("Friends_InviteFriend", Json::array({"Kestrel", "Pix"}));
        // Like the request from Pix, this one is never accepted, so it is still open when the game
        // logs in.
        bot("Nova").Call("Friends_InviteFriend", Json::array({"Kestrel", "Nova"}));
        kestrel->Call("Friends_InviteFriend", Json::array({"Orbit", "Kestrel"}));
        // Orbit's yes leaves an answer for Kestrel, and the clean-up below spares it because Orbit
        // is not among the nicks it names.
        bot("Orbit").Call("Friends_AcceptInvite", Json::array({"Orbit", InvitationFor("Orbit")}));
        // Kestrel has seen the answers from the four friends already.
        server->store().Write([](gameserver::db::Session& s) {
            s.Execute(
                "DELETE FROM notifications WHERE type = 1 AND requester_nick IN ('Mira', 'Juno', 'Tobi', 'Rook')");
            // The id is used below without a check, which holds because Kestrel joined above.
            auto id = s.QueryInt("SELECT id FROM accounts WHERE nick = 'Kestrel'");
            s.Execute(
                "INSERT INTO notifications (type, target_id, requester_id, requester_nick, created_ticks)"
                " VALUES (3, ?, NULL, 'Mira', ?)",
                {*id, GameNet::UtcNowTicks()});
        });

        // Kestrel's best plays.
        for (const Play& p : kPlays) {
            // The map is named by author, name and mapper together, so these must match what was
            // published above for the replay to belong to that map.
            Json replay = Json::object();
            replay["Map"] = {{"Group", {{"Author", p.author}, {"Name", p.name}}}, {"Nick", p.mapper}};
            replay["DifficultyName"] = p.difficulty;
            replay["Difficulty"] = {{"Id", 0}, {"Name", p.difficulty}, {"Stars", p.stars}, {"CubesSpeed", 1.0}};
            replay["Nick"] = "Kestrel";
            replay["Score"] = p.score;
            replay["Missed"] = p.missed;
            replay["CubesSliced"] = p.sliced;
            kestrel->Call("SendReplay", Json::array({replay}));
        }
        // Others who play too, so Kestrel has a place in the ranking.
        {
            Json replay = Json::object();
            replay["Map"] = {{"Group", {{"Author", "Nova Sky"}, {"Name", "Neon Run"}}}, {"Nick", "Mira"}};
            replay["DifficultyName"] = "Expert";
            replay["Difficulty"] = {{"Id", 0}, {"Name", "Expert"}, {"Stars", 6}, {"CubesSpeed", 1.0}};
            replay["Nick"] = "OSTELIN";
            // Just above Kestrel's 418230 on the same map, so Kestrel does not hold the first
            // place on it.
            replay["Score"] = 432000;
            replay["Missed"] = 0;
            replay["CubesSliced"] = 615;
            bot("OSTELIN").Call("SendReplay", Json::array({replay}));
        }
        // Others play Kestrel's maps.
        for (const char* nick : {"Rook", "Mira", "Pix"})
            for (int i = 0; i < 3; ++i) {
                Json replay = Json::object();
                replay["Map"] = {{"Group", {{"Author", "Velvet Static"}, {"Name", "Midnight Arcade"}}},
                                 {"Nick", "Kestrel"}};
                replay["DifficultyName"] = "Hard";
                replay["Nick"] = nick;
                // Each of the three players sends 120000, 129000 and 138000 points with 4, 5 and 6
                // misses, which makes nine replays on this map.
                replay["Score"] = 120000 + i * 9000;
                replay["Missed"] = 4 + i;
                replay["CubesSliced"] = 300;
                bot(nick).Call("SendReplay", Json::array({replay}));
            }
        catalogue->SetPicture("Kestrel", gameserver::maps::PictureKind::Background, Picture(3, 480, 200, false));
        // Counted up and doubled, the seed gives the six avatars 2, 4, 6, 8, 10 and 12, so none
        // shares the 3 of the background above.
        int seed = 1;
        for (const char* nick : {"Kestrel", "Mira", "Tobi", "Rook", "Pix", "OSTELIN"})
            catalogue->SetPicture(nick, gameserver::maps::PictureKind::Avatar, Picture(seed++ * 2, 96, 96, true));

        // Juno plays too.
        for (const Play& p : kPlays) {
            // Leaves out Juno's own map, Afterglow, so Juno plays four of the five.
            if (std::string(p.mapper) == "Juno") continue;
            Json replay = Json::object();
            replay["Map"] = {{"Group", {{"Author", p.author}, {"Name", p.name}}}, {"Nick", p.mapper}};
            replay["DifficultyName"] = p.difficulty;
            replay["Difficulty"] = {{"Id", 0}, {"Name", p.difficulty}, {"Stars", p.stars}, {"CubesSpeed", 1.0}};
            replay["Nick"] = "Juno";
            replay["Score"] = p.score * 0.8f;
            // Eleven cuts become misses, so the number of cubes stays right: Neon Run goes from
            // 615 cut and none missed to 604 cut and 11 missed, for about 334584 points.
            replay["Missed"] = p.missed + 11;
            replay["CubesSliced"] = p.sliced - 11;
            bot("Juno").Call("SendReplay", Json::array({replay}));
        }
        // Juno and Tobi are away: only the others stay connected.
        std::erase_if(online, [](const auto& b) { return b->nick() == "Juno" || b->nick() == "Tobi"; });
        // Closing a connection reaches the server with a delay. Seven players stay and Kestrel's
        // own connection is still open, so the wait is for the count to fall from ten to eight.
        // After five seconds it goes on regardless.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (server->connections().size() > online.size() + 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The count can fall before the server has finished with a player who left. The pause
        // leaves time for that, so that nothing it stores then replaces the last-active times
        // written below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        // Read once, so that the last visits and the chat lines are all measured back from the
        // same moment.
        int64_t now = GameNet::UtcNowTicks();
        server->store().Write([&](gameserver::db::Session& s) {
            // Time played is a span and not a date: 1145 minutes and 41 seconds, which is 19
            // hours, 5 minutes and 41 seconds.
            s.Execute("UPDATE accounts SET in_game_ticks = ? WHERE nick = 'Juno'",
                      {int64_t(19 * 60 + 5) * kMinute + 41 * GameNet::kTicksPerSecond});
            // 3342 minutes and 18 seconds, which is 2 days, 7 hours, 42 minutes and 18 seconds.
            s.Execute("UPDATE accounts SET in_game_ticks = ? WHERE nick = 'Kestrel'",
                      {int64_t(2 * 24 * 60 + 7 * 60 + 42) * kMinute + 18 * GameNet::kTicksPerSecond});
            // Juno was here late yesterday evening (whatever the hour now), Tobi a week ago.
            s.Execute("UPDATE accounts SET last_active_ticks = ? WHERE nick = 'Juno'", {now - 26 * 60 * kMinute});
            s.Execute("UPDATE accounts SET last_active_ticks = ? WHERE nick = 'Tobi'", {now - 7 * 24 * 60 * kMinute});
            // The chat's past.
            struct Line {
                const char* group;
                const char* nick;
                // Stored with the message itself, so it has to agree with the roles set above: 1
                // for Mira the moderator, 2 for OSTELIN the developer and 0 for the rest.
                int role;
                const char* text;
            };
            // Listed from oldest to newest, since the loop below hands out rising times. The line
            // with the bold tags shows whether the chat prints markup as typed, and the Russian
            // and French lines need letters beyond plain English.
            const Line lines[] = {
                {"General", "Rook", 0, "Anyone up for Binary Bloom on Expert? The last stream is brutal."},
                {"General", "Mira", 1,
                 "Reminder: maps with unlicensed music get declined. Check the rules before you upload."},
                {"General", "Juno", 0, "gg everyone, that lobby was wild"},
                {"General", "OSTELIN", 2, "New stages land this week: the wall map finally has its neon gates."},
                {"General", "Pix", 0, "<b>does this make me bold?</b> :)"},
                {"General", "Tobi", 0, "no, the chat shows what you type"},
                {"General", "Kestrel", 0, "Just got an SS on Neon Run! 615 cuts, not one miss."},
                {"General", "Mira", 1, "Nice one Kestrel! Send it to the leaderboard."},
                {"English", "Lumen", 0, "Looking for a mapper to help with a drum & bass track."},
                {"Russian", "Nova", 0, "Всем привет! Кто-нибудь играет сегодня?"},
                {"French", "Orbit", 0, "Salut ! Quelqu'un pour une partie à plusieurs ?"},
            };
            // The first of the eleven lines is 40 minutes old and each one after it 3 minutes
            // younger, so the last is 10 minutes old. No line lies in the future.
            int64_t at = now - 40 * kMinute;
            for (const Line& l : lines) {
                // The group must already exist under this name, as its id is used without a check.
                auto group = s.QueryInt("SELECT id FROM chat_groups WHERE name = ?", {std::string(l.group)});
                // The account id and nick are taken from the account that matches the last value.
                // A nick without an account would insert no line and raise no error.
                s.Execute(
                    "INSERT INTO chat_messages (group_id, account_id, nick, role, message, sent_ticks)"
                    " SELECT ?, id, nick, ?, ?, ? FROM accounts WHERE nick = ?",
                    {*group, int64_t(l.role), std::string(l.text), at, std::string(l.nick)});
                at += 3 * kMinute;
            }
        });
    }

    // Gives the id of the newest friend invitation waiting for this player, type 0 among the
    // notifications. Call it only after an invitation was sent, because the result is used without
    // a check for none.
    int64_t InvitationFor(const std::string& nick) {
        return server->store().Read([&](gameserver::db::Session& s) {
            return *s.QueryInt(
                "SELECT n.id FROM notifications n JOIN accounts a ON a.id = n.target_id WHERE a.nick = ? AND n.type = 0"
                " ORDER BY n.id DESC LIMIT 1",
                {nick});
        });
    }

    // Takes things down against the order they were built: the players hang up while the server
    // still runs, the catalogue lets go of the store, and only then does the server stop.
    ~World() {
        online.clear();
        catalogue.reset();
        if (server) server->Stop();
    }
};

// The screens as the menu would hold them, connected and logged in as Kestrel.
struct Screens {
    // The first member, so the server is up before the constructor below asks for its address.
    // When a shot's function returns, this goes too and the server stops.
    World world;
    ui::Canvas* canvas = nullptr;
    Multiplayer::Accounts::AccountUI* account = nullptr;
    Multiplayer::Notification::NotificationUI* bell = nullptr;
    GameObject* bellButton = nullptr;
    FriendsUI* friends = nullptr;
    Profile::ProfileUI* profile = nullptr;
    Multiplayer::Chat::ChatUI* chat = nullptr;

    // Builds the windows first, then sets the address and the callbacks, and returns only when the
    // account has arrived and its first data has had a moment to follow. A shot can therefore use
    // the windows at once.
    explicit Screens(gallery::Stage& stage) {
        GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
        canvas = ui::controls::ScreenCanvas("Menu canvas");
        canvas->gameObject()->AddComponent<ui::Image>()->color = ui::theme::kBackground;
        GameObject* menu = ui::CreateUiObject("Menu", canvas->transform());
        ui::RectOf(menu)->StretchToParent();
        // A top bar as the menu has it, with the bell and the chat button.
        GameObject* bar = ui::CreateUiObject("TopBar", canvas->transform());
        social::style::Anchored(bar, {1, 1}, {1, 1}, {-260, -140}, {-32, -32});
        auto* row = bar->AddComponent<ui::HorizontalLayoutGroup>();
        row->spacing = 16;
        row->childForceExpandWidth = false;
        row->childAlignment = ui::TextAnchor::MiddleRight;
        // Made after the menu and the bar, as their later sibling, to hold the windows that open
        // over them.
        GameObject* overlay = ui::CreateUiObject("Overlay", canvas->transform());
        ui::RectOf(overlay)->StretchToParent();

        GameObject* controller = GameObject::Create("MultiplayerMenuWrapper");
        account = controller->AddComponent<Multiplayer::Accounts::AccountUI>();
        // The bell belongs in the bar and the list it opens in the overlay, so both parents are
        // passed. This comes before the friends window, which needs the bell.
        social::NotificationParts notifications = social::BuildNotifications(bar->transform(), overlay->transform());
        bell = notifications.ui;
        bellButton = notifications.bell;
        chat = social::BuildChatWindow(overlay->transform());
        social::BuildChatButton(bar->transform(), chat);
        friends = social::BuildFriendsWindow(overlay->transform(), bell);
        // The friends window and the chat don't know each other; this callback joins them. It
        // keeps a Ref and checks it, as the chat may be gone by the time someone presses the
        // button.
        friends->onWrite = [chat = Ref<Multiplayer::Chat::ChatUI>(chat)](const std::string& nick) {
            if (chat) chat->WriteTo(nick);
        };
        // Needs both the account and the friends window, so it can't be built before them.
        profile = social::BuildProfilePage(overlay->transform(), account, friends);
        social::BuildMessageWindow(overlay->transform(), account);
        social::BuildPicturePathWindow(overlay->transform());

        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        // Taken from the running server, whose port is known only once it has started.
        config.ServerUrl = world.server->baseUrl();
        GameNet::NetCore::SetConfig(config);
        // The callbacks below are kept by the network layer, which outlives this object. They hold
        // Refs so that they can tell when a window is gone.
        Ref<Multiplayer::Accounts::AccountUI> accountRef = account;
        Ref<FriendsUI> friendsRef = friends;
        Ref<Multiplayer::Notification::NotificationUI> bellRef = bell;
        Ref<Multiplayer::Chat::ChatUI> chatRef = chat;
        // Each window hooks itself up to the connection in its own Configuration. The callback is
        // handed over after the windows are built, so that all four are there to be set up.
        GameNet::NetCore::Configure([accountRef, friendsRef, bellRef, chatRef] {
            if (accountRef) accountRef->Configuration();
            if (chatRef) chatRef->Configuration();
            if (friendsRef) friendsRef->Configuration();
            if (bellRef) bellRef->Configuration();
        });
        // Logging in needs an open connection, so it waits for this event. The check for an
        // account keeps a second connect from logging in again.
        GameNet::NetCore::OnConnect.Subscribe(account, [accountRef] {
            if (accountRef && !GameNet::Payload::Account) accountRef->LogIn("Kestrel", kPassword);
        });
        stage.Frames(1);
        // The answer to the log-in comes in while frames run, so this keeps running them until the
        // account is set.
        Until(stage, [] { return GameNet::Payload::Account != nullptr; });
        // The account is only the first thing to arrive; friends, notifications and chat get this
        // time to load.
        Wait(stage, 0.4);
    }
};

const gallery::Registration profile{"profile", [](gallery::Stage& stage) {
                                        Screens s(stage);
                                        // Opens the player's own profile by the same handler as
                                        // the button, and the second after it leaves time for the
                                        // server's data and the pictures.
                                        s.account->OnProfileBtnClick();
                                        Wait(stage, 1.0);
                                    }};

const gallery::Registration profileFriend{"profile-friend", [](gallery::Stage& stage) {
                                              Screens s(stage);
                                              // Asks the server for the profile directly instead
                                              // of going through the friends list. Juno is one of
                                              // the two friends who are away, so this also shows a
                                              // last visit.
                                              GameNet::NetCore::ServerActions::Account::View("Juno");
                                              Until(stage,
                                                    [&] { return s.profile->data && s.profile->data->Nick == "Juno"; });
                                              // The data alone is not the finished page, so this
                                              // leaves time for what loads after it.
                                              Wait(stage, 1.0);
                                          }};

const gallery::Registration profileEdit{"profile-edit", [](gallery::Stage& stage) {
                                            Screens s(stage);
                                            s.account->OnProfileBtnClick();
                                            // The edit button belongs to the open profile, so the
                                            // page gets time to fill before it is pressed.
                                            Wait(stage, 0.5);
                                            s.profile->OnEditBtnClick();
                                            // The fields are only filled in. Nothing sends the
                                            // form, so the account stays as it is.
                                            s.profile->editui->newEmailField->SetText("kestrel.plays@korvane.app");
                                            s.profile->editui->currentPasswordField->SetText("saber-pass");
                                            Wait(stage, 0.6);
                                        }};

const gallery::Registration friendList{"friends", [](gallery::Stage& stage) {
                                           Screens s(stage);
                                           // Shows Kestrel's four friends: Mira and Rook are still
                                           // connected, Juno and Tobi have left.
                                           s.friends->OnPeopleBtnClick();
                                           Wait(stage, 1.2);
                                       }};

const gallery::Registration friendSearch{"friends-search", [](gallery::Stage& stage) {
                                             Screens s(stage);
                                             s.friends->OnPeopleBtnClick();
                                             // Lets the window open with its friends list before
                                             // switching it to the search.
                                             Wait(stage, 0.3);
                                             s.friends->OnSearchBtnClick();
                                             s.friends->searchField->SetText("o");
                                             // The text is set by code and nobody leaves the
                                             // field, so the end of typing is reported by hand to
                                             // start the search.
                                             s.friends->OnSearchTypeEnd();
                                             Wait(stage, 1.2);
                                         }};

const gallery::Registration notificationList{"notifications", [](gallery::Stage& stage) {
                                                 Screens s(stage);
                                                 // Needs no further set-up, as World has left
                                                 // requests, an answer and a map review waiting for
                                                 // Kestrel.
                                                 s.bell->OnShowAllBtnClick();
                                                 Wait(stage, 0.5);
                                             }};

const gallery::Registration notificationPopup{
    "notification-popup", [](gallery::Stage& stage) {
        Screens s(stage);
        // A second connection for Lumen, who already has an account and so logs in instead of
        // joining. Declared after the screens, it hangs up before their server stops.
        Bot lumen(s.world.server->port());
        lumen.Call("Accounts_LogIn", Json::array({"Lumen", kPassword}));
        // Sent only now that the game is logged in, so the invitation arrives live and pops up,
        // unlike those that were waiting before the log-in.
        lumen.Call("Friends_InviteFriend", Json::array({"Kestrel", "Lumen"}));
        s.friends->OnPeopleBtnClick();
        // Checks the nick as well as the item, so that a popup for some other notification doesn't
        // end the wait.
        Until(stage, [&] { return s.bell->item && s.bell->item->notification.RequesterNick == "Lumen"; });
        Wait(stage, 0.8);
    }};

const gallery::Registration chatWindow{"chat", [](gallery::Stage& stage) {
                                           Screens s(stage);
                                           s.chat->OnShowChatBtnClick();
                                           // The General group alone has eight old lines, so more
                                           // than five entries means that the history has come in
                                           // and not just the empty window.
                                           Until(stage, [&] { return s.chat->content->childCount() > 5; });
                                           Wait(stage, 1.2);
                                           // The text stays in the field unsent, so the shot shows
                                           // a message being written and the chat's history is
                                           // unchanged.
                                           s.chat->field->SetText("@Mira thanks! Uploading the replay now");
                                           Wait(stage, 0.2);
                                       }};

}  // namespace
