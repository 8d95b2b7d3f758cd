#pragma once
// The menu's sign-in window: one window with a log-in and a sign-up mode that share the nick and
// password fields, and a restore page for a forgotten password. The fields are checked as the
// player types; the account session sends the calls and hands the server's answers back here.
//
// Passwords live only in the fields: they are emptied once a log-in or sign-up has succeeded and
// when the player logs out, never logged and never shown unless the player asks with the eye.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "net/records/AccountRecords.h"
#include "social/AccountWindows.h"

namespace Multiplayer::Accounts {
class AccountUI;
}

namespace KorvaneServer::Multiplayer::Accounts {

class AccountSignUI : public engine::Component, public ::Multiplayer::Accounts::IAccountSignWindow {
public:
    engine::Ref<::Multiplayer::Accounts::AccountUI> ui;
    engine::Ref<engine::GameObject> window;
    engine::Ref<engine::ui::Text> headerText;
    engine::Ref<engine::ui::InputField> nickField, passwordField, password2Field, emailField;
    // The fields' column, whose height follows the mode, and the panel around it.
    engine::Ref<engine::ui::RectTransform> bodyRect, panelRect;
    // The panel's height beyond the fields (header, buttons, margins).
    float panelExtra = 0;
    engine::Color defaultColor, invalidColor;
    // The show/hide-password button's picture: an icon glyph for each state.
    engine::Ref<engine::ui::Text> eyeImage;
    char32_t showSprite = 0, hideSprite = 0;
    engine::Ref<engine::ui::Button> signUpBtn, logInBtn;
    // Shown in log-in mode only: the way to the restore page.
    engine::Ref<engine::GameObject> restoreLink;
    bool canContinue = false;
    bool isLogInActive = true;
    engine::Ref<engine::GameObject> restore_window;
    engine::Ref<engine::ui::InputField> restore_nick, restore_newPassword, restore_code;
    engine::Ref<engine::GameObject> restore_resultPan;
    engine::Ref<engine::ui::Text> restore_resultText;

    static constexpr float kLogInBodyHeight = 364;
    static constexpr float kSignUpBodyHeight = 560;

    void Start() override;

    void ShowLogIn() override;
    void ShowSignUp();
    void ShowRestore();
    void Close();
    void OnInputFieldChange();
    void OnLogInBtnClick();
    void OnSignUpBtnClick();
    void OnEyeBtnClick();
    void OnLogInResult(const OperationMessage& op) override;
    void OnSignUpResult(const OperationMessage& op) override;
    void OnSendCodeBtnClick();
    void OnApplyBtnClick();
    void OnConfirmRestore(bool success) override;
    void OnRestore(const OperationMessage& op) override;

    // The outcome of the checks for these texts, as the fields would be coloured (the repeated
    // password and the e-mail count only in sign-up mode).
    struct Check {
        bool nick = true, password = true, password2 = true, email = true;
        bool emailColoured = true;  // an empty e-mail keeps its colour
        bool canContinue() const { return nick && password && password2 && email; }
    };
    static Check CheckFields(const std::string& nick, const std::string& password, const std::string& password2,
                             const std::string& email, bool signUp);
    // The key of the text shown for a refused log-in.
    static const char* LogInFailureKey(const std::string& message);
    // The device's region by name, as the sign-up sends it.
    static std::string CountryName();

private:
    void Show(bool logIn);
    void SetButtons(bool interactable);
    void EmptyPasswords();
    // Whether a call can reach the server now; tells the player when it cannot.
    bool CanReachServer();
};

}  // namespace KorvaneServer::Multiplayer::Accounts
