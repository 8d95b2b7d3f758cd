// The ways to the sign-in window in the menu: the person button of the main screen, and a guest's
// log-in asked at the finish screen, which the menu answers once when it is back.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "UiDriver.h"
#include "maps/LoadingData.h"
#include "social/AccountSignUI.h"
#include "social/AccountUI.h"

namespace {

using KorvaneServer::Multiplayer::Accounts::AccountSignUI;

class MenuSignInTest : public menu_test::MenuSceneTest {
protected:
    AccountSignUI* Window(const menu::MenuRefs& refs) {
        return dynamic_cast<AccountSignUI*>(refs.wrapper->accountUI->signUI.get());
    }
    testing_support::UiDriver ui{[this](int frames) { Step(frames); }};
};

TEST_F(MenuSignInTest, ThePersonButtonOpensTheSignInWindowForAGuest) {
    MakeFolders();
    menu::MenuRefs refs = OpenMenu();
    Step(2);
    AccountSignUI* sign = Window(refs);
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->window->activeSelf());
    ASSERT_TRUE(ui.Tap("Menu canvas/MainUI/Account"));
    EXPECT_TRUE(sign->window->activeSelf());
    EXPECT_TRUE(sign->isLogInActive);
}

TEST_F(MenuSignInTest, ALogInAskedAtTheFinishOpensTheWindowOnceBackInTheMenu) {
    MakeFolders();
    LoadingData::openSignIn = true;
    menu::MenuRefs refs = OpenMenu();
    Step(2);
    AccountSignUI* sign = Window(refs);
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->window->activeSelf());
    EXPECT_FALSE(LoadingData::openSignIn) << "asked once, answered once";
}

}  // namespace
