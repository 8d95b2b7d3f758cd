#pragma once
// The account page of the older HTTP account pages: the own account or another player's, with
// the maps played, a four-row excerpt of the rating, the full rating and the avatar; and the
// logged-in account of these pages, `AccountManager::LegacyAccount`, apart from the hub's.
//
// Every request runs as a blocking download on a worker task and goes on on the main thread. A
// reply that holds "[ERR]" anywhere is an error. Nothing here runs while nobody is logged in to
// these pages, except the log-in and the sign-up.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "social/LegacyAccount.h"

class AuthManager;
class AccountItemButton;

namespace legacy {

// A reply is an error when it holds "[ERR]" anywhere; its message is the text after "[ERR] ".
bool IsError(const std::string& reply);
std::string ErrorMessage(const std::string& reply);

// The reply of a GET as these pages read it: the body, or an "[ERR]" text when the server could
// not be reached or answered with a failure. Runs on the calling thread; the URL is never logged.
std::string Download(const std::string& url);

// The nick and password of a sign-up hold only Latin letters, digits and blanks.
bool HasOnlyPlainCharacters(const std::string& text);

// Texts of the account page.
std::string PlayTimeText(const LegacyTimeSpan& span);         // in the game's language
std::string RegisteredText(platform::serial::DateTime time);  // in the game's language
std::string RussianPlayTimeText(const LegacyTimeSpan& span);  // another player's page
std::string RussianRegisteredText(platform::serial::DateTime time);
// A number as the page shows it: its shortest text, without a trailing ".0".
std::string NumberText(float value);

// One row of a leaderboard: background, place, nick, score and the row's button.
class LeaderboardRow : public engine::Component {
public:
    engine::Ref<engine::ui::Image> background;
    engine::Ref<engine::ui::Text> placeText, nickText, scoreText;
    engine::Ref<AccountItemButton> button;
};

// One played map: its name, author and mapper, and the player's record on it.
class PlayedMapRow : public engine::Component {
public:
    engine::Ref<engine::ui::Text> nameText, authorText, recordText;
};

}  // namespace legacy

class AccountManager : public engine::Component {
public:
    // The account logged in to these pages; none while nobody is.
    static inline std::shared_ptr<::LegacyAccount> LegacyAccount;
    // Another player's account on the page; none for the own page.
    std::shared_ptr<::LegacyAccount> viewedLegacyAccount;

    engine::Ref<engine::ui::ScrollRect> accountPageRect;
    // The page's screen: entering it shows it (through `showScreen` when the menu sets it).
    engine::Ref<engine::GameObject> accountPageScreen;
    std::function<void(engine::GameObject*)> showScreen;
    engine::Ref<engine::ui::Text> accountNick, accountEmail, playedTimes, accountPlayTime, accountRegTime, ratingText;
    engine::Ref<engine::GameObject> loadingCircle;
    engine::Ref<engine::ui::RawImage> avatar;
    engine::Ref<engine::GameObject> avatarEditMark;  // shown on the own page only
    // Its child "Item" is the row template.
    engine::Ref<engine::ui::RectTransform> playedMapsContent;
    // Four fixed rows, each with a legacy::LeaderboardRow.
    engine::Ref<engine::ui::RectTransform> leaderboardContent;
    engine::Ref<engine::GameObject> leaderboardLoading;  // the excerpt's loading mark
    engine::Ref<engine::GameObject> bigLeaderboardLocker;
    engine::Ref<engine::ui::ScrollRect> bigLeaderboardScroll;
    engine::Ref<engine::ui::RectTransform> bigLeaderboardContent;  // its child "Item" is the row template
    engine::Ref<engine::ui::RectTransform> youPanel;
    engine::Ref<engine::GameObject> actionLocker;
    engine::Ref<engine::ui::RectTransform> actionContnet;
    engine::Ref<AuthManager> authManager;  // the log-out button's

    // Seconds played and not yet reported.
    static inline float lastUploadedPlayTime = 0;

    // Request addresses, made at creation from the server's base URL.
    std::string url_sendReplay, url_getBestReplay, url_playTime, url_getMapLeaderboardPlace, url_leaderboard, url_login,
        url_signup, url_upload, url_viewAccount, url_getshortleaderboard, url_getLeaderboard, url_setAvatar,
        url_getAvatar;

    void Awake() override;
    void Update() override;

    // The reply reaches the panel through its `response`.
    void LogIn(const std::string& login, const std::string& password, AuthManager* auth);
    void SignUp(const std::string& login, const std::string& password, AuthManager* auth);

    void LoadAccountPage();
    void LoadAnotherAccountPage(const std::string& nick);
    void RefreshPlayedMaps(const ::LegacyAccount& acc);
    void RefreshLeaderboard(const ::LegacyAccount& acc);
    void LoadAvatar(const std::string& nick);

    void OpenLeaderboard();
    void CloseLeaderboard();
    void LeaderboardScrollToMe();
    void OnMoreBtnClicked();
    void OnAvatarClick();

    // Reports the play time not yet reported (the playing scene calls it too). Nothing while
    // nobody is logged in.
    static void UpdateSessionTime();

    // Requests under way end before a test's server goes.
    static void WaitForRequests();
    static void ResetForTests();

private:
    static engine::Task<void> LogInTask(engine::Ref<AccountManager> self, std::string url, std::string password,
                                        engine::Ref<AuthManager> auth, bool signUp);
    static engine::Task<void> AnotherAccountTask(engine::Ref<AccountManager> self, std::string url);
    static engine::Task<void> LeaderboardTask(engine::Ref<AccountManager> self, std::string url, std::string nick);
    static engine::Task<void> BigLeaderboardTask(engine::Ref<AccountManager> self, std::string url);
    static engine::Task<void> AvatarTask(engine::Ref<AccountManager> self, std::string url, std::string nick);
    void ShowAccountTexts(const ::LegacyAccount& acc, bool own);
    void FillPage(const ::LegacyAccount& acc, bool own);
    void ShowAvatar(const std::string& bytes);
    void UploadAvatar(const std::string& path);
};
