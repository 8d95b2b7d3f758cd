// The map page in each of its states against a local game server (not on the phone, waiting
// behind another download, downloading at 37 %, on the phone with an update, deleted on the
// server), its practice window, and the sign-in window with invalid fields, a refused log-in and
// in sign-up mode.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "app/gallery/Gallery.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
#include "engine/render/Texture.h"
#include "engine/ui/InputField.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/Project.h"
#include "maps/ProjectManager.h"
#include "menu/MenuScene.h"
#include "menu/MenuScript_v2.h"
#include "menu/page/BeatmapUI.h"
#include "menu/page/PracticeModeUI.h"
#include "menu/queue/MapsDownloadQueuer.h"
#include "net/records/AccountRecords.h"
#include "platform/files/Files.h"
#include "server/GameServer.h"
#include "server/maps/MapsCatalogue.h"
#include "social/AccountSignUI.h"
#include "social/AccountUI.h"

using namespace engine;
namespace fs = std::filesystem;
using InGame::Menu::Maps::Downloader;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;

namespace {

// One track by three mappers, the way a popular song looks on the server.
struct Mapper {
    // Each map is identified on the server by track and nick together, so the three maps share one
    // track and differ by this nick.
    const char* nick;
    // Counts for difficulty 0. LocalServer divides them by id + 1 for the later difficulties.
    int likes, dislikes, plays;
};
// Author and name joined with "-" form the track key for the statistics, and OpenPage takes the
// same pair as its default group. A spelling that differs in one place would no longer match the
// published maps.
constexpr const char* kAuthor = "Nova Sky";
constexpr const char* kName = "Neon Run";
// Only Kestrel's map is published as approved; LocalServer picks it out by nick.
const Mapper kMappers[] = {{"Kestrel", 412, 9, 260}, {"Mira", 188, 14, 120}, {"Juno", 61, 3, 40}};

// Draws a diagonal gradient with a pale ring and returns it as PNG bytes. The same bytes serve as
// the image inside each archive and as the cover handed to the page.
std::vector<uint8_t> Cover() {
    constexpr int n = 128;
    Texture t(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Runs from 0 at pixel (0, 0) to 381/384, just under 1, at (127, 127); y weighs twice
            // as much as x, which tilts the gradient.
            float k = (x + 2.0f * y) / (3.0f * n);
            float dx = x - n * 0.5f, dy = y - n * 0.45f, r = std::sqrt(dx * dx + dy * dy);
            // The ring is a band 4.5 pixels either side of radius 35.84, around the centre (64,
            // 57.6).
            float ring = std::fabs(r - n * 0.28f) < 4.5f ? 0.9f : 0.0f;
            Color c(0.12f + 0.75f * k, 0.1f + 0.2f * k, 0.35f + 0.5f * (1 - k), 1);
            // Moves each channel 90 % of the way to white on the ring, so 0.2 becomes 0.92. Off
            // the ring the factor is 0 and the colour stays as it was.
            c = Color(c.r + (1 - c.r) * ring, c.g + (1 - c.g) * ring, c.b + (1 - c.b) * ring, 1);
            t.SetPixel(x, y, Color32(c));
        }
    return t.EncodeToPNG();
}

// Builds a whole project in memory and returns its serialized form. The server publishes this form
// and OnThePhone unpacks it, so both sides hold the same content for a given author, name and
// nick.
std::string Archive(const char* author, const char* name, const char* nick) {
    Project p;
    p.author = author;
    p.name = name;
    p.creatorNick = nick;
    p.audioExtension = Project::AudioExtension::Ogg;
    // Parentheses matter here: they give 64 bytes of value 1, while braces would give a vector of
    // the two bytes 64 and 1.
    p.audioFile = std::vector<uint8_t>(64, 1);
    p.hasImage = true;
    p.imageExtension = Project::ImageExtension::Png;
    p.image = Cover();
    // Four entries, matching the loop over ids 0 to 3 in LocalServer. A change in their number has
    // to be made there as well.
    const std::pair<const char*, int> difficulties[] = {{"Easy", 2}, {"Normal", 4}, {"Hard", 7}, {"Expert+", 10}};
    int id = 0;
    for (auto [difficulty, stars] : difficulties) {
        Difficulty d;
        d.name = difficulty;
        d.stars = stars;
        // Ids follow the array order: Easy is 0, Normal 1, Hard 2 and Expert+ 3.
        d.id = id++;
        // One cube each, so that no difficulty is written with an empty list.
        d.beatCubeList.emplace_back(1.0f, 1, BeatCubeClass::Type::Point);
        p.difficulties.push_back(d);
    }
    return WriteProjectXml(p);
}

struct LocalServer {
    // Declared before the catalogue because the catalogue is built on this server's store and must
    // go first.
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gameserver::maps::MapsCatalogue> catalogue;

    LocalServer() {
        gameserver::ServerOptions options;
        // Password work is set to its lowest cost, since the accounts here only serve a
        // screenshot.
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        catalogue = std::make_unique<gameserver::maps::MapsCatalogue>(server->store());
        // Gives "Nova Sky-Neon Run", the same form of key that the download queue takes.
        const std::string track = std::string(kAuthor) + "-" + kName;
        for (const Mapper& m : kMappers) {
            // The std::string makes this a comparison of text; two const char pointers would be
            // compared by address. The map is published before anything is counted for it.
            catalogue->Publish(Archive(kAuthor, kName, m.nick), m.nick == std::string("Kestrel"));
            for (int id = 0; id < 4; ++id) {
                // Each call counts one event, so the loop runs once per like. Integer division
                // thins out the harder difficulties: 412 likes become 412, 206, 137 and 103.
                for (int k = 0; k < m.likes / (id + 1); ++k) catalogue->CountStatistic(track, m.nick, id, "like");
                // Small counts can reach zero: Juno's 3 dislikes give 3, 1, 1 and 0.
                for (int k = 0; k < m.dislikes / (id + 1); ++k) catalogue->CountStatistic(track, m.nick, id, "dislike");
                for (int k = 0; k < m.plays / (id + 1); ++k) catalogue->CountStatistic(track, m.nick, id, "play");
            }
            // Downloads are counted under difficulty 0 only, at half the plays: 130, 60 and 20.
            for (int k = 0; k < m.plays / 2; ++k) catalogue->CountStatistic(track, m.nick, 0, "download");
        }
    }
    ~LocalServer() {
        // The catalogue uses the server's store, so it is released before the server stops. Member
        // destruction alone would come too late, after Stop had run.
        catalogue.reset();
        if (server) server->Stop();
    }
};

// Owns the server of the current shot beyond the setup function that started it. The
// function-local static is created on first use, so it does not depend on the order in which
// namespace-scope objects are initialised.
std::unique_ptr<LocalServer>& HeldServer() {
    static std::unique_ptr<LocalServer> server;
    return server;
}

// Hooks the held server into the reset of the Game stage, which ends it once the shot is over.
const StaticServices::Registration heldServer("gallery map page server", StaticServices::Stage::Game,
                                              [] { HeldServer().reset(); });

// Starts a fresh server for a shot. The returned reference holds until the next call or the stage
// reset, whichever comes first.
LocalServer& Serve() {
    // Stops the old server before the new one is built. Assignment alone would build the new one
    // first and have both running for a while.
    HeldServer().reset();
    HeldServer() = std::make_unique<LocalServer>();
    return *HeldServer();
}

// Draws frames until the condition holds or the time is up. The condition is tested first, so one
// that already holds draws nothing. A timeout returns just like success, so callers that must know
// have to test again.
void Until(gallery::Stage& stage, const std::function<bool()>& done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        // Lets real time pass for the server's answers between frames; at 4 ms a pass, the default
        // five seconds allow at most about 1250 frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// The condition never holds, so this runs for the full time. Unlike a plain sleep it keeps
// drawing, which lets animations and arriving answers move on.
void Wait(gallery::Stage& stage, double seconds) {
    Until(
        stage, [] { return false; }, seconds);
}

// Prepares the data folder, loads the menu scene and returns its parts. Anything the menu should
// find on the phone has to be in place before this call.
menu::MenuRefs OpenMenu(gallery::Stage& stage, const LocalServer& local) {
    for (const char* f : {"/maps", "/data", "/data/account"}) fs::create_directories(stage.dataPath() + f);
    // The temporary stream closes at the end of the statement, so the address is fully written
    // before the scene loads. The folders are made first because a stream does not create them.
    std::ofstream(stage.dataPath() + "/netconfig.json")
        << "{\"ServerType\": 1, \"ServerUrl\": \"" << local.server->baseUrl() << "\"}";
    SceneManager::LoadScene(menu::kMenuSceneName);
    stage.Frames(2);
    menu::MenuRefs refs = menu::Current();
    // Fails the shot here with a clear message, since OpenPage dereferences the map page without a
    // test.
    if (!refs.menu || !refs.menu->beatmapUI) throw std::runtime_error("the menu was not built with its map page");
    Wait(stage, 0.6);
    return refs;
}

// A map on the phone as a download leaves it.
void OnThePhone(const std::string& author, const std::string& name, const std::string& nick) {
    // Writes the archive to the temp folder and lets ProjectManager unpack it, so the installed
    // files get the layout the program itself gives them.
    std::string temp = ProjectManagement::ProjectManager::TempFolder();
    fs::create_directories(temp);
    std::string path = temp + "/" + author + "-" + name + ".krz";
    platform::files::WriteAtomically(path, Archive(author.c_str(), name.c_str(), nick.c_str()));
    ProjectManagement::ProjectManager::UnpackKrpFile(path);
}

// Fills in only author, name and approval; the page gets the individual maps of the track by
// itself.
std::shared_ptr<InGame::Models::MapsData> Group(const char* author, const char* name) {
    auto g = std::make_shared<InGame::Models::MapsData>();
    g->Author = author;
    g->Name = name;
    g->IsApproved = true;
    return g;
}

// Opens the page for the track as a row of the server's list does, and chooses a map.
BeatmapUI* OpenPage(gallery::Stage& stage, const menu::MenuRefs& refs, int mapRow, const char* author = kAuthor,
                    const char* name = kName) {
    // The child at index 0 is not a map row, so mapRow 0 stands for child 1. This is also why the
    // wait below asks for more than one child.
    BeatmapUI* page = refs.menu->beatmapUI.get();
    auto cover = ProjectManagement::ProjectManager::LoadTexture(Cover());
    page->Open(Group(author, name), cover, false);
    Until(stage, [&] { return page->beatmapsContent->childCount() > 1; });
    // The wait above can end with the first row, so this leaves time for the others.
    Wait(stage, 0.3);
    // A row that never came is skipped and the page keeps its own choice. For mapRow 1 at least
    // three children are needed.
    if (page->beatmapsContent->childCount() > mapRow + 1)
        if (auto* row = page->beatmapsContent->GetChild(mapRow + 1)->gameObject()->GetComponent<BeatmapUIItem>())
            row->toggle->SetIsOn(true);
    // The choice counts as made once the page has a current difficulty; callers press its buttons
    // right after this.
    Until(stage, [&] { return page->currentDifficultyInfo.has_value(); });
    Wait(stage, 0.3);
    return page;
}

// Downloads that stay where they are: the first at `percent`, the others waiting.
void HeldDownloads(int percent) {
    // Replaces the real downloader, so it must be called before a task is added.
    Downloader held;
    // Reports progress once and never calls the outcome callback, so the task neither finishes nor
    // fails and keeps the queue busy. The percentage is captured by value because this function
    // has returned by the time a download starts.
    held.start = [percent](const std::string&, const std::string&, std::function<void(int)> progress,
                           std::function<void(Downloader::Outcome)>) { progress(percent); };
    // An empty lambda can be called; an unset std::function would throw.
    held.cancel = [] {};
    MapsDownloadQueuerBackground::SetDownloader(held);
}

// The constructor only registers the name and the setup; the lambda runs when the shot is taken.
// Nothing is unpacked to the phone here, which leaves the map to be downloaded.
const gallery::Registration notDownloaded{"map-page", [](gallery::Stage& stage) {
                                              LocalServer& local = Serve();
                                              menu::MenuRefs refs = OpenMenu(stage, local);
                                              OpenPage(stage, refs, 0);
                                          }};

const gallery::Registration waiting{"map-page-waiting", [](gallery::Stage& stage) {
                                        LocalServer& local = Serve();
                                        menu::MenuRefs refs = OpenMenu(stage, local);
                                        HeldDownloads(64);
                                        // Takes the one active place in the queue. It has to come
                                        // before the button press below, or the page's own map
                                        // would be the one downloading.
                                        refs.queue->AddTask("Lumen Drive-Afterglow", "Mira");
                                        BeatmapUI* page = OpenPage(stage, refs, 1);
                                        page->OnDownloadBtnClicked();
                                        Wait(stage, 0.6);
                                    }};

const gallery::Registration downloading{"map-page-downloading", [](gallery::Stage& stage) {
                                            LocalServer& local = Serve();
                                            menu::MenuRefs refs = OpenMenu(stage, local);
                                            // With nothing queued earlier, the page's own map
                                            // becomes the active download and shows this
                                            // percentage.
                                            HeldDownloads(37);
                                            BeatmapUI* page = OpenPage(stage, refs, 0);
                                            page->OnDownloadBtnClicked();
                                            Wait(stage, 0.6);
                                        }};

const gallery::Registration withUpdate{
    "map-page-update", [](gallery::Stage& stage) {
        LocalServer& local = Serve();
        OnThePhone(kAuthor, kName, "Kestrel");
        auto location = ProjectManagement::MapLocation::Of(kAuthor, kName, "Kestrel");
        // The server's copy was published moments ago, before the local one was unpacked. Moving
        // the local file back 72 hours makes it the older of the two. This overload throws if the
        // file is missing, so a failed unpack shows up here.
        fs::last_write_time(location.basePath + ".kru", fs::file_time_type::clock::now() - std::chrono::hours(72));
        menu::MenuRefs refs = OpenMenu(stage, local);
        OpenPage(stage, refs, 0);
    }};

const gallery::Registration deleted{"map-page-deleted", [](gallery::Stage& stage) {
                                        LocalServer& local = Serve();
                                        // This track is not among those LocalServer publishes, so
                                        // the phone has a map the server does not know.
                                        OnThePhone("Pulsewave", "Glass Horizon", "Rook");
                                        menu::MenuRefs refs = OpenMenu(stage, local);
                                        OpenPage(stage, refs, 0, "Pulsewave", "Glass Horizon");
                                    }};

// The window as it stands after the player moved its sliders (the demo archive's audio is a
// stand-in that does not play, so the window is shown without loading it).
const gallery::Registration practice{"map-page-practice", [](gallery::Stage& stage) {
                                         LocalServer& local = Serve();
                                         OnThePhone(kAuthor, kName, "Kestrel");
                                         menu::MenuRefs refs = OpenMenu(stage, local);
                                         BeatmapUI* page = OpenPage(stage, refs, 0);
                                         InGame::Menu::PracticeModeUI* p = page->practiceModeUI.get();
                                         p->overlay->SetActive(true);
                                         // The upper limit is set first so that 42 lies within the
                                         // slider's range.
                                         p->startTimeSlider->SetMaxValue(95);
                                         p->startTimeSlider->SetValue(42);
                                         p->musicSpeedSlider->SetValue(125);
                                         p->cubesSpeedSlider->SetValue(90);
                                         Wait(stage, 0.3);
                                     }};

// ---- the sign-in window

using KorvaneServer::Multiplayer::Accounts::AccountSignUI;

// Opens the menu with no account set up and presses the profile button, then returns the window it
// leads to.
AccountSignUI* SignIn(gallery::Stage& stage, const LocalServer& local) {
    menu::MenuRefs refs = OpenMenu(stage, local);
    Wait(stage, 0.8);
    auto* account = refs.wrapper->accountUI.get();
    if (!account) throw std::runtime_error("no account session in the menu");
    account->OnProfileBtnClick();
    // The cast gives null both for a missing window and for one of another type, so one test
    // covers both.
    auto* sign = dynamic_cast<AccountSignUI*>(account->signUI.get());
    if (!sign) throw std::runtime_error("no sign-in window in the menu");
    stage.Frames(2);
    return sign;
}

// A missing field is passed over, so the shot is still drawn without its text.
void Type(const Ref<ui::InputField>& field, const std::string& text) {
    if (field) field->SetText(text);
}

const gallery::Registration invalid{"sign-in-invalid", [](gallery::Stage& stage) {
                                        LocalServer& local = Serve();
                                        AccountSignUI* sign = SignIn(stage, local);
                                        // Switches to sign-up mode first, so the texts below go
                                        // into the form that has the second password and the
                                        // e-mail.
                                        sign->OnSignUpBtnClick();
                                        // Each entry breaks a different rule: a nick of spaces
                                        // only, passwords that differ in the last letter, and an
                                        // e-mail domain without a dot.
                                        Type(sign->nickField, "   ");
                                        Type(sign->passwordField, "saber-pass");
                                        Type(sign->password2Field, "saber-pas");
                                        Type(sign->emailField, "kestrel@korvane");
                                        Wait(stage, 0.3);
                                    }};

const gallery::Registration refused{"sign-in-failed", [](gallery::Stage& stage) {
                                        LocalServer& local = Serve();
                                        AccountSignUI* sign = SignIn(stage, local);
                                        // Kestrel is known to this server as a mapper, but no
                                        // account was registered under that nick, so the log-in
                                        // cannot succeed.
                                        Type(sign->nickField, "Kestrel");
                                        Type(sign->passwordField, "not-the-password");
                                        sign->OnLogInBtnClick();
                                        // The button becoming usable again marks the arrival of
                                        // the answer. Until tests before it draws, so this relies
                                        // on the click having disabled the button at once.
                                        Until(stage, [&] { return sign->logInBtn->interactable(); });
                                        Wait(stage, 0.3);
                                    }};

const gallery::Registration signUp{"sign-up", [](gallery::Stage& stage) {
                                       LocalServer& local = Serve();
                                       AccountSignUI* sign = SignIn(stage, local);
                                       sign->OnSignUpBtnClick();
                                       Type(sign->nickField, "Kestrel");
                                       Type(sign->passwordField, "saber-pass");
                                       // Equal to the first password, in contrast to the invalid
                                       // shot. The form is filled in but not submitted.
                                       Type(sign->password2Field, "saber-pass");
                                       Type(sign->emailField, "kestrel@korvane.app");
                                       Wait(stage, 0.3);
                                   }};

}  // namespace
