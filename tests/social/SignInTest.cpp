// The sign-in window against the local game server: the field checks as the player types, the
// log-in and sign-up with their answers, the passwords that do not outlive a success or a log-out,
// and a submit while the server cannot be reached.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "UiDriver.h"
#include "net/Payload.h"
#include "social/AccountSignUI.h"
#include "social/SignInWindow.h"

using KorvaneServer::Multiplayer::Accounts::AccountSignUI;

namespace {

using social_test::L;

// Checks the field rules and the choice of failure message as plain functions, then drives the
// built window by taps and typing as a player would. Typing runs the check over the fields,
// colours them and stores the outcome in canContinue, which decides whether a submit is sent. A
// sent submit locks both buttons until the answer comes, which either colours the field at fault
// and keeps the texts, or closes the window and empties the passwords. The window tests therefore
// open it, type, tap and wait with Until, in that order.
TEST(SignInChecks, EachFieldIsCheckedOnItsOwn) {
    // The first five members are the input, the others the expected result. emailColoured tells
    // whether the e-mail field takes a colour from the check at all, which is separate from
    // whether its text passes.
    struct Case {
        const char* nick;
        const char* password;
        const char* password2;
        const char* email;
        bool signUp;
        bool nickOk, passwordOk, password2Ok, emailOk, emailColoured;
    };
    // For example, "pw" against "pw " fails on password2 alone, since the repeated password is
    // compared untrimmed, while " \t " as a password is trimmed to nothing and fails. An empty
    // e-mail in sign-up mode passes with emailColoured false.
    const Case cases[] = {
        {"kestrel", "pw", "", "", false, true, true, true, true, true},
        // blank after trimming either end
        {"   ", "pw", "", "", false, false, true, true, true, true},
        {"kestrel", " \t ", "", "", false, true, false, true, true, true},
        {"", "", "", "", false, false, false, true, true, true},
        // log-in mode never looks at the repeated password or the e-mail
        {"kestrel", "pw", "other", "no-at-sign", false, true, true, true, true, true},
        // the repeated password must be the same, to the last blank
        {"kestrel", "pw", "pw", "", true, true, true, true, true, false},
        {"kestrel", "pw", "pw ", "", true, true, true, false, true, false},
        {"kestrel", "pw", "PW", "", true, true, true, false, true, false},
        // an e-mail needs "@" and "."; an empty one neither blocks nor changes colour
        {"kestrel", "pw", "pw", "k@korvane.app", true, true, true, true, true, true},
        {"kestrel", "pw", "pw", "k@korvane", true, true, true, true, false, true},
        {"kestrel", "pw", "pw", "korvane.app", true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.nick << "' '" << c.password << "' '" << c.password2 << "' '"
                                        << c.email << "' " << c.signUp);
        AccountSignUI::Check got = AccountSignUI::CheckFields(c.nick, c.password, c.password2, c.email, c.signUp);
        EXPECT_EQ(got.nick, c.nickOk);
        EXPECT_EQ(got.password, c.passwordOk);
        EXPECT_EQ(got.password2, c.password2Ok);
        EXPECT_EQ(got.email, c.emailOk);
        EXPECT_EQ(got.emailColoured, c.emailColoured);
        // emailColoured has no part in this: an empty e-mail leaves its field uncoloured and still
        // lets the sign-up go on.
        EXPECT_EQ(got.canContinue(), c.nickOk && c.passwordOk && c.password2Ok && c.emailOk);
    }
}

// The server's text is compared without regard to case. Other texts, the empty one included, fall
// back to the missing account. The keys are C strings, so EXPECT_STREQ compares their characters
// and not their addresses.
TEST(SignInChecks, ARefusedLogInNamesThePasswordOnlyWhenTheServerDoes) {
    EXPECT_STREQ(AccountSignUI::LogInFailureKey("Wrong password"), "InvalidPassword");
    EXPECT_STREQ(AccountSignUI::LogInFailureKey("WRONG PASSWORD"), "InvalidPassword");
    EXPECT_STREQ(AccountSignUI::LogInFailureKey("No such account"), "NoSuchAccount");
    EXPECT_STREQ(AccountSignUI::LogInFailureKey(""), "NoSuchAccount");
}

class SignInTest : public social_test::SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        // The canvas name is the first part of the paths that the taps below use, so the two must
        // stay the same.
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("SignInCanvas", 5);
        // Both windows are attached to the fixture's account object, through which the tests open
        // the sign-in window and hide the message.
        sign = social::BuildSignInWindow(canvas->transform(), account);
        social::BuildMessageWindow(canvas->transform(), account);
        Step(1);
    }
    // The tap gives the field the focus, and typing then adds to the text already there: "taken"
    // followed by "2" becomes "taken2". A failed tap ends this helper, not the test.
    void TypeInto(const std::string& field, const std::string& text) {
        ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Fields/" + field));
        ui.Type(text);
    }
    // The colour sits on the image next to the input field, on the same object.
    engine::Color ColourOf(const engine::Ref<engine::ui::InputField>& field) const {
        return field->GetComponent<engine::ui::Image>()->color;
    }
    // Counts over the server's whole log since it was last cleared.
    int LogInCalls() const {
        int n = 0;
        for (const auto& call : server->calls()) n += call.target == "Accounts_LogIn";
        return n;
    }
    // Both buttons must react; one of them still locked counts as not usable.
    bool Usable() const { return sign->logInBtn->interactable() && sign->signUpBtn->interactable(); }

    // The driver has no frame loop of its own, so it runs its frames through the fixture's Step.
    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
    // Set in SetUp once the window is built, and not owned here.
    AccountSignUI* sign = nullptr;
};

TEST_F(SignInTest, OpeningDoesNotCheckTheFieldsAndTypingColoursThem) {
    account->OnProfileBtnClick();
    ASSERT_TRUE(sign->window->activeSelf());
    EXPECT_EQ(sign->headerText->text(), L("LogInAccount"));
    EXPECT_FALSE(sign->password2Field->gameObject()->activeSelf());
    // Opening leaves canContinue unset and the fields uncoloured, so this tap sends nothing
    // although no field is marked yet.
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/LogIn"));
    Frames(std::chrono::milliseconds(100));
    EXPECT_EQ(LogInCalls(), 0) << "nothing checked yet, nothing sent";

    // One edit checks the other fields too: the untouched, empty password turns invalid along with
    // the blank nick.
    TypeInto("Nick", " ");
    EXPECT_EQ(ColourOf(sign->nickField), sign->invalidColor);
    EXPECT_EQ(ColourOf(sign->passwordField), sign->invalidColor);
    // Goes behind the blank typed before. The nick passes because it is trimmed for the check,
    // while the field keeps " kestrel", as read further down.
    TypeInto("Nick", "kestrel");
    TypeInto("Password", "pw");
    EXPECT_EQ(ColourOf(sign->nickField), sign->defaultColor);
    EXPECT_TRUE(sign->canContinue);

    // Sign-up mode keeps the texts and the last outcome, and recolours every field.
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/SignUp"));
    EXPECT_FALSE(sign->isLogInActive);
    EXPECT_EQ(sign->headerText->text(), L("SignUpAccount"));
    EXPECT_TRUE(sign->emailField->gameObject()->activeSelf());
    EXPECT_EQ(sign->nickField->text(), " kestrel");
    // The outcome is still the one from log-in mode, though the repeated password is empty; the
    // next edit checks again with the sign-up rules.
    EXPECT_TRUE(sign->canContinue);
    TypeInto("Password2", "p");
    EXPECT_EQ(ColourOf(sign->password2Field), sign->invalidColor);
    EXPECT_FALSE(sign->canContinue);
    // Has the "@" but no dot, so it is refused.
    TypeInto("Email", "k@");
    EXPECT_EQ(ColourOf(sign->emailField), sign->invalidColor);
}

TEST_F(SignInTest, ARefusedLogInColoursTheFieldTheServerNamed) {
    // Creates the account from another connection, so the nick exists and the password alone is
    // wrong.
    Player("juno");
    account->OnProfileBtnClick();
    TypeInto("Nick", "juno");
    TypeInto("Password", "not-her-password");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/LogIn"));
    // Locked buttons keep a second tap from sending the same log-in twice.
    EXPECT_FALSE(Usable()) << "waiting for the answer";
    ASSERT_TRUE(Until([&] { return MessageShown() == L("InvalidPassword"); }));
    EXPECT_EQ(ColourOf(sign->passwordField), sign->invalidColor);
    EXPECT_EQ(ColourOf(sign->nickField), sign->defaultColor);
    EXPECT_TRUE(Usable());
    EXPECT_TRUE(sign->window->activeSelf());
    EXPECT_EQ(sign->passwordField->text(), "not-her-password") << "a failure keeps what was typed";
    EXPECT_EQ(GameNet::Payload::Account, nullptr);
    EXPECT_FALSE(log().Contains("not-her-password")) << "a password is never logged";

    account->messageWindow->SetActive(false);
    // Makes "juno-nobody", a nick without an account. The edit also checks the fields again, which
    // takes the invalid colour off the password.
    TypeInto("Nick", "-nobody");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/LogIn"));
    ASSERT_TRUE(Until([&] { return MessageShown() == L("NoSuchAccount"); }));
    EXPECT_EQ(ColourOf(sign->nickField), sign->invalidColor);
    EXPECT_EQ(ColourOf(sign->passwordField), sign->defaultColor);
}

TEST_F(SignInTest, SignUpThenLogInEmptyThePasswordsAndLogOutToo) {
    Player("taken");
    account->OnProfileBtnClick();
    // The window opens in log-in mode, so this first tap only switches to sign-up; the tap after
    // the fields are filled submits.
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/SignUp"));
    TypeInto("Nick", "taken");
    TypeInto("Password", "saber-pass");
    TypeInto("Password2", "saber-pass");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/SignUp"));
    ASSERT_TRUE(Until([&] { return MessageShown() == L("NickIsTaken"); }));
    EXPECT_EQ(ColourOf(sign->nickField), sign->invalidColor);
    EXPECT_EQ(sign->passwordField->text(), "saber-pass");
    account->messageWindow->SetActive(false);

    TypeInto("Nick", "2");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/SignUp"));
    ASSERT_TRUE(Until([&] { return !sign->window->activeSelf(); }));
    // Success shows no message; the closed window is the sign of it.
    EXPECT_EQ(MessageShown(), "");
    EXPECT_EQ(sign->passwordField->text(), "");
    EXPECT_EQ(sign->password2Field->text(), "");
    EXPECT_EQ(sign->nickField->text(), "taken2") << "the nick stays for the log-in";
    EXPECT_EQ(GameNet::Payload::Account, nullptr) << "a sign-up does not log in by itself";

    account->OnProfileBtnClick();
    // Opening checks nothing by itself, but the outcome that let the sign-up through must not
    // survive the emptying, or a log-in with no password could be sent.
    EXPECT_FALSE(sign->canContinue) << "the emptied password does not pass";
    TypeInto("Password", "saber-pass");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/LogIn"));
    ASSERT_TRUE(Until([] { return GameNet::Payload::Account != nullptr; }));
    EXPECT_EQ(GameNet::Payload::Account->Nick, "taken2");
    EXPECT_FALSE(sign->window->activeSelf());
    EXPECT_EQ(sign->passwordField->text(), "");

    // Puts a text into the closed window without running the field check, so that the log-out has
    // something to empty.
    sign->passwordField->SetTextWithoutNotify("typed-again");
    account->LogOut();
    EXPECT_EQ(sign->passwordField->text(), "");
    EXPECT_EQ(sign->nickField->text(), "taken2");
}

TEST_F(SignInTest, ASubmitWithoutTheServerSaysSoAndLeavesTheButtonsUsable) {
    // Drops the client's connection while the server keeps running. The message is then expected
    // without a wait, since the client finds this out by itself and must not lock the buttons for
    // an answer that cannot come.
    GameNet::NetCore::ResetForTests();
    account->OnProfileBtnClick();
    TypeInto("Nick", "kestrel");
    TypeInto("Password", "pw");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Buttons/LogIn"));
    EXPECT_EQ(MessageShown(), L("SignIn.NotConnected"));
    EXPECT_TRUE(Usable());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "hub is not connected"));
}

TEST_F(SignInTest, TheEyeShowsAndHidesThePassword) {
    account->OnProfileBtnClick();
    TypeInto("Password", "abc");
    // One star for each character typed; the eye changes what is displayed, and its icon then
    // offers the opposite action.
    EXPECT_EQ(sign->passwordField->DisplayText(), "***");
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Fields/Password/Eye"));
    EXPECT_EQ(sign->passwordField->DisplayText(), "abc");
    EXPECT_EQ(sign->eyeImage->text(), engine::ui::theme::IconText(sign->hideSprite));
    ASSERT_TRUE(ui.Tap("SignInCanvas/SignIn/Panel/Body/Fields/Password/Eye"));
    EXPECT_EQ(sign->passwordField->DisplayText(), "***");
}

}  // namespace
