/*
 * Drives the shop page: fills the item lists, buys items through the server and records what is
 * selected. Logging in refreshes the page and, for an account without purchases, asks the server
 * to convert the unlocks kept in the local preferences. Card lists come in pairs of methods: Fill
 * sets up the cards and Refresh updates them after a purchase or selection. The server calls are
 * coroutines, so after each await the code checks again that the shop still exists and that the
 * same account is logged in. Payload::Account and the set of purchases in flight are shared by the
 * whole program.
 */
#include "menu/shop/ShopHelper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "kit/HelperUI.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "menu/shop/ShopColorSection.h"
#include "menu/shop/ShopItems.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"

using engine::Log;
using GameNet::NetCore;
using GameNet::Payload;
using InGame::Helpers::HelperUI;
using PurchaseModel = KorvaneServer::Models::Database::PurchaseModel;
using AccountData = KorvaneServer::Multiplayer::Accounts::AccountData;

namespace InGame::Shop {

namespace {

constexpr const char* kTag = "menu";

// Item ids with a "Shop_TryBuy" on its way: a second buy of the same item waits for the answer of
// the first instead of asking the server twice.
std::set<int>& InFlight() {
    // Built on first use, so it is ready no matter in which order the statics of different source
    // files are initialised.
    static std::set<int> ids;
    return ids;
}
const engine::StaticServices::Registration inFlightReset{
    "shop purchases in flight", engine::StaticServices::Stage::Game, [] { InFlight().clear(); }};

// Takes the id out of the set when the purchase coroutine ends, whether by return or by exception;
// otherwise that item would stay blocked. It does not insert the id itself. Copying is disabled
// because a destroyed copy would release the id too early.
struct InFlightMark {
    explicit InFlightMark(int id) : id(id) {}
    ~InFlightMark() { InFlight().erase(id); }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
    int id;
};

// Compares with the item's purchaseId, which is a separate number from the id used for selecting
// it.
bool Holds(const AccountData& account, int itemId) {
    if (!account.Purchases) return false;
    return std::any_of(account.Purchases->begin(), account.Purchases->end(),
                       [&](const PurchaseModel& p) { return p.ItemId == itemId; });
}

// The pointer leads into the list itself and is null when nothing matches. Copy the entry before
// an await, since the list may change meanwhile.
template <class T>
const T* ById(const std::vector<T>& list, int id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& so) { return so.id == id; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

const SODB& ShopHelper::db() const { return sodb ? *sodb : SODB::Instance(); }

std::size_t ShopHelper::PurchasesInFlight() { return InFlight().size(); }

void ShopHelper::Awake() {
    // Both callbacks hold a Ref and test it, because either may run after this shop has been
    // destroyed.
    engine::Ref<ShopHelper> self(this);
    NetCore::Configure([self] {
        if (!self) return;
        NetCore::OnLogIn.Subscribe(self.get(), [self] {
            if (self) self->OnLogIn();
        });
    });
}

void ShopHelper::OnLogIn() {
    // The page is drawn at once from what is known; UpgradePurchases redraws the cards when its
    // answer arrives.
    OnShopBtnClick();
    UpgradePurchases();
}

void ShopHelper::OnShopBtnClick() {
    if (authLocker) authLocker->SetActive(!Payload::Account);
    RefreshShop();
}

void ShopHelper::RefreshShop() {
    Prefs& prefs = AdvancedSaveManager::prefs();
    // Looks for the content holder as the first child of the scroll view's first child, so the
    // order of objects in the scene matters. If the path is missing, content keeps its earlier
    // value.
    if (skillsScrollView) {
        engine::Transform* view = skillsScrollView->transform();
        engine::Transform* first = view->childCount() > 0 ? view->GetChild(0) : nullptr;
        if (first && first->childCount() > 0) content = first->GetChild(0);
    }
    skills = prefs.skills;
    boosters = prefs.boosters;
    FillSabersView();
    FillEffectsView();
    FillLocationsView();
    RefreshCoins();
}

// An index outside the list hides all the views.
void ShopHelper::ChangeView(int index) {
    for (std::size_t i = 0; i < views.size(); ++i)
        if (views[i]) views[i]->SetActive(static_cast<int>(i) == index);
}

bool ShopHelper::IsPurchased(const ShopItemSO& item) {
    // Free items count as owned even when nobody is logged in.
    if (item.cost == 0) return true;
    const auto& account = Payload::Account;
    if (!account || !account->Purchases) return false;
    return Holds(*account, item.purchaseId);
}

// Also gives each card its pointer to this shop, which the matching Refresh method leaves alone;
// cards must therefore have been filled before they are refreshed.
void ShopHelper::FillSabersView() {
    if (!saberContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::FillContent<SaberShopItem, SaberSO>(saberContent.get(), db().sabers,
                                                  [&](SaberShopItem* card, const SaberSO& so) {
                                                      card->shopHelper = this;
                                                      card->Refresh(so, prefs);
                                                  });
}

void ShopHelper::FillEffectsView() {
    if (!effectsContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::FillContent<TailShopItem, TailSO>(effectsContent.get(), db().tails,
                                                [&](TailShopItem* card, const TailSO& so) {
                                                    card->shopHelper = this;
                                                    card->Refresh(so, prefs);
                                                });
}

void ShopHelper::FillLocationsView() {
    if (!locationsContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::FillContent<UIItems::LocationShopItem, LocationSO>(
        locationsContent.get(), db().locations, [&](UIItems::LocationShopItem* card, const LocationSO& so) {
            card->shopHelper = this;
            card->Refresh(so, prefs);
        });
}

// Updates the existing cards without setting shopHelper, for when the state has changed but the
// list has not.
void ShopHelper::RefreshSabersView() {
    if (!saberContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::RefreshContent<SaberShopItem, SaberSO>(
        saberContent.get(), db().sabers, [&](SaberShopItem* card, const SaberSO& so) { card->Refresh(so, prefs); }, 1);
}

void ShopHelper::RefreshEffectsView() {
    if (!effectsContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::RefreshContent<TailShopItem, TailSO>(
        effectsContent.get(), db().tails, [&](TailShopItem* card, const TailSO& so) { card->Refresh(so, prefs); }, 1);
}

void ShopHelper::RefreshLocationsView() {
    if (!locationsContent) return;
    Prefs& prefs = AdvancedSaveManager::prefs();
    HelperUI::RefreshContent<UIItems::LocationShopItem, LocationSO>(
        locationsContent.get(), db().locations,
        [&](UIItems::LocationShopItem* card, const LocationSO& so) { card->Refresh(so, prefs); }, 1);
}

void ShopHelper::RefreshCoins() {
    if (coinsChip) coinsChip->SetActive(Payload::Account != nullptr);
    // A negative balance is shown as 0; the stored number is not changed.
    if (coinsText && Payload::Account) coinsText->SetText(std::to_string(std::max(0, Payload::Account->Coins)));
    if (refreshCoinsTexts) refreshCoinsTexts();
}

// Throws when nobody is logged in or the account has no purchases list. Returns false when the
// item is already owned, is being bought, or the server answers with nothing, and true once the
// server has sold it, even if the account has logged out since.
engine::Task<bool> ShopHelper::Purchase(int purchaseId) {
    // The shared pointer keeps the asking account alive across the await, so its Nick can still be
    // compared after Payload::Account has been replaced.
    std::shared_ptr<AccountData> account = Payload::Account;
    if (!account) throw std::runtime_error("Nobody is logged in: nothing can be bought");
    if (!account->Purchases) throw std::runtime_error("The account holds no purchases list: nothing is bought");
    if (Holds(*account, purchaseId)) co_return false;
    if (InFlight().count(purchaseId)) {
        Log::Warning(kTag, "A purchase of item " + std::to_string(purchaseId) + " is under way already");
        co_return false;
    }
    // Inserted before the await: calls that arrive during the wait then find the id and turn back.
    // The mark on the next line removes it again.
    InFlight().insert(purchaseId);
    InFlightMark mark(purchaseId);

    auto started = std::chrono::steady_clock::now();
    std::shared_ptr<PurchaseModel> bought =
        co_await NetCore::ServerActions::Shop::TryBuyPurchase(account->Nick, purchaseId);
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Log::Info(kTag, "Purchase elapsed time is " + std::to_string(elapsed) + "ms");

    if (!bought) {
        Log::Error(kTag, "Purchase is null");
        co_return false;
    }
    // The answer belongs to the account that asked. A log-in in the meantime brought a record from
    // the server that already counts this purchase; a log-out leaves nobody to give it to.
    std::shared_ptr<AccountData> now = Payload::Account;
    // Compares names rather than pointers: the same player logging in again gets a new record, and
    // the purchase must go into that one.
    if (!now || now->Nick != account->Nick) {
        Log::Warning(kTag, "The purchase of item " + std::to_string(purchaseId) + " came back after " + account->Nick +
                               " had logged out; the next log-in shows it");
        co_return true;
    }
    if (!now->Purchases) now->Purchases.emplace();
    // If the record already lists this purchase, adding it again would also take the coins a
    // second time.
    bool counted = std::any_of(now->Purchases->begin(), now->Purchases->end(), [&](const PurchaseModel& p) {
        return p.Id == bought->Id || p.ItemId == bought->ItemId;
    });
    if (counted) {
        Log::Info(kTag, "The account record already holds the purchase of item " + std::to_string(bought->ItemId));
        co_return true;
    }
    now->Purchases->push_back(*bought);
    // Takes the cost the server reports rather than the catalogue price: 500 coins and a cost of
    // 120 leave 380.
    now->Coins -= bought->Cost;
    co_return true;
}

// Does nothing without an account or with too few coins. An exception from Purchase passes through
// to whoever awaits this task and skips the refresh.
engine::Task<void> ShopHelper::BuySaber(int id) {
    if (!Payload::Account) co_return;
    const SaberSO* found = ById(db().sabers, id);
    if (!found) {
        Log::Error(kTag, "The shop has no saber " + std::to_string(id));
        co_return;
    }
    // A copy, because the pointer into the catalogue need not survive the await.
    SaberSO so = *found;
    if (Payload::Account->Coins < so.cost) co_return;
    engine::Ref<ShopHelper> self(this);
    // The result is not needed: cards and coins are redrawn from the account record, which is
    // right in either case.
    co_await Purchase(so.purchaseId);
    if (!self) co_return;
    self->RefreshSabersView();
    self->RefreshCoins();
}

// Follows the same steps as BuySaber, with the trail list and its cards.
engine::Task<void> ShopHelper::BuyTail(int id) {
    if (!Payload::Account) co_return;
    const TailSO* found = ById(db().tails, id);
    if (!found) {
        Log::Error(kTag, "The shop has no trail " + std::to_string(id));
        co_return;
    }
    TailSO so = *found;
    if (Payload::Account->Coins < so.cost) co_return;
    engine::Ref<ShopHelper> self(this);
    co_await Purchase(so.purchaseId);
    if (!self) co_return;
    self->RefreshEffectsView();
    self->RefreshCoins();
}

// Takes the location by value so that the coroutine frame owns it; a reference could dangle once
// the task is suspended.
engine::Task<void> ShopHelper::BuyLocation(LocationSO so) {
    if (!Payload::Account) co_return;
    if (Payload::Account->Coins < so.cost) co_return;
    engine::Ref<ShopHelper> self(this);
    co_await Purchase(so.purchaseId);
    if (!self) co_return;
    self->RefreshLocationsView();
    self->RefreshCoins();
}

void ShopHelper::SelectSaber(int id, SaberHand hand) {
    Prefs& prefs = AdvancedSaveManager::prefs();
    // References into the preferences, so assigning to them changes what Save writes.
    int& left = prefs.selectedLeftSaberId;
    int& right = prefs.selectedRightSaberId;
    switch (hand) {
        case SaberHand::Both:
            left = id;
            right = id;
            break;
        case SaberHand::Left:
            left = id;
            // One saber cannot be picked for both hands this way: the other hand falls back to
            // saber 0. With left 3 and right 5, choosing 5 for the left gives left 5 and right 0.
            if (right == id) right = 0;
            break;
        case SaberHand::Right:
            if (left == id) left = 0;
            right = id;
            break;
        default:
            Log::Warning(kTag, "No hand " + std::to_string(static_cast<int>(hand)) + " holds a saber");
            // Leaves before saving, so an unknown hand changes nothing.
            return;
    }
    // The preferences are written before the cards are redrawn from them.
    AdvancedSaveManager::Save();
    RefreshSabersView();
}

void ShopHelper::SelectSaberEffectClick(int id) {
    AdvancedSaveManager::prefs().selectedSaberEffect = id;
    AdvancedSaveManager::Save();
    RefreshEffectsView();
}

void ShopHelper::SelectLocation(const LocationSO& so) {
    AdvancedSaveManager::prefs().selectedMapId = so.id;
    AdvancedSaveManager::Save();
    RefreshLocationsView();
}

// Moves unlocks from the local preferences into the account record. It runs only for an account
// whose purchases are missing or empty, so a filled list is not overwritten.
engine::Task<void> ShopHelper::UpgradePurchases() {
    std::shared_ptr<AccountData> account = Payload::Account;
    if (!account) co_return;
    if (account->Purchases && !account->Purchases->empty()) co_return;
    Log::Info(kTag, "Upgrading purchases..");
    const Prefs& prefs = AdvancedSaveManager::prefs();
    // Position 0 is fixed to true and the four stored flags follow, so mapUnlocked0 lands at index
    // 1 and mapUnlocked3 at index 4.
    std::vector<bool> maps{true, prefs.mapUnlocked0, prefs.mapUnlocked1, prefs.mapUnlocked2, prefs.mapUnlocked3};
    engine::Ref<ShopHelper> self(this);
    std::vector<PurchaseModel> list = co_await NetCore::ServerActions::Shop::UpgradePurchases(
        account->Nick, prefs.boughtSabers, prefs.boughtSaberEffects, maps);
    platform::json::Json json = platform::json::Json::array();
    for (const auto& p : list) json.push_back(p.ToJson());
    Log::Info(kTag, json.dump(2));
    std::shared_ptr<AccountData> now = Payload::Account;
    // The answer may arrive after a log-out or a change of player; it must not end up in another
    // account.
    if (!now || now->Nick != account->Nick) {
        Log::Warning(kTag, "The moved purchases came back after " + account->Nick + " had logged out");
        co_return;
    }
    // Replaces the list instead of appending to it. This is done even if the shop is gone, since
    // the account outlives the page.
    now->Purchases = std::move(list);
    // The cards were drawn at log-in, before the server knew the moved items.
    if (self) {
        self->RefreshSabersView();
        self->RefreshEffectsView();
        self->RefreshLocationsView();
    }
}

// The codes are 0 for the left saber, 1 for the right saber, 2 for the left arrow and anything
// else for the right arrow. They differ from the -1 and 1 of the colour section and must match
// SetSwatchWindowColor.
engine::Color SwatchWindowColor(int saber) {
    switch (saber) {
        case 1:
            return SSytem::rightColor();
        case 0:
            return SSytem::leftColor();
        case 2:
            return SSytem::leftDirColor();
        default:
            return SSytem::rightDirColor();
    }
}

void SetSwatchWindowColor(int saber, engine::Color color) {
    switch (saber) {
        case 1:
            SSytem::rightColor(color);
            break;
        case 0:
            SSytem::leftColor(color);
            break;
        case 2:
            SSytem::leftDirColor(color);
            break;
        default:
            SSytem::rightDirColor(color);
            break;
    }
}

namespace {
// Stored colours come back from their text form; a swatch matches within a step of 8-bit colour.
bool SameColor(engine::Color a, engine::Color b) {
    // Half a step is about 0.00196 while neighbouring 8-bit levels lie 0.0039 apart, so rounding
    // is forgiven but the next level does not match. Alpha is not compared.
    constexpr float kStep = 0.5f / 255;
    return std::abs(a.r - b.r) <= kStep && std::abs(a.g - b.g) <= kStep && std::abs(a.b - b.b) <= kStep;
}

// Finds the swatches by position: first child of the window, its second child, then that one's
// first child. Reordering the window's objects breaks the lookup.
engine::Transform* SwatchesOf(engine::GameObject* window) {
    engine::Transform* panel = window->transform()->GetChild(0);
    engine::Transform* body = panel ? panel->GetChild(1) : nullptr;
    return body ? body->GetChild(0) : nullptr;
}
}  // namespace

void ShopHelper::OpenColorSelectWindow(int saber) {
    Log::Info(kTag, "OpenColorSelectWindow " + std::to_string(saber));
    // Remembered for SelectColorBtnClick, which is given just the clicked image and needs to know
    // which colour to set.
    selectingColorForSaber = saber;
    if (!colorselect) return;
    colorselect->SetActive(true);
    engine::Color current = SwatchWindowColor(saber);
    engine::Transform* swatches = SwatchesOf(colorselect.get());
    if (!swatches) return;
    // One mark at most: the first swatch of the current colour.
    bool marked = false;
    for (int i = 0; i < swatches->childCount(); ++i) {
        engine::Transform* swatch = swatches->GetChild(i);
        auto* picture = swatch->gameObject()->GetComponent<engine::ui::Image>();
        engine::Transform* mark = swatch->GetChild(0);
        if (!picture || !mark) continue;
        bool equal = !marked && SameColor(picture->color, current);
        // Set for each usable swatch, so a mark left from an earlier opening is switched off.
        mark->gameObject()->SetActive(equal);
        marked = marked || equal;
    }
}

void ShopHelper::SelectColorBtnClick(engine::ui::Image* img) {
    if (!img) return;
    engine::Color c = img->color;
    // Forces full opacity, whatever alpha the swatch image is drawn with.
    SetSwatchWindowColor(selectingColorForSaber, engine::Color(c.r, c.g, c.b, 1));
    AdvancedSaveManager::Save();
    if (colorselect) colorselect->SetActive(false);
    // The colour section and the saber cards show the colours too.
    if (colorSection) colorSection->Refresh();
    FillSabersView();
}

}  // namespace InGame::Shop
