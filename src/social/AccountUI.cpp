/*
 * Keeps the player's account session: it logs in from the saved file or the sign-in window, takes
 * the server's answers and hands them to the windows. Configuration subscribes the handlers;
 * OnConnect then tries the saved session, LogIn sends the call, and OnLogIn stores the account in
 * Payload::Account, which the rest of the class takes as "logged in". Two members link a call to
 * its later answer: `isLoginBySession` tells where the log-in came from, and `sessionToWrite`
 * holds the text to save once it succeeds. Update adds the played time to the account each frame.
 */
#include "social/AccountUI.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"
#include "maps/AdvancedSaveManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "platform/files/Files.h"
#include "social/SessionFile.h"

namespace Multiplayer::Accounts {

using GameNet::NetCore;
using GameNet::Payload;
using SA = GameNet::NetCore::ServerActions;
using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;

namespace {

// A tick is 100 nanoseconds, so a millisecond holds 10,000 of them. The interval below is in
// seconds, like the clock it is compared with in Update.
constexpr int64_t kTicksPerMillisecond = 10'000;
constexpr double kStampInterval = 30.0;

const char* PictureName(AccountUI::OwnPicture picture) {
    return picture == AccountUI::OwnPicture::Avatar ? "avatar" : "profile background";
}

// One download function shared by all AccountUI objects, empty until SetPictureFetch is called.
// Being a local static it is created on first use, so it does not depend on the order in which
// static objects are initialised.
AccountUI::PictureFetch& Fetch() {
    static AccountUI::PictureFetch fetch;
    return fetch;
}

// The handlers dereference the result right after this check, so a null one has to stop here; it
// is logged under the event's name.
bool Has(const std::shared_ptr<OperationMessage>& op, const char* event) {
    if (op) return true;
    engine::Log::Warning("social", std::string(event) + " arrived without its result and was ignored");
    return false;
}

}  // namespace

void AccountUI::SetPictureFetch(PictureFetch fetch) { Fetch() = std::move(fetch); }

void AccountUI::ResetForTests() { Fetch() = nullptr; }

void AccountUI::Configuration() {
    auto subs = NetCore::Subs();
    subs->Accounts_OnLogIn.Subscribe(this, [this](std::shared_ptr<OperationMessage> op) { OnLogIn(op); });
    subs->Accounts_OnSignUp.Subscribe(this, [this](std::shared_ptr<OperationMessage> op) { OnSignUp(op); });
    subs->Accounts_OnView.Subscribe(this, [this](std::shared_ptr<AccountData> account) { OnView(account); });
    subs->Accounts_OnChangeEmail.Subscribe(this, [this](std::shared_ptr<OperationMessage> op) { OnChangeEmail(op); });
    subs->Accounts_OnChangePassword.Subscribe(this,
                                              [this](std::shared_ptr<OperationMessage> op) { OnChangePassword(op); });
    subs->Accounts_OnConfirmRestore.Subscribe(this, [this](bool success) { OnConfirmRestore(success); });
}

// The old plain file goes first when it exists. LogInByOldSession deletes it, so later connects
// normally reach the enciphered session below. A saved session that cannot be read simply leaves
// the player logged out.
void AccountUI::LogInBySession() {
    if (platform::files::Exists(session::LegacyFilePath())) {
        LogInByOldSession();
        return;
    }
    session::ReadResult saved = session::Read();
    if (saved.outcome != session::ReadOutcome::Read) return;
    // Set before the call because OnLogIn reads it: the sign-in window is then not told of the
    // result, and CreateSession does not write again what was just read from the file.
    isLoginBySession = true;
    LogIn(saved.credentials.nick, saved.credentials.password);
}

void AccountUI::LogInByOldSession() {
    std::optional<std::string> text;
    try {
        text = platform::files::ReadAll(session::LegacyFilePath());
    } catch (const platform::files::FileError& e) {
        engine::Log::Error("social", std::string("The old saved session could not be read: ") + e.what());
        // The file is left in place here, so the next connect tries it again.
        return;
    }
    // The plain file is read once: it holds a password in the clear, and a successful log-in saves
    // the session enciphered.
    std::error_code ec;
    // Deleted before it is parsed, so text without a nick and password goes as well. The
    // error_code overload does not throw on a failed delete: that is logged and the log-in still
    // goes ahead.
    std::filesystem::remove(session::LegacyFilePath(), ec);
    if (ec) engine::Log::Error("social", "Could not delete the old saved session: " + ec.message());
    std::optional<SessionCredentials> credentials = text ? session::ParseLegacySessionText(*text) : std::nullopt;
    if (!credentials) {
        engine::Log::Info("social", "The old saved session holds no nick and password and was deleted");
        return;
    }
    // Treated like a log-in typed by hand, so that CreateSession saves the nick and password in
    // the new form once the server accepts them.
    isLoginBySession = false;
    LogIn(credentials->nick, credentials->password);
}

// Setting `wrapper` also lets Update count time, which it does not do before the first connect.
void AccountUI::OnConnect(engine::Component* connectionWrapper) {
    wrapper = connectionWrapper;
    LogInBySession();
}

void AccountUI::LogIn(const std::string& nick, const std::string& password) {
    SA::Account::LogIn(nick, password);
    // The text is built now, while the password is at hand, and waits for OnLogIn. A further
    // attempt replaces it, so the session saved belongs to the latest one.
    sessionToWrite = session::SessionText(nick, password);
}

void AccountUI::SignUp(const std::string& nick, const std::string& password, const std::string& country,
                       const std::string& email) {
    SA::Account::SignUp(nick, password, country, email);
}

void AccountUI::Restore(const std::string& nick, const std::string& password) { SA::Account::Restore(nick, password); }

void AccountUI::ConfirmRestore(const std::string& code) { SA::Account::ConfirmRestore(code); }

// The order matters. Payload::Account is set first because the picture downloads and SyncCoins
// read it; CreateSession runs while `isLoginBySession` still tells where the log-in came from; and
// NetCore::OnLogIn is raised last, so its listeners find the account, session and coins already
// settled.
void AccountUI::OnLogIn(const std::shared_ptr<OperationMessage>& op) {
    if (Has(op, "Accounts_OnLogIn")) {
        // A log-in from the saved session was not asked for in the window, so its refusal brings
        // up no message.
        if (!isLoginBySession)
            if (auto* window = signUI.get()) window->OnLogInResult(*op);
        if (op->Type == OperationMessage::OperationType::Success && !op->Account)
            engine::Log::Error("social", "A successful log-in came without its account and was ignored");
        if (op->Type == OperationMessage::OperationType::Success && op->Account) {
            Payload::Account = op->Account;
            // Time counted before this log-in belongs to a guest or to another account.
            Payload::PrevInGameTimeUpdate = 0;
            auto* profile = profileUI.get();
            // The pictures are fetched here unless the profile window already holds an account, as
            // it may when the log-in follows a reconnect.
            if (!profile || !profile->HoldsAccount()) {
                SaveAvatarToCache(false);
                SaveBackgroundToCache(false);
            }
            CreateSession();
            SyncCoins();
            sessionToWrite.clear();
            isLoginBySession = false;
            NetCore::OnLogIn.Invoke();
            return;
        }
    }
    // Reached by a missing result, a refusal or a success without its account. Clearing the flag
    // makes sure the next log-in typed by hand reports to the window.
    isLoginBySession = false;
}

void AccountUI::OnSignUp(const std::shared_ptr<OperationMessage>& op) {
    if (!Has(op, "Accounts_OnSignUp")) return;
    if (auto* window = signUI.get()) window->OnSignUpResult(*op);
}

void AccountUI::OnView(const std::shared_ptr<AccountData>& account) {
    if (auto* profile = profileUI.get()) profile->ShowAccount(account);
}

void AccountUI::OnChangeEmail(const std::shared_ptr<OperationMessage>& op) {
    if (!Has(op, "Accounts_OnChangeEmail")) return;
    if (auto* editor = profileEditUI.get()) editor->OnChangeEmail(*op);
}

void AccountUI::OnChangePassword(const std::shared_ptr<OperationMessage>& op) {
    if (!Has(op, "Accounts_OnChangePassword")) return;
    if (auto* editor = profileEditUI.get()) editor->OnChangePassword(*op);
}

void AccountUI::OnConfirmRestore(bool success) {
    if (auto* window = signUI.get()) window->OnConfirmRestore(success);
}

void AccountUI::OnRestore(const std::shared_ptr<OperationMessage>& op) {
    if (!Has(op, "A restore result")) return;
    if (auto* window = signUI.get()) window->OnRestore(*op);
}

// The account is cleared before the event is raised, so listeners already see nobody logged in.
// One of them is the sign-in window, which empties its passwords.
void AccountUI::LogOut() {
    DeleteSession();
    Payload::Account = nullptr;
    Payload::PrevInGameTimeUpdate = 0;
    NetCore::OnLogOut.Invoke();
}

void AccountUI::OnProfileBtnClick() {
    if (Payload::Account) {
        if (auto* profile = profileUI.get()) profile->ShowOwnAccount();
    } else if (auto* window = signUI.get()) {
        window->ShowLogIn();
    }
}

void AccountUI::ShowMessage(const std::string& msg) {
    if (auto* window = messageWindow.get()) window->SetActive(true);
    if (auto* body = messageBodyText.get()) body->SetText(msg);
}

bool AccountUI::HasSession(bool old) {
    return platform::files::Exists(old ? session::LegacyFilePath() : session::FilePath());
}

// Writes at most once per log-in: the text is cleared after the write, and an empty text ends the
// call early.
void AccountUI::CreateSession() {
    if (isLoginBySession) return;
    if (sessionToWrite.empty()) return;  // nothing was sent, or this log-in's session is saved already
    session::Write(sessionToWrite);
    sessionToWrite.clear();
}

// The picture caches go with the session, as they belong to the account that is leaving. Clearing
// the pending text keeps a later CreateSession from saving the old credentials again.
void AccountUI::DeleteSession() {
    session::DeleteWithPictureCaches();
    isLoginBySession = false;
    sessionToWrite.clear();
}

// Saves the session anew under the given password, with the nick taken from the logged-in account.
// The old file is deleted first in any case, so when nobody is logged in no saved session remains.
void AccountUI::RefreshSession(const std::string& password) {
    session::DeleteWithPictureCaches();
    if (!Payload::Account) {
        engine::Log::Warning("social", "The session was not saved anew: nobody is logged in");
        return;
    }
    session::Write(session::SessionText(Payload::Account->Nick, password));
}

void AccountUI::SaveAvatarToCache(bool) { SavePictureToCache(OwnPicture::Avatar); }

void AccountUI::SaveBackgroundToCache(bool) { SavePictureToCache(OwnPicture::Background); }

// Starts a download and returns; the bytes go to the profile window when they arrive, and nothing
// is written to disk here. Without an account, or before a download function is set, no request is
// made.
void AccountUI::SavePictureToCache(OwnPicture picture) {
    if (!Payload::Account) return;
    std::string what = PictureName(picture);
    if (!Fetch()) {
        engine::Log::Warning("social", "The own " + what + " was not refreshed: pictures cannot be downloaded yet");
        return;
    }
    // The download may end after this component is gone. The callback therefore holds a Ref and
    // asks it again, dropping the bytes when it gives null, where a captured `this` would dangle.
    engine::Ref<AccountUI> self(this);
    Fetch()(
        Payload::Account->Nick, picture,
        [self, picture](std::vector<uint8_t> bytes) {
            auto* ui = self.get();
            if (!ui) return;
            auto* profile = ui->profileUI.get();
            if (!profile) return;
            if (picture == OwnPicture::Avatar)
                profile->OnGetAvatar(bytes);
            else
                profile->OnGetBackground(bytes);
        },
        [what](std::string reason) {
            engine::Log::Warning("social", "The own " + what + " could not be refreshed: " + reason);
        });
}

void AccountUI::SyncCoins() {
    if (!Payload::Account) return;
    // Coins of -1 mark an account that takes over the device's count. With 250 coins on the device
    // the log reads "250 / -1", the account gets 250 and the server is told. As the value is then
    // no longer -1, a second call does nothing.
    if (Payload::Account->Coins != -1) return;
    int32_t local = AdvancedSaveManager::prefs().coins;
    engine::Log::Info("social",
                      "Sync coins: " + std::to_string(local) + " / " + std::to_string(Payload::Account->Coins));
    Payload::Account->Coins = local;
    SA::Shop::SyncCoins(Payload::Account->Nick, local);
}

void AccountUI::UpdateInGameTime() {
    if (Payload::Account) inGameTimeSent = engine::Time::realtimeSinceStartup();
}

// With nobody logged in both calls return at once, so this may run on any scene.
void AccountUI::OnSceneLoad() {
    SaveAvatarToCache(false);
    SaveBackgroundToCache(false);
}

void AccountUI::Update() {
    if (!wrapper || !Payload::Account) return;
    // Unscaled time keeps counting at full speed when the game is paused or slowed. A frame of
    // 0.0167 s is 16.7 ms, rounded to 17, which adds 170,000 ticks.
    auto milliseconds = static_cast<int64_t>(std::llround(engine::Time::unscaledDeltaTime() * 1000.0));
    Payload::Account->InGameTimeTicks += milliseconds * kTicksPerMillisecond;
    if (engine::Time::realtimeAsDouble() - inGameTimeSent > kStampInterval) UpdateInGameTime();
}

namespace {
// Registers the reset during static initialisation, so a download function set by one test does
// not carry over once the services are reset.
const engine::StaticServices::Registration registration("own picture download", engine::StaticServices::Stage::Game,
                                                        &AccountUI::ResetForTests);
}  // namespace

}  // namespace Multiplayer::Accounts
