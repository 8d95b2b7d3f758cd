#pragma once
// The practice window of the map page: the chosen difficulty started at a chosen time of the
// music, with chosen music and cube speeds, no modifiers and no launch statistic.
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "maps/MapCatalogue.h"
#include "maps/SceneloadParameters.h"

namespace InGame::Menu {

class PracticeModeUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> overlay;
    engine::Ref<engine::ui::Slider> startTimeSlider, musicSpeedSlider, cubesSpeedSlider;
    // The sliders' values as the player reads them.
    engine::Ref<engine::ui::Text> startTimeText, musicSpeedText, cubesSpeedText;
    engine::AudioClipPtr selectedClip;
    std::shared_ptr<InGame::Models::BasicMapData> mapInfo;
    std::optional<ProjectManagement::DifficultyInfo> difficultyInfo;

    // Opens the window for the map and difficulty; false, with the window closed, when the map has
    // no audio in the maps folder that decodes.
    bool ShowWindow(std::shared_ptr<InGame::Models::BasicMapData> map,
                    const ProjectManagement::DifficultyInfo& difficulty);
    void OnPracticeBtnClick();
    void Close();
    void Update() override;

    // What the window's start hands over, from the sliders as they stand.
    std::optional<SceneloadParameters> Record() const;
    // The map's audio in the maps folder (".mp3", else ".ogg"); "" when there is none or the
    // names cannot be a path there.
    static std::string AudioPath(const InGame::Models::BasicMapData& map);
    // "1:05" for 65 seconds.
    static std::string TimeText(float seconds);
};

}  // namespace InGame::Menu
