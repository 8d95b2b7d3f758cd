#pragma once
// The modifiers screen built in code: a window over the menu with a card per modifier of the item
// database, the combined multipliers and the list of hints; it lays itself out for portrait and
// landscape.
#include "engine/core/Transform.h"
#include "maps/ShopDatabase.h"
#include "menu/mods/ModsUI.h"

namespace InGame::Menu::Mods {

// Modifiers that exclude each other name each other as partners.
bool AreIncompatible(ModEnum a, ModEnum b);

// Builds the screen (closed) under a screen canvas and returns its component.
ModsUI* BuildModsScreen(engine::Transform* canvas, const SODB& sodb);

}  // namespace InGame::Menu::Mods
