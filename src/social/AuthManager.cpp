/*
 * Sends log-in and sign-up requests through the account page object and turns their text replies
 * into changes of the panel and of the saved session. A form's button notes the kind of request in
 * `request` and disables controls of that form; the reply lands in `response`, where Update finds
 * it, enables those controls again and acts by kind. A successful sign-up leads straight into a
 * log-in, so both ways end in the same branch, which saves the session. Start makes the same
 * log-in from a stored session, and OnLogOut removes the files and the account.
 */
#include "social/AuthManager.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "platform/files/Files.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Trim.h"
#include "social/AccountManager.h"
#include "social/SessionFile.h"

using namespace engine;
namespace session = Multiplayer::Accounts::session;

namespace {

bool Reachable() { return Application::internetReachability() != NetworkReachability::NotReachable; }

// The error_code overload does not throw, and a file that is already missing is no error to it, so
// only a real failure to delete is logged.
void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) engine::Log::Error("social", "Could not delete " + path + ": " + ec.message());
}

void Interactable(ui::Selectable* control, bool value) {
    if (control) control->SetInteractable(value);
}

// Null for a missing parent or an index past the end, so callers can skip forms the panel lacks:
// with three children, index 3 gives null.
GameObject* Child(GameObject* o, int index) {
    if (!o || index >= o->transform()->childCount()) return nullptr;
    return o->transform()->GetChild(index)->gameObject();
}

ui::Text* ErrorLabel(ui::InputField* field) {
    if (!field || field->transform()->childCount() == 0) return nullptr;
    GameObject* last = field->transform()->GetChild(field->transform()->childCount() - 1)->gameObject();
    return last->GetComponent<ui::Text>();
}

std::string Text(const Ref<ui::InputField>& field) { return field ? field->text() : std::string(); }

}  // namespace

void AuthManager::ShowError(ui::InputField* field, const std::string& text) {
    if (ui::Text* label = ErrorLabel(field)) {
        label->SetText(text);
        label->gameObject()->SetActive(true);
    }
}

void AuthManager::HideError(ui::InputField* field) {
    if (ui::Text* label = ErrorLabel(field)) label->gameObject()->SetActive(false);
}

void AuthManager::Start() {
    if (!manager) {
        engine::Log::Warning("social", "The account panel has no account page and cannot log in");
        return;
    }
    std::optional<Multiplayer::Accounts::SessionCredentials> saved;
    std::string legacyPath = session::LegacyFilePath();
    if (platform::files::Exists(legacyPath)) {
        // Stays unset when the read throws, which keeps an unreadable file apart from an empty
        // one: the unreadable file is left in place, the empty one is still parsed.
        std::optional<std::string> text;
        try {
            text = platform::files::ReadAll(legacyPath);
        } catch (const platform::files::FileError& e) {
            engine::Log::Error("social", std::string("The old saved session could not be read: ") + e.what());
        }
        if (text) {
            // Text that does not parse leaves `saved` unset, and the test below then deletes the
            // file without writing a session.
            saved = session::ParseLegacySessionText(*text);
            // The plain file holds the password in the clear: it goes once the session is kept
            // enciphered, so nothing is lost when this log-in does not go through.
            if (!saved || session::Write(session::SessionText(saved->nick, saved->password))) Remove(legacyPath);
        }
    } else {
        session::ReadResult read = session::Read();
        if (read.outcome == session::ReadOutcome::Read) saved = read.credentials;
    }
    if (!saved) return;
    // Set before the call, because Update chooses its branch by this text when the reply is there.
    request = "LogIn";
    Interactable(login_btn.get(), false);
    Interactable(login_switchBtn.get(), false);
    manager->LogIn(saved->nick, saved->password, this);
}

// Without a network nothing opens, not even for a logged-in player. Otherwise the account decides
// between the account page and the panel, which opens at its log-in form.
void AuthManager::OnAccountBtnClicked() {
    if (!Reachable()) return;
    if (AccountManager::LegacyAccount) {
        if (manager) manager->LoadAccountPage();
        return;
    }
    if (locker) locker->SetActive(true);
    ShowLogInForm();
}

void AuthManager::ShowLogInForm() {
    for (ui::InputField* field : {login_nickname.get(), login_password.get()}) HideError(field);
    if (GameObject* form = Child(locker.get(), 1)) form->SetActive(true);
    if (GameObject* form = Child(locker.get(), 2)) form->SetActive(false);
    if (GameObject* form = Child(locker.get(), 3)) form->SetActive(false);
}

void AuthManager::ShowSignUpForm() {
    for (ui::InputField* field : {sign_nickname.get(), sign_password.get(), sign_confirm.get()}) HideError(field);
    if (GameObject* form = Child(locker.get(), 1)) form->SetActive(false);
    if (GameObject* form = Child(locker.get(), 2)) form->SetActive(true);
}

void AuthManager::ClosePanel() {
    if (locker) locker->SetActive(false);
}

void AuthManager::OnLogInBtnClick() {
    HideError(login_nickname.get());
    HideError(login_password.get());
    // Only the nick is trimmed: " abc " is sent as "abc", while a password of one space counts as
    // filled and is sent as it is.
    std::string nick(platform::text::TrimWhiteSpace(Text(login_nickname)));
    std::string password = Text(login_password);
    if (nick.empty()) {
        ShowError(login_nickname.get(), "Empty nickname");
        return;
    }
    if (password.empty()) {
        ShowError(login_password.get(), "Empty password");
        return;
    }
    if (!manager) return;
    request = "LogIn";
    Interactable(login_btn.get(), false);
    Interactable(login_switchBtn.get(), false);
    manager->LogIn(nick, password, this);
}

void AuthManager::OnSignUpBtnClick() {
    HideError(sign_nickname.get());
    HideError(sign_password.get());
    HideError(sign_confirm.get());
    std::string nick = Text(sign_nickname), password = Text(sign_password);
    if (platform::text::TrimWhiteSpace(nick).empty()) {
        ShowError(sign_nickname.get(), "Empty nickname");
        return;
    }
    if (!legacy::HasOnlyPlainCharacters(nick)) {
        ShowError(sign_nickname.get(), "Contains spec. symbols");
        return;
    }
    if (password.empty()) {
        ShowError(sign_password.get(), "Empty password");
        return;
    }
    if (!legacy::HasOnlyPlainCharacters(password)) {
        ShowError(sign_password.get(), "Contains spec. symbols");
        return;
    }
    if (Text(sign_confirm) != password) {
        ShowError(sign_confirm.get(), "Incorrect password");
        return;
    }
    if (!manager) return;
    request = "SignUp";
    // The input fields are locked too, since Update reads nick and password from them again for
    // the log-in that follows a successful sign-up; an edit in between would log in with other
    // text.
    for (ui::Selectable* control : std::initializer_list<ui::Selectable*>{
             sign_btn.get(), sign_switchBtn.get(), sign_nickname.get(), sign_password.get(), sign_confirm.get()})
        Interactable(control, false);
    manager->SignUp(nick, password, this);
}

void AuthManager::Update() {
    if (response.empty()) return;
    // Both strings are taken and cleared before the reply is handled. One reply is thus handled
    // once, and the "LogIn" that a successful sign-up sets further down is not wiped.
    std::string req = std::move(request), reply = std::move(response);
    request.clear();
    response.clear();
    bool failed = legacy::IsError(reply);
    // Chooses the field an error appears under: a reply with "Nick" anywhere in it, in upper or
    // lower case, concerns the nickname.
    bool aboutNick = platform::text::ToLowerAscii(reply).find("nick") != std::string::npos;
    if (req == "LogIn") {
        Interactable(login_btn.get(), true);
        Interactable(login_switchBtn.get(), true);
        if (!failed) {
            Interactable(accountBtn.get(), true);
            ClosePanel();
            // The credentials come from the account, not from the input fields: a log-in begun by
            // Start or by a sign-up leaves the log-in fields unfilled.
            if (const auto& account = AccountManager::LegacyAccount)
                session::Write(session::SessionText(account->nick, account->password));
        } else {
            ShowError(aboutNick ? login_nickname.get() : login_password.get(), legacy::ErrorMessage(reply));
        }
    } else if (req == "SignUp") {
        for (ui::Selectable* control : std::initializer_list<ui::Selectable*>{
                 sign_btn.get(), sign_switchBtn.get(), sign_nickname.get(), sign_password.get(), sign_confirm.get()})
            Interactable(control, true);
        if (!failed) {
            // The reply to this second request comes up in a later pass and takes the log-in
            // branch above, which closes the panel and saves the session.
            request = "LogIn";
            if (manager) manager->LogIn(Text(sign_nickname), Text(sign_password), this);
        } else if (aboutNick) {
            ShowError(sign_nickname.get(), legacy::ErrorMessage(reply));
        }
    }
}

void AuthManager::OnLogOut() {
    if (showScreen) {
        showScreen(mainScreen.get());
    } else {
        if (mainScreen) mainScreen->SetActive(true);
        // The log-out button sits on the account page, which would stay over the main screen.
        if (manager && manager->accountPageScreen) manager->accountPageScreen->SetActive(false);
    }
    std::string data = Application::persistentDataPath();
    if (platform::files::Exists(session::LegacyFilePath())) Remove(session::LegacyFilePath());
    Remove(session::FilePath());
    Remove(data + session::kAvatarCacheName);
    // From here OnAccountBtnClicked opens the log-in form again instead of the account page.
    AccountManager::LegacyAccount = nullptr;
    if (manager) manager->viewedLegacyAccount = nullptr;
}
