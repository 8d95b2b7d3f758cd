#pragma once
// The loading screen of a scene: shows the window, loads the next scene in the background, fades
// the music out and switches once the scene, the music and the project loader are all done.
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace InGame::SceneManagement {

struct ProjectLoaderRun;

class SceneControllerUI : public engine::Component {
public:
    engine::Ref<engine::AudioSource> asource;  // may be absent
    engine::Ref<engine::ui::UiAnimator> window;
    engine::Ref<engine::ui::Text> stateText;
    engine::Ref<engine::ui::Text> percentText;
    engine::Ref<engine::ui::Slider> progressBar;

    // Each frame the music loses this share of its volume.
    static constexpr float kFadeDecrease = 0.05f;

    // Switches once the next scene is prepared, the music has faded and `loader` (when given)
    // has finished; a failed loader sends the player to "Menu" instead of "Game".
    void Load(std::shared_ptr<const ProjectLoaderRun> loader);
    engine::Routine IELoad(std::shared_ptr<const ProjectLoaderRun> loader);

    // The texts and bar for a background-load progress (0..1).
    void ShowProgress(float progress);
    static std::string PercentText(float progress);
    static float FadeStep(float volume) { return volume - volume * kFadeDecrease; }

private:
    void AskForAdverts(bool toMenu);
};

}  // namespace InGame::SceneManagement
