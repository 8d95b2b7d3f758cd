// The older HTTP account pages against the local game server: the sign-up and log-in panel, the
// account page of the own account and of another player, the avatar upload, the play-time report
// and log-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "engine/core/Localization.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/StringCipher.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "platform/device/PicturePicker.h"
#include "platform/files/Files.h"
#include "platform/http/Http.h"
#include "server/GameServer.h"
#include "server/RawHubClient.h"
#include "social/AccountActions.h"
#include "social/AccountManager.h"
#include "social/AuthManager.h"
#include "social/LegacyScreens.h"

using namespace std::chrono_literals;
using Json = platform::json::Json;
namespace fs = std::filesystem;

namespace {

// The length is given because the text holds zero bytes; built from the bare literal, the string
// would end at the first of them.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-not-decodable", 29);

// Runs a real game server for each test and points the client at it. A test first puts accounts,
// plays or files in place, then calls Build for the screens and drives frames with Step or Until.
// Results are read from the screens, the data folder, the log, and the server's store and request
// list.
class LegacyAccountTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gameserver::ServerOptions options;
        // Tests register and log in many times, so password hashing is set to its lowest cost to
        // keep them quick.
        options.game.passwordCost = gameserver::PasswordCost::Cheapest();
        server = std::make_unique<gameserver::GameServer>(options);
        server->Start();
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        // The address is read only after Start, when the server is up.
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
    }
    // Requests still running are waited for first, since they use the HTTP layer, the
    // configuration and the server, which go away in the lines after.
    void TearDown() override {
        AccountManager::WaitForRequests();
        platform::http::ResetForTests();
        GameNet::NetCore::ResetForTests();
        server.reset();
        EngineTest::TearDown();
    }

    // Kept apart from SetUp because building the screens can itself log in from a saved session,
    // so accounts and session files must exist before this call. The order matters too: the panel
    // takes the page, and the button takes the panel.
    void Build() {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Canvas");
        mainScreen = engine::ui::CreateUiObject("Main", canvas->transform());
        manager = social::BuildLegacyAccountPage(canvas->transform());
        auth = social::BuildLegacyAuthPanel(canvas->transform(), manager);
        auth->mainScreen = mainScreen;
        button = social::BuildLegacyAccountButton(canvas->transform(), auth);
        // One frame lets the new components start before a test touches them.
        Step(1);
    }

    // Runs frames until the condition holds or the real-time limit passes, and returns false on a
    // timeout, so callers assert on it. The condition is tested after a frame, never before the
    // first one. The short sleep gives the server's and the requests' threads time to work. Game
    // time moves on with each round as well.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            Step(1);
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Asks the server directly, past the client under test. The target goes out as given, so its
    // values must not need escaping.
    std::string Get(const std::string& target) {
        return gameserver::RawHubClient(server->port()).Request("GET", target).body;
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the same goes for
    // LogIn.
    void Register(const std::string& nick, const std::string& password) {
        ASSERT_EQ(Get("/Account/Register?nick=" + nick + "&password=" + password), "Registered");
    }
    // Writes a finished play straight into the database. Each has 98 cubes sliced and 2 missed,
    // and `ticks` sets which one counts as played last. The account must be registered already,
    // because its id is used without a check.
    void Play(const std::string& nick, const std::string& author, const std::string& name, const std::string& mapper,
              double score, double rp, int64_t ticks) {
        server->store().Write([&](gameserver::db::Session& s) {
            auto id = s.QueryInt("SELECT id FROM accounts WHERE nick = ?", {nick});
            s.Execute(
                "INSERT INTO replays (account_id, trackname, author, name, mapper, difficulty_name, difficulty_id,"
                " difficulty_stars, cubes_speed, mods, grade, score, rp, missed, sliced, played_ticks)"
                " VALUES (?, ?, ?, ?, ?, 'Hard', 1, 4, 1, 0, 1, ?, ?, 2, 98, ?)",
                {*id, author + "-" + name, author, name, mapper, score, rp, ticks});
            // Runs after the insert so that the new play is in the sum. Only the best play of a
            // map counts: 40 and 30 on one map and 25 on another give 65, while the play count
            // goes up to 3.
            s.Execute(
                "UPDATE accounts SET plays = plays + 1, rp = (SELECT COALESCE(SUM(b), 0) FROM (SELECT MAX(rp) AS b"
                " FROM replays WHERE account_id = ? GROUP BY trackname, mapper)) WHERE id = ?",
                {*id, *id});
        });
    }
    // An account with no reported time has no row, which reads as 0. One second is 10,000,000
    // ticks.
    int64_t PlayTicks(const std::string& nick) {
        return server->store().Read([&](gameserver::db::Session& s) {
            return s
                .QueryInt(
                    "SELECT p.play_ticks FROM legacy_play_time p JOIN accounts a ON a.id = p.account_id"
                    " WHERE a.nick = ?",
                    {nick})
                .value_or(0);
        });
    }
    // Counts the targets that begin with `path`, so the query after it does not matter.
    std::size_t RequestsTo(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : server->requests()) n += r.target.rfind(path, 0) == 0 ? 1 : 0;
        return n;
    }

    // Returns once the panel has neither a request nor a response left to handle, which happens
    // after a refusal or a lost server too. Callers must check the outcome for themselves.
    void LogIn(const std::string& nick, const std::string& password) {
        auth->login_nickname->SetText(nick);
        auth->login_password->SetText(password);
        auth->OnLogInBtnClick();
        ASSERT_TRUE(Until([&] { return auth->request.empty() && auth->response.empty(); }));
    }

    // The error label is expected as the field's last child. A hidden one reads as empty, so an
    // old text left in it does not count.
    std::string ErrorUnder(engine::ui::InputField* field) {
        auto* label = field->transform()->GetChild(field->transform()->childCount() - 1)->gameObject();
        return label->activeSelf() ? label->GetComponent<engine::ui::Text>()->text() : "";
    }
    std::string Text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text() : "<none>"; }
    // The data path has no slash at its end, so names are passed with a leading one.
    std::string DataFile(const std::string& name) { return dataPath() + name; }

    std::unique_ptr<gameserver::GameServer> server;
    // The scene owns these objects; the pointers are null until Build has run.
    engine::GameObject* mainScreen = nullptr;
    AccountManager* manager = nullptr;
    AuthManager* auth = nullptr;
    engine::ui::Button* button = nullptr;
};

TEST_F(LegacyAccountTest, SignUpIsRegisteredThenLogsInAndSavesTheSessionEnciphered) {
    Build();
    auth->OnAccountBtnClicked();
    EXPECT_TRUE(auth->locker->activeSelf());
    auth->ShowSignUpForm();
    auth->sign_nickname->SetText("Ann Lee");
    auth->sign_password->SetText("open sesame 42");
    auth->sign_confirm->SetText("open sesame 42");
    auth->OnSignUpBtnClick();
    // The button is locked while the request is under way, which prevents a second sign-up from a
    // double click.
    EXPECT_FALSE(auth->sign_btn->interactable());
    // The account appears only after the second of two requests, the log-in that follows the
    // registration. The panel may close later than that, so it gets its own wait.
    ASSERT_TRUE(Until([] { return AccountManager::LegacyAccount != nullptr; }));
    ASSERT_TRUE(Until([&] { return auth->response.empty() && !auth->locker->activeSelf(); }));
    EXPECT_TRUE(auth->sign_btn->interactable());
    EXPECT_EQ(AccountManager::LegacyAccount->nick, "Ann Lee");
    EXPECT_EQ(AccountManager::LegacyAccount->password, "open sesame 42");
    EXPECT_EQ(RequestsTo("/Account/Register"), 1u);
    EXPECT_EQ(RequestsTo("/Account/Login"), 1u);

    // The session is the hub's own file, enciphered; nothing holds the password in the clear.
    std::string cipher = platform::files::ReadAll(DataFile("/data/account/.session")).value_or("");
    // The file holds the nick and the password joined by a bar, and decrypts to exactly that.
    EXPECT_EQ(StringCipher::Decrypt(cipher, "Sun on mars."), "Ann Lee|open sesame 42");
    EXPECT_FALSE(fs::exists(DataFile("/session.txt")));
    // Looks for one word of the password and not for the whole of it, so that escaped spaces
    // cannot hide a leak.
    for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("sesame"), std::string::npos) << line.text;
    for (const auto& r : server->requests()) EXPECT_EQ(r.target.find("sesame"), std::string::npos) << r.target;
}

TEST_F(LegacyAccountTest, FieldsAreCheckedBeforeAnythingIsSent) {
    Build();
    // Each case passes the checks that come before its own, which fixes their order: nick, then
    // password, then confirmation. A space in a nick is fine, as the sign-up test shows, but an
    // underscore is not, and the confirmation is compared with its case.
    struct Case {
        std::string nick, password, confirm, error;
    } cases[] = {
        {"", "pw", "pw", "Empty nickname"},        {"ann_lee", "pw", "pw", "Contains spec. symbols"},
        {"Ann", "", "", "Empty password"},         {"Ann", "pw#1", "pw#1", "Contains spec. symbols"},
        {"Ann", "pw", "pW", "Incorrect password"},
    };
    // Matched to `cases` by index, so a new case needs its field at the same position here.
    engine::ui::InputField* expectedField[] = {auth->sign_nickname.get(), auth->sign_nickname.get(),
                                               auth->sign_password.get(), auth->sign_password.get(),
                                               auth->sign_confirm.get()};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auth->sign_nickname->SetText(cases[i].nick);
        auth->sign_password->SetText(cases[i].password);
        auth->sign_confirm->SetText(cases[i].confirm);
        auth->OnSignUpBtnClick();
        EXPECT_EQ(ErrorUnder(expectedField[i]), cases[i].error) << cases[i].nick << "/" << cases[i].password;
        EXPECT_TRUE(auth->request.empty());
    }
    // A nick of spaces alone counts as empty.
    auth->login_nickname->SetText("   ");
    auth->OnLogInBtnClick();
    EXPECT_EQ(ErrorUnder(auth->login_nickname.get()), "Empty nickname");
    auth->login_nickname->SetText("Ann");
    auth->login_password->SetText("");
    auth->OnLogInBtnClick();
    // A new attempt clears the error that the last one left under the other field.
    EXPECT_EQ(ErrorUnder(auth->login_nickname.get()), "");
    EXPECT_EQ(ErrorUnder(auth->login_password.get()), "Empty password");
    // Two frames give a request sent by mistake the chance to go out before the server's list is
    // checked.
    Step(2);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(LegacyAccountTest, ALogInRefusedShowsWhyUnderTheRightField) {
    Register("Ann", "hunter2");
    Build();
    auth->OnAccountBtnClicked();
    // The account exists, so the error belongs under the password; the unknown nick further down
    // puts its error under the nick field instead.
    LogIn("Ann", "hunter3");
    EXPECT_EQ(ErrorUnder(auth->login_password.get()), "Wrong password");
    EXPECT_EQ(ErrorUnder(auth->login_nickname.get()), "");
    EXPECT_TRUE(auth->login_btn->interactable());
    // The log keeps the server's answer with its [ERR] prefix, while the label shows the text
    // without it.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "social", "Auth error: [ERR] Wrong password"));
    LogIn("Nobody", "hunter2");
    EXPECT_EQ(ErrorUnder(auth->login_nickname.get()), "There is no account with this nick");
    EXPECT_EQ(AccountManager::LegacyAccount, nullptr);
    EXPECT_TRUE(auth->locker->activeSelf());
    EXPECT_FALSE(fs::exists(DataFile("/data/account/.session")));

    // A server that cannot be reached still gives the panel its buttons back.
    server->Stop();
    // LogIn still returns here, because a failed connection also ends the request and leaves
    // nothing pending.
    LogIn("Ann", "hunter2");
    EXPECT_TRUE(auth->login_btn->interactable());
    EXPECT_EQ(ErrorUnder(auth->login_password.get()), "The server could not be reached");
}

TEST_F(LegacyAccountTest, TheOldPlainSessionIsReadOnceAndKeptOnlyEnciphered) {
    Register("Ann", "hunter2");
    // The old form splits on colons, and what follows the password is ignored. The temporary
    // stream closes at the end of this statement, so the file is complete before Build reads it.
    std::ofstream(DataFile("/session.txt")) << "Ann:hunter2:dropped";
    Build();
    // Nothing here fills in the form: building the page is enough to log in from the old file.
    ASSERT_TRUE(Until([] { return AccountManager::LegacyAccount != nullptr; }));
    EXPECT_FALSE(fs::exists(DataFile("/session.txt")));
    std::string cipher = platform::files::ReadAll(DataFile("/data/account/.session")).value_or("");
    EXPECT_EQ(StringCipher::Decrypt(cipher, "Sun on mars."), "Ann|hunter2");
}

TEST_F(LegacyAccountTest, TheOwnPageShowsItsTextsInTheGamesLanguage) {
    Register("Ann", "hunter2");
    Register("Bob", "pw");
    // Ann has three plays on two maps. Her rating is 40 + 25 = 65, since the 30 is a weaker play
    // of the same map, and Bob's 90 puts her second. The last number of each call orders the plays
    // in time.
    Play("Ann", "Aurora Vale", "Midnight Drive", "Mira", 1200, 40, 5);
    Play("Ann", "Aurora Vale", "Midnight Drive", "Mira", 900, 30, 6);
    Play("Ann", "Kestrel", "Paper Planes", "Juno", 700.5f, 25, 7);
    Play("Bob", "Kestrel", "Paper Planes", "Juno", 800, 90, 8);
    Build();
    LogIn("Ann", "hunter2");
    ASSERT_NE(AccountManager::LegacyAccount, nullptr);

    // English comes last, so the map rows read after the loop are in English.
    for (const char* language : {"Russian", "English"}) {
        engine::Localization::SetLanguage(language);
        manager->LoadAccountPage();
        ASSERT_TRUE(Until([&] {
            return manager->leaderboardContent->GetChild(0)->gameObject()->activeSelf() &&
                   !manager->leaderboardLoading->activeSelf();
        }));
        EXPECT_TRUE(manager->accountPageScreen->activeSelf());
        EXPECT_EQ(Text(manager->accountNick), "Ann");
        // Compared as a string, because == on two char pointers would compare addresses.
        bool english = std::string(language) == "English";
        EXPECT_EQ(Text(manager->playedTimes), english ? "Played 2 maps 3 times" : "Сыграно 2 карт 3 раз");
        EXPECT_EQ(Text(manager->ratingText), english ? "Rating place #2\n<size=32>65 points</size>"
                                                     : "Место в рейтинге #2\n<size=32>65 очков</size>");
    }

    // Played maps, the last played first, with the record where there is one.
    std::vector<std::string> names, records;
    for (int i = 0; i < manager->playedMapsContent->childCount(); ++i) {
        auto* row = manager->playedMapsContent->GetChild(i)->gameObject();
        // The list also holds inactive rows, which are not part of what the player sees.
        if (!row->activeSelf()) continue;
        auto* view = row->GetComponent<legacy::PlayedMapRow>();
        names.push_back(view->nameText->text());
        records.push_back(view->recordText->text());
    }
    // The play at tick 7 puts "Paper Planes" ahead of "Midnight Drive", last played at tick 6,
    // although the latter has more plays and a higher score.
    EXPECT_EQ(names, (std::vector<std::string>{"Paper Planes", "Midnight Drive"}));
    EXPECT_EQ(records[1], "played 2 times <color=#f90>best 1200</color>");
    EXPECT_EQ(records[0], "played 1 times <color=#f90>best 700.5</color>");

    // The excerpt: lines 5 to 8 of the server's list; the own row in its colour.
    auto row = [&](int i) { return manager->leaderboardContent->GetChild(i)->gameObject(); };
    auto* bob = row(0)->GetComponent<legacy::LeaderboardRow>();
    auto* ann = row(1)->GetComponent<legacy::LeaderboardRow>();
    EXPECT_EQ(bob->placeText->text(), "#1");
    EXPECT_EQ(bob->nickText->text(), "Bob");
    EXPECT_EQ(bob->scoreText->text(), "90");
    EXPECT_EQ(ann->placeText->text(), "#2");
    // The own row is told from the others by the red part of its background: 170 against 22 of
    // 255.
    EXPECT_NEAR(ann->background->color.r, 170 / 255.0f, 1e-4);
    EXPECT_NEAR(bob->background->color.r, 22 / 255.0f, 1e-4);
    EXPECT_FALSE(row(2)->activeSelf());
    EXPECT_FALSE(row(3)->activeSelf());
}

TEST_F(LegacyAccountTest, AnotherPlayersPageIsInFixedRussianAndAPlaceOfZeroShowsADash) {
    Register("Ann", "hunter2");
    Register("Zed", "pw");
    // Only Ann gets a play. Zed has none, which is what leaves him without a place.
    Play("Ann", "A", "T", "M", 100, 12.5, 1);
    Build();
    // Nobody logged in: no player's page.
    manager->LoadAnotherAccountPage("Zed");
    // A few frames let a request show up, if one had been started without a log-in.
    Step(3);
    EXPECT_EQ(RequestsTo("/Account/ViewAccount"), 0u);
    LogIn("Ann", "hunter2");
    manager->LoadAnotherAccountPage("Zed");
    // The viewed account being set is what makes this another player's page. The excerpt loads
    // separately, so its second row is waited for as well.
    ASSERT_TRUE(Until([&] { return manager->viewedLegacyAccount && !manager->leaderboardLoading->activeSelf(); }));
    ASSERT_TRUE(Until([&] { return manager->leaderboardContent->GetChild(1)->gameObject()->activeSelf(); }));
    EXPECT_EQ(Text(manager->accountNick), "Zed");
    EXPECT_EQ(Text(manager->accountEmail), "");
    EXPECT_EQ(Text(manager->playedTimes), "Сыграл 0 карт(-ы) 0 раз(-а)");
    EXPECT_EQ(Text(manager->accountPlayTime), "В игре 00д 00ч 00мин");
    // The rest of the text depends on when the test runs, so only its start is compared.
    EXPECT_EQ(Text(manager->accountRegTime).rfind("Зарегался ", 0), 0u);
    EXPECT_EQ(Text(manager->ratingText), "Место в рейтинге ещё не определено");
    auto* zed = manager->leaderboardContent->GetChild(1)->gameObject()->GetComponent<legacy::LeaderboardRow>();
    EXPECT_EQ(zed->placeText->text(), "-");
    EXPECT_EQ(zed->nickText->text(), "Zed");
    // The own play time does not run over another player's page.
    Step(30);
    EXPECT_EQ(Text(manager->accountPlayTime), "В игре 00д 00ч 00мин");

    // A row's action list opens where the pointer is, and opens the player's page.
    auto* ann = manager->leaderboardContent->GetChild(0)->gameObject()->GetComponent<legacy::LeaderboardRow>();
    engine::Input::MouseMove({900, 300});
    // The frame lets the new pointer position take effect before the click reads it.
    Step(1);
    ann->button->OnClick();
    ASSERT_TRUE(manager->actionLocker->activeSelf());
    auto* list = manager->actionLocker->transform()->GetChild(0)->gameObject()->GetComponent<AccountActionList>();
    engine::Vector3 corners[4];
    engine::ui::RectOf(list)->GetWorldCorners(corners);
    // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the list, which
    // has to sit on the pointer within one unit.
    EXPECT_NEAR((corners[0].x + corners[2].x) / 2, 900, 1);
    EXPECT_NEAR((corners[0].y + corners[2].y) / 2, 300, 1);
    list->OnActionButtonClick("OpenProfile");
    EXPECT_FALSE(manager->actionLocker->activeSelf());
    ASSERT_TRUE(Until([&] { return Text(manager->accountNick) == "Ann"; }));
}

TEST_F(LegacyAccountTest, DatesAreShownInTheDevicesZone) {
    using namespace std::chrono;
    // The time is 22:05 in UTC. Tokyo is nine hours ahead, which moves it into the next day at
    // 07:05, and New York is five hours behind at 17:05, so both the date and the hour are tested.
    platform::serial::DateTime time = time_point_cast<platform::serial::Ticks>(sys_days{2024y / 3 / 9} + 22h + 5min);
    struct Case {
        const char* zone;
        const char* english;
        const char* russian;
    } cases[] = {
        {"UTC", "Joined 09.03.2024 at 22:05", "Зарегался 09.03.2024 в 22:05"},
        {"Asia/Tokyo", "Joined 10.03.2024 at 07:05", "Зарегался 10.03.2024 в 07:05"},
        {"America/New_York", "Joined 09.03.2024 at 17:05", "Зарегался 09.03.2024 в 17:05"},
    };
    const char* before = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv gave.
    std::string saved = before ? before : "";
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the changed TZ variable.
        tzset();
        // Not fatal on purpose: a failed ASSERT would leave the test before the zone is put back.
        EXPECT_EQ(legacy::RegisteredText(time), c.english) << c.zone;
        EXPECT_EQ(legacy::RussianRegisteredText(time), c.russian) << c.zone;
    }
    // A variable that was not set is removed again and not set to empty, since those two can mean
    // different zones.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(LegacyAccountTest, AnAvatarUploadThatSucceedsIsCached) {
    Register("Ann", "hunter2");
    Build();
    LogIn("Ann", "hunter2");
    std::string picked = dataPath() + "/picked.png";
    std::ofstream(picked, std::ios::binary) << kPng;
    std::vector<std::string> asked;
    // Stands in for the device's gallery: it notes what was asked for and answers at once with the
    // prepared file.
    platform::device::GalleryPicker::SetChooser(
        [&](const std::string& title, const std::string& type, platform::device::GalleryPicker::Done done) {
            asked.push_back(title + " " + type);
            done(picked);
        });
    manager->OnAvatarClick();
    // The cached copy is the sign of a finished upload, so the checks of the server and the log
    // come after it.
    ASSERT_TRUE(Until([&] { return fs::exists(DataFile("/data/account/avatar.pic")); }));
    EXPECT_EQ(asked, (std::vector<std::string>{"Select avatar image/*"}));
    EXPECT_EQ(platform::files::ReadAll(DataFile("/data/account/avatar.pic")).value_or(""), kPng);
    EXPECT_EQ(Get("/Account/GetAvatar?nick=Ann"), kPng);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "social", "[SET AVATAR REPONSE] success"));

    // Another player's page takes no upload.
    asked.clear();
    // Setting the viewed account by hand is enough to put the page in another player's state. The
    // picker must then not even open, which `asked` being empty shows.
    manager->viewedLegacyAccount = std::make_shared<LegacyAccount>();
    manager->OnAvatarClick();
    EXPECT_TRUE(asked.empty());
}

TEST_F(LegacyAccountTest, PlayTimeIsReportedEveryThirtySecondsOnlyWhileLoggedIn) {
    Register("Ann", "hunter2");
    Build();
    // Forty seconds of game time at 60 frames a second, well past one report interval, with nobody
    // logged in.
    Step(40 * 60, 1.0 / 60);
    EXPECT_EQ(RequestsTo("/Account/UpdateInGameTime"), 0u);
    // A direct call is refused for a guest too, not just the page's own timer.
    AccountManager::UpdateSessionTime();
    Step(2);
    EXPECT_EQ(RequestsTo("/Account/UpdateInGameTime"), 0u);

    // Counted while the page stays closed, as the menu runs.
    LogIn("Ann", "hunter2");
    EXPECT_FALSE(manager->accountPageScreen->activeSelf());
    // Stops one second short of the interval, which leaves room for the frames that ran during the
    // log-in.
    Step(29 * 60, 1.0 / 60);
    EXPECT_EQ(RequestsTo("/Account/UpdateInGameTime"), 0u);
    // One frame more than a second, so that rounding in the sum of 1/60 steps cannot leave the
    // total just below 30.
    Step(61, 1.0 / 60);
    ASSERT_TRUE(Until([&] { return PlayTicks("Ann") > 0; }));
    // Exactly 30 seconds although slightly more game time has run: a report adds the whole
    // interval, not the measured time.
    EXPECT_EQ(PlayTicks("Ann"), 30 * 10'000'000LL);
    EXPECT_EQ(Text(manager->accountPlayTime), "Play time 00d 00h 00m 30s");
    Step(30 * 60, 1.0 / 60);
    ASSERT_TRUE(Until([&] { return PlayTicks("Ann") >= 60 * 10'000'000LL; }));
    // Two intervals, two reports; the frames run while waiting add no third.
    EXPECT_EQ(RequestsTo("/Account/UpdateInGameTime"), 2u);
    for (const auto& r : server->requests())
        if (r.target.rfind("/Account/UpdateInGameTime", 0) == 0)
            EXPECT_EQ(r.target.find("hunter2"), std::string::npos) << r.target;
}

TEST_F(LegacyAccountTest, LogOutDeletesTheSessionFilesAndTheAvatarCache) {
    Register("Ann", "hunter2");
    Build();
    LogIn("Ann", "hunter2");
    ASSERT_TRUE(fs::exists(DataFile("/data/account/.session")));
    // The avatar and the old plain session are written by hand so that all three files exist and
    // their removal can be seen.
    std::ofstream(DataFile("/data/account/avatar.pic")) << "picture";
    std::ofstream(DataFile("/session.txt")) << "Ann:hunter2";
    // Hidden first, so that finding it active afterwards shows that the log-out brought it back.
    mainScreen->SetActive(false);
    auth->OnLogOut();
    EXPECT_EQ(AccountManager::LegacyAccount, nullptr);
    EXPECT_TRUE(mainScreen->activeSelf());
    for (const char* name : {"/data/account/.session", "/data/account/avatar.pic", "/session.txt"})
        EXPECT_FALSE(fs::exists(DataFile(name))) << name;
}

}  // namespace
