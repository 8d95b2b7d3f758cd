#pragma once
// One row of a map list: cover, name and author, the likes slider, the counts, the approved and
// new badges and the passed marker; and the likes against dislikes slider.
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "maps/MapCatalogue.h"

class MenuScript_v2;

namespace InGame::UI::Menu::MapsData {

class LikesSlider : public engine::Component {
public:
    engine::Ref<engine::ui::Text> likesText, dislikesText;
    engine::Ref<engine::ui::Slider> slider;

    void Refresh(int likes, int dislikes);
    static float GetSliderValue(int likes, int dislikes);
};

}  // namespace InGame::UI::Menu::MapsData

class GroupPresenter : public engine::Component {
public:
    engine::Ref<InGame::UI::Menu::MapsData::LikesSlider> likesSlider;
    std::shared_ptr<InGame::Models::MapsData> groupInfo;
    engine::Ref<engine::ui::Text> nameText, authorText;
    engine::Ref<engine::ui::RawImage> coverImage, backgroundCoverImage;
    engine::Ref<engine::ui::Text> viewsText, downloadsText, gamesText;
    engine::Ref<engine::GameObject> isPassedImage;
    engine::Ref<engine::GameObject> approvedContainer, newContainer;
    bool isLocalItem = false;
    engine::Ref<MenuScript_v2> menu;
    // The row's button; a row copied from the template binds it when it wakes.
    engine::Ref<engine::ui::Button> button;

    void Awake() override;

    void Setup(std::shared_ptr<InGame::Models::MapsData> group, MenuScript_v2* menuScript, bool coverFromServer,
               bool ownMusic);
    void OnClick();
    void RefreshBackgroundImage();
};
