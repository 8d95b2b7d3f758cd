#pragma once
// The shop page built in code: a header with the coin balance, a sidebar of tabs (sabers, trails,
// locations, colours), a grid of cards per list, the colour section with its RGB picker, the
// swatch window and the panel that covers the shop while nobody is logged in. The menu places the
// page: BuildShopPage builds it into the given parent and returns its parts.
#include <functional>

#include "engine/core/Transform.h"
#include "maps/ShopDatabase.h"
#include "menu/shop/ShopColorSection.h"
#include "menu/shop/ShopHelper.h"
#include "menu/shop/ShopUIWrap.h"

namespace InGame::Shop {

struct ShopPage {
    engine::GameObject* root = nullptr;
    ShopHelper* helper = nullptr;
    UI::Menu::Shop::ShopUIWrap* layout = nullptr;
    UI::Menu::Shop::ShopColorSection* colors = nullptr;
    Menu::Shop::ColorPickerUI* picker = nullptr;
};

struct ShopPageOptions {
    // The sign-in window, opened from the log-in panel; the panel has no button without it.
    std::function<void()> openSignIn;
    // The page's own header with the title and the coin balance; a menu that shows the coins
    // itself may leave it out.
    bool header = true;
};

// Builds the page (shown, on the sabers tab) stretched over `parent`, which lies on a screen
// canvas, and fills its lists.
ShopPage BuildShopPage(engine::Transform* parent, const SODB& sodb, const ShopPageOptions& options = {});

}  // namespace InGame::Shop
