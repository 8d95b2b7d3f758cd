/*
 * Builds the sign-in window and the restore page as two trees of UI objects and hands their parts
 * to a single AccountSignUI, which the buttons of both call. That component has to exist before
 * any handler is attached, because the handlers capture a reference to it. Fields, texts and
 * panels are then stored in its members, and both roots are switched off once they are filled. The
 * account session, if there is one, gets its link to the component last.
 */
#include "social/SignInWindow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "social/AccountSignUI.h"
#include "social/AccountUI.h"
#include "social/SocialStyle.h"

namespace social {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using KorvaneServer::Multiplayer::Accounts::AccountSignUI;
using style::Anchored;
using style::Pinned;
using Type = InputField::ContentType;

namespace {

constexpr char32_t kVisibility = 0xE8F4, kVisibilityOff = 0xE8F5, kMail = 0xE0BE;
constexpr float kFieldHeight = 104;
// Header and margins above the fields, the buttons and the margin below them.
constexpr float kPanelExtra = 48 + 102 + 32 + 32 + 104 + 48;

// Looked up once, while the window is being built: the controls receive the finished text, not the
// key.
std::string L(const char* key) { return Localization::Get(key); }

CustomInputField* Field(const std::string& name, Transform* parent, const std::string& placeholder, Type type,
                        char32_t icon) {
    CustomInputField* field = style::Field(name, parent, placeholder, type, {880, kFieldHeight});
    Text* mark = controls::Icon("Icon", field->transform(), icon, 44, kTextFaint);
    Pinned(mark, {0, 0.5f}, {kSpace3, 0});
    // Moves the typed text and the hint to the right of the icon: kSpace3 before it, 44 for the
    // icon itself and kSpace2 after it. The parts are found by the names style::Field gives them;
    // after a renaming there, this loop would skip them silently and the text would run under the
    // icon.
    for (const char* part : {"Text", "Placeholder"})
        if (Transform* t = field->transform()->Find(part))
            Anchored(t->gameObject(), {0, 0}, {1, 1}, {kSpace3 + 44 + kSpace2, 0}, {-kSpace4, 0});
    return field;
}

GameObject* Column(const std::string& name, Transform* parent) {
    GameObject* o = CreateUiObject(name, parent);
    auto* column = o->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    // Rows keep their preferred heights instead of sharing out spare room, which is why the rows
    // and texts put into a column get a LayoutElement with a height.
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    return o;
}

Button* WindowButton(const std::string& name, Transform* parent, const std::string& label, controls::ButtonKind kind,
                     char32_t icon = 0) {
    Button* b = controls::ThemedButton(name, parent, label, kind, icon, {400, 104});
    auto* e = b->gameObject()->GetComponent<LayoutElement>();
    e->preferredWidthValue = 400;
    // Equal preferred and flexible widths let two buttons in a row share it evenly, while a single
    // one fills it.
    e->flexibleWidthValue = 1;
    return b;
}

GameObject* ButtonRow(const std::string& name, Transform* parent) {
    GameObject* row = CreateUiObject(name, parent);
    auto* line = row->AddComponent<HorizontalLayoutGroup>();
    line->spacing = kSpace3;
    line->childAlignment = TextAnchor::MiddleCenter;
    line->childForceExpandWidth = true;
    line->childControlWidth = true;
    line->childControlHeight = true;
    line->childForceExpandHeight = false;
    return row;
}

Button* CloseButton(GameObject* panel) {
    Button* close = controls::IconButton("Close", panel->transform(), icons::kClose, 88, controls::ButtonKind::Ghost);
    // Pinned uses the anchor as the pivot too, so the negative offsets move the button's own top
    // right corner inwards from the panel's.
    Pinned(close, {1, 1}, {-kSpace4, -kSpace4});
    return close;
}

void BuildRestorePage(Transform* parent, AccountSignUI* sign) {
    controls::WindowParts page = controls::Window("Restore", parent, L("SignIn.Restore"), {980, 980}, icons::kHistory);
    // Handlers hold this Ref and test it before use, so a click with an empty Ref does nothing.
    Ref<AccountSignUI> s = sign;
    CloseButton(page.panel)->onClick.AddListener([s] {
        if (s) s->ShowLogIn();
    });
    GameObject* column = Column("Fields", page.body);
    Anchored(column, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Text* hint =
        controls::ThemedText("Hint", column->transform(), L("SignIn.RestoreHint"), TextRole::Caption, kTextMuted);
    hint->horizontalOverflow = HorizontalWrapMode::Wrap;
    // The hint wraps, so it gets a fixed height with room for more than one line.
    hint->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 80;
    sign->restore_nick = Field("Nick", column->transform(), L("SignIn.Nick"), Type::Standard, icons::kPerson);
    sign->restore_newPassword =
        Field("NewPassword", column->transform(), L("Social.NewPassword"), Type::Password, social::glyphs::kKey);
    GameObject* send = ButtonRow("SendRow", column->transform());
    send->AddComponent<LayoutElement>()->preferredHeightValue = 104;
    WindowButton("SendCode", send->transform(), L("Social.SendCode"), controls::ButtonKind::Secondary, kMail)
        ->onClick.AddListener([s] {
            if (s) s->OnSendCodeBtnClick();
        });
    sign->restore_code = Field("Code", column->transform(), L("Social.Code"), Type::Standard, social::glyphs::kCode);
    GameObject* apply = ButtonRow("ApplyRow", column->transform());
    apply->AddComponent<LayoutElement>()->preferredHeightValue = 104;
    WindowButton("Apply", apply->transform(), L("SignIn.Apply"), controls::ButtonKind::Primary, icons::kCheck)
        ->onClick.AddListener([s] {
            if (s) s->OnApplyBtnClick();
        });
    Image* result = controls::Surface("Result", column->transform(), {880, 96}, Hex(0xFF4D5E, 0.16f), kRadius);
    result->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 96;
    Text* resultText = controls::ThemedText("Text", result->transform(), "", TextRole::Caption, kText);
    Anchored(resultText, {0, 0}, {1, 1}, {kSpace3, 0}, {-kSpace3, 0});
    // Hidden until there is a result to tell. The panel and its text are handed over separately,
    // because showing a result takes both: setting the text and switching the panel on.
    result->gameObject()->SetActive(false);
    // The page has a root of its own beside the sign-in window, so either can be shown while the
    // other is hidden.
    sign->restore_window = page.root;
    sign->restore_resultPan = result->gameObject();
    sign->restore_resultText = resultText;
    page.root->SetActive(false);
}

}  // namespace

AccountSignUI* BuildSignInWindow(Transform* parent, Multiplayer::Accounts::AccountUI* account) {
    // kPanelExtra comes to 48 + 102 + 32 + 32 + 104 + 48 = 366, so the panel is 366 higher than
    // the log-in fields. The same constant is passed on as panelExtra below, which keeps both
    // places counting the same margins.
    controls::WindowParts window = controls::Window(
        "SignIn", parent, L("LogInAccount"), {980, AccountSignUI::kLogInBodyHeight + kPanelExtra}, icons::kPerson);
    auto* sign = window.root->AddComponent<AccountSignUI>();
    // May be null, as may the link back at the end; the window is built all the same.
    sign->ui = account;
    sign->window = window.root;
    sign->headerText = window.title;
    sign->panelRect = RectOf(window.panel);
    sign->panelExtra = kPanelExtra;
    sign->defaultColor = kSurfaceRaised;
    sign->invalidColor = Hex(0x5C1B2B);
    sign->showSprite = kVisibility;
    sign->hideSprite = kVisibilityOff;
    Ref<AccountSignUI> s = sign;
    CloseButton(window.panel)->onClick.AddListener([s] {
        if (s) s->Close();
    });

    // The fields from the top of the body; the column is as high as the mode asks.
    GameObject* column = Column("Fields", window.body);
    RectTransform* fields = RectOf(column);
    // Stretched along the top edge with the pivot there as well, so a new height moves only the
    // lower end of the column. A width delta of 0 means exactly as wide as the body.
    fields->SetAnchors({0, 1}, {1, 1});
    fields->SetPivot({0.5f, 1});
    fields->SetSizeDelta({0, AccountSignUI::kLogInBodyHeight});
    fields->SetAnchoredPosition({0, 0});
    sign->bodyRect = fields;
    sign->nickField = Field("Nick", column->transform(), L("SignIn.Nick"), Type::Standard, icons::kPerson);
    sign->passwordField =
        Field("Password", column->transform(), L("Social.Password"), Type::Password, social::glyphs::kKey);
    Button* eye =
        controls::IconButton("Eye", sign->passwordField->transform(), kVisibility, 80, controls::ButtonKind::Ghost);
    Pinned(eye, {1, 0.5f}, {-kSpace2, 0});
    RectOf(eye)->SetPivot({1, 0.5f});
    // Replaces the right inset set by Field, so that a long password ends before the eye button:
    // 80 is that button's size, with kSpace2 on either side. The left inset must stay the same as
    // in Field, or the text would no longer line up with the hint.
    if (Transform* text = sign->passwordField->transform()->Find("Text"))
        Anchored(text->gameObject(), {0, 0}, {1, 1}, {kSpace3 + 44 + kSpace2, 0}, {-(kSpace2 + 80 + kSpace2), 0});
    // Relies on IconButton naming its glyph child "Icon".
    sign->eyeImage = eye->transform()->Find("Icon")->gameObject()->GetComponent<Text>();
    eye->onClick.AddListener([s] {
        if (s) s->OnEyeBtnClick();
    });
    sign->password2Field =
        Field("Password2", column->transform(), L("SignIn.RepeatPassword"), Type::Password, social::glyphs::kKey);
    sign->emailField = Field("Email", column->transform(), L("SignIn.Email"), Type::EmailAddress, kMail);
    // One handler serves all four fields, including the two that start hidden. It passes on
    // neither the new text nor which field changed.
    for (auto* field :
         {sign->nickField.get(), sign->passwordField.get(), sign->password2Field.get(), sign->emailField.get()})
        field->onValueChanged.AddListener([s](const std::string&) {
            if (s) s->OnInputFieldChange();
        });
    Button* forgot = controls::ThemedButton("Forgot", column->transform(), L("SignIn.Forgot"),
                                            controls::ButtonKind::Ghost, 0, {400, 64});
    if (auto* e = forgot->gameObject()->GetComponent<LayoutElement>()) e->preferredHeightValue = 64;
    forgot->onClick.AddListener([s] {
        if (s) s->ShowRestore();
    });
    sign->restoreLink = forgot->gameObject();
    // The window starts in log-in mode, with only nick, password and the restore link in the
    // column, to match kLogInBodyHeight above.
    sign->password2Field->gameObject()->SetActive(false);
    sign->emailField->gameObject()->SetActive(false);

    // Each button switches to its mode first and submits in it.
    GameObject* buttons = ButtonRow("Buttons", window.body);
    // A strip 104 high along the bottom of the body. It lies outside the column, so showing or
    // hiding fields does not shift it within the body.
    Anchored(buttons, {0, 0}, {1, 0}, {0, 0}, {0, 104});
    Button* signUp = WindowButton("SignUp", buttons->transform(), L("SignIn.SignUp"), controls::ButtonKind::Secondary);
    Button* logIn = WindowButton("LogIn", buttons->transform(), L("SignIn.LogIn"), controls::ButtonKind::Primary);
    signUp->onClick.AddListener([s] {
        if (s) s->OnSignUpBtnClick();
    });
    logIn->onClick.AddListener([s] {
        if (s) s->OnLogInBtnClick();
    });
    sign->signUpBtn = signUp;
    sign->logInBtn = logIn;
    window.root->SetActive(false);

    // Needs the finished component, as it writes the restore_ members into it.
    BuildRestorePage(parent, sign);
    if (account) account->signUI = sign;
    return sign;
}

}  // namespace social
