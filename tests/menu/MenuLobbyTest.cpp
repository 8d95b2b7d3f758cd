// The menu's multiplayer entry and the lobby screens in the real "Menu" scene.
#include <gtest/gtest.h>

#include "HandoverFixture.h"
#include "engine/core/Localization.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Selectable.h"
#include "menu/PlayBtnAnim.h"
#include "multiplayer/LobbyUIManager.h"
#include "scenes/SceneControllerUI.h"

namespace {

using InGame::Multiplayer::Lobby::UI::LobbyUIManager;

class MenuLobbyTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        handover_test::RegisterGameScenes();
        engine::SceneManager::LoadScene("Menu");
        // Two frames let the scene's objects start before a test looks them up.
        Step(2);
    }
    // Invokes the button's handler directly, so neither the pointer path nor the button's place on
    // screen is tested. A failed ASSERT leaves only Click; the test that called it runs on.
    static void Click(engine::Transform* button) {
        ASSERT_TRUE(button);
        button->gameObject()->GetComponent<engine::ui::Button>()->onClick.Invoke();
    }
};

TEST_F(MenuLobbyTest, TheMultiplayerEntryOpensTheLobbyListAndItsBackButtonTheMainScreen) {
    auto pages = menu::Current().pages;
    ASSERT_TRUE(pages);
    LobbyUIManager* lobbies = LobbyUIManager::instance();
    ASSERT_TRUE(lobbies);
    // activeInHierarchy also needs every parent active, so it tells whether the page can really be
    // seen, not just whether its own flag is set.
    EXPECT_FALSE(lobbies->roomsPage->activeInHierarchy());

    engine::GameObject* multiplayer = engine::GameObject::Find("Multiplayer");
    ASSERT_TRUE(multiplayer);
    Click(multiplayer->transform());
    Step(1);
    EXPECT_EQ(pages->stateMachine->current(), pages->lobbyState);
    EXPECT_TRUE(lobbies->roomsPage->activeInHierarchy());
    EXPECT_FALSE(lobbies->lobbyPage->activeInHierarchy());
    // A guest: the list asks to log in, through the page switcher's refresh.
    EXPECT_EQ(lobbies->refreshLabel->text(), engine::Localization::Get("NotLoggedIn"));
    EXPECT_FALSE(lobbies->createLobbyBtn->interactable());

    // The way back is checked on the same state machine that the entry button moved to lobbyState.
    Click(lobbies->roomsPage->transform()->Find("Header/Back"));
    Step(1);
    EXPECT_EQ(pages->stateMachine->current(), pages->mainState);
}

}  // namespace
