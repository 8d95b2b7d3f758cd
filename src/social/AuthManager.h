#pragma once
// The log-in and sign-up panel of the older HTTP account pages. At start it logs in from the saved
// session; the replies of its requests come back through `response`, which it takes up every
// frame. A successful log-in saves the session enciphered (the hub's session file); log-out
// deletes it with the avatar cache.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

class AccountManager;

class AuthManager : public engine::Component {
public:
    engine::Ref<AccountManager> manager;
    // The screen shown after log-out (through `showScreen` when the menu sets it).
    engine::Ref<engine::GameObject> mainScreen;
    std::function<void(engine::GameObject*)> showScreen;
    // The panel: child 1 the log-in form, child 2 the sign-up form.
    engine::Ref<engine::GameObject> locker;
    engine::Ref<engine::ui::Button> accountBtn;
    // Each field's last child is its error label.
    engine::Ref<engine::ui::InputField> login_nickname, login_password;
    engine::Ref<engine::ui::Button> login_btn, login_switchBtn;
    engine::Ref<engine::ui::InputField> sign_nickname, sign_password, sign_confirm;
    engine::Ref<engine::ui::Button> sign_btn, sign_switchBtn;
    // "LogIn" or "SignUp": the request under way.
    std::string request;
    // The reply handed over, empty when none.
    std::string response;

    void Start() override;
    void Update() override;

    void OnAccountBtnClicked();
    void OnLogInBtnClick();
    void OnSignUpBtnClick();
    // Between the two forms of the panel.
    void ShowLogInForm();
    void ShowSignUpForm();
    void ClosePanel();
    void OnLogOut();

    // The error label under a field (its last child), shown with `text`, or hidden.
    static void ShowError(engine::ui::InputField* field, const std::string& text);
    static void HideError(engine::ui::InputField* field);
};
