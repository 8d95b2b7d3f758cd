// The menu: its main screen, the map lists (full, empty, offline, failing), the search options,
// the download window with three tasks, each connection banner, and the settings and the shop as
// their buttons open them, against a local game server with published maps.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "app/gallery/Gallery.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
#include "engine/render/Texture.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Selectable.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/Project.h"
#include "menu/MenuScene.h"
#include "menu/MenuScript_v2.h"
#include "menu/MultiplayerMenuWrapper.h"
#include "menu/PlayBtnAnim.h"
#include "menu/lists/PageController.h"
#include "menu/lists/TrackListUI.h"
#include "menu/queue/MapsDownloadQueuer.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "platform/serial/Xml.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"

using namespace engine;

namespace {

struct DemoMap {
    // Author and name joined with "-" give the track key; with the nick they identify one map.
    const char* author;
    const char* name;
    const char* nick;
    bool approved;
    // Likes and dislikes are counted in full, while downloads and plays are scaled down in
    // LocalServer to limit the number of calls.
    int likes, dislikes, downloads, plays;
};

// The order matters: the position picks the cover's colours, a server with fewer maps takes them
// from the top, and the queue shot names entries by index. New entries belong at the end.
const DemoMap kMaps[] = {
    {"Nova Sky", "Neon Run", "Kestrel", true, 412, 9, 2210, 5120},
    {"Lumen Drive", "Afterglow", "Mira", true, 388, 14, 1980, 4480},
    {"Pulsewave", "Glass Horizon", "Kestrel", false, 97, 4, 640, 1310},
    {"Orbit Theory", "Satellite Hearts", "Juno", true, 305, 21, 1544, 3870},
    {"Velvet Static", "Midnight Arcade", "Tobi", false, 56, 2, 330, 720},
    {"Cinder", "Ember Lines", "Mira", true, 271, 8, 1402, 2990},
    {"Aster Vale", "Northern Lights", "Rook", false, 44, 6, 290, 510},
    {"Kairo", "Tidal", "Juno", false, 130, 12, 880, 1640},
    {"Hex Theory", "Binary Bloom", "Pix", true, 219, 5, 1210, 2630},
    {"Solace", "Paper Planes", "Tobi", false, 38, 1, 150, 260},
    {"Moth & Flame", "Lantern", "Rook", false, 71, 3, 410, 880},
    {"Starling", "Overdrive", "Kestrel", true, 190, 17, 1030, 2280},
    {"Quartz", "Prism Break", "Pix", false, 25, 2, 120, 240},
    {"Ruby Tides", "Coastline", "Mira", false, 63, 5, 350, 690},
    {"Arclight", "Fever Dream", "Juno", true, 160, 9, 920, 2010},
    {"Nightjar", "Low Orbit", "Tobi", false, 18, 0, 80, 130},
    {"Wavelength", "Blue Hour", "Rook", false, 52, 4, 300, 600},
    {"Zenith", "Skyline Rush", "Kestrel", false, 88, 7, 520, 1100},
    {"Echo Park", "Retrograde", "Pix", false, 34, 3, 210, 380},
    {"Mercury Bloom", "Liquid Gold", "Mira", true, 142, 6, 840, 1720},
    {"Parallax", "Sidewinder", "Juno", false, 29, 2, 170, 330},
    {"Helix", "Double Strand", "Tobi", false, 47, 5, 260, 520},
    {"Lowlight", "Signal Fire", "Rook", false, 12, 1, 60, 90},
    {"Fable", "Clockwork Sky", "Kestrel", false, 66, 4, 380, 770},
};

// A cover in two colours with a ring, different for every map.
std::vector<uint8_t> Cover(int index) {
    constexpr int n = 96;
    Texture t(n, n);
    // Steps the hue by 0.137 per map and wraps at 1, so neighbours in the list look clearly
    // different. Index 8 gives 1.096, which wraps to 0.096.
    float hue = std::fmod(index * 0.137f, 1.0f);
    // One channel of a fully saturated hue. For hue 0 the shifts 0, 4 and 2 give 2, 0 and 0 before
    // clamping, which is pure red.
    auto channel = [](float h, float shift) {
        float v = std::fabs(std::fmod(h * 6 + shift, 6.0f) - 3) - 1;
        return std::clamp(v, 0.0f, 1.0f);
    };
    Color a(channel(hue, 0), channel(hue, 4), channel(hue, 2), 1);
    // The second colour lies 0.3 further round the wheel and is darkened to 40 or 50 %. The sum
    // may pass 1, because channel wraps it.
    Color b(channel(hue + 0.3f, 0) * 0.4f, channel(hue + 0.3f, 4) * 0.4f, channel(hue + 0.3f, 2) * 0.5f, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Blend weight from 0 at pixel (0, 0) to 285/288 at the opposite corner, with y
            // counting double.
            float k = (x + 2.0f * y) / (3.0f * n);
            float dx = x - n * 0.5f, dy = y - n * 0.45f, r = std::sqrt(dx * dx + dy * dy);
            // Marks a band 3.5 pixels either side of radius 26.88, centred on (48, 43.2).
            float ring = std::fabs(r - n * 0.28f) < 3.5f ? 0.85f : 0.0f;
            // Starts at the dark colour b where k is 0 and nears the bright colour a as k nears 1.
            Color c(b.r + (a.r - b.r) * k, b.g + (a.g - b.g) * k, b.b + (a.b - b.b) * k, 1);
            // Lightens the ring by 85 % of the distance to white, so a channel at 0.4 becomes
            // 0.91.
            c = Color(c.r + (1 - c.r) * ring, c.g + (1 - c.g) * ring, c.b + (1 - c.b) * ring, 1);
            t.SetPixel(x, y, Color32(c));
        }
    return t.EncodeToPNG();
}

// Serializes one demo map as the catalogue takes it. The index affects only the cover.
std::string Archive(const DemoMap& m, int index) {
    Project p;
    p.author = m.author;
    p.name = m.name;
    // Must be the nick used for the statistics, or the counts would go to a map that was not
    // published.
    p.creatorNick = m.nick;
    p.audioExtension = Project::AudioExtension::Ogg;
    // Count first, then value: 64 bytes that are all 1.
    p.audioFile = std::vector<uint8_t>(64, 1);
    p.hasImage = true;
    p.imageExtension = Project::ImageExtension::Png;
    p.image = Cover(index);
    Difficulty d;
    d.name = "Hard";
    d.stars = 4;
    // The single difficulty has id 0, the same id that LocalServer passes when it counts.
    d.id = 0;
    d.beatCubeList.emplace_back(1.0f, 1, BeatCubeClass::Type::Point);
    p.difficulties.push_back(d);
    return WriteProjectXml(p);
}

// The local game server with the demo catalogue, for the shots that show it.
struct LocalServer {
    // The catalogue works on this server's store, so the server has to outlive it.
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;

    // Publishes the first entries of kMaps, all of them by default. The number is not checked
    // against the table, so it must not exceed its size; 0 gives a running server with an empty
    // catalogue.
    explicit LocalServer(int maps = static_cast<int>(std::size(kMaps))) {
        server = std::make_unique<gameserver::GameServer>(gameserver::ServerOptions{});
        // The server is started before its address is read by the shots.
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        for (int i = 0; i < maps; ++i) {
            const DemoMap& m = kMaps[i];
            catalogue->Publish(Archive(m, i), m.approved);
            std::string track = std::string(m.author) + "-" + m.name;
            // Adds one event per call, as CountStatistic takes no amount. It captures the track
            // and the map by reference, so it is good only within this pass of the loop.
            auto count = [&](const char* key, int times) {
                for (int k = 0; k < times; ++k) catalogue->CountStatistic(track, m.nick, 0, key);
            };
            count("like", m.likes);
            count("dislike", m.dislikes);
            // Whole-number division keeps the setup short: the first map's 5120 plays become 512,
            // its 2210 downloads 221, and its launches a quarter of the plays, 1280.
            count("play", m.plays / 10);
            count("download", m.downloads / 10);
            count("launch", m.plays / 4);
        }
    }
    ~LocalServer() {
        // Released by hand because the body calls Stop before the members are destroyed.
        catalogue.reset();
        if (server) server->Stop();
    }
};

// The shot's server stays up until the shot has been drawn: a server that stopped when its setup
// returned would drop the hub connection under the last frames and put its banner on every shot.
// The gallery's reset after the shot stops it.
std::unique_ptr<LocalServer>& HeldServer() {
    // Made at the first call, so the registration below can refer to it whatever the order of
    // static initialisation.
    static std::unique_ptr<LocalServer> server;
    return server;
}

const StaticServices::Registration heldServer("gallery menu server", StaticServices::Stage::Game,
                                              [] { HeldServer().reset(); });

// Gives each shot its own server, so texts or counts changed by one shot do not reach the next.
// The reference is good until the next call or the reset.
LocalServer& Serve(int maps = static_cast<int>(std::size(kMaps))) {
    // Ends the previous server first; if building the new one throws, the holder is left empty.
    HeldServer().reset();
    HeldServer() = std::make_unique<LocalServer>(maps);
    return *HeldServer();
}

// Has to run before OpenMenu so that the menu finds the address when it starts. The stream is a
// temporary and closes at the semicolon, which completes the file. It does not create folders, so
// the data path must exist already.
void PointAt(const gallery::Stage& stage, const std::string& url) {
    std::ofstream(stage.dataPath() + "/netconfig.json") << "{\"ServerType\": 1, \"ServerUrl\": \"" << url << "\"}";
}

// Frames until `done` holds, with real time passing for the server's answers.
void Until(gallery::Stage& stage, const std::function<bool()>& done, double seconds = 5) {
    // A steady clock keeps the limit right even if the system time changes. The seconds are cut to
    // whole milliseconds, so 0.5 gives 500.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    // The condition comes first: if it already holds, no frame is drawn. Running out of time is
    // not reported, and the shot is then drawn in whatever state it has reached.
    while (!done() && std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// Never satisfied on purpose, so frames go on for the whole time given.
void Wait(gallery::Stage& stage, double seconds) {
    Until(
        stage, [] { return false; }, seconds);
}

// Loads the menu and returns its parts after two frames. It does not wait for server answers; each
// shot adds the waiting it needs.
menu::MenuRefs OpenMenu(gallery::Stage& stage) {
    // The folders of a player who has played before: no tutorial offer.
    for (const char* f : {"/maps", "/data", "/data/account"}) std::filesystem::create_directories(stage.dataPath() + f);
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    menu::MenuRefs refs = menu::Current();
    // Stops the shot with a message before callers follow the references.
    if (!refs.menu) throw std::runtime_error("the menu was not built");
    return refs;
}

// Puts an account straight into the shared payload without asking the server. The shots call it
// before OpenMenu, so the menu is built with a player and a coin balance already present.
void LogIn(int coins) {
    auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    account->Nick = "Kestrel";
    account->Coins = coins;
    GameNet::Payload::Account = account;
}

// Opens the lists and switches to the tab given as a member function pointer, so one routine
// serves all the tabs.
void OpenMaps(gallery::Stage& stage, const menu::MenuRefs& refs, void (PageController::*tab)()) {
    refs.pages->OnAuthorBtnClick();
    PageController* pager = refs.list->pageController();
    (pager->*tab)();
    // The counter is read after the tab call, so only a list drawn later ends the wait. If none
    // comes, the wait gives up after five seconds.
    int drawn = refs.list->drawnLoads;
    Until(stage, [&] { return refs.list->drawnLoads > drawn; });
    // Covers arrive one at a time.
    Wait(stage, 1.2);
}

const gallery::Registration mainScreen{"menu", [](gallery::Stage& stage) {
                                           LocalServer& local = Serve();
                                           PointAt(stage, local.server->baseUrl());
                                           // Set before the scene is loaded so that the first
                                           // frames already show the nick and the coins.
                                           LogIn(1840);
                                           menu::MenuRefs refs = OpenMenu(stage);
                                           // There is no single condition for a settled main
                                           // screen, so a fixed time is given before the page is
                                           // moved.
                                           Wait(stage, 1.5);
                                           refs.menu->mapHss->GoToPage(1, false);
                                           refs.menu->ScrollMap(0);
                                           refs.pages->OnBtnClick();
                                           Wait(stage, 0.6);
                                       }};

const gallery::Registration update{
    "menu-update", [](gallery::Stage& stage) {
        LocalServer& local = Serve();
        // Both texts are stored before the menu opens, so its first request already gets them.
        local.catalogue->SetText("game_version", "9.4.1");
        local.catalogue->SetText("message", "Warning|Servers restart tonight at 03:00 UTC for about ten minutes.");
        PointAt(stage, local.server->baseUrl());
        menu::MenuRefs refs = OpenMenu(stage);
        // The window appears only after the server's version has arrived, so this waits for the
        // window and not for a fixed time.
        Until(stage, [&] { return refs.menu->newVersionLocker->activeSelf(); });
        Wait(stage, 0.5);
    }};

const gallery::Registration allMaps{"menu-maps", [](gallery::Stage& stage) {
                                        LocalServer& local = Serve();
                                        PointAt(stage, local.server->baseUrl());
                                        menu::MenuRefs refs = OpenMenu(stage);
                                        OpenMaps(stage, refs, &PageController::ShowScrollViewAuthor);
                                    }};

// Uses the same full catalogue as the list of all maps; eight of its entries are marked approved.
const gallery::Registration approved{"menu-maps-approved", [](gallery::Stage& stage) {
                                         LocalServer& local = Serve();
                                         PointAt(stage, local.server->baseUrl());
                                         menu::MenuRefs refs = OpenMenu(stage);
                                         OpenMaps(stage, refs, &PageController::ShowScrollViewApproved);
                                     }};

const gallery::Registration secondPage{"menu-maps-page2", [](gallery::Stage& stage) {
                                           LocalServer& local = Serve();
                                           PointAt(stage, local.server->baseUrl());
                                           menu::MenuRefs refs = OpenMenu(stage);
                                           OpenMaps(stage, refs, &PageController::ShowScrollViewAuthor);
                                           // The first page has already raised the counter, so it
                                           // is read again; otherwise the wait would be over at
                                           // once with the old page on screen.
                                           int drawn = refs.list->drawnLoads;
                                           // Pages count from zero, so 1 is the second page.
                                           refs.list->RefreshAllMusicList(1);
                                           Until(stage, [&] { return refs.list->drawnLoads > drawn; });
                                           Wait(stage, 1.2);
                                       }};

const gallery::Registration empty{"menu-maps-empty", [](gallery::Stage& stage) {
                                      // No maps are published and none are unpacked to the phone,
                                      // so the downloaded tab has nothing to list.
                                      LocalServer& local = Serve(0);
                                      PointAt(stage, local.server->baseUrl());
                                      menu::MenuRefs refs = OpenMenu(stage);
                                      OpenMaps(stage, refs, &PageController::ShowScrollViewDownloaded);
                                  }};

const gallery::Registration offline{"menu-maps-offline", [](gallery::Stage& stage) {
                                        // Set before the menu is opened, so it starts without a
                                        // network. No server is started and no address is written.
                                        Application::SetInternetReachability(NetworkReachability::NotReachable);
                                        menu::MenuRefs refs = OpenMenu(stage);
                                        OpenMaps(stage, refs, &PageController::ShowScrollViewAuthor);
                                    }};

const gallery::Registration failing{
    "menu-maps-failing", [](gallery::Stage& stage) {
        std::string url;
        {
            // A server that has gone: its port is free again.
            LocalServer gone(0);
            // The address is copied out before the block closes, because the destructor then stops
            // the server. Serve would not do here, as it keeps its server running.
            url = gone.server->baseUrl();
        }
        PointAt(stage, url);
        menu::MenuRefs refs = OpenMenu(stage);
        // These two steps are taken directly instead of through OpenMaps, since the shot waits for
        // a message and not for a drawn list.
        refs.pages->OnAuthorBtnClick();
        refs.list->pageController()->ShowScrollViewAuthor();
        // rfind with position 0 tests whether the text begins with the message, so anything that
        // follows it is allowed.
        Until(stage, [&] { return refs.list->stateText->text().rfind(TrackListUI::kLoadFailed, 0) == 0; });
        Wait(stage, 0.3);
    }};

const gallery::Registration searchOptions{"menu-search", [](gallery::Stage& stage) {
                                              LocalServer& local = Serve();
                                              PointAt(stage, local.server->baseUrl());
                                              menu::MenuRefs refs = OpenMenu(stage);
                                              OpenMaps(stage, refs, &PageController::ShowScrollViewAuthor);
                                              // Looked up by name, so renaming the object in the
                                              // scene makes this shot throw.
                                              auto* options = GameObject::Find("SearchOptions");
                                              if (!options) throw std::runtime_error("no search options");
                                              // The click handler takes the animator to run, and
                                              // the wait that follows lets the panel open before
                                              // the picture is taken.
                                              refs.menu->OnExtendSearchClicked(options->GetComponent<ui::UiAnimator>());
                                              Wait(stage, 0.4);
                                          }};

const gallery::Registration queue{
    "menu-queue", [](gallery::Stage& stage) {
        LocalServer& local = Serve();
        PointAt(stage, local.server->baseUrl());
        menu::MenuRefs refs = OpenMenu(stage);
        OpenMaps(stage, refs, &PageController::ShowScrollViewAuthor);
        // Downloads that stay under way, at 62 %.
        InGame::Menu::Maps::Downloader slow;
        // Reports 62 once and leaves the outcome callback unused, so the first task never ends and
        // the next two stay behind it.
        slow.start = [](const std::string&, const std::string&, std::function<void(int)> progress,
                        std::function<void(InGame::Menu::Maps::Downloader::Outcome)>) { progress(62); };
        // Set to an empty function because calling an unset one would throw.
        slow.cancel = [] {};
        // Installed before the first AddTask, or that task would start with the downloader already
        // in place.
        InGame::Menu::Maps::MapsDownloadQueuerBackground::SetDownloader(slow);
        // Positions in kMaps: Nova Sky, Orbit Theory and Hex Theory, in this order in the queue.
        for (int i : {0, 3, 8}) {
            const DemoMap& m = kMaps[i];
            refs.queue->AddTask(std::string(m.author) + "-" + m.name, m.nick);
        }
        refs.queue->OnExpandBtnClick();
        Wait(stage, 1.0);
    }};

// Shared course of the banner shots: a working server, an open menu, then the given function shows
// the state.
void Banner(gallery::Stage& stage, const std::function<void(MultiplayerMenuWrapper*)>& show) {
    LocalServer& local = Serve();
    PointAt(stage, local.server->baseUrl());
    menu::MenuRefs refs = OpenMenu(stage);
    // Gives the menu's own connection time to settle first, so that its own messages are less
    // likely to replace the banner under test.
    Wait(stage, 0.8);
    show(refs.wrapper.get());
    Wait(stage, 0.5);
}

const gallery::Registration reconnecting{"menu-banner-reconnecting", [](gallery::Stage& stage) {
                                             Banner(stage, [](MultiplayerMenuWrapper* w) {
                                                 // The text is the fixed message followed by the
                                                 // number 3, joined as strings.
                                                 w->ShowState(std::string(MultiplayerMenuWrapper::kReconnecting) + "3",
                                                              30);
                                             });
                                         }};
const gallery::Registration connected{
    "menu-banner-connected", [](gallery::Stage& stage) {
        Banner(stage, [](MultiplayerMenuWrapper* w) { w->ShowState(MultiplayerMenuWrapper::kConnected, 3); });
    }};
const gallery::Registration lost{
    "menu-banner-lost", [](gallery::Stage& stage) {
        Banner(stage, [](MultiplayerMenuWrapper* w) { w->ShowState(MultiplayerMenuWrapper::kConnectionLost, 5); });
    }};
const gallery::Registration noInternet{
    "menu-banner-nointernet", [](gallery::Stage& stage) {
        Banner(stage, [](MultiplayerMenuWrapper* w) { w->ShowState(MultiplayerMenuWrapper::kNoInternet, 5); });
    }};

// A page as its button on the main screen opens it.
void OpenFromMain(gallery::Stage& stage, const char* button) {
    // The full path restricts the search to the main screen, so a button of the same name
    // elsewhere is not taken.
    GameObject* o = GameObject::Find(std::string("Menu canvas/MainUI/") + button);
    // A missing object and an object without a button both give null and lead to the same error,
    // which names the button.
    auto* b = o ? o->GetComponent<ui::Button>() : nullptr;
    if (!b) throw std::runtime_error(std::string("the main screen has no button ") + button);
    // Fires the button's own listeners, so the shot also shows that the scene connects the button
    // to its page.
    b->onClick.Invoke();
    Wait(stage, 0.6);
}

const gallery::Registration settingsPage{"menu-settings", [](gallery::Stage& stage) {
                                             // The page shows no maps, so publishing them is
                                             // skipped, but a server still runs so that the menu
                                             // can connect.
                                             LocalServer& local = Serve(0);
                                             PointAt(stage, local.server->baseUrl());
                                             OpenMenu(stage);
                                             OpenFromMain(stage, "Settings");
                                         }};

const gallery::Registration shopPage{"menu-shop", [](gallery::Stage& stage) {
                                         LocalServer& local = Serve(0);
                                         PointAt(stage, local.server->baseUrl());
                                         // The account must be there before the menu is built; the
                                         // shop is then opened for a player with 1840 coins.
                                         LogIn(1840);
                                         OpenMenu(stage);
                                         OpenFromMain(stage, "Shop");
                                     }};

}  // namespace
