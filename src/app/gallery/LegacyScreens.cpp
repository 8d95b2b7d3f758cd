// The older account pages against a local game server whose players have played and rated maps:
// the log-in and sign-up panel, the own page, another player's page and the full leaderboard.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/gallery/Gallery.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "server/maps/MapsCatalogue.h"
#include "social/AccountManager.h"
#include "social/AuthManager.h"
#include "social/LegacyScreens.h"

using namespace engine;

namespace {

// Must decode to the same text as the saber%20pass in the World requests, or the log-in form is
// refused.
constexpr const char* kPassword = "saber pass";

// A round-faced picture in two colours, different for every seed.
std::vector<uint8_t> Face(int seed) {
    constexpr int kSize = 128;
    Texture t(kSize, kSize);
    // The fraction of seed * 0.27 is the hue: seed 4 gives 1.08 and so 0.08, a hue near red.
    float hue = std::fmod(seed * 0.27f, 1.0f);
    auto channel = [&](float shift) {
        return std::clamp(std::fabs(std::fmod(hue * 6 + shift, 6.0f) - 3) - 1, 0.0f, 1.0f);
    };
    Color a(channel(0) * 0.7f, channel(4) * 0.7f, channel(2) * 0.7f, 1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = x / float(kSize), v = y / float(kSize);
            // Brightness rises from 0.6 at v = 0 to nearly 1 at the far edge, so the ground is a
            // gradient of one hue.
            float k = 0.6f + 0.4f * v;
            Color c(a.r * k, a.g * k, a.b * k, 1);
            // The head is a circle of radius about 0.19 around v = 0.58. The shoulders are an
            // ellipse centred outside the picture at v = -0.08, reaching v = 0.26, which leaves a
            // gap between the two.
            float dx = u - 0.5f, dy = v - 0.58f, sx = (u - 0.5f) / 0.38f, sy = (v + 0.08f) / 0.34f;
            if (dx * dx + dy * dy < 0.035f || sx * sx + sy * sy < 1.0f) c = Color(0.94f, 0.95f, 1.0f, 1);
            t.SetPixel(x, y, Color32(c));
        }
    return t.EncodeToPNG();
}

// One map in a player's history. The score and rp are those of the best play; World derives the
// weaker repeats from them, and times says how many plays there are in total.
struct Played {
    const char* author;
    const char* name;
    const char* mapper;
    int times;
    double score, rp;
};

// The server, its players and what they played; the game logs in as Kestrel.
struct World {
    std::unique_ptr<gameserver::GameServer> server;

    // The order matters: the server has to be running before Get can use its port, and a player
    // has to be registered before Points or Play looks up the account by nick. Plays and pictures
    // go straight into the server's store, while sign-ups and time in game go through its HTTP
    // pages.
    World() {
        gameserver::ServerOptions options;
        options.callLog = false;
        // Eleven accounts sign up for each World, so the password work is kept at its lowest cost.
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        gameserver::maps::MapsCatalogue catalogue(server->store());
        struct Player {
            const char* nick;
            double rp;
        } players[] = {{"Mira", 1840.5}, {"Juno", 1622},   {"Tobi", 1497.3}, {"Rook", 1310}, {"Pix", 1188.8},
                       {"Nova", 1054},   {"Orbit", 902.4}, {"Lumen", 877},   {"Vex", 640.2}, {"Ada", 512}};
        int seed = 0;
        for (const Player& p : players) {
            Register(p.nick);
            Points(p.nick, p.rp);
            catalogue.SetPicture(p.nick, gameserver::maps::PictureKind::Avatar, Face(++seed));
        }
        Register("Kestrel");
        catalogue.SetPicture("Kestrel", gameserver::maps::PictureKind::Avatar, Face(7));
        // The best rp values add up to 1265, which puts Kestrel fifth by rp, between Rook with
        // 1310 and Pix with 1188.8. The last two maps add plays and score but no rp.
        const Played kestrel[] = {
            {"Nova Sky", "Neon Run", "Mira", 6, 418230, 412.6},
            {"Lumen Drive", "Afterglow", "Juno", 3, 301775, 288.1},
            {"Orbit Theory", "Satellite Hearts", "Mira", 2, 296110, 266.4},
            {"Cinder", "Ember Lines", "Tobi", 4, 240980, 201.7},
            {"Hex Theory", "Binary Bloom", "Rook", 1, 158420, 96.2},
            {"Velvet Static", "Midnight Arcade", "Kestrel", 5, 133050, 0},
            {"Aster Vale", "Northern Lights", "Pix", 2, 98440, 0},
        };
        // Rises by one with each play, so Kestrel's 23 plays have distinct, ordered times from 1
        // to 23.
        int64_t tick = 1;
        for (const Played& p : kestrel)
            for (int i = 0; i < p.times; ++i)
                Play("Kestrel", p, p.score * (1 - 0.04 * i), p.rp * (1 - 0.04 * i), tick++);
        // 2 days, 5 hours, 37 minutes and 12 seconds, 193032 in all.
        std::string seconds = std::to_string(2 * 86400 + 5 * 3600 + 37 * 60 + 12);
        Get("/Account/UpdateInGameTime?nick=Kestrel&seconds=" + seconds + "&password=saber%20pass");
    }

    // Opens a connection for this one request and returns the body. The target is sent as given,
    // so callers must percent-encode it themselves, as they do for the space in the password. A
    // status other than 200 throws, which ends the set-up of the shot.
    std::string Get(const std::string& target) {
        auto reply = gameserver::RawHubClient(server->port()).Request("GET", target);
        if (reply.status != 200) throw std::runtime_error(target + " was not answered");
        return reply.body;
    }
    void Register(const std::string& nick) {
        // Status 200 is not taken as success by itself; the body has to say Registered.
        if (Get("/Account/Register?nick=" + nick + "&password=saber%20pass") != "Registered")
            throw std::runtime_error(nick + " could not sign up");
    }
    // Gives a player the whole rp total through a single play of one map. With one map the sum of
    // bests equals that play, so Mira gets exactly 1840.5 rp, and a score of 1840.5 * 900 =
    // 1656450.
    void Points(const std::string& nick, double rp) {
        Play(nick, Played{"Nova Sky", "Neon Run", "Mira", 1, rp * 900, rp}, rp * 900, rp, 1);
    }
    // Stores one play and brings the account's totals up to date in the same Write. The nick must
    // already be registered, because the id found for it is used without a check.
    void Play(const std::string& nick, const Played& p, double score, double rp, int64_t tick) {
        server->store().Write([&](gameserver::db::Session& s) {
            auto id = s.QueryInt("SELECT id FROM accounts WHERE nick = ?", {nick});
            // The insert has to come before the update below, whose subquery reads the replays
            // back and must see this row. The fixed values, such as 4 missed and 600 sliced, are
            // the same for all plays.
            s.Execute(
                "INSERT INTO replays (account_id, trackname, author, name, mapper, difficulty_name, difficulty_id,"
                " difficulty_stars, cubes_speed, mods, grade, score, rp, missed, sliced, played_ticks)"
                " VALUES (?, ?, ?, ?, ?, 'Expert', 0, 6, 1, 0, 1, ?, ?, 4, 600, ?)",
                {*id, std::string(p.author) + "-" + p.name, p.author, p.name, p.mapper, score, rp, tick});
            // Plays and all_score grow with each play, but rp is worked out again as the sum of
            // the best rp per map. Kestrel's six plays of Neon Run therefore add 412.6 once, not
            // six times. COALESCE turns the sum over no rows into 0.
            s.Execute(
                "UPDATE accounts SET plays = plays + 1, all_score = all_score + ?, rp = (SELECT COALESCE(SUM(b), 0)"
                " FROM (SELECT MAX(rp) AS b FROM replays WHERE account_id = ? GROUP BY trackname, mapper))"
                " WHERE id = ?",
                {score, *id, *id});
        });
    }
};

// Tests the condition before the first frame, so one that already holds costs no time, and again
// after the deadline, so a late success is not thrown away. A condition that stays false throws
// after the given seconds, 8 by default.
void Until(gallery::Stage& stage, const std::function<bool()>& done, double seconds = 8) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        // The sleep gives the server real time to work; frames alone could run by faster than it
        // answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    if (!done()) throw std::runtime_error("the server did not answer in time");
}

// Has no condition to meet and cannot time out. It serves for what should have come to rest on
// screen once the awaited data is there.
void Settle(gallery::Stage& stage, double seconds = 0.4) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        stage.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

// The pages as the menu would hold them, over a plain menu ground.
struct Pages {
    // Declared before the pointers and built before the constructor body runs, since the body
    // reads the server's address.
    World world;
    AccountManager* manager = nullptr;
    AuthManager* auth = nullptr;

    explicit Pages(gallery::Stage& stage) {
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = world.server->baseUrl();
        // The address is set before the pages are built, so that a request they make goes to this
        // World's server.
        GameNet::NetCore::SetConfig(config);
        GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
        ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
        canvas->gameObject()->AddComponent<ui::Image>()->color = ui::theme::kBackground;
        GameObject* menu = ui::CreateUiObject("Menu", canvas->transform());
        ui::RectOf(menu)->StretchToParent();
        ui::Text* title = ui::controls::ThemedText("Title", menu->transform(), "KORVANE", ui::theme::TextRole::Display,
                                                   ui::theme::kTextFaint, ui::TextAnchor::MiddleCenter);
        ui::RectOf(title)->StretchToParent();
        manager = social::BuildLegacyAccountPage(canvas->transform());
        // The panel takes the manager as an argument, so the account page has to be built first.
        auth = social::BuildLegacyAuthPanel(canvas->transform(), manager);
        auth->mainScreen = menu;
        stage.Frames(2);
    }

    // Logs in the way a player does, by filling in the form and pressing the button, then waits
    // for the account. The pages that need a logged-in player call this before they load anything.
    void LogIn(gallery::Stage& stage) {
        auth->login_nickname->SetText("Kestrel");
        auth->login_password->SetText(kPassword);
        auth->OnLogInBtnClick();
        Until(stage, [] { return AccountManager::LegacyAccount != nullptr; });
        stage.Frames(2);
    }
    // Waits for two signs, since the avatar and the leaderboard part can be ready at different
    // moments. The caller must have started the load; this starts nothing.
    void Page(gallery::Stage& stage) {
        Until(stage, [this] { return manager->avatar->texture && !manager->leaderboardLoading->activeSelf(); });
        Settle(stage);
    }
};

const gallery::Registration logIn{"legacy-login", [](gallery::Stage& stage) {
                                      // Static, so the server and the pages outlive this function
                                      // and are still there when the shot is drawn. The other
                                      // shots below keep theirs in the same way, each in its own
                                      // pointer.
                                      static std::unique_ptr<Pages> pages;
                                      pages = std::make_unique<Pages>(stage);
                                      pages->auth->OnAccountBtnClicked();
                                      pages->auth->login_nickname->SetText("Kestrel");
                                      // Differs from the registered password, so the shot shows
                                      // the panel after a refused log-in.
                                      pages->auth->login_password->SetText("saber");
                                      pages->auth->OnLogInBtnClick();
                                      // Watches the request rather than the account, because a
                                      // refused log-in brings no account to wait for.
                                      Until(stage, [&] { return pages->auth->request.empty(); });
                                      Settle(stage, 0.2);
                                  }};

const gallery::Registration signUp{"legacy-signup", [](gallery::Stage& stage) {
                                       static std::unique_ptr<Pages> pages;
                                       pages = std::make_unique<Pages>(stage);
                                       pages->auth->OnAccountBtnClicked();
                                       pages->auth->ShowSignUpForm();
                                       pages->auth->sign_nickname->SetText("new_player");
                                       pages->auth->sign_password->SetText("saber pass");
                                       pages->auth->OnSignUpBtnClick();
                                       // No answer is awaited here: the shot shows the form as it
                                       // stands 0.2 seconds after the click.
                                       Settle(stage, 0.2);
                                   }};

const gallery::Registration ownPage{"legacy-account", [](gallery::Stage& stage) {
                                        static std::unique_ptr<Pages> pages;
                                        pages = std::make_unique<Pages>(stage);
                                        pages->LogIn(stage);
                                        pages->manager->LoadAccountPage();
                                        pages->Page(stage);
                                    }};

const gallery::Registration otherPage{"legacy-account-other", [](gallery::Stage& stage) {
                                          static std::unique_ptr<Pages> pages;
                                          pages = std::make_unique<Pages>(stage);
                                          pages->LogIn(stage);
                                          pages->manager->LoadAnotherAccountPage("Tobi");
                                          // Page looks only at the avatar and the loading sign,
                                          // which do not tell whose page is up. Waiting for the
                                          // viewed account first ties the shot to Tobi's page.
                                          Until(stage, [&] { return pages->manager->viewedLegacyAccount != nullptr; });
                                          pages->Page(stage);
                                      }};

const gallery::Registration leaderboard{"legacy-leaderboard", [](gallery::Stage& stage) {
                                            static std::unique_ptr<Pages> pages;
                                            pages = std::make_unique<Pages>(stage);
                                            pages->LogIn(stage);
                                            pages->manager->LoadAccountPage();
                                            pages->Page(stage);
                                            pages->manager->OpenLeaderboard();
                                            // The player's own panel turning active is the sign
                                            // that the list is up. Scrolling to the player comes
                                            // after it, because it needs that place in the list.
                                            Until(stage,
                                                  [&] { return pages->manager->youPanel->gameObject()->activeSelf(); });
                                            Settle(stage, 0.2);
                                            pages->manager->LeaderboardScrollToMe();
                                            Settle(stage, 0.3);
                                        }};

}  // namespace
