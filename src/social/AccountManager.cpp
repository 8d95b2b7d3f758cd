/*
 * Runs the older account pages: it logs players in, fills the page of the own or another account,
 * and shows both leaderboards, avatars and play time. A request usually starts from a component
 * method, downloads on a worker inside a coroutine, and returns to a handle that is checked again
 * before the page is touched. Replies are plain text or JSON, and "[ERR]" in a reply marks
 * failure. The static LegacyAccount is the logged-in player; viewedLegacyAccount is set only while
 * another player's page is shown, and it must be set or cleared before the page is filled.
 */
#include "social/AccountManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "engine/core/WorkerPool.h"
#include "engine/ui/Canvas.h"
#include "maps/ProjectManager.h"
#include "net/NetCore.h"
#include "net/UrlEncoder.h"
#include "platform/device/PicturePicker.h"
#include "platform/files/Files.h"
#include "platform/http/Http.h"
#include "platform/text/AsciiCase.h"
#include "social/AccountActions.h"
#include "social/AuthManager.h"
#include "social/SessionFile.h"

using namespace engine;
using engine::ui::RectTransform;

namespace {

constexpr float kReportEvery = 30;  // seconds of play time between reports
const Color kOwnRow = Color(170 / 255.0f, 70 / 255.0f, 0, 160 / 255.0f);
const Color kOtherRow = Color(22 / 255.0f, 22 / 255.0f, 22 / 255.0f, 160 / 255.0f);
const Color kOwnBigRow = Color(1, 70 / 255.0f, 0, 1);

std::string L(const char* key) { return Localization::Get(key); }

// Values go into a query through here, so that a "&" or "=" inside a nick cannot end its
// parameter.
std::string Enc(const std::string& value) { return InGame::Utils::UrlEncoder::Encode(value); }

bool Reachable() { return Application::internetReachability() != NetworkReachability::NotReachable; }

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123", and a negative value
// becomes "00".
std::string TwoDigits(int64_t value) {
    std::string text = std::to_string(value < 0 ? 0 : value);
    return text.size() < 2 ? "0" + text : text;
}

// The local date and time of `time` by `pattern`'s fields "dd", "MM", "yyyy", "HH", "mm".
std::tm Local(platform::serial::DateTime time) {
    // Rounds down, not towards zero, so a moment half a second before the epoch becomes -1 and not
    // 0.
    auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Months in std::tm count from 0 and years from 1900, hence the two additions. With "in" as the
// joining word, 5 March 2021 at 9:07 gives "05.03.2021 in 09:07".
std::string DateAndTime(platform::serial::DateTime time, const std::string& in) {
    std::tm t = Local(time);
    return TwoDigits(t.tm_mday) + "." + TwoDigits(t.tm_mon + 1) + "." + std::to_string(t.tm_year + 1900) + " " + in +
           " " + TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min);
}

// Splits at each "\n" and drops one "\r" before it. Empty lines are kept, because the short
// leaderboard finds its rows by line number: "a\r\n" gives "a" and "", and an empty text gives one
// empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Splits a reply line at each bar and keeps empty fields: "1|Bob|250" gives three fields, "1||250"
// also three with an empty middle. The result has at least one field, so callers check the count
// before they index.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

// The picture bytes of a GET, or none when the server could not give them.
std::optional<std::string> DownloadBytes(const std::string& url) {
    auto r = platform::http::Fetch(platform::http::Request::Get(url));
    if (!r->ok()) {
        engine::Log::Warning("social", "An avatar could not be downloaded: " + r->error());
        return std::nullopt;
    }
    return r->body();
}

// The lambdas are made outside the coroutines that await them: GCC 12 frees a lambda's captures
// twice when the lambda is a temporary of a co_await expression.
Task<std::string> DownloadOnWorker(const std::string& url) {
    // The lambda owns a copy of the address, because the caller's string may be gone by the time
    // the worker runs it.
    return Tasks::Run([url] { return legacy::Download(url); });
}
Task<std::optional<std::string>> DownloadPictureOnWorker(const std::string& url) {
    return Tasks::Run([url] { return DownloadBytes(url); });
}

std::string AvatarCache() {
    return Application::persistentDataPath() + Multiplayer::Accounts::session::kAvatarCacheName;
}

bool SameNick(const std::string& a, const std::string& b) { return platform::text::EqualsIgnoringCase(a, b); }

// False while nobody is logged in, so the avatar cache is neither read nor written then.
bool IsOwnNick(const std::string& nick) {
    return AccountManager::LegacyAccount && SameNick(AccountManager::LegacyAccount->nick, nick);
}

void Show(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// Real time of the last time counted as played; below 0 while nobody counts.
double lastCounted = -1;

// Counts the play time from the last count to now, at most `most` seconds.
void CountPlayTime(double most) {
    // Reads the clock once, so that the end of this count is exactly the start of the next and no
    // time is lost or counted twice. A first call with lastCounted below 0 adds nothing and only
    // starts the clock.
    double now = Time::realtimeAsDouble();
    if (lastCounted >= 0 && AccountManager::LegacyAccount) {
        // The cap decides what a long gap is worth: 10 seconds since the last count add 10 under a
        // day's cap, but only 0.016 under a cap of one 0.016 second frame.
        double elapsed = std::min(most, now - lastCounted);
        if (elapsed > 0) {
            // Two totals grow together: the seconds still to be reported, and the account's own
            // play time that the page shows.
            AccountManager::lastUploadedPlayTime += static_cast<float>(elapsed);
            AccountManager::LegacyAccount->playTime.AddMilliseconds(std::llround(elapsed * 1000));
        }
    }
    lastCounted = now;
}

}  // namespace

namespace legacy {

// The mark is looked for anywhere in the reply, not just at its start.
bool IsError(const std::string& reply) { return reply.find("[ERR]") != std::string::npos; }

// Cuts everything up to and including the five characters of the mark, then one space: "[ERR]
// Wrong nick" gives "Wrong nick". A reply without the mark comes back whole.
std::string ErrorMessage(const std::string& reply) {
    std::size_t at = reply.find("[ERR]");
    if (at == std::string::npos) return reply;
    std::string message = reply.substr(at + 5);
    if (!message.empty() && message.front() == ' ') message.erase(0, 1);
    return message;
}

std::string Download(const std::string& url) {
    auto r = platform::http::Fetch(platform::http::Request::Get(url));
    // A failed request whose body carries the server's own "[ERR]" text still returns that body,
    // so the reason reaches the caller. Any other failure is turned into an "[ERR]" reply, so
    // callers need only the one test and no exception or status code.
    if (r->ok() || IsError(r->body())) return r->body();
    engine::Log::Warning("social", "The account pages could not be reached: " + r->error());
    return "[ERR] The server could not be reached";
}

// Compares with explicit ASCII ranges, so the bytes of accented or Cyrillic letters in UTF-8 are
// refused. An empty text passes; a caller that needs some text must check that itself.
bool HasOnlyPlainCharacters(const std::string& text) {
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}

std::string PlayTimeText(const LegacyTimeSpan& span) {
    return L("PlayTime") + " " + TwoDigits(span.Days()) + L("dd") + " " + TwoDigits(span.Hours()) + L("hh") + " " +
           TwoDigits(span.Minutes()) + L("mm") + " " + TwoDigits(span.Seconds()) + L("ss");
}

std::string RegisteredText(platform::serial::DateTime time) {
    return L("Registered") + " " + DateAndTime(time, L("in"));
}

// Unlike the localized form, this one leaves the seconds out.
std::string RussianPlayTimeText(const LegacyTimeSpan& span) {
    return "В игре " + TwoDigits(span.Days()) + "д " + TwoDigits(span.Hours()) + "ч " + TwoDigits(span.Minutes()) +
           "мин";
}

std::string RussianRegisteredText(platform::serial::DateTime time) { return "Зарегался " + DateAndTime(time, "в"); }

std::string NumberText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace legacy

void AccountManager::WaitForRequests() { WorkerPool::WaitIdle(); }

// The clock goes back to "nobody counts" along with the account, so that a later login does not
// inherit a start time.
void AccountManager::ResetForTests() {
    LegacyAccount = nullptr;
    lastUploadedPlayTime = 0;
    lastCounted = -1;
}

// The addresses are built here once from the server's base address, so this must run before a
// request method is called. Those that end in "nick=" or "?" are completed by the callers, which
// append encoded values.
void AccountManager::Awake() {
    std::string base = GameNet::NetCore::Url_Server();
    url_sendReplay = base + "/Account/AddReplay?nick={0}&json={1}";
    url_getBestReplay = base + "/Account/GetBestReplay?player={0}&trackname={1}&nick={2}";
    url_playTime = base + "/Account/UpdateInGameTime?nick={0}&seconds={1}";
    url_getMapLeaderboardPlace = base + "/Account/GetMapLeaderboardPlace?player={0}&trackname={1}&nick={2}";
    url_leaderboard = "/Account/GetMapGlobalLeaderboard?trackname={0}&nick={1}";
    url_login = base + "/Account/Login?";
    url_signup = base + "/Account/Register?";
    url_upload = base + "/Account/Update";
    url_viewAccount = base + "/Account/ViewAccount?nick=";
    url_getshortleaderboard = base + "/Account/getshortleaderboard?";
    url_getLeaderboard = base + "/Account/GetLeaderboard";
    url_setAvatar = base + "/Account/SetAvatar";
    url_getAvatar = base + "/Account/GetAvatar?nick=";
}

void AccountManager::LogIn(const std::string& login, const std::string& password, AuthManager* auth) {
    if (!Reachable()) {
        // The panel waits for a reply with its buttons off: it gets one.
        if (auth) auth->response = "[ERR] There is no connection to the internet";
        return;
    }
    std::string url = url_login + "nick=" + Enc(login) + "&password=" + Enc(password);
    // The coroutine is started and not awaited; its outcome reaches the panel only through the
    // panel's response.
    LogInTask(Ref<AccountManager>(this), std::move(url), password, Ref<AuthManager>(auth), false);
}

// Needs no connection check of its own: without a network the download itself comes back as an
// "[ERR]" reply, and the panel is answered all the same.
void AccountManager::SignUp(const std::string& login, const std::string& password, AuthManager* auth) {
    std::string url = url_signup + "nick=" + Enc(login) + "&password=" + Enc(password);
    LogInTask(Ref<AccountManager>(this), std::move(url), password, Ref<AuthManager>(auth), true);
}

// Strings and handles are taken by value because the coroutine outlives the call that started it,
// and references would dangle after the first await. Both login and sign-up end by giving the
// panel a reply that is not empty.
Task<void> AccountManager::LogInTask(Ref<AccountManager> self, std::string url, std::string password,
                                     Ref<AuthManager> auth, bool signUp) {
    std::string reply = co_await DownloadOnWorker(url);
    if (legacy::IsError(reply)) {
        // An accepted sign-up takes neither this branch nor the next: its reply goes to the panel,
        // but no account is set, so logging in remains a separate request.
        engine::Log::Error("social", (signUp ? "SignUp error: " : "Auth error: ") + reply);
    } else if (!signUp) {
        try {
            // Inside the class the plain name means the static member, so the type is written with
            // "::". The account is built completely before it replaces the current one; a reply
            // that fails to parse leaves the earlier login in place.
            auto account =
                std::make_shared<::LegacyAccount>(::LegacyAccount::FromJson(platform::json::Json::parse(reply)));
            // The server sends no password; the pages that act for the account need it.
            account->password = password;
            LegacyAccount = std::move(account);
            // Seconds gathered for the previous account must not be reported under the new nick,
            // so the counter and the clock start afresh.
            lastUploadedPlayTime = 0;
            lastCounted = -1;
        } catch (const std::exception& e) {
            engine::Log::Error("social", std::string("Auth error: the account could not be read: ") + e.what());
            reply = "[ERR] The server's answer could not be read";
        }
    }
    // The panel may have been destroyed during the download, hence the check.
    if (auto* panel = auth.get()) panel->response = reply.empty() ? "[ERR] The server gave no answer" : reply;
    (void)self;
}

// Fills whichever texts the page has; each label may be missing. The own page is localized, while
// another player's page has fixed Russian texts and an emptied email field.
void AccountManager::ShowAccountTexts(const ::LegacyAccount& acc, bool own) {
    int plays = 0;
    // The page shows both numbers: two maps played 3 and 2 times count as 2 maps and 5 plays.
    for (const auto& map : acc.playedMaps) plays += map.playTimes;
    std::size_t maps = acc.playedMaps.size();
    if (accountNick) accountNick->SetText(acc.nick);
    if (own) {
        if (accountEmail) accountEmail->SetText(acc.email);
        if (playedTimes)
            playedTimes->SetText(Localization::FormatText(
                "{0} {1} {2} {3} {4}", {L("Played"), std::to_string(maps), L(maps < 2 ? "map(one)" : "map(many)"),
                                        std::to_string(plays), L("times")}));
        if (accountPlayTime) accountPlayTime->SetText(legacy::PlayTimeText(acc.playTime));
        if (accountRegTime) accountRegTime->SetText(legacy::RegisteredText(acc.regTime));
        // A score of 0 stands for "not ranked", so the place is left out even if the account
        // carries a number for it.
        if (ratingText)
            ratingText->SetText(acc.score != 0
                                    ? L("RankingPlace") + " #" + std::to_string(acc.ratingPlace) +
                                          Localization::FormatText("\n<size=32>{0} {1}</size>",
                                                                   {legacy::NumberText(acc.score), L("RankingScore")})
                                    : "<size=32>" + L("RankingPlaceUnknown") + "</size>");
    } else {
        if (accountEmail) accountEmail->SetText("");
        if (playedTimes)
            playedTimes->SetText("Сыграл " + std::to_string(maps) + " карт(-ы) " + std::to_string(plays) + " раз(-а)");
        if (accountPlayTime) accountPlayTime->SetText(legacy::RussianPlayTimeText(acc.playTime));
        if (accountRegTime) accountRegTime->SetText(legacy::RussianRegisteredText(acc.regTime));
        if (ratingText)
            ratingText->SetText(acc.score != 0 ? "Место в рейтинге #" + std::to_string(acc.ratingPlace) +
                                                     Localization::FormatText("\n<size=32>{0} очков</size>",
                                                                              {legacy::NumberText(acc.score)})
                                               : "Место в рейтинге ещё не определено");
    }
}

// The texts and the list of maps come from the account at hand and appear at once; the avatar and
// the short leaderboard may arrive later by their own requests. Callers set viewedLegacyAccount
// first, because AvatarTask compares its nick with the account then on show.
void AccountManager::FillPage(const ::LegacyAccount& acc, bool own) {
    ShowAccountTexts(acc, own);
    // Only the own avatar takes an upload.
    Show(avatarEditMark.get(), own);
    LoadAvatar(acc.nick);
    RefreshPlayedMaps(acc);
    RefreshLeaderboard(acc);
}

void AccountManager::LoadAccountPage() {
    if (!Reachable() || !LegacyAccount) return;
    Show(loadingCircle.get(), true);
    // Null here means "the own page": it allows the avatar upload, keeps the play time text
    // running and lets the own avatar's reply through.
    viewedLegacyAccount = nullptr;
    if (showScreen)
        showScreen(accountPageScreen.get());
    else
        Show(accountPageScreen.get(), true);
    FillPage(*LegacyAccount, true);
    Show(loadingCircle.get(), false);
}

void AccountManager::LoadAnotherAccountPage(const std::string& nick) {
    // Players' pages are for players logged in to these pages, as every other page here is.
    if (!Reachable() || !LegacyAccount) return;
    Show(loadingCircle.get(), true);
    AnotherAccountTask(Ref<AccountManager>(this), url_viewAccount + Enc(nick));
}

Task<void> AccountManager::AnotherAccountTask(Ref<AccountManager> self, std::string url) {
    std::string reply = co_await DownloadOnWorker(url);
    AccountManager* manager = self.get();
    if (!manager) co_return;
    // Hidden before the reply is judged, so that a failed load does not leave the circle turning.
    Show(manager->loadingCircle.get(), false);
    if (legacy::IsError(reply)) {
        engine::Log::Error("social", "Loading another account err: " + reply);
        co_return;
    }
    std::shared_ptr<::LegacyAccount> account;
    try {
        account = std::make_shared<::LegacyAccount>(::LegacyAccount::FromJson(platform::json::Json::parse(reply)));
    } catch (const std::exception& e) {
        engine::Log::Error("social",
                           std::string("Loading another account err: the account could not be read: ") + e.what());
        co_return;
    }
    // Reached only with an account that parsed, so after an error the page keeps showing whichever
    // account it had.
    manager->viewedLegacyAccount = account;
    if (manager->showScreen)
        manager->showScreen(manager->accountPageScreen.get());
    else
        Show(manager->accountPageScreen.get(), true);
    manager->FillPage(*account, false);
}

// Rebuilds the list from the child named "Item", which serves as the template and survives each
// refresh. The other children are rows of the previous account and are destroyed.
void AccountManager::RefreshPlayedMaps(const ::LegacyAccount& acc) {
    RectTransform* content = playedMapsContent.get();
    if (!content) return;
    GameObject* item = nullptr;
    // Goes from the last child down, so that a child leaving the list does not shift those still
    // to be visited.
    for (int i = content->childCount() - 1; i >= 0; --i) {
        GameObject* child = content->GetChild(i)->gameObject();
        if (child->name == "Item")
            item = child;
        else
            Destroy(child);
    }
    if (!item) {
        engine::Log::Warning("social", "The played maps have no row template");
        return;
    }
    // Copies take over the template's active state, so it is switched on while rows are made and
    // hidden again after the loop, also when there are no maps.
    item->SetActive(true);
    for (const auto& map : acc.playedMaps) {
        GameObject* row = Instantiate(item, content);
        // Any name other than "Item" will do; it is what marks the copy for removal at the next
        // refresh.
        row->name = "Map";
        auto* view = row->GetComponent<legacy::PlayedMapRow>();
        if (!view) continue;
        if (view->nameText) view->nameText->SetText(map.name);
        if (view->authorText)
            view->authorText->SetText(map.author + " <color=#07f>" + L("by") + " " + map.nick + "</color>");
        std::string record;
        // A map is identified by author, name and nick together, since maps may share a name. The
        // first match is used, and a map without a record gets an empty text, which also clears
        // what the copy took from the template.
        for (const auto& r : acc.records)
            if (r.author == map.author && r.name == map.name && r.nick == map.nick) {
                record = L("played") + " " + std::to_string(map.playTimes) + " " + L("times") + " <color=#f90>" +
                         L("record") + " " + legacy::NumberText(r.score) + "</color>";
                break;
            }
        if (view->recordText) view->recordText->SetText(record);
    }
    item->SetActive(false);
}

void AccountManager::RefreshLeaderboard(const ::LegacyAccount& acc) {
    Show(leaderboardLoading.get(), true);
    LeaderboardTask(Ref<AccountManager>(this), url_getshortleaderboard + "nick=" + Enc(acc.nick), acc.nick);
}

// Fills the rows already in the scene instead of making copies. The nick is that of the page's
// account, so the highlighted row belongs to the player being viewed, who need not be the one
// logged in.
Task<void> AccountManager::LeaderboardTask(Ref<AccountManager> self, std::string url, std::string nick) {
    std::string reply = co_await DownloadOnWorker(url);
    AccountManager* manager = self.get();
    if (!manager) co_return;
    Show(manager->leaderboardLoading.get(), false);
    if (legacy::IsError(reply)) {
        engine::Log::Error("social", "Leaderboard error: " + reply);
        co_return;
    }
    RectTransform* content = manager->leaderboardContent.get();
    if (!content) co_return;
    std::vector<std::string> lines = Lines(reply);
    for (int row = 0; row < content->childCount() && row < 4; ++row) {
        GameObject* rowObject = content->GetChild(row)->gameObject();
        // The first four lines of the reply are passed over, so row 0 reads the line at index 4.
        // With six lines in the reply, rows 0 and 1 are filled and the next two are hidden.
        std::size_t index = 4 + std::size_t(row);
        std::vector<std::string> fields = index < lines.size() ? Fields(lines[index]) : std::vector<std::string>{};
        // Lines the server did not fill leave their row out.
        if (fields.size() < 3) {
            rowObject->SetActive(false);
            continue;
        }
        rowObject->SetActive(true);
        auto* view = rowObject->GetComponent<legacy::LeaderboardRow>();
        if (!view) continue;
        // Fields are place, nick and score. Both colours are set explicitly because the same row
        // objects are used again for the next account.
        if (view->background) view->background->color = SameNick(fields[1], nick) ? kOwnRow : kOtherRow;
        if (view->placeText) view->placeText->SetText(fields[0] == "0" ? "-" : "#" + fields[0]);
        if (view->nickText) view->nickText->SetText(fields[1]);
        if (view->scoreText) view->scoreText->SetText(fields[2]);
        if (view->button) view->button->Setup(manager, fields[1]);
    }
}

// The old picture is cleared first, so that one player's face does not stay on another's page
// while the download runs. For the own nick a cached file that is not empty is used and nothing is
// downloaded; a missing, empty or unreadable one falls through to the request.
void AccountManager::LoadAvatar(const std::string& nick) {
    if (avatar) avatar->texture = nullptr;
    if (IsOwnNick(nick)) {
        std::optional<std::string> cached;
        try {
            cached = platform::files::ReadAll(AvatarCache());
        } catch (const platform::files::FileError& e) {
            engine::Log::Warning("social", std::string("The avatar cache could not be read: ") + e.what());
        }
        if (cached && !cached->empty()) {
            ShowAvatar(*cached);
            return;
        }
    }
    AvatarTask(Ref<AccountManager>(this), url_getAvatar + Enc(nick), nick);
}

Task<void> AccountManager::AvatarTask(Ref<AccountManager> self, std::string url, std::string nick) {
    std::optional<std::string> bytes = co_await DownloadPictureOnWorker(url);
    AccountManager* manager = self.get();
    if (!manager || !bytes) co_return;
    // The page may show another account by now.
    const ::LegacyAccount* shown =
        manager->viewedLegacyAccount ? manager->viewedLegacyAccount.get() : LegacyAccount.get();
    if (!shown || !SameNick(shown->nick, nick)) co_return;
    // Only the own picture is written, because the cache is a single file that LoadAvatar reads
    // for the own nick. A failed write is logged and the picture is still shown.
    if (IsOwnNick(nick) && !bytes->empty()) {
        try {
            std::string path = AvatarCache();
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            platform::files::WriteAtomically(path, *bytes);
        } catch (const std::exception& e) {
            engine::Log::Warning("social", std::string("The avatar could not be cached: ") + e.what());
        }
    }
    manager->ShowAvatar(*bytes);
}

// Empty bytes or data that is not a picture leave the current texture untouched.
void AccountManager::ShowAvatar(const std::string& bytes) {
    if (!avatar || bytes.empty()) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto texture = ProjectManagement::ProjectManager::LoadTexture(std::span<const uint8_t>(data, bytes.size()));
    if (!texture) {
        engine::Log::Warning("social", "The avatar is not a picture the game can show");
        return;
    }
    avatar->texture = texture;
}

// Clears the old rows but keeps the "Item" template, and hides the own-place mark until a new
// reply tells where it belongs.
void AccountManager::OpenLeaderboard() {
    if (!LegacyAccount) return;
    Show(bigLeaderboardLocker.get(), true);
    if (RectTransform* content = bigLeaderboardContent.get())
        for (int i = content->childCount() - 1; i >= 0; --i) {
            GameObject* child = content->GetChild(i)->gameObject();
            if (child->name != "Item") Destroy(child);
        }
    if (youPanel) youPanel->gameObject()->SetActive(false);
    BigLeaderboardTask(Ref<AccountManager>(this), url_getLeaderboard);
}

void AccountManager::CloseLeaderboard() { Show(bigLeaderboardLocker.get(), false); }

// Makes one row for each line of the form nick and score, in the server's order. The places are
// counted here, unlike in the short leaderboard, where the server sends them.
Task<void> AccountManager::BigLeaderboardTask(Ref<AccountManager> self, std::string url) {
    std::string reply = co_await DownloadOnWorker(url);
    AccountManager* manager = self.get();
    if (!manager) co_return;
    if (legacy::IsError(reply)) {
        engine::Log::Error("social", "[OPEN LEADERBOARD] " + reply);
        co_return;
    }
    RectTransform* content = manager->bigLeaderboardContent.get();
    if (!content) co_return;
    GameObject* item = nullptr;
    for (int i = 0; i < content->childCount(); ++i)
        if (content->GetChild(i)->gameObject()->name == "Item") item = content->GetChild(i)->gameObject();
    if (!item) co_return;
    std::string own = LegacyAccount ? LegacyAccount->nick : std::string();
    int count = 0, ownPosition = -1;
    item->SetActive(true);
    for (const std::string& line : Lines(reply)) {
        std::vector<std::string> fields = Fields(line);
        if (fields.size() < 2) continue;  // an empty last line, or one that is not a row
        GameObject* rowObject = Instantiate(item, content);
        rowObject->name = "Row";
        auto* view = rowObject->GetComponent<legacy::LeaderboardRow>();
        bool mine = !own.empty() && SameNick(fields[0], own);
        // Taken before the count goes up, so it is an index from 0: the player in place 4 gets 3.
        // It stays -1 when no row is the player's own.
        if (mine) ownPosition = count;
        ++count;
        if (!view) continue;
        if (view->placeText) view->placeText->SetText("#" + std::to_string(count));
        if (view->nickText) view->nickText->SetText(fields[0]);
        if (view->scoreText) view->scoreText->SetText(fields[1]);
        if (view->button) view->button->Setup(manager, fields[0]);
        if (mine) {
            if (view->background) view->background->color = kOwnBigRow;
            if (view->scoreText) view->scoreText->color = Color::white();
        }
    }
    item->SetActive(false);
    if (RectTransform* you = manager->youPanel.get()) {
        // Where the own row lies along the list, as a mark beside it; no mark without an own row.
        you->gameObject()->SetActive(ownPosition >= 0);
        auto* track = dynamic_cast<RectTransform*>(you->parent());
        ui::ScrollRect* scroll = manager->bigLeaderboardScroll.get();
        if (track && scroll && scroll->content && count > 0) {
            // The track runs from the list's top as far as its rows go, so that the mark lies
            // beside the own row whenever every row is in view.
            ui::UiSystem::UpdateLayout();
            // The wanted height is the smaller of the view and the content, so a short list gets a
            // track that ends with its last row.
            RectTransform* view = scroll->viewport ? scroll->viewport.get() : RectOf(scroll);
            auto* parent = dynamic_cast<RectTransform*>(track->parent());
            float wanted = std::min(view->height(), scroll->content->height());
            // For a track stretched to its parent's height, its height is the parent's height plus
            // the top offset minus the bottom offset. With a parent of 600, a top offset of -50
            // and a wanted height of 400, the bottom offset becomes 150, and 600 - 50 - 150 is
            // 400.
            if (parent && wanted > 0)
                track->SetOffsetMin({track->offsetMin().x, parent->height() + track->offsetMax().y - wanted});
        }
        if (ownPosition >= 0) {
            float height = track ? track->height() : 0;
            // One row's share of the track, and never too small to see.
            you->SetSizeDelta({you->sizeDelta().x, std::max(24.0f, height / float(count))});
            // Places the mark by the share of rows above the own one. With 10 rows, index 3 and a
            // track of 400, the mark is 40 high and lies at -120; with 100 rows a share would be
            // 4, so the height stays at 24.
            you->SetAnchoredPosition({40, -(float(ownPosition) / float(count) * height)});
        }
    }
}

// Works back from the mark's position to a place in the list, so it relies on what
// BigLeaderboardTask set. A hidden mark means there is no own row, and nothing moves.
void AccountManager::LeaderboardScrollToMe() {
    ui::ScrollRect* scroll = bigLeaderboardScroll.get();
    RectTransform* you = youPanel.get();
    if (!scroll || !scroll->content || !you || !you->gameObject()->activeSelf()) return;
    auto* track = dynamic_cast<RectTransform*>(you->parent());
    float trackHeight = track ? track->height() : 0;
    if (trackHeight <= 0) return;
    ui::UiSystem::UpdateLayout();
    RectTransform* content = scroll->content.get();
    RectTransform* view = scroll->viewport ? scroll->viewport.get() : RectOf(scroll);
    // A mark at -120 on a track of 400 with content 1000 high gives 300 from the top.
    float along = -you->anchoredPosition().y / trackHeight * content->height();
    // Half the view is taken off to bring the row near the middle: 300 with a view of 400 gives
    // 100. The inner maximum keeps the upper limit from falling below 0 when the list is shorter
    // than the view, as std::clamp needs ordered limits.
    float top = std::clamp(along - view->height() / 2, 0.0f, std::max(0.0f, content->height() - view->height()));
    // Ends any running glide, which would otherwise carry the list away from the new position.
    scroll->StopMovement();
    content->SetAnchoredPosition({0, top});
}

void AccountManager::OnMoreBtnClicked() {
    // Sets a speed and not a position, so the page glides towards its lower part.
    if (accountPageRect) accountPageRect->SetVelocity({0, 4000});
}

// Another player's avatar cannot be changed, so a tap there does nothing. The picker's callback
// holds a handle because the page may be gone when the answer comes; no path means that nothing
// was picked.
void AccountManager::OnAvatarClick() {
    if (viewedLegacyAccount) return;
    Ref<AccountManager> self(this);
    platform::device::GalleryPicker::PickImage("Select avatar", "image/*", [self](std::optional<std::string> path) {
        if (auto* manager = self.get(); manager && path) manager->UploadAvatar(*path);
    });
}

// The picture appears at once, before the server has answered, and goes into the cache only after
// the server reports success. Without a login it is only shown.
void AccountManager::UploadAvatar(const std::string& path) {
    std::optional<std::string> bytes;
    try {
        bytes = platform::files::ReadAll(path);
    } catch (const platform::files::FileError& e) {
        engine::Log::Warning("social", std::string("The picked picture could not be read: ") + e.what());
        return;
    }
    if (!bytes || bytes->empty()) {
        engine::Log::Warning("social", "The picked picture is empty or gone");
        return;
    }
    ShowAvatar(*bytes);
    if (!LegacyAccount) return;
    std::filesystem::path file(path);
    // A picked "face.png" is sent with the file name "face.png" and the extension ".png", dot
    // included.
    std::vector<platform::http::FormPart> parts = {
        {"nick", LegacyAccount->nick, std::nullopt, ""},
        {"password", LegacyAccount->password, std::nullopt, ""},
        {"file", *bytes, file.filename().string(), "multipart/form-data"},
        {"extension", file.extension().string(), std::nullopt, ""},
    };
    auto request = platform::http::Request::PostForm(url_setAvatar, std::move(parts));
    // Set before the request starts, so that its end cannot be missed. The callback keeps its own
    // copy of the bytes and no pointer to the component, so it can finish after the page has
    // closed.
    request->SetOnComplete([saved = *bytes](const platform::http::Request& r) {
        std::string reply = r.ok() || legacy::IsError(r.body()) ? r.body() : "[ERR] " + r.error();
        engine::Log::Warning("social", "[SET AVATAR REPONSE] " + reply);
        // The picture is cached only when the reply has no error mark and contains "success" in
        // any letter case, so a refused picture does not replace the cached one.
        if (legacy::IsError(reply) || platform::text::ToLowerAscii(reply).find("success") == std::string::npos) return;
        try {
            std::string cache = AvatarCache();
            std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
            platform::files::WriteAtomically(cache, saved);
        } catch (const std::exception& e) {
            engine::Log::Warning("social", std::string("The avatar could not be cached: ") + e.what());
        }
    });
    platform::http::Start(request);
}

// Takes in the time not yet counted, then sends the sum as whole seconds.
void AccountManager::UpdateSessionTime() {
    if (!LegacyAccount) return;
    // Time since the menu last counted is time spent in the playing scene.
    CountPlayTime(24 * 60 * 60);
    long seconds = std::lround(lastUploadedPlayTime);
    // Emptied before the request goes out, so the next report holds only new seconds.
    lastUploadedPlayTime = 0;
    std::string url =
        GameNet::NetCore::Url_Server() + Localization::FormatText("/Account/UpdateInGameTime?nick={0}&seconds={1}",
                                                                  {Enc(LegacyAccount->nick), std::to_string(seconds)});
    // The server counts play time only for the account's own password.
    url += "&password=" + Enc(LegacyAccount->password);
    // The job owns its address and touches neither the component nor the account, so a scene
    // change or a new login does not disturb it.
    Tasks::Run([url = std::move(url)] {
        std::string reply = legacy::Download(url);
        if (legacy::IsError(reply)) engine::Log::Warning("social", "The play time was not counted: " + reply);
    });
}

// Counts the menu's time frame by frame. Without an account the clock is held at "nobody counts",
// so time before a login is not credited.
void AccountManager::Update() {
    if (!LegacyAccount) {
        lastCounted = -1;
        return;
    }
    // Starts the clock one frame back, so the first frame counts too: at 100.0 with a frame of
    // 0.016 it starts from 99.984.
    if (lastCounted < 0) lastCounted = Time::realtimeAsDouble() - Time::unscaledDeltaTime();
    // The cap of one frame keeps a longer gap out of this count; only UpdateSessionTime credits
    // such a gap.
    CountPlayTime(Time::unscaledDeltaTime());
    // Another player's page shows that player's time, which must not be overwritten with the own
    // one.
    if (accountPlayTime && !viewedLegacyAccount)
        accountPlayTime->SetText(legacy::PlayTimeText(LegacyAccount->playTime));
    if (lastUploadedPlayTime >= kReportEvery) UpdateSessionTime();
}

namespace {
// Constructing this object hands ResetForTests to the static services, so nothing in this code
// calls it directly.
const engine::StaticServices::Registration registration("legacy account pages", engine::StaticServices::Stage::Game,
                                                        &AccountManager::ResetForTests);
}  // namespace
