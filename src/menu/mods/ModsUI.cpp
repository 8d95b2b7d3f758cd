/*
 * Keeps the chosen modifiers in step with their buttons and shows the combined score and RP
 * multipliers. A click flips the buttons' isSelected flags, and OnModsChanged rebuilds
 * selectedMods and both texts from them; opening goes the other way and sets the flags from
 * selectedMods. Start fills the hint rows, which do not depend on the choice.
 */
#include "menu/mods/ModsUI.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "kit/HelperUI.h"

using namespace engine;

namespace InGame::Menu::Mods {

namespace {

// to_chars writes the fewest digits that read back as the same float, and no terminator, so the
// string ends at result.ptr. 1.0f gives "1", which is why MultiplierText treats one apart.
std::string ShortestText(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool SameMod(const ModSO& a, const ModSO& b) { return a.modEnum == b.modEnum && a.name == b.name; }

}  // namespace

// The partner is switched off before OnModsChanged runs, since that call reads the flags of all
// buttons and would otherwise count both. Switching a button off leaves its partner as it is.
void ModUIItem::OnClick() {
    isSelected = !isSelected;
    if (incompatibleModItem && isSelected) {
        incompatibleModItem->isSelected = false;
        incompatibleModItem->RefreshUI();
    }
    RefreshUI();
    if (ui) ui->OnModsChanged();
}

// Does not call OnModsChanged, so Open can go through the buttons while it still reads
// selectedMods. The button's state is set first because RefreshUI derives the lock mark from it.
void ModUIItem::Refresh(bool selected, bool interactable) {
    if (button) button->SetInteractable(interactable);
    isSelected = selected;
    RefreshUI();
}

void ModUIItem::RefreshUI() {
    if (checkmark) checkmark->SetActive(isSelected);
    if (lockMark) lockMark->SetActive(button && !button->interactable());
    if (iconImage) {
        Transform* icon = iconImage->transform();
        float scale = isSelected ? 1.15f : 1.0f;
        icon->SetLocalScale(Vector3(scale, scale, scale));
        icon->SetLocalRotation(isSelected ? Quaternion::Euler(0, 0, -3.5f) : Quaternion::identity());
        iconImage->color = mod.modPillowColor;
    }
    if (modNameText) modNameText->SetText(mod.shortname);
    if (labelText) labelText->SetText(Localization::Get(mod.name));
    if (subLabelText) subLabelText->SetText(Localization::Get(mod.sublabel));
}

void ModHintItem::Refresh(const ModSO& mod) {
    if (pillowImage) pillowImage->color = mod.modPillowColor;
    if (pillowText) pillowText->SetText(mod.shortname);
    if (nameText) nameText->SetText(Localization::Get(mod.name));
    if (descriptionText)
        descriptionText->SetText(Localization::Get(mod.description) + "\n<color=#F40>Score x" +
                                 ShortestText(mod.scoreMultiplier) + "</color>" + "\n<color=#04F>RP x" +
                                 ShortestText(mod.rpMultiplier) + "</color>");
}

ModEnum ModsUI::selectedModEnum() const {
    ModEnum flags = ModEnum::None;
    for (const ModSO& mod : selectedMods) flags = mod.ApplyEnum(flags);
    return flags;
}

void ModsUI::Start() {
    if (!hintsContent) return;
    const SODB* database = sodb;
    if (!database) {
        // A failure to get the database is logged and leaves the hints unfilled.
        try {
            database = &SODB::Instance();
        } catch (const std::exception& e) {
            Log::Error("menu", std::string("The modifier hints have no item database: ") + e.what());
            return;
        }
    }
    Helpers::HelperUI::FillContent<ModHintItem, ModSO>(hintsContent.get(), database->mods,
                                                       [](ModHintItem* row, const ModSO& mod) { row->Refresh(mod); });
}

void ModsUI::Open(bool isMultiplayer) {
    isOpen = true;
    if (locker) locker->SetActive(true);
    for (const auto& item : modsButtons) {
        if (!item) continue;
        bool selected = std::any_of(selectedMods.begin(), selectedMods.end(),
                                    [&](const ModSO& chosen) { return SameMod(chosen, item->mod); });
        item->Refresh(selected, !isMultiplayer || !item->mod.blockInMultiplayer);
    }
}

Routine ModsUI::IEOpen(bool isMultiplayer) {
    Open(isMultiplayer);
    while (isOpen) co_await WaitForNextFrame{};
}

void ModsUI::Close() {
    isOpen = false;
    if (locker) locker->SetActive(false);
}

// 1.125 becomes 112.5, goes to 112 and gives 1.12; 1.375 becomes 137.5, goes to 138 and gives
// 1.38.
float ModsUI::RoundMultiplier(float value) {
    // The default floating-point rounding mode breaks ties to even.
    return std::nearbyint(value * 100.0f) / 100.0f;
}

std::string ModsUI::MultiplierText(float value) { return value == 1.0f ? "1.0" : ShortestText(value); }

void ModsUI::OnModsChanged() {
    // The list is rebuilt in button order, not in the order of the clicks. Rounding waits for the
    // whole product: 1.25 twice gives 1.5625, shown as 1.56. With nothing chosen both texts read
    // x1.0.
    selectedMods.clear();
    float score = 1, rp = 1;
    for (const auto& item : modsButtons) {
        if (!item || !item->isSelected) continue;
        selectedMods.push_back(item->mod);
        score *= item->mod.scoreMultiplier;
        rp *= item->mod.rpMultiplier;
    }
    score = RoundMultiplier(score);
    rp = RoundMultiplier(rp);
    if (scoreBonusText) scoreBonusText->SetText("Score: <b>x" + MultiplierText(score) + "</b>");
    if (rpBonusText) rpBonusText->SetText("RP: <b>x" + MultiplierText(rp) + "</b>");
}

}  // namespace InGame::Menu::Mods
