/*
 * Fills the shop's cards from a catalogue item and the player's prefs, and passes their button
 * taps on to ShopHelper. A refresh stores the item and the prefs pointer, writes texts, picture
 * and price, asks ShopHelper whether the item is owned to choose between the buy and select
 * sections, then marks what is equipped. A purchase runs as a coroutine: the buy button is off
 * while the helper's task is pending, and the card refreshes itself afterwards. The refresh with
 * arguments has to come first, since the one without does nothing until the prefs pointer is set.
 */
#include "menu/shop/ShopItems.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "maps/SSytem.h"
#include "menu/shop/ShopArt.h"
#include "menu/shop/ShopHelper.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"

using engine::Color;
using engine::Localization;
using engine::Vector2;
using GameNet::Payload;

namespace InGame::Shop {

namespace {

void Show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Sections, price box and, for a logged-in player, whether the price can be paid.
template <class Card>
void RefreshPurchaseState(Card& card, const ShopItemSO& item) {
    // The price box is measured from the cost text, so RefreshPicture has to write the price
    // before this runs. Without an account the buy button keeps the state it had.
    bool owned = ShopHelper::IsPurchased(item);
    Show(card.buySection, !owned);
    Show(card.selectSection, owned);
    if (card.sizedContainer && card.coinRect && card.costText)
        LayoutPriceBox(card.sizedContainer.get(), card.coinRect.get(), card.costText.get(), card.coinSpacing);
    if (Payload::Account && card.buyBtn) card.buyBtn->SetInteractable(Payload::Account->Coins >= item.cost);
}

template <class Card, class F>
void Bind(const engine::Ref<engine::ui::Button>& button, Card* card, F action) {
    // A missing button is skipped. The lambda keeps a Ref and tests it on the click, so a card
    // that is gone by then is not called.
    if (!button) return;
    button->onClick.AddListener([self = engine::Ref<Card>(card), action] {
        if (self) action(*self);
    });
}

template <class Card, class SO>
void RefreshPicture(Card& card, const SO& so) {
    if (card.image) card.image->sprite = Art::Picture(so.image);
    if (card.costText) card.costText->SetText(std::to_string(so.cost));
}

}  // namespace

void LayoutPriceBox(engine::ui::RectTransform* sizedContainer, engine::ui::RectTransform* coinRect,
                    const engine::ui::Text* costText, float coinSpacing) {
    // With a price 60 wide, a 52-wide coin and spacing 0, the container becomes 112 wide and the
    // coin sits at x 30. The text is resized but not moved; its position comes from the page's
    // builder.
    float textWidth = costText->preferredWidth();
    if (auto* textRect = costText->rectTransform()) textRect->SetSizeDelta(Vector2(textWidth, textRect->sizeDelta().y));
    sizedContainer->SetSizeDelta(Vector2(coinRect->width() + coinSpacing + textWidth, sizedContainer->sizeDelta().y));
    sizedContainer->SetAnchoredPosition(Vector2(0, 0));
    coinRect->SetAnchoredPosition(Vector2(coinSpacing + 0.5f * textWidth, 0));
}

Color SelectionColor(Color base, bool on, bool background) {
    // Only the alpha changes: at base alpha 1 a picture gets 1 or 0.2 and a background 0.2 or
    // 0.02.
    float factor = background ? (on ? 0.2f : 0.02f) : (on ? 1.0f : 0.2f);
    return Color(base.r, base.g, base.b, base.a * factor);
}

// --- saber card

void SaberShopItem::Awake() {
    Bind(buyBtn, this, [](SaberShopItem& c) { c.OnBuyBtnClick(); });
    Bind(leftBtn, this, [](SaberShopItem& c) { c.OnSelectBtnClick(static_cast<int>(SaberHand::Left)); });
    Bind(bothBtn, this, [](SaberShopItem& c) { c.OnSelectBtnClick(static_cast<int>(SaberHand::Both)); });
    Bind(rightBtn, this, [](SaberShopItem& c) { c.OnSelectBtnClick(static_cast<int>(SaberHand::Right)); });
}

void SaberShopItem::Refresh(const SaberSO& shopItem, Prefs& p) {
    item = shopItem;
    // The prefs are kept by address, so the record has to outlive the card's use of it.
    prefs = &p;
    if (nameText) nameText->SetText(Localization::Get(item.name));
    if (descriptionText) descriptionText->SetText(Localization::Get(item.description));
    RefreshPicture(*this, item);
    RefreshPurchaseState(*this, item);
    RefreshSelection();
}

void SaberShopItem::Refresh() {
    // The copy keeps the argument apart from the member that the full refresh assigns to.
    if (prefs) Refresh(SaberSO(item), *prefs);
}

SaberShopItem::Held SaberShopItem::held() const {
    if (!prefs) return Held::None;
    bool left = prefs->selectedLeftSaberId == item.id, right = prefs->selectedRightSaberId == item.id;
    if (left && right) return Held::Both;
    if (left) return Held::Left;
    if (right) return Held::Right;
    return Held::None;
}

void SaberShopItem::RefreshSelection() {
    // With Both held, the single-hand buttons are dimmed and just the both-hands one is lit. The
    // saber colours are read again on each call, so a colour change shows after the next repaint.
    Held state = held();
    Color left = SSytem::leftColor(), right = SSytem::rightColor(), white = Color::white();
    auto paint = [](const engine::Ref<engine::ui::Image>& picture, Color base, bool on, bool background) {
        if (picture) picture->color = SelectionColor(base, on, background);
    };
    paint(rightOutline, right, state == Held::Right, false);
    paint(rightImage, right, state == Held::Right, false);
    paint(leftOutline, left, state == Held::Left, false);
    paint(leftImage, left, state == Held::Left, false);
    paint(bothOutline, white, state == Held::Both, false);
    paint(bothLeftImage, left, state == Held::Both, false);
    paint(bothRightImage, right, state == Held::Both, false);
    paint(rightBg, right, state == Held::Right, true);
    paint(leftBg, left, state == Held::Left, true);
    paint(bothBg, white, state == Held::Both, true);
}

void SaberShopItem::OnBuyBtnClick() { Buy(); }

engine::Task<void> SaberShopItem::Buy() {
    // Off before the wait, so a second tap cannot send the same purchase again.
    if (buyBtn) buyBtn->SetInteractable(false);
    engine::Ref<SaberShopItem> self(this);
    engine::Ref<ShopHelper> helper = shopHelper;
    if (!helper) co_return;
    co_await helper->BuySaber(item.id);
    // The card may be gone when the wait ends, so self is tested before its members are touched.
    if (!self) co_return;
    // Refresh sets this state only with an account, so a guest's button has to be turned on here.
    // With an account, Refresh may turn it off again when the coins do not reach the price.
    if (self->buyBtn) self->buyBtn->SetInteractable(true);
    self->Refresh();
}

void SaberShopItem::OnSelectBtnClick(int handIndex) {
    if (shopHelper) shopHelper->SelectSaber(item.id, static_cast<SaberHand>(handIndex));
}

// --- trail card

void TailShopItem::Awake() {
    Bind(buyBtn, this, [](TailShopItem& c) { c.OnBuyBtnClick(); });
    Bind(selectBtn, this, [](TailShopItem& c) { c.OnSelectBtnClicked(); });
}

void TailShopItem::Refresh(const TailSO& shopItem, Prefs& p) {
    item = shopItem;
    prefs = &p;
    if (nameText) nameText->SetText(Localization::Get(item.name));
    if (descriptionText) descriptionText->SetText(Localization::Get(item.description));
    RefreshPicture(*this, item);
    RefreshPurchaseState(*this, item);
    // One trail is equipped at a time, matched by id; its own select button is turned off and its
    // mark shown.
    bool equipped = prefs->selectedSaberEffect == item.id;
    if (selectBtn) selectBtn->SetInteractable(!equipped);
    Show(equippedMark, equipped);
}

void TailShopItem::Refresh() {
    if (prefs) Refresh(TailSO(item), *prefs);
}

void TailShopItem::OnBuyBtnClick() { Buy(); }

engine::Task<void> TailShopItem::Buy() {
    if (buyBtn) buyBtn->SetInteractable(false);
    engine::Ref<TailShopItem> self(this);
    engine::Ref<ShopHelper> helper = shopHelper;
    if (!helper) co_return;
    co_await helper->BuyTail(item.id);
    if (!self) co_return;
    if (self->buyBtn) self->buyBtn->SetInteractable(true);
    self->Refresh();
}

void TailShopItem::OnSelectBtnClicked() {
    if (shopHelper) shopHelper->SelectSaberEffectClick(item.id);
}

// --- location card

namespace UIItems {

void LocationShopItem::Awake() {
    Bind(buyBtn, this, [](LocationShopItem& c) { c.OnBuyBtnClick(); });
    Bind(selectBtn, this, [](LocationShopItem& c) { c.OnSelectBtnClicked(); });
}

void LocationShopItem::Refresh(const LocationSO& shopItem, Prefs& p) {
    item = shopItem;
    prefs = &p;
    if (titleText) titleText->SetText(Localization::Get(item.name));
    if (subtitleText) subtitleText->SetText(Localization::Get(item.description));
    RefreshPicture(*this, item);
    RefreshPurchaseState(*this, item);
    bool equipped = prefs->selectedMapId == item.id;
    if (selectBtn) selectBtn->SetInteractable(!equipped);
    Show(equippedMark, equipped);
}

void LocationShopItem::Refresh() {
    if (prefs) Refresh(LocationSO(item), *prefs);
}

void LocationShopItem::OnBuyBtnClick() { Buy(); }

engine::Task<void> LocationShopItem::Buy() {
    if (buyBtn) buyBtn->SetInteractable(false);
    engine::Ref<LocationShopItem> self(this);
    engine::Ref<ShopHelper> helper = shopHelper;
    if (!helper) co_return;
    // The whole location goes along, not just its id. BuyLocation takes it by value, so its task
    // does not depend on this card's copy.
    co_await helper->BuyLocation(item);
    if (!self) co_return;
    if (self->buyBtn) self->buyBtn->SetInteractable(true);
    self->Refresh();
}

void LocationShopItem::OnSelectBtnClicked() {
    if (shopHelper) shopHelper->SelectLocation(item);
}

}  // namespace UIItems

}  // namespace InGame::Shop
