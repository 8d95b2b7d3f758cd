#pragma once
// The menu's main screen built in code: the title, the coin chip, the stage chooser with its
// lockers, the play button with its pages, the update notice, the server message, the connection
// banner, the bottom buttons that need an account and the developer console.
#include "engine/core/GameObject.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class MenuScript_v2;
class MultiplayerMenuWrapper;
namespace InGame::Animations {
class PlayBtnAnim;
}

namespace menu {

struct MainParts {
    engine::GameObject* root = nullptr;
    // Where the main screen's later pieces go (the menu music's spectrum sits behind the stage).
    engine::Transform* spectrumSlot = nullptr;
    engine::Transform* bottomButtons = nullptr;
    // The buttons along the top beside the coins, and the slot left of them for the older
    // account pages' button.
    engine::ui::Button* settingsButton = nullptr;
    engine::ui::Button* shopButton = nullptr;
    engine::Transform* accountSlot = nullptr;
};

MainParts BuildMainScreen(engine::Transform* canvas, MenuScript_v2* menuScript, InGame::Animations::PlayBtnAnim* pages);

// The connection banner and the bottom buttons' animator, linked to the wrapper.
void BuildConnectionBanner(engine::Transform* canvas, MultiplayerMenuWrapper* wrapper,
                           engine::ui::UiAnimator* bottomButtons);

// The names of the five stages, the free one first.
const char* StageName(int page);

}  // namespace menu
