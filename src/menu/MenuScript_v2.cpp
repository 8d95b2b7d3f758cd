/*
 * Runs the main menu screen: it prepares process-wide settings, fills the screen once, then
 * answers button handlers and network replies. Awake sets time scale, language and the map
 * database before Start reads preferences and fills the widgets. Stage locks, the selected page
 * and achievement flags live in the shared AdvancedSaveManager preferences, so handlers change
 * them there and then call Save. Coins come from Payload::Account, which may be absent, and are
 * redrawn through RefreshCoinsTexts. Widget references are optional, and the code tests them
 * before use.
 */
#include "menu/MenuScript_v2.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "engine/ui/Theme.h"
#include "kit/Grids.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/DatabaseManager.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "maps/SettingsManager.h"
#include "menu/MenuHooks.h"
#include "menu/lists/GroupPresenter.h"
#include "menu/lists/TrackListUI.h"
#include "menu/page/BeatmapUI.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/WebAPI.h"
#include "net/records/AccountRecords.h"
#include "platform/files/Files.h"
#include "platform/http/Http.h"

using namespace engine;
using GameNet::NetCore;
using GameNet::Payload;

namespace {

// Tells only whether the device reports a network; a request can still fail, so callers handle
// that separately.
bool Online() { return Application::internetReachability() != NetworkReachability::NotReachable; }

// An environment variable that is set but empty counts as unset and gives the fallback.
std::string Setting(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// Returns a reference so that UnlockMap can write the flag through it as well as read it. Index 3
// and anything out of range share the default branch, so callers must keep the index within 0 to
// 3.
bool& Unlocked(Prefs& prefs, int index) {
    switch (index) {
        case 0:
            return prefs.mapUnlocked0;
        case 1:
            return prefs.mapUnlocked1;
        case 2:
            return prefs.mapUnlocked2;
        default:
            return prefs.mapUnlocked3;
    }
}

// Splits on dots into whole numbers: "1.10.2" gives 1, 10, 2. One bad part rejects the whole text,
// so empty text, "1..2", "1.2." and "1.2b" all give nothing.
std::optional<std::vector<long long>> VersionParts(const std::string& text) {
    std::vector<long long> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Nine digits at most keeps std::stoll far from overflow, so it cannot throw on a long
        // part.
        if (part.empty() || part.size() > 9) return std::nullopt;
        // The cast to unsigned char is needed because std::isdigit is undefined for negative char
        // values.
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        parts.push_back(std::stoll(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Channels are narrowed to one byte each, so they must lie in 0 to 255; 256 would wrap to 0.
Color Rgba(int r, int g, int b, int a) {
    return Color(
        Color32{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)});
}

}  // namespace

namespace menu {

// A hook added to MenuHooks needs a line here too, or its old callback survives the reset and may
// refer to objects that are gone.
void MenuHooks::ResetForTests() {
    showTutorialOffer = nullptr;
    watchSetting = nullptr;
    reportAchievement = nullptr;
    refreshLobbyList = nullptr;
    isPickingLobbyMap = nullptr;
    cancelLobbyMapPick = nullptr;
    loadOwnMusic = nullptr;
    chatConfiguration = nullptr;
    friendsConfiguration = nullptr;
    notificationConfiguration = nullptr;
    chatConnectionLost = nullptr;
}

namespace {
// Constructing this static object is what registers the reset, so it has to stay even though
// nothing else names it.
const StaticServices::Registration hooks("menu hooks", StaticServices::Stage::Game, &MenuHooks::ResetForTests);
}  // namespace

}  // namespace menu

using menu::MenuHooks;

void MenuScript_v2::Awake() {
    Application::SetTargetFrameRate(60);
    // The time scale belongs to the whole process, so a value set in another scene would carry
    // over into the menu.
    if (Time::timeScale() != 1) {
        Log::Warning("menu", "Time scale in menu is not 1!");
        Time::SetTimeScale(1);
    }
    // On at first whatever the settings say; Start then applies the saved developer option.
    if (debugConsole) debugConsole->SetActive(true);
    const std::string system = Application::systemLanguage();
    // Ukrainian shares the Russian texts, and a system language not tested below falls back to
    // English.
    std::string language = "English";
    if (system == "Russian" || system == "Ukrainian")
        language = "Russian";
    else if (system == "French")
        language = "French";
    Localization::SetLanguage(language);
    // The database gets its own-music loader through the hook. Without a hook the callback is run
    // at once, so the side that passed it still hears back.
    DatabaseManagement::DatabaseManager::Init([](std::function<void()> callback) {
        if (MenuHooks::loadOwnMusic)
            MenuHooks::loadOwnMusic(std::move(callback));
        else if (callback)
            callback();
    });
    if (defaultTrackTexture) ProjectManagement::ProjectManager::defaultTrackTexture = defaultTrackTexture;
}

TrackListUI* MenuScript_v2::trackListUI() const { return GetComponent<TrackListUI>(); }

std::string MenuScript_v2::PriceText(int cost) {
    return Localization::Get("UnlockFor") + " <color=#FF7700><b>" + std::to_string(cost) + " " +
           Localization::Get("Coins") + "</b></color>";
}

// Makes the data folders that Start's later steps rely on and remembers whether one was absent. A
// missing folder is taken as the sign to offer the tutorial.
void MenuScript_v2::CreateFolders() {
    namespace fs = std::filesystem;
    const std::string& data = Application::persistentDataPath();
    foldersWereMissing = false;
    for (const char* folder : {"/maps", "/data", "/data/account"}) {
        // The error_code overloads report failure here instead of throwing, so one folder that
        // cannot be made is logged and the loop goes on to the next.
        std::error_code ec;
        if (fs::is_directory(data + folder, ec)) continue;
        foldersWereMissing = true;
        fs::create_directories(data + folder, ec);
        if (ec) Log::Error("menu", std::string("Could not create ") + folder + ": " + ec.message());
    }
    if (foldersWereMissing && MenuHooks::showTutorialOffer) MenuHooks::showTutorialOffer();
}

void MenuScript_v2::Start() {
    if (versionText) {
        // The environment variable wins; otherwise the mode depends on whether the editor is
        // running.
        std::string mode = Setting("KORVANE_INSTALL_MODE", Application::isEditor() ? "Editor" : "DeveloperBuild");
        versionText->SetText(Application::version() + " in " + mode + " mode");
    }
    for (int i = 0; i < 4; ++i)
        if (mapsLockers[i]) mapsLockers[i]->SetText(PriceText(mapsCosts[i]));

    // Comes before the downloaded list is refreshed further down, so the folders are in place by
    // then.
    CreateFolders();

    if (debugConsole) {
        const auto& dev = InGame::Settings::SettingsManager::Settings().Dev;
        debugConsole->SetActive(dev.ConsoleEnabled);
        // The FPS display is found by position, as the console's fourth child; reordering the
        // console's children would toggle a different object.
        if (Transform* fps = debugConsole->transform()->GetChild(3)) fps->gameObject()->SetActive(dev.ShowFpsEnabled);
    }
    // The callback can outlive this menu, so it holds a Ref and checks it before touching the
    // grids.
    if (MenuHooks::watchSetting)
        MenuHooks::watchSetting("TwoColumnList", [self = Ref<MenuScript_v2>(this)](bool value) {
            if (!self) return;
            for (auto& grid : self->twoColumnGrids)
                if (grid) {
                    grid->allowTwoColumns = value;
                    // The flag alone does not lay the grid out again here; Build follows so the
                    // new column setting shows.
                    grid->Build();
                }
        });

    Testing::TestManager::Setup(this);

    if (TrackListUI* list = trackListUI()) list->RefreshDownloadedList(-1);

    // The pager is moved to the saved page before ScrollMap(0), because ScrollMap reads the
    // pager's current page to decide whether the select button is usable.
    Prefs& prefs = AdvancedSaveManager::prefs();
    if (mapHss) {
        mapHss->startPage = prefs.selectedMapId;
        mapHss->GoToPage(prefs.selectedMapId, false);
    }
    // Locker i covers stage page i + 1, since page 0 has no lock.
    for (int i = 0; i < 4; ++i)
        if (mapLockers[i]) mapLockers[i]->SetActive(!Unlocked(prefs, i));
    ScrollMap(0);

    // Covers an account that is already present; a later login refreshes the coins through the
    // subscription made in Configuration.
    if (Payload::Account) RefreshCoinsTexts();

    if (Online()) {
        bool dontUpdate = platform::files::Exists(Application::persistentDataPath() + "/DontUpdate.txt");
        // The 30-second limit ties the check to program start, so returning to the menu later in a
        // session does not repeat it. A DontUpdate.txt in the data folder turns it off.
        if (!dontUpdate && Time::realtimeSinceStartup() <= 30) StartCoroutine(IUpdateCheck());
        RequestServerMessage();
    }

    CheckShoppingSpree();

    if (videoPlayer) videoPlayer->Play("Show");

    // Tested before the increment below, so the ping goes out only while the count is still 0. The
    // count rises offline too, so an offline first load is not made up for later.
    if (LoadingData::sceneLoadCount == 0 && Online()) Web::WebAPI::OnGameLaunch();
    ++LoadingData::sceneLoadCount;
}

void MenuScript_v2::Update() {
    Testing::TestManager::CheckUpdates();
    Testing::TestManager::CheckModerationUpdates();
}

// Reporting a missing page as open holds a request back; OpenModeration would do nothing with it.
bool MenuScript_v2::IsMapPageOpen() const { return !beatmapUI || beatmapUI->isOpen(); }

void MenuScript_v2::OpenModeration(const Testing::TestRequest& request, const Project& project) {
    if (beatmapUI) beatmapUI->OpenModeration(request, project);
}

// Called from MultiplayerMenuWrapper's configuration callback, before that callback logs a saved
// session in, so this login handler is already in place.
void MenuScript_v2::Configuration() {
    NetCore::OnLogIn.Subscribe(this, [this] { RefreshCoinsTexts(); });
}

// Without an account the texts keep what they last showed.
void MenuScript_v2::RefreshCoinsTexts() {
    if (!Payload::Account) return;
    for (auto& text : coinsTexts)
        if (text) text->SetText(std::to_string(Payload::Account->Coins));
}

void MenuScript_v2::OnTrackItemClicked(GroupPresenter* item) {
    if (beatmapUI && item) beatmapUI->Open(item);
}

// The panel's state is read from the alpha of the animator's second child instead of a flag.
// Anything below full alpha, including a fade still under way or a missing group, plays the show
// animation.
void MenuScript_v2::OnExtendSearchClicked(ui::UiAnimator* animator) {
    if (!animator) return;
    Transform* child = animator->transform()->GetChild(1);
    auto* group = child ? child->gameObject()->GetComponent<ui::CanvasGroup>() : nullptr;
    animator->Play(group && group->alpha >= 1 ? "HideExtend" : "ShowExtend");
}

void MenuScript_v2::SelectMap() {
    if (!mapHss) return;
    AdvancedSaveManager::prefs().selectedMapId = mapHss->currentPage();
    AdvancedSaveManager::Save();
}

// Judges the page that lies direction steps from the current one, and 0 judges the current page
// itself. Page 0 is open to everyone; from page 2 with direction 1 the result is page 3, which
// uses lock index 2. Pages outside 0 to 4 disable the button.
void MenuScript_v2::ScrollMap(int direction) {
    int page = (mapHss ? mapHss->currentPage() : 0) + direction;
    bool enabled = false;
    if (page == 0)
        enabled = true;
    else if (page >= 1 && page <= 4)
        enabled = Unlocked(AdvancedSaveManager::prefs(), page - 1);
    if (selectMapBtn) selectMapBtn->SetInteractable(enabled);
}

// The stage number comes from the button's object name: "Locker2" loses its six-letter word,
// leaving "2", which costs 1500 at the default prices. Renaming these objects therefore breaks the
// purchase.
void MenuScript_v2::UnlockMap(GameObject* lockerButton) {
    if (!Payload::Account || !lockerButton) return;
    std::string name = lockerButton->name;
    if (auto at = name.find("Locker"); at != std::string::npos) name.erase(at, 6);
    int index = -1;
    try {
        index = std::stoi(name);
    } catch (const std::exception&) {
        Log::Warning("menu", "A stage locker is not numbered: " + lockerButton->name);
        return;
    }
    if (index < 0 || index > 3) return;
    const int cost = mapsCosts[index];
    if (Payload::Account->Coins < cost) return;
    // The local balance drops at once so the screen can follow, while the server is sent the
    // change as a negative amount, not the new total.
    Payload::Account->Coins -= cost;
    NetCore::ServerActions::Shop::SendCoins(Payload::Account->Nick, -cost);
    Prefs& prefs = AdvancedSaveManager::prefs();
    // Set before CheckShoppingSpree runs, so this purchase counts towards that achievement.
    Unlocked(prefs, index) = true;
    RefreshCoinsTexts();
    if (selectMapBtn) selectMapBtn->SetInteractable(true);
    bool given = MenuHooks::reportAchievement && MenuHooks::reportAchievement(kAchievementNewMap);
    if (given)
        prefs.hasAchiv_NewMapNewLife = true;
    else
        Log::Error("menu", "Achiv error");
    CheckShoppingSpree();
    StartCoroutine(IUnlockAnimation(lockerButton, cost));
    // Saved last, so the unlock flag and the achievement flag are both written.
    AdvancedSaveManager::Save();
}

// Waits half a second, counts the price down to zero over about two seconds, then shows the
// unlocked text and plays the locker's animation.
Routine MenuScript_v2::IUnlockAnimation(GameObject* locker, int cost) {
    // The locker may be destroyed during the waits, so later steps use checked Refs and not the
    // raw pointer.
    Ref<GameObject> target = locker;
    Transform* child = locker->transform()->GetChild(0);
    Transform* grandchild = child ? child->GetChild(0) : nullptr;
    Ref<ui::Text> text = grandchild ? grandchild->gameObject()->GetComponent<ui::Text>() : nullptr;
    if (text) text->SetText(PriceText(cost));
    co_await WaitForSeconds{0.5f};
    float timeLeft = 2;
    float price = static_cast<float>(cost);
    while (timeLeft > 0) {
        timeLeft -= Time::deltaTime();
        // Half the cost per second empties the price in two seconds: 500 falls by 250 a second.
        // The last frame can overshoot, hence the clamp to 0 below.
        price -= cost * 0.5f * Time::deltaTime();
        if (text) text->SetText(PriceText(static_cast<int>(std::lround(std::max(0.0f, price)))));
        co_await WaitForNextFrame{};
    }
    if (text) text->SetText(Localization::Get("Unlocked"));
    if (target)
        if (auto* animator = target->GetComponent<ui::UiAnimator>()) animator->Play("MapUnlock");
}

// Requires all four stages, every saber, and at least one of each booster and skill; the first gap
// ends the check. It runs at start and after each stage unlock.
void MenuScript_v2::CheckShoppingSpree() {
    Prefs& prefs = AdvancedSaveManager::prefs();
    for (int i = 0; i < 4; ++i)
        if (!Unlocked(prefs, i)) return;
    for (bool bought : prefs.boughtSabers)
        if (!bought) return;
    for (const auto& b : prefs.boosters)
        if (b.count <= 0) return;
    for (const auto& s : prefs.skills)
        if (s.count <= 0) return;
    // The flag is set and saved only when the hook exists and reports success.
    if (MenuHooks::reportAchievement && MenuHooks::reportAchievement(kAchievementShoppingSpree)) {
        prefs.hasAchiv_ShoppingSpree = true;
        AdvancedSaveManager::Save();
    } else {
        Log::Info("menu", "Cant give shopping spree achiv");
    }
}

void MenuScript_v2::CloseEditorAvailableForever() {
    AdvancedSaveManager::prefs().showedEditorAvailableWindow = true;
    AdvancedSaveManager::Save();
}

void MenuScript_v2::OpenPrivatePolicy() { OpenUrl(Setting("KORVANE_PRIVACY_URL", NetCore::Url_Server() + "/Privacy")); }

void MenuScript_v2::OpenPlayMarket() {
    OpenUrl(Setting("KORVANE_STORE_URL", "https://play.google.com/store/apps/details?id=com.OSTELIN.Korvane"));
}

void MenuScript_v2::OpenWebsite() { OpenUrl(Setting("KORVANE_BUILDS_URL", NetCore::Url_Server() + "/Builds")); }

void MenuScript_v2::OpenUrl(const std::string& url) { Application::OpenURL(url); }

// The animation is chosen from the state before the click, so the flag must flip afterwards.
void MenuScript_v2::OnServerMsgClicked() {
    if (serverMsgAnim) serverMsgAnim->Play(isServerMsgOpenned ? "CloseMsg" : "OpenMsg");
    isServerMsgOpenned = !isServerMsgOpenned;
}

// "1.4.2 beta" gives "1.4.2". A reply that starts with white space gives an empty text, which
// isNewVer then treats as unreadable.
std::string MenuScript_v2::VersionOf(const std::string& reply) {
    std::size_t end = 0;
    while (end < reply.size() && !std::isspace(static_cast<unsigned char>(reply[end]))) ++end;
    return reply.substr(0, end);
}

// Compares number by number from the left, and the first difference decides. "1.9" against "1.10"
// is newer because 10 > 9, where a text comparison would say otherwise; "1.2" against "1.2.0" is
// equal, so false.
std::optional<bool> MenuScript_v2::isNewVer(const std::string& current, const std::string& server) {
    auto mine = VersionParts(current);
    auto theirs = VersionParts(server);
    if (!mine || !theirs) return std::nullopt;
    std::size_t n = std::max(mine->size(), theirs->size());
    for (std::size_t i = 0; i < n; ++i) {
        long long a = i < mine->size() ? (*mine)[i] : 0;
        long long b = i < theirs->size() ? (*theirs)[i] : 0;
        if (b > a) return true;
        if (b < a) return false;
    }
    return false;
}

// Polls the request once a frame so the menu keeps running. No answer, an unreadable version or
// one that is not newer each end it without showing the update panel.
Routine MenuScript_v2::IUpdateCheck() {
    if (!Online()) co_return;
    auto request = platform::http::Request::Get(NetCore::Url_Server() + "/Builds/GetGameVersion");
    platform::http::Start(request);
    while (!request->finished()) co_await WaitForNextFrame{};
    if (!request->ok()) {
        Log::Info("menu", "The update check got no answer: " + request->error());
        co_return;
    }
    std::string server = VersionOf(request->body());
    std::string mine = Application::version();
    // Three outcomes: nothing when either version is unreadable, false when up to date, true when
    // the server is ahead. The optional must be tested before its value is read.
    auto newer = isNewVer(mine, server);
    if (!newer) {
        Log::Warning("menu", "The server's game version does not read: " + server);
        co_return;
    }
    if (!*newer) co_return;
    if (newVersionLocker) newVersionLocker->SetActive(true);
    if (newVersionText)
        newVersionText->SetText(Localization::Get("UpdateAvailable") + " <color=#06F>" + server + "</color>\r\n" +
                                Localization::Get("YourVersion") + " <size=34><color=#F60>" + mine + "</color></size>");
}

void MenuScript_v2::RequestServerMessage() {
    auto request = platform::http::Request::Get(NetCore::Url_Server() + "/Database/GetMessage");
    // The reply can arrive after the menu is gone, so the handler checks its Ref first. It is
    // attached before the request starts, so a quick answer is not missed.
    request->SetOnComplete([self = Ref<MenuScript_v2>(this)](const platform::http::Request& r) {
        if (!self) return;
        if (!r.ok()) {
            Log::Info("menu", "The server message got no answer: " + r.error());
            return;
        }
        self->ShowServerMessage(r.body());
    });
    platform::http::Start(request);
}

// Expects "kind|text": "Warning|Stage|2 closed" shows "Stage|2 closed" in the warning style. A
// reply without a bar means there is no message and hides the panel.
void MenuScript_v2::ShowServerMessage(const std::string& reply) {
    GameObject* panel = serverMsgAnim ? serverMsgAnim->gameObject() : nullptr;
    std::size_t bar = reply.find('|');
    if (bar == std::string::npos) {
        if (panel) panel->SetActive(false);
        return;
    }
    if (panel) panel->SetActive(true);
    // Only the first bar divides: the message itself may hold more.
    std::string kind = reply.substr(0, bar);
    std::string message = reply.substr(bar + 1);
    // This index picks from the background, accent and sprite arrays alike, so their order must
    // stay error, warning, other.
    int which = kind == "Error" ? 0 : kind == "Warning" ? 1 : 2;
    static const Color backgrounds[] = {Rgba(160, 0, 0, 170), Rgba(240, 100, 0, 170), Rgba(210, 210, 210, 170)};
    static const Color accents[] = {Rgba(255, 0, 0, 255), Rgba(255, 130, 0, 255), Rgba(255, 255, 255, 255)};
    if (serverMsgBackground) serverMsgBackground->color = backgrounds[which];
    if (serverMsgIcon) {
        serverMsgIcon->SetText(ui::theme::IconText(serverMsgSprites[which]));
    }
    if (serverMsgAccent) serverMsgAccent->color = accents[which];
    if (serverMsgText) {
        serverMsgText->color = kind == "Info" ? Rgba(32, 32, 32, 255) : Rgba(255, 255, 255, 255);
        serverMsgText->SetText(message);
    }
}
