/*
 * Builds the settings page from the record and carries each edit back into it. A page build lists
 * all options first, then makes a panel per group and a row per option, because a row's enabled
 * state is worked out against that list. An edit comes in through SaveSetting, is converted to the
 * option's type, written to the record and saved; switches and drop-downs then redraw the rows in
 * `Items` before subscribers are called. Panel heights are sums of row heights, so panels are
 * fitted only after their rows exist or have been laid out again.
 */
#include "menu/settings/SettingsUI.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "kit/HelperUI.h"
#include "maps/SettingsManager.h"

using namespace engine;
using engine::ui::RectTransform;
using InGame::Settings::SettingsManager;
using InGame::Settings::SettingsUIGroup;
using InGame::Settings::SettingsUIItem;

namespace InGame::Game::Menu {

namespace {

constexpr const char* kTag = "settings";

// An int is widened and a bool becomes 1 or 0, so Convert can treat widget values alike. The last
// line expects a bool: std::get throws if the variant holds another type.
float AsFloat(const SettingValue& value) {
    if (const float* f = std::get_if<float>(&value)) return *f;
    if (const int32_t* i = std::get_if<int32_t>(&value)) return static_cast<float>(*i);
    return std::get<bool>(value) ? 1.0f : 0.0f;
}

// The widget's value in the option's own type; nothing for a drop-down index outside the
// enumeration.
std::optional<SettingValue> Convert(const PropertyInfo& option, const SettingValue& value) {
    switch (option.Type) {
        // The widget gives a position in EnumNames. With three names, 2 is stored as 2, while 3 or
        // -1 yields nothing and SaveSetting refuses it.
        case PropertyType::Enum: {
            long index = std::lrint(AsFloat(value));
            if (index < 0 || index >= static_cast<long>(option.EnumNames.size())) return std::nullopt;
            return SettingValue{static_cast<int32_t>(index)};
        }
        // With the default rounding mode 2.5 is stored as 2 and 3.5 as 4.
        case PropertyType::Int32:
            // Half to even, as .NET converts.
            return SettingValue{static_cast<int32_t>(std::lrint(AsFloat(value)))};
        case PropertyType::Float:
            return SettingValue{AsFloat(value)};
        // A real bool passes unchanged; for a number, anything but zero counts as on.
        case PropertyType::Bool:
            if (const bool* b = std::get_if<bool>(&value)) return SettingValue{*b};
            return SettingValue{AsFloat(value) != 0};
        case PropertyType::Group:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

SettingsModel& SettingsUI::Settings() { return SettingsManager::Settings(); }

// Runs at the start and again after a reset. `Items` is emptied along with the content, so later
// refreshes don't walk over rows of the previous build.
void SettingsUI::ShowSettingsPage() {
    if (RectTransform* c = content.get()) InGame::Helpers::HelperUI::ClearContentAll(c);
    Items.clear();
    SettingsModel& settings = Settings();
    // This list has to be complete before the first CreateGroup: AddGroupItem hands it to
    // IsPropertyEnabled, and an option may be checked against one from a later group.
    SettingsProperties.clear();
    for (const auto& info : SettingsModel::Groups())
        for (const PropertyInfo& option : info.Get(settings).Properties()) SettingsProperties.push_back(option);
    for (const auto& info : SettingsModel::Groups()) CreateGroup(info, info.Get(settings), content.get());
    if (onPageBuilt) onPageBuilt();
}

// The page is built anew rather than refreshed, so each row gets a model made from the record
// after the reset. Subscribers are not called from here.
void SettingsUI::OnResetBtnClick() {
    SettingsManager::Reset();
    ShowSettingsPage();
}

// Entries are kept across page builds and duplicates are not filtered: a callback added twice for
// one name runs twice per change. Whatever it captures must stay valid as long as it is listed.
void SettingsUI::Subscribe(std::string optionName, std::function<void()> callback) {
    Subscriptions.push_back({std::move(optionName), std::move(callback)});
}

void SettingsUI::OnOptionChange(const std::string& optionName) {
    // A callback may subscribe again; it is heard from the next change on.
    std::vector<OptionChangeSubscription> subscriptions = Subscriptions;
    // Names are compared exactly, including case, with the option's property name and not its
    // display name.
    for (const auto& s : subscriptions)
        if (s.OptionName == optionName && s.Callback) s.Callback();
}

// Returns null when AddGroup makes no panel; the options are then still added, straight into the
// page's content. FitContent comes last because it measures the rows just made.
SettingsUIGroup* SettingsUI::CreateGroup(const SettingsModel::GroupInfo& property, SettingsGroupModel& group,
                                         Transform* container) {
    SettingsUIGroup* panel = AddGroup(property, container);
    for (const PropertyInfo& option : group.Properties()) {
        if (option.Type == PropertyType::Group) {
            // The record has no groups inside groups; one added without a screen for it is shown
            // as nothing rather than as a broken row.
            Log::Warning(kTag, "SettingsModel has a group (" + option.Name + ") inside the group " + property.Name +
                                   "; it is not shown");
            continue;
        }
        AddGroupItem(option, group, panel);
    }
    if (panel) panel->FitContent();
    return panel;
}

// `made` is set inside the AddContent callback, so the result stays null if a template, container
// or display name is absent or the callback does not run.
SettingsUIGroup* SettingsUI::AddGroup(const SettingsModel::GroupInfo& property, Transform* container) {
    if (property.Option.DisplayName.empty()) {
        Log::Error(kTag, "SettingsModel has group property (" + property.Name + ") with no display name attribute");
        return nullptr;
    }
    GameObject* templ = groupTemplate.get();
    if (!templ || !container) return nullptr;
    SettingsUIGroup* made = nullptr;
    InGame::Helpers::HelperUI::AddContent<SettingsUIGroup>(container, templ, [&](SettingsUIGroup* panel) {
        auto model = std::make_shared<SettingsGroupValue>();
        model->NameInFile = property.Name;
        model->NameWithoutLocalization = property.Option.DisplayName;
        model->Description = property.Option.Description.value_or("");
        model->Type = SettingsUIItemType::Group;
        panel->gameObject()->name = property.Name;
        panel->Refresh(model, this, dropdownlocker.get());
        // The first picture with the group's name wins. Without a match the panel keeps what its
        // template shows.
        for (const SettingsOptionImage& picture : OptionsImages)
            if (picture.name == property.Name) {
                panel->SetImage(picture);
                break;
            }
        made = panel;
    });
    return made;
}

// Options without display data, or for which no model can be made, get no row.
void SettingsUI::AddGroupItem(const PropertyInfo& option, SettingsGroupModel& group, SettingsUIGroup* panel) {
    if (!option.Option) return;
    SettingsUIItemType type = SettingsManager::GetItemType(option.Type);
    std::shared_ptr<SettingsUIItemModel> model = SettingsManager::GetSpecificModelForType(option, group, type);
    if (!model) return;
    model->NameInFile = option.Name;
    model->NameWithoutLocalization = option.Option->DisplayName;
    model->Description = option.Option->Description.value_or("");
    if (const auto* media = SettingsManager::GetMediaOrNull(option)) model->Media = *media;
    model->Type = type;
    // The model keeps plain pointers, so the option and the group must outlive the row. They point
    // at the group's own option and not at the copy in SettingsProperties, which the next page
    // build clears.
    model->PropertyInfo = &option;
    model->PropertyTarget = &group;
    model->Enabled = SettingsManager::IsPropertyEnabled(option, SettingsProperties, group);

    Transform* container = panel ? panel->content.get() : content.get();
    GameObject* templ = rowTemplate.get();
    if (!container || !templ) return;
    InGame::Helpers::HelperUI::AddContent<SettingsUIItem>(container, templ, [&](SettingsUIItem* row) {
        row->gameObject()->name = option.Name;
        row->Refresh(model, this, dropdownlocker.get());
        // Only rows inside a panel are recorded, and UpdateSettingsPage and Relayout reach just
        // the recorded ones.
        if (panel) Items.push_back(row);
    });
}

// Called by a row when its control changes. A value that cannot be converted, or an option without
// setter or target, is logged and leaves record and file untouched.
void SettingsUI::SaveSetting(const PropertyInfo& option, SettingsUIItemModel& model, SettingValue value) {
    auto start = std::chrono::steady_clock::now();
    std::optional<SettingValue> converted = Convert(option, value);
    if (!converted || !option.SetValue || !model.PropertyTarget) {
        Log::Error(kTag, "SaveSetting: " + option.Name + " cannot take that value");
        return;
    }
    option.SetValue(*model.PropertyTarget, *converted);
    try {
        SettingsManager::Save();
    } catch (const std::exception& e) {
        // The change stays in the record and takes effect; only the file misses it until the
        // next save that succeeds.
        Log::Error(kTag, std::string("The settings could not be saved: ") + e.what());
    }
    // A slider stops at the save: its row already shows the new number, and no other row is
    // redrawn and no subscriber called while it is dragged.
    if (model.Type == SettingsUIItemType::Toggle || model.Type == SettingsUIItemType::Dropdown) {
        // Each refreshed row swaps its model for a new one, so `model` may refer to a deleted
        // object after this call. Only `option`, which rows point to but don't own, is used below.
        UpdateSettingsPage();
        OnOptionChange(option.Name);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Log::Info(kTag, "SaveSetting elapsed " + std::to_string(ms.count()) + "ms");
}

// Works on a copy of the list, so a change to `Items` during the loop cannot break the iteration.
// Rows destroyed meanwhile read as null and are skipped.
void SettingsUI::UpdateSettingsPage() {
    std::vector<Ref<SettingsUIItem>> rows = Items;
    for (const auto& row : rows)
        if (row) RefreshGroupItem(row.get());
}

// Makes a new model from the same option and group, copies the fixed texts and pointers over, and
// works out Enabled again, since another option's change may have switched this one on or off.
void SettingsUI::RefreshGroupItem(SettingsUIItem* row) {
    if (!row || !row->model || !row->model->PropertyInfo || !row->model->PropertyTarget) return;
    const SettingsUIItemModel& old = *row->model;
    std::shared_ptr<SettingsUIItemModel> fresh =
        SettingsManager::GetSpecificModelForType(*old.PropertyInfo, *old.PropertyTarget, old.Type);
    if (!fresh) return;
    fresh->NameInFile = old.NameInFile;
    fresh->NameWithoutLocalization = old.NameWithoutLocalization;
    fresh->Description = old.Description;
    fresh->Media = old.Media;
    fresh->Type = old.Type;
    fresh->PropertyInfo = old.PropertyInfo;
    fresh->PropertyTarget = old.PropertyTarget;
    fresh->Enabled =
        SettingsManager::IsPropertyEnabled(*fresh->PropertyInfo, SettingsProperties, *fresh->PropertyTarget);
    if (!fresh->Enabled) Log::Info(kTag, fresh->NameWithoutLocalization + " is disabled");
    // `old` refers into the row's current model, which this call replaces, so everything needed
    // from it must be copied before.
    row->Refresh(fresh, this, dropdownlocker.get());
}

// Panels are read from the content's children, which gives their order on the page. Objects
// already marked destroyed are left out, as they may still hang there after a rebuild.
std::vector<SettingsUIGroup*> SettingsUI::Groups() const {
    std::vector<SettingsUIGroup*> panels;
    if (RectTransform* c = content.get())
        for (Transform* child : c->children())
            if (auto* panel = child->gameObject()->GetComponent<SettingsUIGroup>();
                panel && !child->gameObject()->destroyed())
                panels.push_back(panel);
    return panels;
}

// Overlays live outside this object's hierarchy and would otherwise stay behind. One that is
// already gone reads as null.
void SettingsUI::OnDestroy() {
    for (const auto& overlay : ownedOverlays)
        if (GameObject* o = overlay.get()) Destroy(o);
}

// Set `stackedRows` first. Rows take the flag and their new height before the panels are fitted,
// because FitContent adds up those heights.
void SettingsUI::Relayout() {
    for (const auto& row : Items)
        if (row) {
            row->stacked = stackedRows;
            row->ApplyLayout();
        }
    for (SettingsUIGroup* panel : Groups()) panel->FitContent();
}

}  // namespace InGame::Game::Menu
