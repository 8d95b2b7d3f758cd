#pragma once
// The colour choice of the shop page: the two saber colours, the two arrow (cube) colours, the glow
// strength of sabers and cubes per hand and the trail length, all kept in the key/value store. A
// colour is picked in an RGB window whose result is awaited: it completes when the player presses
// its select button.
#include <atomic>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

namespace InGame::Shop {
class ShopHelper;
}

namespace InGame::Menu::Shop {

class ColorPickerUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> overlay;
    engine::Ref<engine::ui::Image> preview;
    engine::Ref<engine::ui::Slider> redSlider, greenSlider, blueSlider;
    engine::Ref<engine::ui::InputField> redField, greenField, blueField;
    // Set by the select button; the waiting worker reads it.
    std::shared_ptr<std::atomic<bool>> isColorSelected = std::make_shared<std::atomic<bool>>(false);

    // Opens the window at `startColor` and completes, on the main thread, with the colour shown
    // when the select button is pressed. Fails when the picker goes away before that.
    engine::Task<engine::Color> GetColorAsync(engine::Color startColor);

    void SetColor(engine::Color c);
    void OnSliderValueChange();
    void OnFieldValueChanged();
    void OnPresetBtnClick(engine::ui::Image* copyFromImage);
    void OnSelectButtonClick();
    void RefreshFields();
    void RefreshSliders();
    void RefreshPreview();
    engine::Color PreviewColor() const;

    void OnDestroy() override;

private:
    // Set when the picker is freed, so that a waiting worker stops looking.
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace InGame::Menu::Shop

namespace InGame::UI::Menu::Shop {

class ShopColorSection : public engine::Component {
public:
    engine::Ref<::InGame::Shop::ShopHelper> shop;
    engine::Ref<::InGame::Menu::Shop::ColorPickerUI> colorPicker;
    engine::Ref<engine::ui::Image> leftSaberColorImg, rightSaberColorImg, leftCubeColorImg, rightCubeColorImg;
    engine::Ref<engine::ui::Slider> glowSaberLeftSlider, glowSaberRightSlider, glowCubeLeftSlider, glowCubeRightSlider,
        trailLengthSlider;
    int colorpickingForId = 0;

    void Start() override { Refresh(); }
    // Swatches and sliders from the store; the sliders' handlers do not fire.
    void Refresh();
    void OnGlowPowerSliderChange();
    void OnSaberColorBtnClick(int hand);
    void OnCubeColorBtnClick(int hand);
    void OnColorpicked(engine::Color clr);

    engine::Task<void> PickSaberColor(int hand);
    engine::Task<void> PickCubeColor(int hand);
};

}  // namespace InGame::UI::Menu::Shop
