#pragma once
// One row of the settings screen (a switch, a slider or a drop-down list for one option, with its
// name, description and hint button) and a group panel, which is a row holding rows.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Widgets.h"
#include "maps/SettingsModel.h"

namespace InGame::Game::Menu {
class SettingsUI;
struct SettingsOptionImage;
}  // namespace InGame::Game::Menu

namespace InGame::Settings {

class SettingsUIItem : public engine::Component {
public:
    engine::Ref<InGame::Game::Menu::SettingsUI> ui;
    std::shared_ptr<SettingsUIItemModel> model;
    engine::Ref<engine::ui::Button> questionBtn;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::ui::Image> backgroundImage;
    engine::Ref<engine::ui::Dropdown> dropdown;
    engine::Ref<engine::ui::Slider> slider;
    engine::Ref<engine::ui::Toggle> toggle;
    // The slider's value as a number beside it.
    engine::Ref<engine::ui::Text> valueText;
    engine::Color disabledTextColor = engine::Color::white();
    engine::Color enabledBackgroundColor = engine::Color::white();
    engine::Color disabledBackgroundColor = engine::Color::white();
    // A narrow screen stacks a slider under its name instead of beside it.
    bool stacked = false;
    float rowHeight = 120, stackedRowHeight = 180;

    // Binds the hint button (a copied row starts without the template's listeners).
    void Awake() override;
    virtual void Refresh(std::shared_ptr<SettingsUIItemModel> itemModel, InGame::Game::Menu::SettingsUI* screen,
                         engine::ui::RectTransform* dropdownContainer);
    virtual float GetHeight() const;

    // The drawing step: names, colours and the one control of the row's kind.
    void Refresh();
    void ResetValueContainers();
    void RefreshDropdown();
    void FillDropdown();
    void RefreshSlider();
    void RefreshSwitch();
    void OnValueChange(SettingValue value);
    void OnHintBtnClick();
    // Places name and control for the row's kind and `stacked`.
    void ApplyLayout();

    // The number a slider shows for a value of the option.
    static std::string FormatValue(const SettingsSliderValue& slider, float value);

protected:
    engine::Ref<engine::ui::RectTransform> dropdownContainer_;
};

class SettingsUIGroup : public SettingsUIItem {
public:
    engine::Ref<engine::ui::RectTransform> content;
    engine::Ref<engine::GameObject> rowTemplate;
    engine::Ref<engine::ui::Image> image;
    // Shown in place of a picture: the group's icon.
    engine::Ref<engine::ui::Text> icon;
    float declaratedRectHeight = 0;
    engine::Ref<engine::ui::VerticalLayoutGroup> group;

    void Refresh(std::shared_ptr<SettingsUIItemModel> itemModel, InGame::Game::Menu::SettingsUI* screen,
                 engine::ui::RectTransform* dropdownContainer) override;
    float GetHeight() const override;
    void SetImage(const InGame::Game::Menu::SettingsOptionImage& picture);
    // The panel's height becomes GetHeight.
    void FitContent();
};

}  // namespace InGame::Settings
