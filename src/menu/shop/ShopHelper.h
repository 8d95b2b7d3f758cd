#pragma once
// The coin shop's controller: it fills and refreshes the lists of sabers, trails and locations,
// tells whether the logged-in player owns an item, buys items through the hub, moves the
// purchases the prefs record kept from before accounts to the server once, and equips items in the
// prefs record (a saber per hand, one trail, one location).
//
// Owned state is never stored here: every card asks again from GameNet::Payload::Account. The
// server is the only one that takes coins; the account record learns of a purchase only from the
// server's answer.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "maps/Prefs.h"
#include "maps/ShopDatabase.h"

namespace InGame::UI::Menu::Shop {
class ShopColorSection;
}

namespace InGame::Shop {

enum class SaberHand : int { Left = -1, Both = 0, Right = 1 };

class ShopHelper : public engine::Component {
public:
    // The menu's coin texts (MenuScript_v2::RefreshCoinsTexts); the menu sets it when it places
    // the page.
    std::function<void()> refreshCoinsTexts;
    // The page's own coin balance, written together with the menu's texts.
    engine::Ref<engine::ui::Text> coinsText;
    engine::Ref<engine::GameObject> coinsChip;  // holds coinsText; hidden for a guest
    engine::Ref<InGame::UI::Menu::Shop::ShopColorSection> colorSection;
    // The item database; the game's own when unset.
    const SODB* sodb = nullptr;
    // List containers; the first child of each is the card template.
    engine::Ref<engine::Transform> saberContent, effectsContent, locationsContent;
    std::vector<engine::Ref<engine::GameObject>> views;  // the tab pages
    engine::Ref<engine::GameObject> authLocker;          // covers the shop while nobody is logged in
    // The swatch window and the colour it is choosing (see OpenColorSelectWindow).
    engine::Ref<engine::GameObject> colorselect;
    int selectingColorForSaber = -1;
    // The skills shop: kept by RefreshShop, read by nothing else here.
    engine::Ref<engine::ui::ScrollRect> skillsScrollView;
    engine::Ref<engine::Transform> content;
    std::vector<Skill> skills;
    std::vector<Booster> boosters;
    engine::Ref<engine::GameObject> sabersView, sabersGroup, tutorial;

    // Subscribes the log-in refresh through NetCore::Configure.
    void Awake() override;

    void OnShopBtnClick();
    void RefreshShop();
    void ChangeView(int index);

    // Free (cost 0), or the logged-in account holds a purchase of the item's purchase id.
    static bool IsPurchased(const ShopItemSO& item);

    // Buys when someone is logged in and has at least the catalogue's price, then refreshes the
    // list and the coin texts. A failed hub call ends the task with its error.
    engine::Task<void> BuySaber(int id);
    engine::Task<void> BuyTail(int id);
    engine::Task<void> BuyLocation(LocationSO so);

    void SelectSaber(int id, SaberHand hand);
    void SelectSaberEffectClick(int id);
    void SelectLocation(const LocationSO& so);

    void FillSabersView();
    void FillEffectsView();
    void FillLocationsView();
    void RefreshSabersView();
    void RefreshEffectsView();
    void RefreshLocationsView();
    // The page's coin text and the menu's.
    void RefreshCoins();

    // Asks the server to buy the item; true when the server sold it. The purchase and its cost
    // (the server's price) go to the account record only from the server's answer, and only once.
    static engine::Task<bool> Purchase(int purchaseId);
    // Moves the prefs record's purchase flags to an account that holds no purchase yet.
    engine::Task<void> UpgradePurchases();

    // The swatch window: 0 left saber, 1 right saber, 2 left arrows, anything else right arrows.
    void OpenColorSelectWindow(int saber);
    void SelectColorBtnClick(engine::ui::Image* img);

    const SODB& db() const;
    // Purchases sent and not answered yet (tests).
    static std::size_t PurchasesInFlight();

private:
    void OnLogIn();
};

// The colour the swatch window's number stands for, and its setter.
engine::Color SwatchWindowColor(int saber);
void SetSwatchWindowColor(int saber, engine::Color color);

}  // namespace InGame::Shop
