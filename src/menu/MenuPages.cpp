/*
 * Builds the pages that lie over the main menu and wires the main screen's buttons to them.
 * BuildMenuPages makes the settings, shop and leaderboard pages in turn, gives each a back button
 * and an opening button, and leaves it inactive. The social windows come after them under one
 * shared overlay. A PageSwitch, copied into the listeners, swaps a page with the main screen,
 * while the other callbacks test a Ref before they use it. The static MenuHooks filled on the way
 * let the settings and the connection reach these screens later.
 */
#include "menu/MenuPages.h"

#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "kit/Grids.h"
#include "maps/SettingsManager.h"
#include "maps/ShopDatabase.h"
#include "menu/MenuHooks.h"
#include "menu/MenuScript_v2.h"
#include "menu/MenuStyle.h"
#include "menu/settings/SettingsScreen.h"
#include "menu/shop/ShopPage.h"
#include "social/AccountManager.h"
#include "social/AccountUI.h"
#include "social/AuthManager.h"
#include "social/ChatUI.h"
#include "social/FriendsUI.h"
#include "social/LeaderboardScreens.h"
#include "social/LegacyScreens.h"
#include "social/NotificationUI.h"
#include "social/ProfileUI.h"
#include "social/SocialScreens.h"

namespace menu {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using style::Pinned;

// An existing LayoutElement is reused, so a repeated call does not stack a second one. The 104
// must match the button width that BuildMenuPages counts with when it sizes the bar.
void FitBarButton(GameObject* button) {
    auto* e = button->GetComponent<LayoutElement>();
    if (!e) e = button->AddComponent<LayoutElement>();
    e->preferredWidthValue = 104;
    e->preferredHeightValue = 104;
}

namespace {

// A page lies over the whole menu in place of the main screen, which comes back when it closes.
struct PageSwitch {
    // Each is tested on its own, so an empty one does not keep the other from being switched.
    Ref<GameObject> page, main;
    void Open() const {
        if (page) page->SetActive(true);
        if (main) main->SetActive(false);
    }
    void Close() const {
        if (page) page->SetActive(false);
        if (main) main->SetActive(true);
    }
};

// The holder comes back active; the caller deactivates it once its content is built and bound.
GameObject* PageHolder(const std::string& name, Transform* canvas) {
    GameObject* holder = CreateUiObject(name, canvas);
    RectOf(holder)->StretchToParent();
    holder->AddComponent<Image>()->color = kBackground;
    return holder;
}

// The header's leading icon gives way to a back button; the title moves right of it.
Button* BackInHeader(Transform* header, float left, const PageSwitch& pages) {
    // Callers pass the result of a Find, so a page with no "Header" child goes without a back
    // button.
    if (!header) return nullptr;
    if (Transform* icon = header->Find("Icon")) icon->gameObject()->SetActive(false);
    Button* back = controls::IconButton("Back", header, icons::kArrowBack, 96, controls::ButtonKind::Ghost);
    Pinned(back, {0, 0.5f}, {left, 0});
    if (Transform* title = header->Find("Title")) {
        RectTransform* r = RectOf(title->gameObject());
        // Only the left edge moves: with left 0 the title starts at 96 plus kSpace3, just past the
        // button. The old y is kept so the title's vertical extent stays as it was.
        r->SetOffsetMin({left + 96 + kSpace3, r->offsetMin().y});
    }
    // The capture copies the switch, since the caller's own one is a local that is gone once the
    // pages are built.
    back->onClick.AddListener([pages] { pages.Close(); });
    return back;
}

// The settings screen's watch on a switch option, for the menu's own watchers.
void WatchSettings(InGame::Game::Menu::SettingsUI* settings) {
    Ref<InGame::Game::Menu::SettingsUI> ref = settings;
    MenuHooks::watchSetting = [ref](const std::string& option, std::function<void(bool)> changed) {
        if (!ref || !changed) return;
        // The notification carries no value, so the option is read afresh from the settings at
        // each change. The first group with a readable property of that name ends the search.
        ref->Subscribe(option, [option, changed] {
            SettingsModel& model = InGame::Settings::SettingsManager::Settings();
            for (const auto& group : SettingsModel::Groups()) {
                SettingsGroupModel& values = group.Get(model);
                const PropertyInfo* property = values.Find(option);
                if (!property || !property->GetValue) continue;
                SettingValue value = property->GetValue(values);
                // An option that holds something other than a bool is passed over silently, as the
                // search returns here either way.
                if (const bool* on = std::get_if<bool>(&value)) changed(*on);
                return;
            }
            // Reached when no group has the option, and then at a change, not when the watch is
            // set up.
            Log::Warning("menu", "No switch option " + option + " to watch");
        });
    };
}

}  // namespace

// Buttons, the account slot and menuScript may be null and are then skipped, but canvas and
// bottom.background are used unchecked. Column grids are gathered right after the settings page,
// so a grid on a page built further down is not registered with menuScript.
MenuPages BuildMenuPages(Transform* canvas, const MainParts& main, BottomBar& bottom, MenuScript_v2* menuScript,
                         Multiplayer::Accounts::AccountUI* account) {
    MenuPages parts;
    Ref<GameObject> mainRoot = main.root;
    Ref<Multiplayer::Accounts::AccountUI> accountRef = account;

    // ---- Settings, behind the gear.
    GameObject* settingsPage = PageHolder("SettingsPage", canvas);
    InGame::Game::Menu::SettingsScreen settings = InGame::Game::Menu::BuildSettingsScreen(settingsPage->transform());
    parts.settingsPage = settingsPage;
    parts.settings = settings.ui;
    PageSwitch settingsSwitch{settingsPage, mainRoot};
    BackInHeader(settings.ui->transform()->Find("Header"), 0, settingsSwitch);
    if (main.settingsButton) main.settingsButton->onClick.AddListener([settingsSwitch] { settingsSwitch.Open(); });
    WatchSettings(settings.ui);
    // The map lists' grids follow the two-column option as it changes.
    if (menuScript)
        for (ColumnGridLayout* grid : canvas->gameObject()->GetComponentsInChildren<ColumnGridLayout>(true))
            menuScript->twoColumnGrids.push_back(grid);
    settingsPage->SetActive(false);

    // ---- The coin shop, behind the cart.
    InGame::Shop::ShopPageOptions shopOptions;
    // Signing in from the shop takes the same path as the profile button of the bottom bar.
    shopOptions.openSignIn = [accountRef] {
        if (accountRef) accountRef->OnProfileBtnClick();
    };
    // The shop brings its own root instead of a PageHolder, so the switch below works on
    // shop.root.
    InGame::Shop::ShopPage shop = InGame::Shop::BuildShopPage(canvas, SODB::Instance(), shopOptions);
    parts.shopPage = shop.root;
    parts.shop = shop.helper;
    Ref<MenuScript_v2> menuRef = menuScript;
    shop.helper->refreshCoinsTexts = [menuRef] {
        if (menuRef) menuRef->RefreshCoinsTexts();
    };
    PageSwitch shopSwitch{shop.root, mainRoot};
    BackInHeader(shop.root->transform()->Find("Header"), kSpace6, shopSwitch);
    Ref<InGame::Shop::ShopHelper> shopRef = shop.helper;
    if (main.shopButton)
        main.shopButton->onClick.AddListener([shopSwitch, shopRef] {
            // The page is active before its click handler runs.
            shopSwitch.Open();
            if (shopRef) shopRef->OnShopBtnClick();
        });
    shop.root->SetActive(false);

    // ---- The global leaderboard, from the bottom bar. It asks the server as it opens, so the
    // player need not press its own show button first.
    GameObject* leaderboardPage = PageHolder("LeaderboardPage", canvas);
    GameObject* frame = CreateUiObject("Frame", leaderboardPage->transform());
    style::Anchored(frame, {0, 0}, {1, 1}, {kSpace4, kSpace4}, {-kSpace4, -kSpace4});
    InGame::Leaderboard::PlayerLeaderboardUI* leaderboard =
        InGame::Leaderboard::BuildGlobalLeaderboard(frame->transform());
    parts.leaderboardPage = leaderboardPage;
    PageSwitch leaderboardSwitch{leaderboardPage, mainRoot};
    BackInHeader(leaderboard->transform()->Find("Header"), 0, leaderboardSwitch);
    Ref<InGame::Leaderboard::PlayerLeaderboardUI> leaderboardRef = leaderboard;
    if (bottom.leaderboard)
        bottom.leaderboard->onClick.AddListener([leaderboardSwitch, leaderboardRef] {
            leaderboardSwitch.Open();
            if (leaderboardRef) leaderboardRef->OnShowBtnClick();
        });
    leaderboardPage->SetActive(false);

    // ---- The social windows lie over everything the menu shows.
    GameObject* overlay = CreateUiObject("SocialOverlay", canvas);
    // Created after the pages, the overlay is a later sibling on the canvas and so is drawn over
    // them.
    RectOf(overlay)->StretchToParent();
    Transform* bar = bottom.background->transform();
    // The build order follows the dependencies: the friends window takes the notifications, the
    // chat button takes the chat, and the profile page takes the friends window.
    social::NotificationParts notifications = social::BuildNotifications(bar, overlay->transform());
    parts.notifications = notifications.ui;
    Multiplayer::Chat::ChatUI* chat = social::BuildChatWindow(overlay->transform());
    parts.chat = chat;
    GameObject* chatButton = social::BuildChatButton(bar, chat);
    FriendsUI* friends = social::BuildFriendsWindow(overlay->transform(), notifications.ui);
    parts.friends = friends;
    Ref<Multiplayer::Chat::ChatUI> chatRef = chat;
    friends->onWrite = [chatRef](const std::string& nick) {
        if (chatRef) chatRef->WriteTo(nick);
    };
    parts.profile = social::BuildProfilePage(overlay->transform(), account, friends);
    social::BuildMessageWindow(overlay->transform(), account);
    social::BuildPicturePathWindow(overlay->transform());

    // The bar: profile, friends, chat, notifications, leaderboard.
    for (GameObject* button : {chatButton, notifications.bell}) FitBarButton(button);
    // The bell and then the chat were appended behind profile, friends and leaderboard. Moving
    // chat to 2 gives profile, friends, chat, leaderboard, bell; moving the bell to 3 then puts
    // the leaderboard last. Swapping the two calls would give another order.
    chatButton->transform()->SetSiblingIndex(2);
    notifications.bell->transform()->SetSiblingIndex(3);
    int count = bottom.background->transform()->childCount();
    // Five buttons give 5 * 104 = 520, plus four gaps of kSpace2 and kSpace3 of padding at each
    // end. Every child of the background counts as a button, so anything else added there would
    // widen the bar.
    RectOf(bottom.background)->SetSizeDelta({count * 104 + (count - 1) * kSpace2 + 2 * kSpace3, 120});
    if (bottom.profile)
        bottom.profile->onClick.AddListener([accountRef] {
            if (accountRef) accountRef->OnProfileBtnClick();
        });
    Ref<FriendsUI> friendsRef = friends;
    if (bottom.friends)
        bottom.friends->onClick.AddListener([friendsRef] {
            if (friendsRef) friendsRef->OnPeopleBtnClick();
        });

    Ref<Multiplayer::Notification::NotificationUI> bellRef = notifications.ui;
    // The hooks are static and outlast this call; building the menu again replaces them with ones
    // bound to the new windows.
    MenuHooks::chatConfiguration = [chatRef] {
        if (chatRef) chatRef->Configuration();
    };
    MenuHooks::friendsConfiguration = [friendsRef] {
        if (friendsRef) friendsRef->Configuration();
    };
    MenuHooks::notificationConfiguration = [bellRef] {
        if (bellRef) bellRef->Configuration();
    };
    MenuHooks::chatConnectionLost = [chatRef] {
        if (chatRef) chatRef->OnConnectionLost();
    };

    // ---- The older account pages, behind their own button beside the cart.
    parts.legacyPage = social::BuildLegacyAccountPage(overlay->transform());
    // The panel needs the legacy page, so that one is built first.
    parts.legacyAuth = social::BuildLegacyAuthPanel(overlay->transform(), parts.legacyPage);
    parts.legacyAuth->mainScreen = main.root;
    if (main.accountSlot) {
        Button* legacy = social::BuildLegacyAccountButton(main.accountSlot, parts.legacyAuth, 96);
        // Stretching makes the slot, not the 96 passed above, decide the button's final size.
        RectOf(legacy)->StretchToParent();
        // Told apart from the profile button of the bottom bar: these are the older pages.
        if (Transform* icon = legacy->transform()->Find("Icon"))
            if (auto* glyph = icon->gameObject()->GetComponent<Text>()) glyph->SetText(IconText(icons::kHistory));
    }
    // The bindings above hold their own references, so the caller may drop this result.
    return parts;
}

}  // namespace menu
