#pragma once
// The modifiers screen: one button per selectable modifier, the chosen list with its combined
// score and ranking-point multipliers, and a hint row for every modifier of the item database.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "maps/ShopDatabase.h"

namespace InGame::Menu::Mods {

class ModsUI;

class ModUIItem : public engine::Component {
public:
    engine::Ref<ModsUI> ui;
    // The partner this button switches off when it is selected (one-way: a pair excludes each
    // other only when each names the other).
    engine::Ref<ModUIItem> incompatibleModItem;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::ui::Image> iconImage;
    engine::Ref<engine::GameObject> checkmark;
    engine::Ref<engine::ui::Text> modNameText, labelText, subLabelText;
    // Shown while the modifier cannot be chosen (blocked in a lobby).
    engine::Ref<engine::GameObject> lockMark;
    ModSO mod;
    bool isSelected = false;

    void OnClick();
    void Refresh(bool selected, bool interactable);
    void RefreshUI();
};

class ModHintItem : public engine::Component {
public:
    engine::Ref<engine::ui::Image> pillowImage;
    engine::Ref<engine::ui::Text> pillowText, nameText, descriptionText;

    void Refresh(const ModSO& mod);
};

class ModsUI : public engine::Component {
public:
    std::vector<engine::Ref<ModUIItem>> modsButtons;
    std::vector<ModSO> selectedMods;
    // The item database whose modifiers the hints describe; the game's own when unset.
    const SODB* sodb = nullptr;
    engine::Ref<engine::GameObject> locker;
    engine::Ref<engine::ui::Text> scoreBonusText, rpBonusText;
    engine::Ref<engine::Transform> hintsContent;
    bool isOpen = false;

    // The or of the chosen modifiers' flags, always from the list as it is now.
    ModEnum selectedModEnum() const;

    void Start() override;
    void Open(bool isMultiplayer);
    // Opens the screen and ends on the first frame that finds it closed.
    engine::Routine IEOpen(bool isMultiplayer);
    void Close();
    void OnModsChanged();

    // "1.0" for exactly one, otherwise the shortest decimal text of the value.
    static std::string MultiplierText(float value);
    // The product reduced to two decimals, a tie going to the even hundredth.
    static float RoundMultiplier(float value);
};

}  // namespace InGame::Menu::Mods
