#pragma once
// The settings screen, generated from the settings record: one panel per group, one row per option
// with a display name, in declaration order. Every change is stored and the whole file saved; a
// switch or a drop-down list also refreshes every row and tells the option's watchers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "maps/SettingsModel.h"
#include "menu/settings/SettingsUIItem.h"

namespace InGame::Game::Menu {

// A group's picture, by the group's property name; without a sprite the group shows the icon.
struct SettingsOptionImage {
    std::string name;
    std::shared_ptr<engine::Sprite> sprite;
    char32_t icon = 0;
};

struct OptionChangeSubscription {
    std::string OptionName;
    std::function<void()> Callback;
};

class SettingsUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> content;
    std::vector<SettingsOptionImage> OptionsImages;
    engine::Ref<engine::GameObject> rowTemplate;
    engine::Ref<engine::GameObject> groupTemplate;
    engine::Ref<engine::ui::RectTransform> dropdownlocker;
    std::vector<PropertyInfo> SettingsProperties;
    std::vector<OptionChangeSubscription> Subscriptions;
    std::vector<engine::Ref<InGame::Settings::SettingsUIItem>> Items;
    // Rows of a narrow screen stack their sliders (set by the screen's layout).
    bool stackedRows = false;

    void Start() override { ShowSettingsPage(); }

    void ShowSettingsPage();
    void OnResetBtnClick();
    void Subscribe(std::string optionName, std::function<void()> callback);
    void SaveSetting(const PropertyInfo& option, SettingsUIItemModel& model, SettingValue value);
    void OnOptionChange(const std::string& optionName);
    void UpdateSettingsPage();
    void RefreshGroupItem(InGame::Settings::SettingsUIItem* row);
    InGame::Settings::SettingsUIGroup* CreateGroup(const SettingsModel::GroupInfo& property, SettingsGroupModel& group,
                                                   engine::Transform* container);
    InGame::Settings::SettingsUIGroup* AddGroup(const SettingsModel::GroupInfo& property, engine::Transform* container);
    void AddGroupItem(const PropertyInfo& option, SettingsGroupModel& group, InGame::Settings::SettingsUIGroup* panel);
    SettingsModel& Settings();

    // The group panels of the current build, in order.
    std::vector<InGame::Settings::SettingsUIGroup*> Groups() const;
    // Lays every row out again for `stackedRows` and refits the panels.
    void Relayout();
    // Raised after every build of the page.
    std::function<void()> onPageBuilt;
    // Windows of the screen placed over the whole screen canvas, outside this object: they go
    // with it.
    std::vector<engine::Ref<engine::GameObject>> ownedOverlays;
    void OnDestroy() override;
};

}  // namespace InGame::Game::Menu
