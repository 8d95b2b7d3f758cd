// The settings screen with each of its groups in view, an open drop-down list, the hint pictures
// and the reset question.
#include <stdexcept>
#include <string>

#include "app/gallery/Gallery.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "menu/settings/SettingsScreen.h"

using namespace engine;
using InGame::Game::Menu::SettingsScreen;

namespace {

// Each picture here is a registration whose function builds the settings screen on a fresh canvas
// and leaves it in the state to be shown. Open does the building, ShowGroup adds a scroll to a
// named group, and Row finds a single option so that a shot can work its switch, list or hint
// button. The order matters: the screen is built and run for a few frames first, then it is
// changed, then more frames run so that the change is drawn.
SettingsScreen Open(gallery::Stage& stage) {
    ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
    auto* ground = canvas->gameObject()->AddComponent<ui::Image>();
    ground->color = ui::theme::kBackground;
    SettingsScreen screen = InGame::Game::Menu::BuildSettingsScreen(canvas->transform());
    stage.Frames(3);
    return screen;
}

// The group is looked up by name through the screen's own navigation, after Open has already run
// three frames. The three frames after the scroll draw the list at its new place.
SettingsScreen ShowGroup(gallery::Stage& stage, const std::string& group) {
    SettingsScreen screen = Open(stage);
    screen.navigation->ScrollTo(group, false);
    stage.Frames(3);
    return screen;
}

// Matches on the option's name in the settings file, not on the label shown, and skips empty rows
// and rows without a model. The first match wins.
InGame::Settings::SettingsUIItem* Row(const SettingsScreen& screen, const std::string& option) {
    for (const auto& row : screen.ui->Items)
        if (row && row->model && row->model->NameInFile == option) return row.get();
    // Failing here lets the callers use the result without a null check, and the message names the
    // option that is gone.
    throw std::runtime_error("the settings screen has no row " + option);
}

const gallery::Registration graphics{"settings-graphics", [](gallery::Stage& stage) { ShowGroup(stage, "Graphics"); }};
const gallery::Registration sound{"settings-sound", [](gallery::Stage& stage) {
                                      SettingsScreen screen = ShowGroup(stage, "Sound");
                                      // The slice effect switched off greys its volume.
                                      Row(screen, "SliceEffectEnabled")->toggle->SetIsOn(false);
                                      stage.Frames(20);
                                  }};
const gallery::Registration gameplay{"settings-gameplay", [](gallery::Stage& stage) { ShowGroup(stage, "Gameplay"); }};
const gallery::Registration menu{"settings-menu", [](gallery::Stage& stage) { ShowGroup(stage, "Menu"); }};
const gallery::Registration dev{"settings-devtools", [](gallery::Stage& stage) { ShowGroup(stage, "Dev"); }};

const gallery::Registration dropdown{"settings-dropdown", [](gallery::Stage& stage) {
                                         SettingsScreen screen = ShowGroup(stage, "Graphics");
                                         // Row searches the items of all groups, wherever the list
                                         // stands, so the group given to ShowGroup must be the one
                                         // that brings this row into view.
                                         Row(screen, "Presets")->dropdown->Show();
                                         stage.Frames(2);
                                     }};

const gallery::Registration hint{"settings-hint", [](gallery::Stage& stage) {
                                     SettingsScreen screen = ShowGroup(stage, "Gameplay");
                                     Row(screen, "TextMeshOverlay")->OnHintBtnClick();
                                     stage.Frames(2);
                                 }};

const gallery::Registration reset{"settings-reset", [](gallery::Stage& stage) {
                                      SettingsScreen screen = Open(stage);
                                      // The question is switched on directly, so no reset button
                                      // is pressed and no setting is reset by this shot.
                                      screen.resetQuestion->SetActive(true);
                                      stage.Frames(2);
                                  }};

}  // namespace
