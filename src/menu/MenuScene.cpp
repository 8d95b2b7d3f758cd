#include "menu/MenuScene.h"

#include <functional>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/DatabaseManager.h"
#include "maps/SceneloadParameters.h"
#include "menu/audio/MenuMusic.h"
#include "menu/own/OwnMusicPage.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"

namespace menu {

using InGame::SceneManagement::SceneController;

void BuildMenuScene(const engine::Scene&) {
    engine::GameObject* controllerObject = engine::GameObject::Create("MenuController");
    // The menu music; it fades out on the loading screen.
    auto* music = controllerObject->AddComponent<engine::AudioSource>();
    auto* controller = controllerObject->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(controllerObject, music);
    controller->Init(loadingScreen);

    // ---- The own music page and the menu music with its displays. The menu's own screens take
    // them into their layout once they exist; until then they fill the menu's canvas, and a tapped
    // track starts at once with the own-audio-file preset.
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Menu canvas");
    canvas->gameObject()->AddComponent<engine::ui::Image>()->color = engine::ui::theme::kBackground;
    AddMenuMusic(canvas->transform(), music);
    using DatabaseManagement::DatabaseManager;
    InGame::UI::Overlays::OwnMusicPage own =
        InGame::UI::Overlays::BuildOwnMusicPage(canvas->transform(), &DatabaseManager::container());
    DatabaseManager::Init([ui = engine::Ref<InGame::UI::Overlays::OwnMusicUI>(own.ui)](std::function<void()> done) {
        if (ui)
            ui->OnOwnBtnClicked(std::move(done));
        else if (done)
            done();
    });
    engine::ui::RectOf(own.root)->SetOffsetMin(engine::Vector2(0, kMenuMusicHeight - 60));
    own.list->onPick =
        [controller = engine::Ref<SceneController>(controller)](std::shared_ptr<InGame::Models::OwnMapsData> group) {
            if (!controller || !group) return;
            controller->LoadScene(
                SceneloadParameters::OwnMusicPreset(std::make_shared<InGame::Models::OwnMapData>(*group), {}));
        };
    // ----
}

}  // namespace menu
