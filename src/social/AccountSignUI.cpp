/*
 * Runs the sign-in window: checks what is typed, switches between log-in, sign-up and restore, and
 * passes submits on to the account session in `ui`. Each field change goes through
 * OnInputFieldChange, which colours the fields and sets `canContinue`; the submit buttons read
 * that flag, ask CanReachServer and then lock themselves. The answer comes back later through the
 * OnLogInResult, OnSignUpResult, OnRestore and OnConfirmRestore handlers, which show the outcome.
 * The mode lives in `isLogInActive` and in which fields are active, and Show sets both together.
 */
#include "social/AccountSignUI.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/ui/Theme.h"
#include "kit/HelperUI.h"
#include "net/NetCore.h"
#include "platform/serial/EnumNames.h"
#include "platform/signalr/HubConnection.h"
#include "social/AccountUI.h"

namespace KorvaneServer::Multiplayer::Accounts {

using engine::Localization;
using InGame::Helpers::HelperUI;

namespace {

// Empty text counts as blank, since the loop then finds nothing to object to. The bytes are read
// as unsigned char because std::isspace is undefined for negative values, which UTF-8 letters can
// give as plain char.
bool IsBlank(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A field that is not wired reads as empty text, so a required one fails its check as blank
// instead of crashing.
std::string TextOf(const engine::Ref<engine::ui::InputField>& field) { return field ? field->text() : std::string(); }

void Colour(const engine::Ref<engine::ui::InputField>& field, engine::Color color) {
    HelperUI::ColorInputField(field.get(), color);
}

// Asks the field's own object, the one Show switches on and off, so it tells the mode. A field
// that is not wired counts as hidden.
bool Shown(const engine::Ref<engine::ui::InputField>& field) { return field && field->gameObject()->activeSelf(); }

// The button that submits in the shown mode stands out; the other only switches the mode.
void Emphasise(engine::ui::Button* button, bool submits) {
    if (!button) return;
    using namespace engine::ui::theme;
    if (auto* face = button->gameObject()->GetComponent<engine::ui::Image>())
        face->color = submits ? kAccent : kSurfaceHigh;
    if (engine::Transform* label = button->transform()->Find("Content/Text"))
        if (auto* text = label->gameObject()->GetComponent<engine::ui::Text>())
            text->color = submits ? kBackground : kText;
}

}  // namespace

void AccountSignUI::Start() {
    // A log-out leaves no password behind in the window.
    GameNet::NetCore::OnLogOut.Subscribe(this, [this] { EmptyPasswords(); });
}

// Works on texts alone and touches no field, so the outcome depends just on the arguments. In
// sign-up mode "Ann", "abc", "abd", "a@b" gives nick and password true, password2 false because
// the two differ, and email false for want of a dot. In log-in mode password2 and email keep their
// true defaults.
AccountSignUI::Check AccountSignUI::CheckFields(const std::string& nick, const std::string& password,
                                                const std::string& password2, const std::string& email, bool signUp) {
    Check c;
    c.nick = !IsBlank(nick);
    c.password = !IsBlank(password);
    if (signUp) {
        c.password2 = password2 == password;
        // The e-mail is optional: left empty, `email` stays true and does not block the sign-up.
        if (email.empty()) {
            c.emailColoured = false;
        } else {
            c.email = email.find('@') != std::string::npos && email.find('.') != std::string::npos;
        }
    }
    return c;
}

// Any refusal that mentions "password", in whatever case, blames the password: "Wrong Password" is
// lowered and matches. All other messages, an empty one included, give "NoSuchAccount".
// OnLogInResult also picks the field to colour from this key, so a new key needs a case there.
const char* AccountSignUI::LogInFailureKey(const std::string& message) {
    return Lower(message).find("password") != std::string::npos ? "InvalidPassword" : "NoSuchAccount";
}

std::string AccountSignUI::CountryName() {
    // The region of the user's locale ("de_DE.UTF-8" is Germany), as the device's settings give it.
    std::string locale;
    // The first variable that is set and not empty wins, in the order POSIX gives them: LC_ALL
    // overrides LC_MESSAGES, which overrides LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) {
            locale = value;
            break;
        }
    std::string region;
    if (auto under = locale.find('_'); under != std::string::npos) {
        // In "de_DE.UTF-8" the underscore is at 2, so two characters from 3 give "DE". A locale
        // such as "C" has no underscore and leaves the region empty. An underscore at the very end
        // is harmless too: substr at the text's length returns an empty string.
        region = locale.substr(under + 1, 2);
        for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> kNames[] = {
        {"US", "United States"}, {"GB", "United Kingdom"}, {"CA", "Canada"},   {"AU", "Australia"},
        {"DE", "Germany"},       {"FR", "France"},         {"BE", "Belgium"},  {"CH", "Switzerland"},
        {"IT", "Italy"},         {"ES", "Spain"},          {"PT", "Portugal"}, {"NL", "Netherlands"},
        {"PL", "Poland"},        {"CZ", "Czechia"},        {"UA", "Ukraine"},  {"RU", "Russia"},
        {"BY", "Belarus"},       {"KZ", "Kazakhstan"},     {"NO", "Norway"},   {"SE", "Sweden"},
        {"FI", "Finland"},       {"DK", "Denmark"},        {"IE", "Ireland"},  {"AT", "Austria"},
        {"BR", "Brazil"},        {"MX", "Mexico"},         {"IN", "India"},    {"JP", "Japan"},
        {"CN", "China"},         {"KR", "South Korea"},    {"TR", "Turkey"},   {"IL", "Israel"},
    };
    for (const auto& [code, name] : kNames)
        if (region == code) return name;
    // A region outside the table is sent as its bare code, "AR" for example; without a region the
    // name is "Unknown".
    return region.empty() ? "Unknown" : region;
}

// Puts the whole window into one mode, whatever it showed before, so it can be called again at any
// time. The typed texts stay, which lets the nick and password carry over from one mode to the
// other.
void AccountSignUI::Show(bool logIn) {
    if (window) window->SetActive(true);
    if (restore_window) restore_window->SetActive(false);
    if (headerText) headerText->SetText(Localization::Get(logIn ? "LogInAccount" : "SignUpAccount"));
    isLogInActive = logIn;
    for (auto* field : {&nickField, &passwordField, &password2Field, &emailField}) Colour(*field, defaultColor);
    // From here on Shown answers for the new mode, and OnInputFieldChange relies on it to decide
    // whether the repeated password and the e-mail count.
    if (password2Field) password2Field->gameObject()->SetActive(!logIn);
    if (emailField) emailField->gameObject()->SetActive(!logIn);
    if (restoreLink) restoreLink->SetActive(logIn);
    // Unlocks the buttons even if an earlier submit was never answered; otherwise a reopened
    // window could stay locked.
    SetButtons(true);
    Emphasise(logInBtn.get(), logIn);
    Emphasise(signUpBtn.get(), !logIn);
    // The width is kept and just the height follows the mode. With a panelExtra of 200 the panel
    // is 564 high for log-in and 760 for sign-up.
    const float height = logIn ? kLogInBodyHeight : kSignUpBodyHeight;
    if (bodyRect) bodyRect->SetSizeDelta({bodyRect->sizeDelta().x, height});
    if (panelRect) panelRect->SetSizeDelta({panelRect->sizeDelta().x, height + panelExtra});
}

void AccountSignUI::ShowLogIn() { Show(true); }

void AccountSignUI::ShowSignUp() { Show(false); }

void AccountSignUI::ShowRestore() {
    if (window) window->SetActive(false);
    if (restore_window) restore_window->SetActive(true);
    if (restore_resultPan) restore_resultPan->SetActive(false);
    // Carries the nick over from the log-in, but leaves one already typed on the restore page
    // alone.
    if (restore_nick && nickField && restore_nick->text().empty())
        restore_nick->SetTextWithoutNotify(nickField->text());
}

void AccountSignUI::Close() {
    if (window) window->SetActive(false);
    if (restore_window) restore_window->SetActive(false);
}

// Both buttons are locked together while a log-in or sign-up is under way, so the player can
// neither submit twice nor switch the mode before the answer.
void AccountSignUI::SetButtons(bool interactable) {
    if (logInBtn) logInBtn->SetInteractable(interactable);
    if (signUpBtn) signUpBtn->SetInteractable(interactable);
}

// The texts are set without notifying, so OnInputFieldChange does not run and `canContinue` has to
// be cleared by hand here.
void AccountSignUI::EmptyPasswords() {
    for (auto* field : {&passwordField, &password2Field, &restore_newPassword})
        if (*field) (*field)->SetTextWithoutNotify("");
    // An empty password does not pass: the next submit waits for one to be typed.
    canContinue = false;
}

void AccountSignUI::OnInputFieldChange() {
    Check c = CheckFields(TextOf(nickField), TextOf(passwordField), TextOf(password2Field), TextOf(emailField),
                          Shown(password2Field) || Shown(emailField));
    Colour(nickField, c.nick ? defaultColor : invalidColor);
    Colour(passwordField, c.password ? defaultColor : invalidColor);
    if (Shown(password2Field)) Colour(password2Field, c.password2 ? defaultColor : invalidColor);
    if (Shown(emailField) && c.emailColoured) Colour(emailField, c.email ? defaultColor : invalidColor);
    // The hidden fields of log-in mode never block.
    canContinue = c.nick && c.password && (!Shown(password2Field) || c.password2) && (!Shown(emailField) || c.email);
}

// Has to be asked before SetButtons(false): when it refuses, no call is sent and no answer would
// come to unlock the buttons.
bool AccountSignUI::CanReachServer() {
    if (GameNet::NetCore::State() == platform::signalr::ConnectionState::Connected) return true;
    engine::Log::Warning("social", "The sign-in window waits for the server: the hub is not connected");
    if (ui) ui->ShowMessage(Localization::Get("SignIn.NotConnected"));
    return false;
}

// The button has two jobs: in sign-up mode it just switches to log-in, and a second click submits.
// OnSignUpBtnClick mirrors it.
void AccountSignUI::OnLogInBtnClick() {
    if (!isLogInActive) {
        ShowLogIn();
        return;
    }
    if (!canContinue || !ui) return;
    if (!CanReachServer()) return;
    SetButtons(false);
    ui->LogIn(TextOf(nickField), TextOf(passwordField));
}

void AccountSignUI::OnSignUpBtnClick() {
    if (isLogInActive) {
        ShowSignUp();
        return;
    }
    if (!canContinue || !ui) return;
    if (!CanReachServer()) return;
    SetButtons(false);
    ui->SignUp(TextOf(nickField), TextOf(passwordField), CountryName(), TextOf(emailField));
}

void AccountSignUI::OnEyeBtnClick() {
    if (!passwordField) return;
    using Type = engine::ui::InputField::ContentType;
    // `hidden` is the state before the click. When it is true the text becomes readable and the
    // icon turns to hideSprite, the action the next click offers.
    const bool hidden = passwordField->contentType == Type::Password;
    passwordField->contentType = hidden ? Type::Standard : Type::Password;
    if (eyeImage) eyeImage->SetText(engine::ui::theme::IconText(hidden ? hideSprite : showSprite));
    passwordField->SetTextWithoutNotify(passwordField->text());
}

// AccountUI calls this for log-ins that did not come from the saved session. On success the
// passwords are emptied before the window closes; on refusal they stay, so the player can correct
// one field and try again.
void AccountSignUI::OnLogInResult(const OperationMessage& op) {
    std::string type(platform::serial::EnumName(op.Type).value_or("?"));
    engine::Log::Info("social", "OnLogInResult: " + type + " " + op.Message);
    SetButtons(true);
    Colour(nickField, defaultColor);
    Colour(passwordField, defaultColor);
    if (op.Type == OperationMessage::OperationType::Success) {
        EmptyPasswords();
        if (window) window->SetActive(false);
        return;
    }
    const char* key = LogInFailureKey(op.Message);
    // The key is wrapped in std::string because comparing two `const char*` would compare
    // addresses, not text.
    Colour(std::string(key) == "InvalidPassword" ? passwordField : nickField, invalidColor);
    if (ui) ui->ShowMessage(Localization::Get(key));
}

void AccountSignUI::OnSignUpResult(const OperationMessage& op) {
    SetButtons(true);
    if (op.Type == OperationMessage::OperationType::Success) {
        EmptyPasswords();
        if (window) window->SetActive(false);
        return;
    }
    Colour(nickField, invalidColor);
    // The server's sign-up refusals are localisation keys; one the table does not know is shown
    // as the server wrote it.
    if (ui) ui->ShowMessage(Localization::Has(op.Message) ? Localization::Get(op.Message) : op.Message);
}

// Despite its name it sends the new password along with the nick; the code goes out later, alone,
// through OnApplyBtnClick. Both fields are coloured in one pass, so two blanks are marked at once.
void AccountSignUI::OnSendCodeBtnClick() {
    if (!ui) return;
    if (IsBlank(TextOf(restore_nick)) || IsBlank(TextOf(restore_newPassword))) {
        Colour(restore_nick, IsBlank(TextOf(restore_nick)) ? invalidColor : defaultColor);
        Colour(restore_newPassword, IsBlank(TextOf(restore_newPassword)) ? invalidColor : defaultColor);
        return;
    }
    Colour(restore_nick, defaultColor);
    Colour(restore_newPassword, defaultColor);
    if (!CanReachServer()) return;
    ui->Restore(TextOf(restore_nick), TextOf(restore_newPassword));
}

void AccountSignUI::OnApplyBtnClick() {
    if (!ui || IsBlank(TextOf(restore_code))) return;
    if (!CanReachServer()) return;
    ui->ConfirmRestore(TextOf(restore_code));
}

// After a refusal the page stays as it is, ready for another code. After a success the sign-in
// window returns in the mode it had, since it is merely activated and not set up through Show.
void AccountSignUI::OnConfirmRestore(bool success) {
    if (ui) ui->ShowMessage(Localization::Get(success ? "RestoreOk" : "RestoreNotOk"));
    if (!success) return;
    if (restore_newPassword) restore_newPassword->SetTextWithoutNotify("");
    if (restore_code) restore_code->SetTextWithoutNotify("");
    if (window) window->SetActive(true);
    if (restore_window) restore_window->SetActive(false);
}

void AccountSignUI::OnRestore(const OperationMessage& op) {
    Colour(restore_nick, op.Type == OperationMessage::OperationType::Success ? defaultColor : invalidColor);
    if (op.Type == OperationMessage::OperationType::Fail) {
        if (restore_resultPan) restore_resultPan->SetActive(true);
        if (restore_resultText) restore_resultText->SetText(op.Message);
    }
}

}  // namespace KorvaneServer::Multiplayer::Accounts
