#include "menu/MenuScene.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "kit/Grids.h"
#include "maps/MapsDownloadQueue.h"
#include "maps/ProjectManager.h"
#include "maps/SceneloadParameters.h"
#include "maps/DatabaseManager.h"
#include "maps/LoadingData.h"
#include "maps/SettingsManager.h"
#include "menu/MainScreen.h"
#include "menu/MenuPages.h"
#include "menu/audio/MenuMusic.h"
#include "menu/own/OwnMusicPage.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScript_v2.h"
#include "menu/MenuStyle.h"
#include "menu/MultiplayerMenuWrapper.h"
#include "menu/PlayBtnAnim.h"
#include "multiplayer/LobbyScreens.h"
#include "menu/lists/ListScreen.h"
#include "menu/lists/PageController.h"
#include "menu/lists/TrackListUI.h"
#include "menu/mods/ModsScreen.h"
#include "menu/page/BeatmapUI.h"
#include "menu/page/MapPageScreen.h"
#include "menu/queue/QueueWindow.h"
#include "menu/tutorial/TutorialOffer.h"
#include "net/WebAPI.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"
#include "social/AccountUI.h"
#include "social/SignInWindow.h"
#include "social/SocialScreens.h"

namespace menu {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using InGame::Menu::Maps::Downloader;
using InGame::Menu::Maps::MapsDownloadQueuer;
using InGame::Menu::Maps::MapsDownloadQueuerBackground;
using InGame::SceneManagement::SceneController;

namespace {

MenuRefs& Refs() {
    static MenuRefs refs;
    return refs;
}

const StaticServices::Registration refs("menu scene parts", StaticServices::Stage::Game, [] { Refs() = {}; });

void InstallDownloader() {
    Downloader downloader;
    downloader.start = [](const std::string& trackname, const std::string& mapper, std::function<void(int)> progress,
                          std::function<void(Downloader::Outcome)> completed) {
        Web::WebAPI::DownloadMap(
            trackname, mapper,
            [progress](const platform::http::Progress& p) {
                if (progress) progress(p.percentage);
            },
            [completed](const Web::DownloadCompleted& done) {
                if (!completed) return;
                completed(done.cancelled ? Downloader::Outcome::Cancelled
                          : done.error   ? Downloader::Outcome::Failed
                                         : Downloader::Outcome::Done);
            });
    };
    downloader.cancel = [] { Web::WebAPI::CancelMapDownloading(); };
    MapsDownloadQueuerBackground::SetDownloader(std::move(downloader));
}

// The buttons along the bottom that need an account: profile, friends and the leaderboard, with
// the chat and the notification bell that the social screens add between them. The bar shows
// the player what is there once logged in.
BottomBar BottomButtons(Transform* slot) {
    BottomBar parts;
    GameObject* bar = slot->gameObject();
    Image* background = controls::Surface("Bar", slot, {3 * 104 + 2 * kSpace2 + 2 * kSpace3, 120}, kSurface, 60);
    style::Pinned(background, {0.5f, 0}, {0, kSpace3});
    RectOf(background)->SetPivot({0.5f, 0});
    parts.background = background;
    auto* row = background->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace2;
    row->childAlignment = TextAnchor::MiddleCenter;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    Button* buttons[3] = {};
    const char* names[] = {"Profile", "Friends", "Leaderboard"};
    const char32_t glyphs[] = {icons::kPerson, icons::kGroup, icons::kLeaderboard};
    for (int i = 0; i < 3; ++i) {
        buttons[i] =
            controls::IconButton(names[i], background->transform(), glyphs[i], 104, controls::ButtonKind::Ghost);
        FitBarButton(buttons[i]->gameObject());
    }
    parts.profile = buttons[0];
    parts.friends = buttons[1];
    parts.leaderboard = buttons[2];
    auto* animator = bar->AddComponent<UiAnimator>();
    AnimationState show{"Show", {}}, hide{"Hide", {}};
    Tween t;
    t.property = Tween::Property::AnchoredPosition;
    t.target = background->gameObject();
    t.to = {0, kSpace3, 0, 0};
    show.tweens.push_back(t);
    t.to = {0, -200, 0, 0};
    hide.tweens.push_back(t);
    animator->AddState(show);
    animator->AddState(hide);
    RectOf(background)->SetAnchoredPosition({0, -200});
    parts.animator = animator;
    return parts;
}

// The song's title keeps clear of the bottom buttons and the server message: above the buttons
// in landscape; in portrait, where the play column fills the screen down to the message, it sits
// at the right of the tagline.
class MusicTitlePlace : public OrientationLayout {
public:
    Ref<RectTransform> title;
    void OnResolutionChange(bool isVertical) override {
        if (!title) return;
        if (isVertical)
            style::Anchored(title->gameObject(), {0.45f, 1}, {1, 1}, {0, -330}, {-kSpace6, -262});
        else
            style::Anchored(title->gameObject(), {0.6f, 0}, {1, 0}, {kSpace4, 170}, {-kSpace8, 220});
    }
};

}  // namespace

MenuRefs Current() { return Refs(); }

std::shared_ptr<Texture> DefaultCover() {
    static const std::shared_ptr<Texture> cover = [] {
        constexpr int n = 64;
        auto t = std::make_shared<Texture>(n, n);
        Color a = kSurfaceHigh, b = Hex(0x1B3B66);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float k = (x + y) / float(2 * n - 2);
                t->SetPixel(x, y,
                            Color32(Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1)));
            }
        t->Apply();
        return t;
    }();
    return cover;
}

void BuildMenuScene(const engine::Scene&) {
    GameObject* controllerObject = GameObject::Create("MenuController");
    // The menu music; it fades out on the loading screen.
    auto* music = controllerObject->AddComponent<AudioSource>();
    auto* controller = controllerObject->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(controllerObject, music);
    controller->Init(loadingScreen);

    ColumnGridLayout::twoColumnListOption = [] {
        return InGame::Settings::SettingsManager::Settings().Menu.TwoColumnList;
    };
    InstallDownloader();

    auto* menuScript = controllerObject->AddComponent<MenuScript_v2>();
    menuScript->defaultTrackTexture = DefaultCover();
    auto* list = controllerObject->AddComponent<TrackListUI>();
    list->_defaultIcon = DefaultCover();
    TrackListUI::defaultIcon = list->_defaultIcon;
    controllerObject->AddComponent<PageController>();

    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    Canvas* canvas = controls::ScreenCanvas("Menu canvas");
    canvas->gameObject()->AddComponent<Image>()->color = kBackground;
    auto* pages = canvas->gameObject()->AddComponent<InGame::Animations::PlayBtnAnim>();

    MainParts main = BuildMainScreen(canvas->transform(), menuScript, pages);
    // The list pages lie over the main screen on a ground of their own.
    Image* overlay = controls::Surface("Overlay", canvas->transform(), {}, kBackground, 0);
    RectOf(overlay)->StretchToParent();
    overlay->gameObject()->SetActive(false);
    ListPages lists = BuildListPages(canvas->transform(), controllerObject);
    MapsDownloadQueuer* queue = BuildQueueWindow(canvas->transform(), list);
    // The map page over the lists, with its practice window and the modifiers screen it opens.
    BeatmapUI* mapPage = BuildMapPage(canvas->transform(), menuScript, queue);
    menuScript->beatmapUI = mapPage;
    mapPage->modsUI = InGame::Menu::Mods::BuildModsScreen(canvas->transform(), SODB::Instance());

    auto* states = canvas->gameObject()->AddComponent<ScreenStateMachine>();
    states->AddScreen("Main", main.root);
    pages->stateMachine = states;
    pages->mainUI = main.root;
    pages->authorPage = lists.authorPage;
    pages->ownPage = lists.ownPage;
    pages->overlay = overlay->gameObject();
    pages->pager = controllerObject->GetComponent<PageController>();
    Ref<InGame::Animations::PlayBtnAnim> pagesRef = pages;
    auto back = [pagesRef] {
        if (!pagesRef) return;
        pagesRef->BackFromAuthorList();
        if (pagesRef->authorPage) pagesRef->authorPage->SetActive(false);
        if (pagesRef->ownPage) pagesRef->ownPage->SetActive(false);
    };
    lists.authorBack->onClick.AddListener(back);
    lists.ownBack->onClick.AddListener(back);

    // The multiplayer entry's screen: the rooms list and the lobby page, with their windows over
    // everything (their controller lives there, so it starts with the menu).
    GameObject* lobbyRoot = CreateUiObject("Lobbies", canvas->transform());
    RectOf(lobbyRoot)->StretchToParent();
    GameObject* lobbyWindows = CreateUiObject("LobbyWindows", canvas->transform());
    RectOf(lobbyWindows)->StretchToParent();
    auto lobbies = InGame::Multiplayer::Lobby::UI::BuildLobbyScreens(lobbyRoot->transform(), lobbyRoot->transform(),
                                                                     lobbyWindows->transform());
    lobbyRoot->SetActive(false);
    states->AddScreen(pages->lobbyState, lobbyRoot);
    pages->roomsPage = lobbies.roomsPage;
    pages->lobbyPage = lobbies.lobbyPage;
    lobbies.controller->menu.openMultiplayerPage = [pagesRef] {
        if (pagesRef) pagesRef->OpenMultiplayerPage();
    };
    lobbies.controller->menu.openLobbyPage = [pagesRef] {
        if (pagesRef) pagesRef->OpenLobbyPage();
    };
    lobbies.controller->menu.back = [pagesRef] {
        if (pagesRef) pagesRef->OpenMainPage();
    };
    MenuHooks::refreshLobbyList = [ui = Ref<InGame::Multiplayer::Lobby::UI::LobbyUIManager>(lobbies.controller)] {
        if (ui) ui->RefreshLobbiesList();
    };

    // The lobby's modifier choice opens the map page's modifiers screen over the lobby page; the
    // lobby's map choice goes through the map pages, whose start hands the pick back, and the
    // download window.
    Ref<InGame::Menu::Mods::ModsUI> modsRef = mapPage->modsUI;
    lobbies.controller->menu.clearModsSelection = [modsRef] {
        if (modsRef) modsRef->selectedMods.clear();
    };
    InGame::Multiplayer::Lobby::UI::LobbyMapChoice* choice = lobbies.mapChoice;
    choice->tracksOverlay = overlay->gameObject();
    choice->mainUI = main.root;
    Ref<TrackListUI> listRef = list;
    Ref<MapsDownloadQueuer> queueRef = queue;
    auto& links = choice->menu;
    links.showDownloadedList = [listRef](int page) {
        if (listRef) listRef->RefreshDownloadedList(page);
    };
    links.showMainState = [pagesRef] {
        if (pagesRef) pagesRef->OpenMainPage();
    };
    links.openMapPages = [pagesRef] {
        if (pagesRef) pagesRef->OnAuthorBtnClick();
    };
    links.openLobbyState = [pagesRef] {
        if (pagesRef) pagesRef->OpenLobbyPage();
    };
    links.showModsInLobby = [pagesRef] {
        if (pagesRef) pagesRef->ShowModsInLobby();
    };
    links.openMods = [modsRef](bool isMultiplayer) {
        if (modsRef) modsRef->Open(isMultiplayer);
    };
    links.isModsOpen = [modsRef] { return modsRef && modsRef->isOpen; };
    links.modsSelection = [modsRef]() -> std::vector<InGame::Menu::Mods::ModSO>* {
        return modsRef ? &modsRef->selectedMods : nullptr;
    };
    links.addTask = [queueRef](const std::string& trackname, const std::string& mapper) {
        return queueRef ? queueRef->AddTask(trackname, mapper) : InGame::Menu::Maps::TaskPtr();
    };
    BeatmapUI::lobbyMapPicked = [chosen = Ref<InGame::Multiplayer::Lobby::UI::LobbyMapChoice>(choice)](
                                    std::shared_ptr<InGame::Models::BasicMapData> map,
                                    const ProjectManagement::DifficultyInfo& difficulty) {
        if (chosen) chosen->OnMapPicked(std::move(map), difficulty);
    };
    MenuHooks::isPickingLobbyMap = [] { return InGame::Multiplayer::Lobby::LobbyManager::isPickingMap; };
    MenuHooks::cancelLobbyMapPick = [chosen = Ref<InGame::Multiplayer::Lobby::UI::LobbyMapChoice>(choice)] {
        if (chosen) chosen->OnMapPickCancel();
    };

    // ---- The own music page, the menu music and its spectrum displays. The own page's list is
    // the own-music page's: the lists' own refresh loads the groups through it, and a tapped
    // track starts at once with the own-audio-file preset. The music's strip lies behind the
    // main screen; its title sits under the coins.
    using DatabaseManagement::DatabaseManager;
    InGame::UI::Overlays::OwnMusicPage own =
        InGame::UI::Overlays::BuildOwnMusicPage(lists.ownBody, &DatabaseManager::container());
    MenuHooks::loadOwnMusic = [ui = Ref<InGame::UI::Overlays::OwnMusicUI>(own.ui)](std::function<void()> done) {
        if (ui)
            ui->OnOwnBtnClicked(std::move(done));
        else if (done)
            done();
    };
    own.list->onPick = [controller =
                            Ref<SceneController>(controller)](std::shared_ptr<InGame::Models::OwnMapsData> group) {
        if (!controller || !group) return;
        controller->LoadScene(
            SceneloadParameters::OwnMusicPreset(std::make_shared<InGame::Models::OwnMapData>(*group), {}));
    };
    // The strip lies on the canvas, behind the main screen, so the music goes on while a list page
    // covers it.
    int stripAt = canvas->transform()->childCount();
    MenuMusicParts musicParts = AddMenuMusic(canvas->transform(), music);
    for (int i = canvas->transform()->childCount() - 1; i >= stripAt; --i)
        canvas->transform()->GetChild(i)->SetSiblingIndex(main.root->transform()->GetSiblingIndex());
    if (musicParts.title) {
        musicParts.title->alignment = TextAnchor::MiddleRight;
        // Placed against the whole screen, drawn over the strip's line.
        musicParts.title->transform()->SetParent(main.root->transform(), false);
        main.root->AddComponent<MusicTitlePlace>()->title = RectOf(musicParts.title);
    }
    // ----

    // The connection wrapper with the account session.
    GameObject* online = GameObject::Create("MultiplayerMenuWrapper");
    auto* accountUI = online->AddComponent<Multiplayer::Accounts::AccountUI>();
    accountUI->menu = menuScript;
    auto* wrapper = online->AddComponent<MultiplayerMenuWrapper>();
    wrapper->accountUI = accountUI;
    wrapper->menu = menuScript;
    BottomBar bottom = BottomButtons(main.bottomButtons);
    // The sign-in window lies under the social pages, whose message window tells its results.
    social::BuildSignInWindow(canvas->transform(), accountUI);
    BuildMenuPages(canvas->transform(), main, bottom, menuScript, accountUI);
    BuildConnectionBanner(canvas->transform(), wrapper, bottom.animator);
    if (!accountUI->messageWindow) social::BuildMessageWindow(canvas->transform(), accountUI);

    // The person button beside the top buttons: the sign-in window for a guest, the own profile
    // once logged in. A guest's log-in asked at the finish screen opens the window once.
    Button* accountButton = controls::IconButton("Account", main.root->transform(), icons::kPerson, 96);
    style::Pinned(accountButton, {1, 1}, {-kSpace6 - 300 - kSpace3 - 3 * (96 + kSpace2), -kSpace6});
    accountButton->onClick.AddListener([account = Ref<Multiplayer::Accounts::AccountUI>(accountUI)] {
        if (account) account->OnProfileBtnClick();
    });
    if (LoadingData::openSignIn) {
        LoadingData::openSignIn = false;
        accountUI->OnProfileBtnClick();
    }
    // Over everything of the menu; a first start shows it.
    TutorialManager* tutorial = BuildTutorialOffer(canvas->transform(), queue);
    if (!MenuHooks::showTutorialOffer)
        MenuHooks::showTutorialOffer = [] {
            if (Refs().tutorial) Refs().tutorial->ShowOverlay();
        };

    Refs() = MenuRefs{menuScript, list, queue, wrapper, pages, tutorial};
}

}  // namespace menu
